#include "compose/question_shape.h"

#include <utility>

namespace {

bool IsMultiplicative(char op) { return op == '*' || op == '/'; }

}  // namespace

QuestionShape::QuestionShape(std::vector<char> ops, int open, int close)
    : ops_(std::move(ops)), open_(open), close_(close) {
  leaf_nodes_.assign(operand_count(), -1);
  BuildRange(0, operand_count() - 1, false);
}

int QuestionShape::Add(Node node) {
  nodes_.push_back(node);
  return static_cast<int>(nodes_.size()) - 1;
}

// An atom is one operand, or the bracketed group when it starts here.
int QuestionShape::BuildAtom(int* position, bool inside) {
  if (!inside && *position == open_) {
    const int group = BuildRange(open_, close_, true);
    *position = close_ + 1;
    return group;
  }
  Node leaf;
  leaf.leaf = *position;
  const int node = Add(leaf);
  leaf_nodes_[*position] = node;
  ++*position;
  return node;
}

// Operator i stands between operands i and i + 1.
int QuestionShape::BuildRange(int first, int last, bool inside) {
  int position = first;
  auto term = [&]() {
    int value = BuildAtom(&position, inside);
    while (position <= last && IsMultiplicative(ops_[position - 1])) {
      const char op = ops_[position - 1];
      const int right = BuildAtom(&position, inside);
      if (op == '/') nodes_[right].divisor = true;
      value = Add(Node{op, value, right, -1, false});
    }
    return value;
  };
  int value = term();
  while (position <= last) {
    const char op = ops_[position - 1];
    const int right = term();
    value = Add(Node{op, value, right, -1, false});
  }
  return value;
}

std::string QuestionShape::Signature(int node) const {
  const Node& n = nodes_[node];
  std::string mark = n.divisor ? "d" : "";
  if (n.op == 0) return mark + "x";
  return mark + "(" + Signature(n.left) + n.op + Signature(n.right) + ")";
}

bool QuestionShape::BracketsMatter(const std::vector<char>& ops, int open,
                                   int close) {
  const int operands = static_cast<int>(ops.size()) + 1;
  if (open < 0 || close <= open || close >= operands) return false;
  if (open == 0 && close == operands - 1) return false;
  const char before = open > 0 ? ops[open - 1] : 0;
  const char after = close < operands - 1 ? ops[close] : 0;
  bool additive = false;
  for (int i = open; i < close; ++i) additive |= !IsMultiplicative(ops[i]);
  // Without brackets the group is a subtree exactly when it starts a chain
  // that binds no tighter than it: a product at the start of its term, a
  // sum at the start of the question that its next operator does not cut.
  if (additive) return !(before == 0 && !IsMultiplicative(after));
  return IsMultiplicative(before);
}

std::vector<QuestionShape::Plan> QuestionShape::AllPlans(
    const std::vector<char>& operators, int min_steps, int max_steps,
    bool plain, bool bracketed) {
  std::vector<Plan> plans;
  const int kinds = static_cast<int>(operators.size());
  for (int steps = min_steps; steps <= max_steps; ++steps) {
    int combinations = 1;
    for (int i = 0; i < steps; ++i) combinations *= kinds;
    for (int code = 0; code < combinations; ++code) {
      std::vector<char> ops;
      for (int i = 0, rest = code; i < steps; ++i, rest /= kinds) {
        ops.push_back(operators[rest % kinds]);
      }
      if (plain) plans.push_back({ops, -1, -1});
      if (!bracketed) continue;
      for (int open = 0; open <= steps; ++open) {
        for (int close = open + 1; close <= steps; ++close) {
          if (BracketsMatter(ops, open, close)) {
            plans.push_back({ops, open, close});
          }
        }
      }
    }
  }
  return plans;
}

std::vector<QuestionShape> QuestionShape::All(
    const std::vector<char>& operators, int min_steps, int max_steps,
    bool plain, bool bracketed) {
  std::vector<QuestionShape> shapes;
  for (const Plan& plan :
       AllPlans(operators, min_steps, max_steps, plain, bracketed)) {
    shapes.emplace_back(plan);
  }
  return shapes;
}

std::string QuestionShape::Write(
    const std::vector<std::string>& operands) const {
  std::string text;
  AppendLeftSide([&](int i, std::string* out) { out->append(operands[i]); },
                 &text);
  return text;
}

std::string QuestionShape::Write(
    const std::vector<ComposedOperand>& operands) const {
  std::string text;
  AppendLeftSide([&](int i, std::string* out) { operands[i].AppendText(out); },
                 &text);
  return text;
}
