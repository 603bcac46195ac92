#include "compose/question_shape.h"

#include <utility>

namespace {

bool IsMultiplicative(char op) { return op == '*' || op == '/'; }

using Bracket = QuestionShape::Bracket;

// True when pair `inner` lies within pair `outer`.
bool Within(const Bracket& inner, const Bracket& outer) {
  return outer.open <= inner.open && inner.close <= outer.close &&
         !(inner == outer);
}

// The pair of `brackets` that most closely encloses pair `index`; -1 when
// only the whole question does.
int EnclosingOf(const std::vector<Bracket>& brackets, int index) {
  int enclosing = -1;
  for (int j = 0; j < static_cast<int>(brackets.size()); ++j) {
    if (j == index || !Within(brackets[index], brackets[j])) continue;
    if (enclosing < 0 || Within(brackets[j], brackets[enclosing])) {
      enclosing = j;
    }
  }
  return enclosing;
}

}  // namespace

QuestionShape::QuestionShape(std::vector<char> ops, int open, int close)
    : QuestionShape(std::move(ops),
                    open < 0 ? std::vector<Bracket>()
                             : std::vector<Bracket>{Bracket{open, close}}) {}

QuestionShape::QuestionShape(std::vector<char> ops,
                             std::vector<Bracket> brackets)
    : ops_(std::move(ops)), brackets_(std::move(brackets)) {
  leaf_nodes_.assign(operand_count(), -1);
  group_nodes_.assign(brackets_.size(), -1);
  BuildRange(0, operand_count() - 1, -1);
}

int QuestionShape::Add(Node node) {
  // Nodes refer to each other by index because this push may move the whole vector.
  nodes_.push_back(node);
  return static_cast<int>(nodes_.size()) - 1;
}

// An atom is one operand, or the widest pair within `enclosing` that starts
// here.
int QuestionShape::BuildAtom(int* position, int last, int enclosing) {
  int group = -1;
  for (int j = 0; j < static_cast<int>(brackets_.size()); ++j) {
    const Bracket& pair = brackets_[j];
    if (j == enclosing || pair.open != *position || pair.close > last) {
      continue;
    }
    if (enclosing >= 0 && !Within(pair, brackets_[enclosing])) continue;
    if (group < 0 || pair.close > brackets_[group].close) group = j;
  }
  if (group >= 0) {
    const int node =
        BuildRange(brackets_[group].open, brackets_[group].close, group);
    group_nodes_[group] = node;
    *position = brackets_[group].close + 1;
    return node;
  }
  Node leaf;
  leaf.leaf = *position;
  const int node = Add(leaf);
  leaf_nodes_[*position] = node;
  ++*position;
  return node;
}

// Operator i stands between operands i and i + 1.
int QuestionShape::BuildRange(int first, int last, int enclosing) {
  int position = first;
  auto term = [&]() {
    int value = BuildAtom(&position, last, enclosing);
    while (position <= last && IsMultiplicative(ops_[position - 1])) {
      const char op = ops_[position - 1];
      const int right = BuildAtom(&position, last, enclosing);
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

QuestionShape QuestionShape::Without(int pair) const {
  std::vector<Bracket> rest = brackets_;
  rest.erase(rest.begin() + pair);
  return QuestionShape(ops_, std::move(rest));
}

bool QuestionShape::BracketsMatter(const std::vector<char>& ops, int open,
                                   int close) {
  const int operands = static_cast<int>(ops.size()) + 1;
  // Also turns away the -1, -1 of a plain shape and a group of one operand.
  if (open < 0 || close <= open || close >= operands) return false;
  if (open == 0 && close == operands - 1) return false;
  // 0 stands for the edge of the question and counts as not multiplicative.
  const char before = open > 0 ? ops[open - 1] : 0;
  const char after = close < operands - 1 ? ops[close] : 0;
  bool additive = false;
  for (int i = open; i < close; ++i) additive |= !IsMultiplicative(ops[i]);
  // Without brackets the group is a subtree exactly when it starts a chain
  // that binds no tighter than it: a product at the start of its term, a
  // sum at the start of the question that its next operator does not cut.
  if (additive) return !(before == 0 && !IsMultiplicative(after));
  // a / (b * c) needs its brackets; a + (b * c) and (a * b) / c do not.
  return IsMultiplicative(before);
}

bool QuestionShape::PairsChangeTheValue(const std::vector<char>& ops,
                                        const std::vector<Bracket>& brackets) {
  const int operands = static_cast<int>(ops.size()) + 1;
  for (int k = 0; k < static_cast<int>(brackets.size()); ++k) {
    const Bracket& pair = brackets[k];
    if (pair.open < 0 || pair.close <= pair.open || pair.close >= operands) {
      return false;
    }
    const int enclosing = EnclosingOf(brackets, k);
    const Bracket around =
        enclosing < 0 ? Bracket{0, operands - 1} : brackets[enclosing];
    const char before = pair.open > around.open ? ops[pair.open - 1] : 0;
    const char after = pair.close < around.close ? ops[pair.close] : 0;
    // The operators of the part itself, outside the pairs within it.
    bool any = false;
    bool additive = false;
    for (int i = pair.open; i < pair.close; ++i) {
      bool nested = false;
      for (int j = 0; j < static_cast<int>(brackets.size()); ++j) {
        nested |= j != k && Within(brackets[j], pair) &&
                  brackets[j].open <= i && i < brackets[j].close;
      }
      if (nested) continue;
      any = true;
      additive |= !IsMultiplicative(ops[i]);
    }
    if (!any) return false;
    const bool changes = additive ? before == '-' || IsMultiplicative(before) ||
                                        IsMultiplicative(after)
                                  : before == '/';
    if (!changes) return false;
  }
  return true;
}

std::vector<QuestionShape::Plan> QuestionShape::AllPlans(
    const std::vector<char>& operators, int min_steps, int max_steps,
    bool plain, bool bracketed) {
  std::vector<Plan> plans;
  const int kinds = static_cast<int>(operators.size());
  for (int steps = min_steps; steps <= max_steps; ++steps) {
    // Every pair of brackets a question of these steps can have.
    std::vector<Bracket> pairs;
    for (int open = 0; open <= steps; ++open) {
      for (int close = open + 1; close <= steps; ++close) {
        if (open != 0 || close != steps) pairs.push_back({open, close});
      }
    }
    int combinations = 1;
    for (int i = 0; i < steps; ++i) combinations *= kinds;
    for (int code = 0; code < combinations; ++code) {
      std::vector<char> ops;
      for (int i = 0, rest = code; i < steps; ++i, rest /= kinds) {
        ops.push_back(operators[rest % kinds]);
      }
      if (plain) plans.push_back({ops, {}});
      if (!bracketed) continue;
      const auto add = [&](std::vector<Bracket> brackets) {
        if (PairsChangeTheValue(ops, brackets)) {
          plans.push_back({ops, std::move(brackets)});
        }
      };
      for (std::size_t a = 0; a < pairs.size(); ++a) {
        add({pairs[a]});
        for (std::size_t b = a + 1; b < pairs.size(); ++b) {
          const Bracket& p = pairs[a];
          const Bracket& q = pairs[b];
          const bool apart = p.close < q.open || q.close < p.open;
          if (apart || Within(p, q) || Within(q, p)) add({p, q});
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
