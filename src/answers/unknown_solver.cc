#include "answers/unknown_solver.h"

#include <gmpxx.h>

#include <optional>
#include <utility>

#include "answers/tree_evaluator.h"

namespace {

using Kind = NodeValue::Kind;

bool IsKnown(const NodeValue& value) {
  return value.kind == Kind::kExact || value.kind == Kind::kLog;
}

// x^e exactly, or nothing.
std::optional<NodeValue> Power(const NodeValue& x, const mpq_class& e) {
  NodeValue power = TreeEvaluator::RationalPower(x, e);
  if (!IsKnown(power)) return std::nullopt;
  return power;
}

// The value u of the operand that holds the box when the node at `index`,
// with its other operand `other`, has the value `target`; nothing when u
// has no single exact value.
std::optional<NodeValue> Undo(const QuestionTree& tree, int index,
                              bool box_left, const NodeValue* other,
                              const NodeValue& target) {
  const QuestionNode& node = tree.node(index);
  NodeValue u;
  switch (node.kind) {
    case NodeKind::kBracket:
      return target.Clone();
    case NodeKind::kNegate:
      u = TreeEvaluator::Negate(target);
      break;
    case NodeKind::kAdd:
      u = TreeEvaluator::Add(target, *other, true);
      break;
    case NodeKind::kSubtract:
      u = box_left ? TreeEvaluator::Add(target, *other, false)
                   : TreeEvaluator::Add(*other, target, true);
      break;
    case NodeKind::kMultiply:
      if (other->IsExactZero()) return std::nullopt;  // every value or none
      u = TreeEvaluator::Divide(target, *other);
      break;
    case NodeKind::kDivide:
      if (box_left) {
        if (other->IsExactZero()) return std::nullopt;
        u = TreeEvaluator::Multiply(target, *other);
      } else {
        if (target.IsExactZero()) return std::nullopt;
        u = TreeEvaluator::Divide(*other, target);
      }
      break;
    case NodeKind::kPower: {
      if (!box_left) {
        // other^u = target.
        u = TreeEvaluator::Logarithm(*other, target);
        break;
      }
      if (!other->IsRational() || !target.IsRational()) return std::nullopt;
      const mpq_class& e = other->exact.rational();
      const mpq_class& t = target.exact.rational();
      if (e == 0) return std::nullopt;
      if (t == 0) {
        if (e < 0) return std::nullopt;
        return NodeValue::Rational(0);
      }
      if (e.get_den() == 1) {
        const bool odd = mpz_odd_p(e.get_num().get_mpz_t()) != 0;
        if (!odd) return std::nullopt;  // two values, or none
        // u = sign(t) |t|^(1/e).
        std::optional<NodeValue> root =
            Power(NodeValue::Rational(abs(t)), mpq_class(1) / e);
        if (!root) return std::nullopt;
        return t < 0 ? TreeEvaluator::Negate(*root) : std::move(*root);
      }
      // A fractional exponent: u >= 0, so t > 0.
      if (t < 0) return std::nullopt;
      std::optional<NodeValue> root = Power(target, mpq_class(1) / e);
      if (!root) return std::nullopt;
      return std::move(*root);
    }
    case NodeKind::kSqrt:
      if (!target.IsExact() || target.exact.Sign() < 0) return std::nullopt;
      u = TreeEvaluator::Multiply(target, target);
      break;
    case NodeKind::kCbrt:
      u = TreeEvaluator::Multiply(TreeEvaluator::Multiply(target, target),
                                  target);
      break;
    case NodeKind::kAbs:
      if (!target.IsExactZero()) return std::nullopt;  // two values, or none
      return NodeValue::Rational(0);
    case NodeKind::kLog:
    case NodeKind::kLg: {
      if (!target.IsRational()) return std::nullopt;
      const mpq_class& t = target.exact.rational();
      if (node.kind == NodeKind::kLog && box_left) {
        // u^t = other.
        if (t == 0) return std::nullopt;
        std::optional<NodeValue> base = Power(*other, mpq_class(1) / t);
        if (!base) return std::nullopt;
        return std::move(*base);
      }
      const NodeValue ten = NodeValue::Rational(10);
      std::optional<NodeValue> argument =
          Power(node.kind == NodeKind::kLg ? ten : *other, t);
      if (!argument) return std::nullopt;
      return std::move(*argument);
    }
    default:
      return std::nullopt;
  }
  if (!IsKnown(u)) return std::nullopt;
  return u;
}

}  // namespace

bool UnknownSolver::Solve(const QuestionTree& tree, ExactValue* box) {
  const TreeEvaluator known(tree);
  if (known.AnyUndefined() || known.AnyApproximate()) return false;
  NodeValue target = known.value(tree.right).Clone();
  if (!target.IsExact()) return false;
  int index = tree.left;
  while (tree.node(index).kind != NodeKind::kBox) {
    const QuestionNode& node = tree.node(index);
    const bool box_left = tree.Holds(node.left, NodeKind::kBox);
    const int next = box_left ? node.left : node.right;
    const int other = box_left ? node.right : node.left;
    const NodeValue* other_value = other >= 0 ? &known.value(other) : nullptr;
    if (other_value != nullptr && !IsKnown(*other_value)) return false;
    std::optional<NodeValue> u =
        Undo(tree, index, box_left, other_value, target);
    if (!u) return false;
    target = std::move(*u);
    index = next;
  }
  if (!target.IsExact()) return false;
  // The value must give the right side back, with every part defined.
  const TreeEvaluator check(tree, &target.exact);
  if (check.AnyUndefined()) return false;
  const NodeValue& left = check.value(tree.left);
  if (!left.IsExact() || !left.exact.Equals(known.value(tree.right).exact)) {
    return false;
  }
  *box = std::move(target.exact);
  return true;
}
