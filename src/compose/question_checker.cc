#include "compose/question_checker.h"

#include <gmpxx.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "answers/angle.h"
#include "answers/answer_evaluator.h"
#include "answers/exact_value.h"
#include "answers/tree_evaluator.h"
#include "compose/question_contents.h"
#include "compose/question_kinds.h"
#include "compose/recipe_keys.h"
#include "compose/section_policy.h"
#include "compose/step_rules.h"
#include "compose/trivial_steps.h"
#include "notation/question_tree.h"

namespace {

using Meant = QuestionChecker::Meant;
using Value = NodeValue::Kind;

// The most digits before the point of a number a composed question writes:
// operands reach 10000, results 10^5.
constexpr std::size_t kMaxWholeDigits = 6;
// The most pairs of brackets a question holds.
constexpr int kMaxPairs = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the brackets of `text` pair up: none is closed before it is
// opened, none is left open.
bool Balanced(std::string_view text) {
  int depth = 0;
  for (const char c : text) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

int Occurrences(std::string_view text, std::string_view word) {
  int count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + word.size())) {
    ++count;
  }
  return count;
}

// True when `text` is a whole number as a question writes one: one to six
// digits, no leading zero but "0" itself; stores it.
bool ReadWhole(std::string_view text, long* number) {
  if (text.empty() || text.size() > kMaxWholeDigits ||
      (text.size() > 1 && text[0] == '0')) {
    return false;
  }
  long value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  *number = value;
  return true;
}

// The answer meant as text.
std::string TextOf(const Meant& answer) {
  return answer.whole ? std::to_string(answer.number)
                      : std::string(answer.text);
}

bool IsStep(const QuestionNode& node) {
  switch (node.kind) {
    case NodeKind::kAdd:
    case NodeKind::kSubtract:
    case NodeKind::kDivide:
      return true;
    case NodeKind::kMultiply:
      return !node.juxtaposed;
    default:
      return false;
  }
}

char SignOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kAdd:
      return '+';
    case NodeKind::kSubtract:
      return '-';
    case NodeKind::kMultiply:
      return '*';
    case NodeKind::kDivide:
      return '/';
    default:
      return 0;
  }
}

OperandKind TrigOperand(NodeKind kind) {
  return kind == NodeKind::kSin   ? OperandKind::kSin
         : kind == NodeKind::kCos ? OperandKind::kCos
                                  : OperandKind::kTan;
}

// True when `x` is within the trivial-step rule's nearness of `y`.
bool Near(long double x, long double y) {
  return std::fabs(x - y) <= TrivialSteps::kNear * std::max(1.0L, std::fabs(x));
}

// The whole number `value` is, when it is one within a long.
std::optional<long> WholeOf(const NodeValue& value) {
  if (!value.IsExact() || !value.exact.IsInteger()) return std::nullopt;
  const mpz_class& n = value.exact.rational().get_num();
  if (!n.fits_slong_p()) return std::nullopt;
  return n.get_si();
}

// What a node is in the question's structure: a step or a pair of brackets
// joins parts; an atom is one operand as written (a number, a negative
// number with or without its brackets, a power, a root, an angle's sine, a
// logarithm, the box).
struct Role {
  bool atom = false;     // the root of an atom
  bool inside = false;   // a node within an atom
  bool pair = false;     // brackets that group a part
  bool plain = false;    // an atom that is a plain number or the box
  bool divisor = false;  // an atom that alone is the right side of a "/"
  int position = -1;     // an atom's place from the left, from 0
};

// One check of one question against the rules of one section, for the
// length of one call; the first rule the question breaks is reported.
class Checker {
 public:
  Checker(const std::string& level, const RecipeSection& section,
          std::string* error)
      : level_(level),
        section_(section),
        results_(SectionPolicy::Bounds(level, section)),
        whole_(SectionPolicy::WholeValues(level, section)),
        error_(error) {}

  bool Run(std::string_view question, const Meant& answer);

 private:
  bool Fail(std::string_view message) {
    error_->assign(message);
    return false;
  }
  const QuestionNode& node(int index) const { return tree_.node(index); }

  // Reading, form by form: the right side, the boxes, the brackets and the
  // tree.
  bool ReadResult(std::string_view question, std::string_view left,
                  std::string_view right);
  bool ReadUnknown(std::string_view question, std::string_view left,
                   std::string_view right);
  bool CheckRemainder(std::string_view left, std::string_view right,
                      const Meant& answer);

  // The roles of the subtree at `index`, with `divisor` when it alone is
  // the right side of a "/".
  void Classify(int index, bool divisor);
  void MarkInside(int index);
  bool IsAtomic(int index) const;
  bool IsPlain(int index) const;
  // The node an atom writes around its signs and brackets.
  int CoreOf(int index) const;

  // The notation the section writes.
  bool CheckNotation();
  // Operators, steps and brackets.
  bool CheckShape();
  // `tree_` without the pair of brackets `pair`, read again; false when
  // that text does not read.
  bool WithoutPair(int pair, QuestionTree* without) const;
  // The tree of the subtree at `index` as operators and atoms, brackets
  // left out: equal for two trees of the same order of evaluation.
  static std::string OrderOf(const QuestionTree& tree, int index);

  // Every atom and step in the order of evaluation.
  bool CheckValues();
  bool CheckAtom(int index);
  bool CheckPlain(int index, int core);
  bool CheckPower(int core);
  bool CheckAngle(int core);
  bool CheckStep(int index);
  // True when the value at `index` lies within `range` (results_ when
  // none is given).
  bool InRange(int index) { return InRange(index, results_); }
  bool InRange(int index, const IntRange& range);
  // Each pair of brackets changes the value.
  bool CheckPairsChangeTheValue();
  // What every question contains, decimal places, simplified roots.
  bool CheckRequirements();
  bool CheckPlaces();
  bool CheckSimplify();

  bool CheckResultAnswer(std::string_view question, const Meant& answer);
  // A question of a named kind: read in the kind's form, every value
  // defined, no trivial step, the answer in the result range, the kind's
  // own structure and the answer.
  bool RunKind(std::string_view question, const Meant& answer);
  bool CheckUnknownAnswer(std::string_view question, const Meant& answer);

  bool IsZero(int index);
  bool IsOne(int index);
  bool Same(int a, int b);
  std::optional<long double> DecimalOf(int index);
  bool HoldsBox(int index) const { return tree_.Holds(index, NodeKind::kBox); }

  const std::string& level_;
  const RecipeSection& section_;
  const IntRange results_;
  // Every value a whole number; the unknown form is always checked so.
  const bool whole_;
  std::string* error_;

  QuestionTree tree_;
  std::vector<Role> roles_;
  std::vector<int> pairs_;  // the nodes of the pairs of brackets
  // The question read again without each pair, by CheckShape.
  std::vector<QuestionTree> withouts_;
  int positions_ = 0;
  int box_ = -1;  // the box's node
  std::optional<ExactValue> box_value_;
  std::optional<TreeEvaluator> values_;
  std::string_view right_side_;
};

bool Checker::Run(std::string_view question, const Meant& answer) {
  const std::size_t equals = question.rfind(" = ");
  if (equals == std::string_view::npos) return Fail("没有等号");
  const std::string_view left = question.substr(0, equals);
  right_side_ = question.substr(equals + 3);
  if (!Balanced(left)) return Fail("括号不配对");
  if (!section_.kind.empty()) return RunKind(question, answer);
  if (section_.form == QuestionForm::kRemainder) {
    return CheckRemainder(left, right_side_, answer);
  }
  const bool unknown = section_.form == QuestionForm::kUnknown;
  if (!(unknown ? ReadUnknown(question, left, right_side_)
                : ReadResult(question, left, right_side_))) {
    return false;
  }
  roles_.assign(tree_.nodes.size(), Role());
  Classify(tree_.left, false);
  if (!CheckNotation() || !CheckShape()) return false;
  if (unknown) return CheckUnknownAnswer(question, answer);
  values_.emplace(tree_);
  return CheckValues() && CheckPairsChangeTheValue() && CheckRequirements() &&
         CheckPlaces() && CheckSimplify() &&
         CheckResultAnswer(question, answer);
}

bool Checker::ReadResult(std::string_view question, std::string_view left,
                         std::string_view right) {
  if (Occurrences(left, kBoxText) > 0) return Fail("多余的□");
  if (right == kAskedText && QuestionReader::Read(question, &tree_)) {
    return true;
  }
  // What fails to read: the left side, or the right.
  if (!QuestionReader::Read(left, &tree_)) return Fail("读不懂左边");
  return Fail(right != kAskedText ? "右边不是 ?" : "读不懂左边");
}

bool Checker::ReadUnknown(std::string_view question, std::string_view left,
                          std::string_view right) {
  const int boxes = Occurrences(left, kBoxText);
  if (boxes > 1) return Fail("多于一个□");
  if (boxes == 0) return Fail("没有□");
  long number = 0;
  const bool written = ReadWhole(right, &number);
  if (written && QuestionReader::Read(question, &tree_) &&
      tree_.form == QuestionForm::kUnknown) {
    return true;
  }
  // The left side alone, as the question of a right side the reader takes.
  if (!QuestionReader::Read(std::string(left) + " = 0", &tree_)) {
    return Fail("读不懂左边");
  }
  return Fail(written ? "读不懂左边" : "右边不是整数");
}

void Checker::MarkInside(int index) {
  if (index < 0) return;
  roles_[index].inside = true;
  MarkInside(node(index).left);
  MarkInside(node(index).right);
}

bool Checker::IsAtomic(int index) const {
  const QuestionNode& n = node(index);
  if (IsStep(n)) return false;
  if (n.kind == NodeKind::kNegate) return IsAtomic(n.left);
  if (n.kind == NodeKind::kBracket) {
    return node(n.left).kind == NodeKind::kNegate && IsAtomic(n.left);
  }
  return true;
}

bool Checker::IsPlain(int index) const {
  const QuestionNode& n = node(index);
  switch (n.kind) {
    case NodeKind::kNumber:
    case NodeKind::kFraction:
    case NodeKind::kMixed:
    case NodeKind::kBox:
      return true;
    case NodeKind::kNegate:
    case NodeKind::kBracket:
      return IsPlain(n.left);
    default:
      return false;
  }
}

int Checker::CoreOf(int index) const {
  while (node(index).kind == NodeKind::kNegate ||
         node(index).kind == NodeKind::kBracket) {
    index = node(index).left;
  }
  return index;
}

void Checker::Classify(int index, bool divisor) {
  const QuestionNode& n = node(index);
  if (IsAtomic(index)) {
    Role& role = roles_[index];
    role.atom = true;
    role.plain = IsPlain(index);
    role.divisor = divisor;
    role.position = positions_++;
    MarkInside(n.left);
    MarkInside(n.right);
    if (n.kind == NodeKind::kBox) box_ = index;
    return;
  }
  if (IsStep(n)) {
    Classify(n.left, false);
    Classify(n.right, n.kind == NodeKind::kDivide);
    return;
  }
  // Brackets around a part, or a minus sign before one.
  roles_[index].pair = n.kind == NodeKind::kBracket;
  if (roles_[index].pair) pairs_.push_back(index);
  Classify(n.left, false);
}

bool Checker::CheckNotation() {
  const bool negatives = section_.Draws(NumberKind::kInteger);
  // The nodes of exponents, whose minus signs are a power's own.
  std::vector<bool> exponent(tree_.nodes.size(), false);
  for (std::size_t i = tree_.nodes.size(); i-- > 0;) {
    const QuestionNode& n = tree_.nodes[i];
    if (n.kind == NodeKind::kPower) exponent[n.right] = true;
    if (exponent[i] && n.left >= 0) exponent[n.left] = true;
    if (exponent[i] && n.right >= 0) exponent[n.right] = true;
  }
  for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
    const QuestionNode& n = tree_.nodes[i];
    switch (n.kind) {
      case NodeKind::kNumber:
        if (n.digits[0].substr(0, n.digits[0].find('.')).size() >
            kMaxWholeDigits) {
          return Fail("读不懂左边");
        }
        break;
      case NodeKind::kNegate:
        // A section without negative numbers writes no minus sign but its
        // subtractions and its exponents'.
        if (!negatives && !exponent[i]) return Fail("读不懂左边");
        break;
      case NodeKind::kBracket:
        if (node(n.left).kind == NodeKind::kBracket) return Fail("读不懂左边");
        break;
      case NodeKind::kMultiply:
        // Coefficients before a root or x are a named kind's.
        if (n.juxtaposed) return Fail("读不懂左边");
        break;
      case NodeKind::kSqrt:
      case NodeKind::kCbrt:
      case NodeKind::kAbs:
        // Of a number only.
        if (!IsPlain(n.left)) return Fail("读不懂左边");
        break;
      default:
        break;
    }
  }
  return true;
}

std::string Checker::OrderOf(const QuestionTree& tree, int index) {
  const QuestionNode& n = tree.node(index);
  if (n.kind == NodeKind::kBracket) return OrderOf(tree, n.left);
  if (!IsStep(n)) return QuestionReader::WriteNode(tree, index);
  return std::string("(") + SignOf(n.kind) + " " + OrderOf(tree, n.left) + " " +
         OrderOf(tree, n.right) + ")";
}

bool Checker::WithoutPair(int pair, QuestionTree* without) const {
  QuestionTree copy = tree_;
  const int child = node(pair).left;
  if (copy.left == pair) copy.left = child;
  for (QuestionNode& n : copy.nodes) {
    if (n.left == pair) n.left = child;
    if (n.right == pair) n.right = child;
  }
  // A negative number that started the part now follows an operator, and
  // is written in brackets there.
  int first = child;
  while (IsStep(copy.node(first))) first = copy.node(first).left;
  if (copy.node(first).kind == NodeKind::kNegate) {
    QuestionNode bracket;
    bracket.kind = NodeKind::kBracket;
    bracket.left = first;
    copy.nodes.push_back(bracket);
    const int wrapped = static_cast<int>(copy.nodes.size()) - 1;
    if (copy.left == first) copy.left = wrapped;
    for (int i = 0; i < wrapped; ++i) {
      QuestionNode& n = copy.nodes[i];
      if (n.left == first && n.kind != NodeKind::kBracket) n.left = wrapped;
      if (n.right == first) n.right = wrapped;
    }
  }
  return QuestionReader::Read(QuestionReader::Write(copy), without);
}

bool Checker::CheckShape() {
  int steps = 0;
  for (const QuestionNode& n : tree_.nodes) {
    if (!IsStep(n)) continue;
    ++steps;
    bool allowed = false;
    for (const char op : section_.operators) allowed |= op == SignOf(n.kind);
    if (!allowed) {
      return Fail(std::string("不许用的运算符 ") + SignOf(n.kind));
    }
  }
  // No more steps than any section may have, whatever this one says.
  if (steps < section_.steps.min || steps > section_.steps.max ||
      steps > SectionPolicy::kMaxSteps) {
    return Fail("运算步数不符");
  }
  const int pairs = static_cast<int>(pairs_.size());
  if (pairs > kMaxPairs) return Fail("括号多于两对");
  if (section_.brackets == BracketRule::kNone && pairs != 0) {
    return Fail("不许用括号");
  }
  if (section_.brackets == BracketRule::kAll && pairs == 0) {
    return Fail("缺少括号");
  }
  const std::string order = OrderOf(tree_, tree_.left);
  withouts_.resize(pairs_.size());
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    if (!WithoutPair(pairs_[i], &withouts_[i]) ||
        OrderOf(withouts_[i], withouts_[i].left) == order) {
      return Fail("括号不改变运算顺序");
    }
  }
  return true;
}

std::optional<long double> Checker::DecimalOf(int index) {
  const NodeValue& value = values_->value(index);
  long double decimal = 0;
  if (value.IsExact()) {
    decimal = value.exact.rational().get_d();
    for (const auto& [radicand, coefficient] : value.exact.roots()) {
      decimal += coefficient.get_d() *
                 std::sqrt(static_cast<long double>(radicand.get_d()));
    }
    return decimal;
  }
  if (!values_->Decimal(index, &decimal)) return std::nullopt;
  return decimal;
}

bool Checker::IsZero(int index) {
  const NodeValue& value = values_->value(index);
  if (value.IsExact()) return value.exact.IsZero();
  const std::optional<long double> decimal = DecimalOf(index);
  return decimal && std::fabs(*decimal) <= TrivialSteps::kNear;
}

bool Checker::IsOne(int index) {
  const NodeValue& value = values_->value(index);
  if (value.IsExact()) {
    return value.exact.IsInteger() && value.exact.rational() == 1;
  }
  const std::optional<long double> decimal = DecimalOf(index);
  return decimal && Near(*decimal, 1);
}

bool Checker::Same(int a, int b) {
  const NodeValue& x = values_->value(a);
  const NodeValue& y = values_->value(b);
  if (x.IsExact() && y.IsExact()) return x.exact.Equals(y.exact);
  const std::optional<long double> p = DecimalOf(a);
  const std::optional<long double> q = DecimalOf(b);
  return p && q && Near(*p, *q);
}

bool Checker::CheckValues() {
  for (int i = 0; i < static_cast<int>(tree_.nodes.size()); ++i) {
    const Role& role = roles_[i];
    if (role.inside) continue;
    if (role.atom && !CheckAtom(i)) return false;
    if (IsStep(node(i)) && !CheckStep(i)) return false;
  }
  return true;
}

bool Checker::CheckAtom(int index) {
  const Role& role = roles_[index];
  const int core = CoreOf(index);
  const QuestionNode& n = node(core);
  const NodeValue& value = values_->value(index);
  if (value.kind == Value::kUndefined) {
    if (n.kind == NodeKind::kTan) {
      return Fail("tan " + QuestionReader::WriteNode(tree_, n.left) +
                  " 无意义");
    }
    return Fail("无意义的值");
  }
  if (n.kind == NodeKind::kBox) return true;  // checked with its value
  if (whole_ && !WholeOf(value)) return Fail("运算数不是整数");
  if (!InRange(index,
               {-SectionPolicy::kMaxMagnitude, SectionPolicy::kMaxMagnitude})) {
    return Fail("运算数超出数的界限");
  }
  if (role.plain) return CheckPlain(index, core);
  switch (n.kind) {
    case NodeKind::kPower:
      return CheckPower(core);
    case NodeKind::kSqrt: {
      long radicand = -1;
      const QuestionNode& argument = node(n.left);
      if (argument.kind == NodeKind::kNumber &&
          argument.digits[0].find('.') == std::string::npos) {
        ReadWhole(argument.digits[0], &radicand);
      }
      if (SectionPolicy::LevelAllows(level_, OperandKind::kRoot) &&
          SectionPolicy::AllowsSpecial(section_, OperandKind::kRoot,
                                       radicand)) {
        return true;
      }
      return Fail("不许用的根号");
    }
    case NodeKind::kSin:
    case NodeKind::kCos:
    case NodeKind::kTan:
      return CheckAngle(core);
    case NodeKind::kLog:
    case NodeKind::kLg:
      if (level_ != "senior" || !section_.Requires(Requirement::kLog)) {
        return Fail("不许用的对数");
      }
      return value.IsRational() ? true : Fail("对数的值不是有理数");
    case NodeKind::kAbs:
      return SectionPolicy::AllowsAbs(section_) ? true : Fail("不许用的绝对值");
    case NodeKind::kCbrt:
      return Fail("不许用的根号");
    default:
      return Fail("读不懂左边");
  }
}

bool Checker::CheckPlain(int index, int core) {
  const QuestionNode& n = node(core);
  const Role& role = roles_[index];
  if (n.kind == NodeKind::kNumber) {
    const std::size_t point = n.digits[0].find('.');
    if (point == std::string::npos) {
      if (!section_.Draws(NumberKind::kWhole) &&
          !section_.Draws(NumberKind::kInteger)) {
        return Fail("不许用的整数");
      }
    } else {
      if (!section_.Draws(NumberKind::kDecimal)) return Fail("不许用的小数");
      const long places = static_cast<long>(n.digits[0].size() - point - 1);
      if (places > section_.places) {
        return Fail("小数位数多于 " + std::to_string(section_.places) + " 位");
      }
    }
  } else {
    if (!section_.Draws(NumberKind::kFraction)) return Fail("不许用的分数");
    const bool mixed = n.kind == NodeKind::kMixed;
    const mpz_class numerator(n.digits[mixed ? 1 : 0]);
    const mpz_class denominator(n.digits[mixed ? 2 : 1]);
    const mpz_class whole(mixed ? n.digits[0] : "0");
    mpz_class common;
    mpz_gcd(common.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
    if (numerator == 0 || common != 1 || (mixed && whole == 0) ||
        (mixed && numerator >= denominator) || denominator < 2) {
      return Fail("分数 " + QuestionReader::WriteNode(tree_, core) +
                  " 不是最简分数");
    }
    if (denominator < section_.denominator.min ||
        denominator > section_.denominator.max) {
      return Fail("分母 " + denominator.get_str() + " 超出范围");
    }
  }
  // The divisor range for a whole divisor where the section has one, else
  // the range of its place.
  const NodeValue& value = values_->value(index);
  const mpq_class& q = value.exact.rational();
  bool in_range = false;
  if (role.divisor && section_.divisor) {
    const std::optional<long> whole = WholeOf(value);
    in_range = whole && *whole >= section_.divisor->min &&
               *whole <= section_.divisor->max;
  } else {
    const RationalRange& range = section_.OperandAt(role.position);
    in_range = q >= mpq_class(range.min.num, range.min.den) &&
               q <= mpq_class(range.max.num, range.max.den);
  }
  if (in_range) return true;
  const std::string text = QuestionReader::WriteNode(tree_, index);
  return Fail("运算数 " + text + " 超出范围");
}

bool Checker::CheckPower(int core) {
  const QuestionNode& n = node(core);
  const NodeValue& exponent = values_->value(n.right);
  const int base = n.left;
  const std::optional<long> whole_base = WholeOf(values_->value(base));
  const bool level = SectionPolicy::LevelAllows(level_, OperandKind::kSquare);
  if (!exponent.IsRational() || !IsPlain(base)) return Fail("不许用的乘方");
  const mpq_class& e = exponent.exact.rational();
  // A square as the section's squares are: 1² to 20².
  if (e == 2 && level && whole_base && node(base).kind == NodeKind::kNumber &&
      SectionPolicy::AllowsSpecial(section_, OperandKind::kSquare,
                                   *whole_base)) {
    return true;
  }
  if (!level || !section_.exponent) {
    return Fail(e == 2 ? "不许用的平方" : "不许用的乘方");
  }
  const bool whole_exponent = e.get_den() == 1;
  if (!whole_exponent &&
      (!section_.fractional_exponents || level_ != "senior")) {
    return Fail("不许用的分数指数");
  }
  const mpz_class& top = e.get_num();
  if (top == 1 && whole_exponent) return Fail("不许用的乘方");
  if (!whole_exponent && !values_->value(core).IsRational()) {
    return Fail("分数指数的值不是有理数");
  }
  if (top < section_.exponent->min || top > section_.exponent->max) {
    return Fail("指数超出范围");
  }
  // A base of a plain number of the section, within the bound of bases (of
  // a fractional exponent, a perfect power, as its value is rational).
  const mpq_class& b = values_->value(base).exact.rational();
  const long bound = whole_exponent ? SectionPolicy::PowerBaseBound(section_)
                                    : SectionPolicy::kMaxPerfectPower;
  if (abs(b.get_num()) > bound || b.get_den() > bound || b == 0 || b == 1) {
    return Fail("底数超出范围");
  }
  return true;
}

bool Checker::CheckAngle(int core) {
  const QuestionNode& n = node(core);
  const QuestionNode& angle = node(n.left);
  if (!SectionPolicy::LevelAllows(level_, TrigOperand(n.kind)) ||
      (angle.radians != (section_.unit == AngleUnit::kRadian))) {
    return Fail("不许用的角");
  }
  // The angle in degrees, when it is a whole number of them.
  const Angle a = Angle::Of(angle);
  const mpz_class degrees_times_m = a.k * 180;
  if (degrees_times_m % a.m != 0) return Fail("不许用的角");
  const mpz_class degrees = degrees_times_m / a.m;
  if (!degrees.fits_slong_p() ||
      !SectionPolicy::AllowsAngle(section_, TrigOperand(n.kind),
                                  degrees.get_si())) {
    return Fail("不许用的角");
  }
  return true;
}

bool Checker::InRange(int index, const IntRange& range) {
  const NodeValue& value = values_->value(index);
  if (value.IsExact()) {
    for (const long bound : {range.min, range.max}) {
      ExactValue difference = value.exact.Clone();
      difference.Subtract(ExactValue(mpq_class(bound)));
      const int sign = difference.Sign();
      if ((bound == range.min && sign < 0) ||
          (bound == range.max && sign > 0)) {
        return false;
      }
    }
    return true;
  }
  // Known only as a decimal: within the rule's nearness of a bound is in.
  const std::optional<long double> decimal = DecimalOf(index);
  return !decimal || ((*decimal >= range.min || Near(*decimal, range.min)) &&
                      (*decimal <= range.max || Near(*decimal, range.max)));
}

bool Checker::CheckStep(int index) {
  const QuestionNode& n = node(index);
  const char op = SignOf(n.kind);
  const NodeValue& a = values_->value(n.left);
  const NodeValue& b = values_->value(n.right);
  const auto special = [&](int side) {
    return roles_[side].atom && !roles_[side].plain;
  };
  if (op == '/' && IsZero(n.right)) return Fail("除以0");
  if (!section_.trivial &&
      TrivialSteps::IsTrivial(
          op, {IsZero(n.left), IsOne(n.left), special(n.left)},
          {IsZero(n.right), IsOne(n.right), special(n.right)},
          TrivialSteps::Of(op).same_sides && Same(n.left, n.right))) {
    return Fail("有平凡的一步");
  }
  if (op == '/' && section_.divisor) {
    const std::optional<long> d = WholeOf(b);
    if (!d || *d < section_.divisor->min || *d > section_.divisor->max) {
      return Fail("除数超出除数范围");
    }
  }
  if ((op == '+' || op == '-') && section_.carry != CarryRule::kAny) {
    const std::optional<long> x = WholeOf(a);
    const std::optional<long> y = WholeOf(b);
    if (!x || !y || *x < 0 || *y < 0 || (op == '-' && *x < *y)) {
      return Fail("进位无从判断");
    }
    const bool carries =
        op == '+' ? StepRules::Carries(*x, *y) : StepRules::Borrows(*x, *y);
    if (carries != (section_.carry == CarryRule::kAll)) {
      return Fail("进位规则不符");
    }
  }
  const NodeValue& value = values_->value(index);
  if (value.kind == Value::kUndefined) return Fail("无意义的值");
  if (whole_) {
    const std::optional<long> whole = WholeOf(value);
    if (!whole || *whole < results_.min || *whole > results_.max) {
      return Fail("中间结果不是范围内的整数");
    }
    return true;
  }
  if (!InRange(index)) return Fail("中间结果超出结果范围");
  // A quotient of decimals ends within three places.
  if (op == '/' && section_.Draws(NumberKind::kDecimal) &&
      !section_.Draws(NumberKind::kFraction)) {
    const Rational quotient =
        value.IsRational() && value.exact.rational().get_num().fits_slong_p() &&
                value.exact.rational().get_den().fits_slong_p()
            ? Rational::Of(value.exact.rational().get_num().get_si(),
                           value.exact.rational().get_den().get_si())
            : Rational::Of(1, 3);
    const int places = quotient.DecimalPlaces();
    if (places < 0 || places > SectionPolicy::kMaxQuotientPlaces) {
      return Fail("商不是至多三位的小数");
    }
  }
  return true;
}

bool Checker::CheckPairsChangeTheValue() {
  const int root = tree_.left;
  for (const QuestionTree& without : withouts_) {
    TreeEvaluator other(without, box_value_ ? &*box_value_ : nullptr);
    const NodeValue& a = values_->value(root);
    const NodeValue& b = other.value(without.left);
    bool same = false;
    if (a.IsExact() && b.IsExact()) {
      same = a.exact.Equals(b.exact);
    } else {
      // Known only as decimals, values as near as the trivial-step rule
      // counts equal are.
      const std::optional<long double> first = DecimalOf(root);
      long double second = 0;
      same =
          first && other.Decimal(without.left, &second) && Near(*first, second);
    }
    if (same) return Fail("括号不改变结果");
  }
  return true;
}

bool Checker::CheckRequirements() {
  QuestionContents contents;
  for (const QuestionNode& n : tree_.nodes) {
    if (IsStep(n)) contents.AddStep(SignOf(n.kind));
    switch (n.kind) {
      case NodeKind::kSqrt:
      case NodeKind::kCbrt:
        contents.root = true;
        break;
      case NodeKind::kPower: {
        contents.power = true;
        const NodeValue& e = values_->value(n.right);
        contents.square |= e.IsRational() && e.exact.rational() == 2;
        break;
      }
      case NodeKind::kSin:
      case NodeKind::kCos:
      case NodeKind::kTan:
        contents.trig = true;
        break;
      case NodeKind::kFraction:
      case NodeKind::kMixed:
        contents.fraction = true;
        break;
      case NodeKind::kNumber:
        contents.decimal |= n.digits[0].find('.') != std::string::npos;
        break;
      case NodeKind::kNegate:
        contents.negative = true;
        break;
      case NodeKind::kLog:
      case NodeKind::kLg:
        contents.log = true;
        break;
      case NodeKind::kX:
        contents.x = true;
        break;
      default:
        break;
    }
  }
  contents.bracket = !pairs_.empty();
  Requirement missing{};
  if (contents.MeetsAll(section_.require, &missing)) return true;
  const RecipeKey* key = RecipeKeys::Find(RecipeKeyScope::kSection, "require");
  const RecipeChoice* choice =
      RecipeKeys::ChoiceOfValue(*key, static_cast<int>(missing));
  return Fail("缺少 require 所要的 \"" + std::string(choice->spelling) + "\"");
}

bool Checker::CheckPlaces() {
  if (!section_.Draws(NumberKind::kDecimal)) return true;
  for (const QuestionNode& n : tree_.nodes) {
    const std::size_t point = n.digits[0].find('.');
    if (n.kind == NodeKind::kNumber && point != std::string::npos &&
        static_cast<long>(n.digits[0].size() - point - 1) == section_.places) {
      return true;
    }
  }
  return Fail("没有 " + std::to_string(section_.places) + " 位小数的运算数");
}

bool Checker::CheckSimplify() {
  if (!section_.simplify) return true;
  // The square-free part of each root's radicand.
  std::vector<std::pair<int, long>> roots;
  for (int i = 0; i < static_cast<int>(tree_.nodes.size()); ++i) {
    if (node(i).kind != NodeKind::kSqrt) continue;
    long radicand = 0;
    if (!ReadWhole(node(node(i).left).digits[0], &radicand)) continue;
    const long factor = static_cast<long>(
        ExactValue::SquareFactorRoot(static_cast<std::uint32_t>(radicand)));
    roots.emplace_back(i, factor > 1 ? -1 : radicand / (factor * factor));
  }
  for (const auto& [index, part] : roots) {
    if (part < 0) continue;  // has a square factor
    int alike = 0;
    for (int i = 0; i < static_cast<int>(tree_.nodes.size()); ++i) {
      if (node(i).kind != NodeKind::kSqrt || i == index) continue;
      long radicand = 0;
      if (!ReadWhole(node(node(i).left).digits[0], &radicand)) continue;
      const long factor = static_cast<long>(
          ExactValue::SquareFactorRoot(static_cast<std::uint32_t>(radicand)));
      alike += radicand / (factor * factor) == part ? 1 : 0;
    }
    if (alike == 0) {
      return Fail("根式 " + QuestionReader::WriteNode(tree_, index) +
                  " 不能化简也不能合并");
    }
  }
  return true;
}

bool Checker::RunKind(std::string_view question, const Meant& answer) {
  const QuestionKind* kind = QuestionKinds::Find(section_.kind);
  if (!QuestionReader::Read(question, &tree_) || tree_.form != kind->form) {
    return Fail("读不懂题目");
  }
  roles_.assign(tree_.nodes.size(), Role());
  Classify(tree_.left, false);
  values_.emplace(tree_);
  if (values_->AnyUndefined()) return Fail("无意义的值");
  for (int i = 0; i < static_cast<int>(tree_.nodes.size()); ++i) {
    const QuestionNode& n = node(i);
    if (!IsStep(n) || section_.trivial) continue;
    const char op = SignOf(n.kind);
    const auto special = [&](int side) {
      return roles_[side].atom && !roles_[side].plain;
    };
    if (TrivialSteps::IsTrivial(
            op, {IsZero(n.left), IsOne(n.left), special(n.left)},
            {IsZero(n.right), IsOne(n.right), special(n.right)},
            TrivialSteps::Of(op).same_sides && Same(n.left, n.right))) {
      return Fail("有平凡的一步");
    }
  }
  if (kind->form == QuestionForm::kResult && section_.result &&
      !InRange(tree_.left)) {
    return Fail("答案超出结果范围");
  }
  const std::string structure = kind->check(tree_, section_);
  if (!structure.empty()) return Fail(structure);
  if (kind->form == QuestionForm::kResult) {
    return CheckResultAnswer(question, answer);
  }
  const std::string solved = AnswerEvaluator::AnswerText(question);
  const std::string meant = TextOf(answer);
  if (solved == meant) return true;
  return Fail("答案是 " + solved + " 而不是 " + meant);
}

bool Checker::CheckResultAnswer(std::string_view question,
                                const Meant& answer) {
  const Answer answered = AnswerEvaluator::Evaluate(question);
  // Known only as a decimal, the value has no exact form: the answer is
  // empty.
  const std::string exact = answered.kind == Answer::Kind::kExact ||
                                    answered.kind == Answer::Kind::kInteger
                                ? answered.exact_form
                                : "";
  const std::string meant = TextOf(answer);
  if (exact == meant) return true;
  return Fail("答案是 " + exact + " 而不是 " + meant);
}

bool Checker::CheckUnknownAnswer(std::string_view question,
                                 const Meant& answer) {
  long right_side = 0;
  long x = 0;
  ReadWhole(right_side_, &right_side);  // read when the tree was
  if (answer.whole) {
    x = answer.number;
  } else if (!ReadWhole(answer.text, &x)) {
    return Fail("答案不是整数");
  }
  // The box stands for a plain number of its place.
  const Role& role = roles_[box_];
  const RationalRange place = role.divisor && section_.divisor
                                  ? RationalRange(*section_.divisor)
                                  : section_.OperandAt(role.position);
  if (!place.Contains(Rational(x))) {
    return Fail("运算数 " + std::to_string(x) + " 超出范围");
  }
  box_value_.emplace(mpq_class(x));
  values_.emplace(tree_, &*box_value_);
  if (!CheckValues() || !CheckPairsChangeTheValue() || !CheckRequirements()) {
    return false;
  }
  if (WholeOf(values_->value(tree_.left)) != right_side) {
    return Fail("□ 的值不是答案");
  }
  // x * 0 has every x for a solution, and so has 0 / x.
  for (const QuestionNode& n : tree_.nodes) {
    if (n.kind == NodeKind::kMultiply &&
        ((HoldsBox(n.left) && IsZero(n.right)) ||
         (HoldsBox(n.right) && IsZero(n.left)))) {
      return Fail("□ 的值不唯一");
    }
    if (n.kind == NodeKind::kDivide && HoldsBox(n.right) && IsZero(n.left)) {
      return Fail("□ 的值不唯一");
    }
  }
  const std::string solved = AnswerEvaluator::AnswerText(question);
  if (solved != std::to_string(x)) {
    return Fail("答案是 " + solved + " 而不是 " + std::to_string(x));
  }
  return true;
}

bool Checker::CheckRemainder(std::string_view left, std::string_view right,
                             const Meant& answer) {
  if (right != "?……?") return Fail("不是一道有余数的除法");
  if (!QuestionReader::Read(left, &tree_)) return Fail("读不懂左边");
  const QuestionNode& root = node(tree_.left);
  if (root.kind != NodeKind::kDivide) return Fail("不是一道有余数的除法");
  long sides[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const QuestionNode& side = node(i == 0 ? root.left : root.right);
    if (IsStep(side) || side.kind == NodeKind::kBracket) {
      return Fail("不是一道有余数的除法");
    }
    if (side.kind != NodeKind::kNumber ||
        side.digits[0].find('.') != std::string::npos) {
      return Fail("运算数不是整数");
    }
    if (!ReadWhole(side.digits[0], &sides[i])) return Fail("读不懂左边");
    const IntRange range = i == 1 && section_.divisor
                               ? *section_.divisor
                               : section_.operand.Whole();
    if (sides[i] < range.min || sides[i] > range.max) {
      return Fail("运算数 " + std::to_string(sides[i]) + " 超出范围");
    }
  }
  const long a = sides[0];
  const long b = sides[1];
  if (b == 0) return Fail("除数为0");
  const long q = a / b;
  const long r = a % b;
  if (r == 0) return Fail("余数为0");
  if (q < results_.min || q > results_.max) return Fail("商超出结果范围");
  if (!section_.trivial && q < TrivialSteps::kLeastRemainderQuotient) {
    return Fail("商为0");
  }
  const std::string expected = std::to_string(q) + "……" + std::to_string(r);
  if (answer.text != expected ||
      AnswerEvaluator::AnswerText(std::string(left) + " = ?……?") != expected) {
    return Fail("答案不符");
  }
  return true;
}

}  // namespace

QuestionChecker::QuestionChecker(const std::string& level,
                                 const RecipeSection& section)
    : level_(level), section_(section) {}

bool QuestionChecker::Check(std::string_view question, const Meant& answer,
                            std::string* error) const {
  Checker checker(level_, section_, error);
  if (checker.Run(question, answer)) return true;
  *error = "「" + std::string(question) + "」: " + *error;
  return false;
}
