#include "answers/linear_equation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "answers/tree_evaluator.h"

namespace {

using Kind = NodeValue::Kind;
using Outcome = LinearEquation::Outcome;

// The highest power of x a side may reach while it is expanded.
constexpr std::size_t kMaxDegree = 8;

// Coefficients of x^0, x^1, ...; never empty.
using Polynomial = std::vector<NodeValue>;

bool IsKnown(const NodeValue& value) {
  return value.kind == Kind::kExact || value.kind == Kind::kLog;
}

class Expander {
 public:
  Expander(const QuestionTree& tree, const TreeEvaluator& known)
      : tree_(tree), known_(known) {}

  // The polynomial of node `index` in *p; kSolved when it has one.
  Outcome Expand(int index, Polynomial* p) {
    const QuestionNode& node = tree_.node(index);
    if (!tree_.Holds(index, NodeKind::kX)) {
      const NodeValue& value = known_.value(index);
      if (!IsKnown(value)) return Outcome::kNotSolvable;
      p->clear();
      p->push_back(value.Clone());
      return Outcome::kSolved;
    }
    Polynomial a, b;
    Outcome outcome = Outcome::kSolved;
    switch (node.kind) {
      case NodeKind::kX:
        p->clear();
        p->push_back(NodeValue::Rational(0));
        p->push_back(NodeValue::Rational(1));
        return Outcome::kSolved;
      case NodeKind::kBracket:
        return Expand(node.left, p);
      case NodeKind::kNegate:
        if ((outcome = Expand(node.left, &a)) != Outcome::kSolved) {
          return outcome;
        }
        p->clear();
        for (const NodeValue& c : a) p->push_back(TreeEvaluator::Negate(c));
        return Check(*p);
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
        if ((outcome = Expand(node.left, &a)) != Outcome::kSolved ||
            (outcome = Expand(node.right, &b)) != Outcome::kSolved) {
          return outcome;
        }
        if (node.kind == NodeKind::kMultiply) return Times(a, b, p);
        return Sum(a, b, node.kind == NodeKind::kSubtract, p);
      case NodeKind::kDivide: {
        if (tree_.Holds(node.right, NodeKind::kX)) {
          return Outcome::kNotSolvable;
        }
        if ((outcome = Expand(node.left, &a)) != Outcome::kSolved) {
          return outcome;
        }
        const NodeValue& divisor = known_.value(node.right);
        if (divisor.IsExactZero()) return Outcome::kUndefined;
        if (!IsKnown(divisor)) return Outcome::kNotSolvable;
        p->clear();
        for (const NodeValue& c : a) {
          p->push_back(TreeEvaluator::Divide(c, divisor));
        }
        return Check(*p);
      }
      case NodeKind::kPower: {
        const NodeValue& exponent = known_.value(node.right);
        if (tree_.Holds(node.right, NodeKind::kX) || !exponent.IsRational()) {
          return Outcome::kNotSolvable;
        }
        const mpq_class& e = exponent.exact.rational();
        if (e.get_den() != 1 || e < 1 || e > static_cast<long>(kMaxDegree)) {
          return Outcome::kNotSolvable;
        }
        if ((outcome = Expand(node.left, &a)) != Outcome::kSolved) {
          return outcome;
        }
        Polynomial power;
        power.push_back(NodeValue::Rational(1));
        for (long i = 0; i < e.get_num().get_si(); ++i) {
          Polynomial product;
          if ((outcome = Times(power, a, &product)) != Outcome::kSolved) {
            return outcome;
          }
          power = std::move(product);
        }
        *p = std::move(power);
        return Outcome::kSolved;
      }
      default:
        return Outcome::kNotSolvable;  // x under a function
    }
  }

 private:
  static Outcome Check(const Polynomial& p) {
    for (const NodeValue& c : p) {
      if (c.kind == Kind::kUndefined) return Outcome::kUndefined;
      if (!IsKnown(c)) return Outcome::kNotSolvable;
    }
    return Outcome::kSolved;
  }

  static Outcome Sum(const Polynomial& a, const Polynomial& b, bool subtract,
                     Polynomial* p) {
    p->clear();
    const NodeValue zero = NodeValue::Rational(0);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      p->push_back(TreeEvaluator::Add(i < a.size() ? a[i] : zero,
                                      i < b.size() ? b[i] : zero, subtract));
    }
    return Check(*p);
  }

  static Outcome Times(const Polynomial& a, const Polynomial& b,
                       Polynomial* p) {
    if (a.size() + b.size() - 1 > kMaxDegree + 1) return Outcome::kNotSolvable;
    p->clear();
    for (std::size_t i = 0; i < a.size() + b.size() - 1; ++i) {
      p->push_back(NodeValue::Rational(0));
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (std::size_t j = 0; j < b.size(); ++j) {
        (*p)[i + j] = TreeEvaluator::Add(
            (*p)[i + j], TreeEvaluator::Multiply(a[i], b[j]), false);
      }
    }
    return Check(*p);
  }

  const QuestionTree& tree_;
  const TreeEvaluator& known_;
};

}  // namespace

LinearEquation::Outcome LinearEquation::Solve(const QuestionTree& tree,
                                              ExactValue* x) {
  const TreeEvaluator known(tree);
  if (known.AnyUndefined()) return Outcome::kUndefined;
  Expander expander(tree, known);
  Polynomial left, right;
  Outcome outcome = expander.Expand(tree.left, &left);
  if (outcome == Outcome::kSolved)
    outcome = expander.Expand(tree.right, &right);
  if (outcome != Outcome::kSolved) return outcome;
  // left - right = a x + b, with nothing beyond x after cancelling.
  const NodeValue zero = NodeValue::Rational(0);
  Polynomial difference;
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    difference.push_back(TreeEvaluator::Add(i < left.size() ? left[i] : zero,
                                            i < right.size() ? right[i] : zero,
                                            true));
    if (!IsKnown(difference.back())) return Outcome::kNotSolvable;
    if (i >= 2 && !difference.back().IsExactZero()) {
      return Outcome::kNotSolvable;
    }
  }
  if (difference.size() < 2 || difference[1].IsExactZero()) {
    return Outcome::kNotSolvable;  // no x left: no value, or every value
  }
  const NodeValue solution = TreeEvaluator::Divide(
      TreeEvaluator::Negate(difference[0]), difference[1]);
  if (!solution.IsExact()) return Outcome::kNotSolvable;
  *x = solution.exact.Clone();
  return Outcome::kSolved;
}
