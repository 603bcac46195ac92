#include "oracle/facts.h"

#include <utility>

namespace oracle {
namespace {

bool Holds(const Node* node, NodeType type) {
  if (node == nullptr) return false;
  return node->type == type || Holds(node->first.get(), type) ||
         Holds(node->second.get(), type);
}

bool IsWritten(const Node* node) {
  return IsBinary(node->type) && !node->juxtaposed;
}

// A root, power, angle, log or abs standing alone (signed or bracketed):
// never the trivial part of a step.
bool StandsAlone(const Node* node) {
  while (node->type == NodeType::kGroup || node->type == NodeType::kNegate) {
    node = node->first.get();
  }
  switch (node->type) {
    case NodeType::kPower:
    case NodeType::kSqrt:
    case NodeType::kCbrt:
    case NodeType::kAbs:
    case NodeType::kSin:
    case NodeType::kCos:
    case NodeType::kTan:
    case NodeType::kLog:
    case NodeType::kLg:
      return true;
    case NodeType::kMultiply:
      return node->juxtaposed && node->second->type != NodeType::kX;
    default:
      return false;
  }
}

bool IsZero(const Outcome& o) { return o.exact() && o.poly.empty(); }
bool IsOne(const Outcome& o) {
  return o.exact() && o.poly.size() == 1 && o.poly[0] == Value(Surd(1));
}

// Whether some column of a + b reaches ten, or some digit of a is below
// the one of b in a - b: the first such column is the first carry or
// borrow.
bool SomeColumn(mpz_class a, mpz_class b, bool adding) {
  while (a > 0 || b > 0) {
    const unsigned long da = mpz_fdiv_ui(a.get_mpz_t(), 10);
    const unsigned long db = mpz_fdiv_ui(b.get_mpz_t(), 10);
    if (adding ? da + db >= 10 : da < db) return true;
    a /= 10;
    b /= 10;
  }
  return false;
}

std::optional<mpz_class> WholeValue(const Outcome& o) {
  const std::optional<mpq_class> r = o.AsRational();
  if (!r || r->get_den() != 1 || *r < 0) return std::nullopt;
  return r->get_num();
}

}  // namespace

bool QuestionFacts::Read(std::string_view text, std::string* error) {
  if (!ReadQuestion(text, &question_, error)) return false;
  answer_ = AnswerOf(question_);
  std::optional<Value> box;
  if (question_.form == Form::kUnknown && answer_.value.exact()) {
    box = answer_.value.Constant();
  }
  Evaluator evaluator(box);
  evaluator.Evaluate(question_.left.get());
  if (question_.right) evaluator.Evaluate(question_.right.get());
  values_ = evaluator.outcomes();
  max_degree_ = evaluator.max_degree();
  x_left_ = Holds(question_.left.get(), NodeType::kX);
  x_right_ = Holds(question_.right.get(), NodeType::kX);
  Walk(question_.left.get(), nullptr);
  CollectOperands(question_.left.get());
  if (question_.right) {
    Walk(question_.right.get(), nullptr);
    CollectOperands(question_.right.get());
  }
  return true;
}

int QuestionFacts::StepCount() const {
  int count = 0;
  for (const StepFact& step : steps_) count += !step.juxtaposed;
  return count;
}

std::vector<const Node*> QuestionFacts::Nodes(NodeType type) const {
  const auto it = nodes_.find(type);
  return it == nodes_.end() ? std::vector<const Node*>() : it->second;
}

const Outcome& QuestionFacts::ValueOf(const Node* node) const {
  static const Outcome kUnseen =
      Outcome::Failed(Status::kNoSingleValue, "not a node of the question");
  const auto it = values_.find(node);
  return it == values_.end() ? kUnseen : it->second;
}

std::string QuestionFacts::Undefined() const {
  for (const auto& [node, outcome] : values_) {
    if (outcome.status == Status::kUndefined) return outcome.why;
  }
  if (answer_.value.status == Status::kUndefined) return answer_.value.why;
  return "";
}

std::string QuestionFacts::SimplestAnswer() const {
  const std::optional<Surd> s = answer_.value.AsSurd();
  return s ? s->Text() : "";
}

void QuestionFacts::Walk(const Node* node, const Node* parent) {
  if (node == nullptr) return;
  nodes_[node->type].push_back(node);
  if (IsBinary(node->type)) JudgeStep(node);
  if (node->type == NodeType::kGroup) {
    JudgeBracket(node, parent);
    if (Holds(node, NodeType::kX)) x_in_bracket_ = true;
  }
  if (node->type == NodeType::kNegate) {
    const NodeType t = node->first->type;
    if (t == NodeType::kNumber || t == NodeType::kFraction ||
        t == NodeType::kMixed || t == NodeType::kPower) {
      ++negatives_;
    }
  }
  Walk(node->first.get(), node);
  Walk(node->second.get(), node);
}

void QuestionFacts::JudgeStep(const Node* node) {
  StepFact step;
  step.node = node;
  step.op = node->type;
  step.juxtaposed = node->juxtaposed;
  step.left = ValueOf(node->first.get());
  step.right = ValueOf(node->second.get());
  step.result = ValueOf(node);
  const Outcome& l = step.left;
  const Outcome& r = step.right;
  if (l.exact() && r.exact()) {
    // The part that alone can be the trivial one.
    const bool lp = !StandsAlone(node->first.get());
    const bool rp = !StandsAlone(node->second.get());
    switch (node->type) {
      case NodeType::kAdd:
        if ((lp && IsZero(l)) || (rp && IsZero(r))) step.trivial = "+ 0";
        break;
      case NodeType::kSubtract:
        if (rp && IsZero(r)) {
          step.trivial = "- 0";
        } else if (lp && rp && l == r) {
          step.trivial = "a - a";
        }
        break;
      case NodeType::kMultiply:
        if ((lp && IsOne(l)) || (rp && IsOne(r))) {
          step.trivial = "× 1";
        } else if ((lp && IsZero(l)) || (rp && IsZero(r))) {
          step.trivial = "× 0";
        }
        break;
      default:
        if (rp && IsOne(r)) {
          step.trivial = "÷ 1";
        } else if (lp && IsZero(l)) {
          step.trivial = "0 ÷ a";
        } else if (lp && rp && l == r && !IsZero(r)) {
          step.trivial = "a ÷ a";
        }
        break;
    }
  }
  const std::optional<mpz_class> a = WholeValue(l);
  const std::optional<mpz_class> b = WholeValue(r);
  if (a && b && !node->juxtaposed) {
    if (node->type == NodeType::kAdd) step.carry = SomeColumn(*a, *b, true);
    if (node->type == NodeType::kSubtract && *a >= *b) {
      step.borrow = SomeColumn(*a, *b, false);
    }
  }
  steps_.push_back(std::move(step));
}

void QuestionFacts::JudgeBracket(const Node* node, const Node* parent) {
  BracketFact bracket;
  bracket.node = node;
  bracket.grouping = IsWritten(node->first.get());
  bracket.sign = node->first->type == NodeType::kNegate;
  bracket.power_part = parent != nullptr && parent->type == NodeType::kPower;
  // The text as written without this pair.
  std::string without = question_.text;
  without.erase(node->close, 1);
  without.erase(node->open, 1);
  Question other;
  std::string error;
  if (!ReadQuestion(without, &other, &error)) {
    bracket.needed = true;
  } else {
    const Answer changed = AnswerOf(other);
    bracket.changes_value = !(changed.value == answer_.value);
  }
  brackets_.push_back(bracket);
}

void QuestionFacts::CollectOperands(const Node* node) {
  if (node->type == NodeType::kGroup) {
    CollectOperands(node->first.get());
    return;
  }
  if (IsWritten(node)) {
    CollectOperands(node->first.get());
    CollectOperands(node->second.get());
    return;
  }
  OperandFact operand;
  operand.node = node;
  operand.core = node;
  if (node->type == NodeType::kNegate) {
    operand.negative = true;
    operand.core = node->first.get();
  }
  const Node* core = operand.core;
  switch (core->type) {
    case NodeType::kNumber:
      operand.places = core->places;
      operand.kind = core->places > 0   ? OperandKind::kDecimal
                     : operand.negative ? OperandKind::kInteger
                                        : OperandKind::kWhole;
      break;
    case NodeType::kFraction:
      operand.kind = OperandKind::kFraction;
      break;
    case NodeType::kMixed:
      operand.kind = OperandKind::kMixed;
      break;
    case NodeType::kPower:
      operand.kind = OperandKind::kPower;
      break;
    case NodeType::kSqrt:
      operand.kind = OperandKind::kRoot;
      break;
    case NodeType::kCbrt:
      operand.kind = OperandKind::kCubeRoot;
      break;
    case NodeType::kMultiply: {  // a coefficient and its factor
      const NodeType factor = core->second->type;
      operand.kind = factor == NodeType::kSqrt   ? OperandKind::kRoot
                     : factor == NodeType::kCbrt ? OperandKind::kCubeRoot
                                                 : OperandKind::kX;
      break;
    }
    case NodeType::kSin:
    case NodeType::kCos:
    case NodeType::kTan:
      operand.kind = OperandKind::kTrig;
      break;
    case NodeType::kLog:
    case NodeType::kLg:
      operand.kind = OperandKind::kLog;
      break;
    case NodeType::kAbs:
      operand.kind = OperandKind::kAbs;
      break;
    case NodeType::kBox:
      operand.kind = OperandKind::kBox;
      break;
    case NodeType::kX:
      operand.kind = OperandKind::kX;
      break;
    default:
      operand.kind = OperandKind::kOther;
      break;
  }
  operand.value = ValueOf(node);
  operands_.push_back(std::move(operand));
}

}  // namespace oracle
