#include "compose/question_checker.h"

#include <gmpxx.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "answers/exact_value.h"
#include "compose/question_shape.h"
#include "compose/section_policy.h"
#include "compose/step_rules.h"
#include "compose/trivial_steps.h"

namespace {

using Meant = QuestionChecker::Meant;

// One operand as read: its kind and its number (base, radicand or angle).
struct Piece {
  OperandKind kind;
  long n;
};

// The left side of a question as read from its text: operands with an
// operator between each two, and brackets directly before and after
// operands, with the counts and faults the rules ask about.
struct LeftSide {
  std::vector<Piece> pieces;
  std::vector<char> ops;  // ops[i] joins pieces i and i + 1
  int brackets = 0;       // "(" written
  int open = -1;          // the operand after the last "("
  int close = -1;         // the operand before the last ")"
  bool balanced = true;   // no ")" before its "(", none left open
  char refused = 0;       // the first operator not allowed, if any
  int boxes = 0;
  int box = -1;  // the first box
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes `prefix` off the front of *text when it starts with it.
bool Take(std::string_view* text, std::string_view prefix) {
  if (!text->starts_with(prefix)) return false;
  text->remove_prefix(prefix.size());
  return true;
}

// Takes a number of one to six digits without a leading zero (but "0"
// itself) off the front of *text.
bool TakeNumber(std::string_view* text, long* number) {
  constexpr std::size_t kMaxDigits = 6;
  std::size_t digits = 0;
  while (digits < text->size() && IsDigit((*text)[digits])) ++digits;
  if (digits == 0 || digits > kMaxDigits || (digits > 1 && (*text)[0] == '0')) {
    return false;
  }
  long value = 0;
  for (std::size_t i = 0; i < digits; ++i)
    value = value * 10 + ((*text)[i] - '0');
  text->remove_prefix(digits);
  *number = value;
  return true;
}

// True when `text` is a whole number as a question writes one; stores it.
bool ReadNumber(std::string_view text, long* number) {
  return TakeNumber(&text, number) && text.empty();
}

// Takes one operand off the front of *text: "□", "17", "5^2", "sqrt(49)",
// "sin(30°)", "cos(30°)" or "tan(30°)".
bool TakePiece(std::string_view* text, Piece* piece) {
  if (Take(text, SpellingOf(OperandKind::kBox).before)) {
    *piece = {OperandKind::kBox, 0};
    return true;
  }
  for (OperandKind kind : {OperandKind::kRoot, OperandKind::kSin,
                           OperandKind::kCos, OperandKind::kTan}) {
    const OperandSpelling spelling = SpellingOf(kind);
    if (Take(text, spelling.before)) {
      piece->kind = kind;
      return TakeNumber(text, &piece->n) && Take(text, spelling.after);
    }
  }
  if (!TakeNumber(text, &piece->n)) return false;
  piece->kind = Take(text, SpellingOf(OperandKind::kSquare).after)
                    ? OperandKind::kSquare
                    : OperandKind::kNumber;
  return true;
}

// Reads `text` into *side: operands separated by " op ", "(" directly
// before an operand and ")" directly after one. False when it is anything
// else. `operators` are those allowed; another of + - * / is noted.
bool ReadLeft(std::string_view text, const std::vector<char>& operators,
              LeftSide* side) {
  constexpr std::string_view kOperators = "+-*/";
  int depth = 0;
  for (;;) {
    const int index = static_cast<int>(side->pieces.size());
    const bool open = Take(&text, "(");
    Piece piece;
    if (!TakePiece(&text, &piece)) return false;
    const bool close = Take(&text, ")");
    if (!text.empty() && text[0] != ' ') return false;
    if (open) {
      ++side->brackets;
      ++depth;
      side->open = index;
    }
    if (close) {
      side->balanced = side->balanced && depth > 0;
      --depth;
      side->close = index;
    }
    if (piece.kind == OperandKind::kBox && side->boxes++ == 0) {
      side->box = index;
    }
    side->pieces.push_back(piece);
    if (text.empty()) break;
    // " op ": an operator ends no left side.
    if (text.size() < 3 || text[2] != ' ' ||
        kOperators.find(text[1]) == std::string_view::npos) {
      return false;
    }
    const char op = text[1];
    text.remove_prefix(3);
    bool allowed = false;
    for (char o : operators) allowed = allowed || o == op;
    if (side->refused == 0 && !allowed) side->refused = op;
    side->ops.push_back(op);
  }
  side->balanced = side->balanced && depth == 0;
  return true;
}

// Where the last " = " of `question` starts; npos when it has none.
std::size_t LastEquals(std::string_view question) {
  return question.rfind(" = ");
}

// The answer meant as text.
std::string TextOf(const Meant& answer) {
  return answer.whole ? std::to_string(answer.number)
                      : std::string(answer.text);
}

// The value of a part of a question whose values need not be whole: exact
// unless it involves an angle known only as a decimal, and as a long double
// beside.
struct FreeValue {
  std::optional<ExactValue> exact;
  long double approx = 0;
};

long double ApproximationOf(const ExactValue& value) {
  long double approx = value.rational().get_d();
  for (const auto& [radicand, coefficient] : value.roots()) {
    approx += coefficient.get_d() *
              std::sqrt(static_cast<long double>(radicand.get_d()));
  }
  return approx;
}

FreeValue Exactly(ExactValue value) {
  FreeValue free;
  free.approx = ApproximationOf(value);
  free.exact = std::move(value);
  return free;
}

// The value of `piece`. REQUIRES: not the box, not tan 90°.
FreeValue ValueOf(const Piece& piece) {
  constexpr long double kPi = 3.141592653589793238462643383279502884L;
  const long n = piece.n;
  switch (piece.kind) {
    case OperandKind::kNumber:
      return Exactly(ExactValue(mpq_class(n)));
    case OperandKind::kSquare:
      return Exactly(ExactValue(mpq_class(n * n)));
    case OperandKind::kRoot:
      return Exactly(ExactValue::Root(static_cast<std::uint32_t>(n)));
    default:
      break;
  }
  // The school table of the special angles: the sine of 0°, 30°, 45°, 60°
  // and 90° is sqrt(0), sqrt(1), sqrt(2), sqrt(3) and sqrt(4) halved, that
  // of 15° and 75° (sqrt(6) -+ sqrt(2)) / 4, the cosine of n° the sine of
  // (90 - n)°, the tangent their quotient.
  if (n <= SectionPolicy::kMaxAngle && n % 15 == 0 &&
      !(piece.kind == OperandKind::kTan && n == 90)) {
    auto sine = [](long degrees) {
      if (degrees == 15 || degrees == 75) {
        ExactValue value = ExactValue::Root(6);
        ExactValue other = ExactValue::Root(2);
        if (degrees == 15) {
          value.Subtract(other);
        } else {
          value.Add(other);
        }
        value.MultiplyBy(ExactValue(mpq_class(1, 4)));
        return value;
      }
      const long quarter = degrees == 30   ? 1
                           : degrees == 45 ? 2
                           : degrees == 60 ? 3
                           : degrees == 90 ? 4
                                           : 0;
      ExactValue value = ExactValue::Root(static_cast<std::uint32_t>(quarter));
      value.MultiplyBy(ExactValue(mpq_class(1, 2)));
      return value;
    };
    ExactValue value = sine(piece.kind == OperandKind::kCos ? 90 - n : n);
    if (piece.kind == OperandKind::kTan) value.DivideBy(sine(90 - n));
    return Exactly(std::move(value));
  }
  const long double radians = n * kPi / 180;
  FreeValue free;
  free.approx = piece.kind == OperandKind::kSin   ? std::sin(radians)
                : piece.kind == OperandKind::kCos ? std::cos(radians)
                                                  : std::tan(radians);
  return free;
}

// Evaluation in whole numbers (long) and in free values, alike.
bool IsZero(long v) { return v == 0; }
bool IsOne(long v) { return v == 1; }
bool Same(long a, long b) { return a == b; }
std::optional<long> WholeOf(long v) { return v; }

bool IsZero(const FreeValue& v) {
  return v.exact ? v.exact->IsZero()
                 : std::fabs(v.approx) <= TrivialSteps::kNear;
}
// True when `x` is within the rule's nearness of `y`.
bool Near(long double x, long double y) {
  return std::fabs(x - y) <= TrivialSteps::kNear * std::max(1.0L, std::fabs(x));
}
bool IsOne(const FreeValue& v) {
  return v.exact ? v.exact->IsInteger() && v.exact->rational() == 1
                 : Near(v.approx, 1);
}
bool Same(const FreeValue& a, const FreeValue& b) {
  if (a.exact && b.exact) {
    ExactValue difference = a.exact->Clone();
    difference.Subtract(*b.exact);
    return difference.IsZero();
  }
  return Near(a.approx, b.approx);
}
std::optional<long> WholeOf(const FreeValue& v) {
  if (!v.exact || !v.exact->IsInteger()) return std::nullopt;
  const mpz_class& n = v.exact->rational().get_num();
  if (!n.fits_slong_p()) return std::nullopt;
  return n.get_si();
}

// The whole value of `piece`; false for roots of non-squares and most
// angles. REQUIRES: not the box, not tan 90°.
bool Load(const Piece& piece, long* value) {
  if (piece.kind == OperandKind::kNumber) {
    *value = piece.n;
    return true;
  }
  const std::optional<long> whole = WholeOf(ValueOf(piece));
  if (whole) *value = *whole;
  return whole.has_value();
}
bool Load(const Piece& piece, FreeValue* value) {
  *value = ValueOf(piece);
  return true;
}

// a op b into *value; false when the step leaves the whole numbers or
// overflows. REQUIRES: b not zero for "/".
bool Apply(char op, long a, long b, long* value) {
  switch (op) {
    case '+':
      return !__builtin_add_overflow(a, b, value);
    case '-':
      return !__builtin_sub_overflow(a, b, value);
    case '*':
      return !__builtin_mul_overflow(a, b, value);
    case '/':
      if (a % b != 0) return false;
      *value = a / b;
      return true;
  }
  return false;
}
bool Apply(char op, const FreeValue& a, const FreeValue& b, FreeValue* value) {
  if (a.exact && b.exact) {
    ExactValue joined = a.exact->Clone();
    switch (op) {
      case '+':
        joined.Add(*b.exact);
        break;
      case '-':
        joined.Subtract(*b.exact);
        break;
      case '*':
        joined.MultiplyBy(*b.exact);
        break;
      case '/':
        joined.DivideBy(*b.exact);
        break;
    }
    *value = Exactly(std::move(joined));
    return true;
  }
  value->exact.reset();
  switch (op) {
    case '+':
      value->approx = a.approx + b.approx;
      break;
    case '-':
      value->approx = a.approx - b.approx;
      break;
    case '*':
      value->approx = a.approx * b.approx;
      break;
    case '/':
      value->approx = a.approx / b.approx;
      break;
  }
  return true;
}

// One side of a step as evaluated: its value, and the operand it was read
// as when it is a single one.
template <typename V>
struct Part {
  V value{};
  int piece = -1;        // -1 for the result of a step
  bool special = false;  // a single root, square or angle
  bool box = false;      // the box is part of it
};

// One check of one question against the rules of one section, for the
// length of one call; the first rule the question breaks is reported.
class Checker {
 public:
  Checker(const std::string& level, const RecipeSection& section,
          std::string* error)
      : level_(level),
        section_(section),
        results_(SectionPolicy::Results(section)),
        whole_(SectionPolicy::WholeValues(level, section)),
        error_(error) {}

  bool Run(std::string_view question, const Meant& answer);

 private:
  bool Fail(std::string_view message) {
    error_->assign(message);
    return false;
  }
  bool CheckRemainder(const Meant& answer);
  bool CheckShape();
  bool CheckResult(const Meant& answer);
  bool CheckUnknown(const Meant& answer);
  // True when `piece` may stand in its place, a divisor or not.
  bool CheckPiece(const Piece& piece, bool divisor);
  // Evaluates the operands first..last into *result, with `box` for the
  // box, checking every operand and step on the way in the order a
  // left-to-right evaluation meets them; with `outer`, the bracketed
  // operands are one operand.
  template <typename V>
  bool Evaluate(int first, int last, bool outer, long box, Part<V>* result);
  template <typename V>
  bool EvaluateOperand(int piece, long box, Part<V>* part);
  // Joins *left and `right` by `op` into *left.
  template <typename V>
  bool Join(char op, Part<V>* left, const Part<V>& right);
  template <typename V>
  bool CheckStep(char op, const V& left, const V& right, bool left_special,
                 bool right_special);
  // Notes in ambiguous_ when `op` multiplies the box by 0 or divides 0 by
  // it, so that the box would have more than one solution.
  template <typename V>
  void NoteBox(char op, const Part<V>& left, const Part<V>& right);
  // True when the operand `piece` alone is the right side of a division.
  bool Divides(int piece) const;

  const std::string& level_;
  const RecipeSection& section_;
  const IntRange results_;
  // Every value a whole number; the unknown form is always checked so.
  const bool whole_;
  std::string* error_;
  LeftSide side_;
  bool ambiguous_ = false;       // see NoteBox
  std::string_view right_side_;  // of the question being checked
};

bool Checker::Run(std::string_view question, const Meant& answer) {
  const std::size_t equals = LastEquals(question);
  if (equals == std::string_view::npos) return Fail("没有等号");
  right_side_ = question.substr(equals + 3);
  if (!ReadLeft(question.substr(0, equals), section_.operators, &side_)) {
    return Fail("读不懂左边");
  }
  // With an operator between each two operands and brackets only at them,
  // they can be read as nested parts exactly when they pair up.
  if (!side_.balanced) return Fail("括号不配对");
  if (section_.form == QuestionForm::kRemainder) return CheckRemainder(answer);
  if (!CheckShape()) return false;
  if (section_.form == QuestionForm::kUnknown) return CheckUnknown(answer);
  if (right_side_ != "?") return Fail("右边不是 ?");
  if (side_.boxes != 0) return Fail("多余的□");
  return CheckResult(answer);
}

bool Checker::CheckResult(const Meant& answer) {
  const int last = static_cast<int>(side_.pieces.size()) - 1;
  if (whole_) {
    Part<long> part;
    if (!Evaluate(0, last, true, 0, &part)) return false;
    const long value = part.value;
    const bool same = answer.whole ? answer.number == value
                                   : answer.text == std::to_string(value);
    if (same) return true;
    return Fail("答案是 " + std::to_string(value) + " 而不是 " +
                TextOf(answer));
  }
  Part<FreeValue> part;
  if (!Evaluate(0, last, true, 0, &part)) return false;
  // Known only as a decimal, the value has no exact form: the answer is
  // empty.
  const std::string exact =
      part.value.exact ? part.value.exact->ExactForm() : "";
  const std::string meant = TextOf(answer);
  if (exact == meant) return true;
  return Fail("答案是 " + exact + " 而不是 " + meant);
}

bool Checker::CheckRemainder(const Meant& answer) {
  if (right_side_ != "?……?" || side_.pieces.size() != 2 ||
      side_.brackets != 0 || side_.ops[0] != '/') {
    return Fail("不是一道有余数的除法");
  }
  for (int i = 0; i < 2; ++i) {
    if (side_.pieces[i].kind != OperandKind::kNumber) {
      return Fail("运算数不是整数");
    }
    if (!CheckPiece(side_.pieces[i], i == 1)) return false;
  }
  const long a = side_.pieces[0].n;
  const long b = side_.pieces[1].n;
  if (b == 0) return Fail("除数为0");
  const long q = a / b;
  const long r = a % b;
  if (r == 0) return Fail("余数为0");
  if (q < results_.min || q > results_.max) return Fail("商超出结果范围");
  if (!section_.trivial && q < TrivialSteps::kLeastRemainderQuotient) {
    return Fail("商为0");
  }
  if (answer.text != std::to_string(q) + "……" + std::to_string(r)) {
    return Fail("答案不符");
  }
  return true;
}

bool Checker::CheckShape() {
  if (side_.refused != 0) {
    return Fail(std::string("不许用的运算符 ") + side_.refused);
  }
  // No more steps than any section may have, whatever this one says.
  const long operators = static_cast<long>(side_.ops.size());
  if (operators < section_.steps.min || operators > section_.steps.max ||
      operators > SectionPolicy::kMaxSteps) {
    return Fail("运算步数不符");
  }
  if (side_.brackets > 1) return Fail("括号多于一对");
  if (section_.brackets == BracketRule::kNone && side_.brackets != 0) {
    return Fail("不许用括号");
  }
  if (section_.brackets == BracketRule::kAll && side_.brackets != 1) {
    return Fail("缺少括号");
  }
  if (side_.brackets == 1 &&
      !QuestionShape::BracketsMatter(side_.ops, side_.open, side_.close)) {
    return Fail("括号不改变运算顺序");
  }
  return true;
}

bool Checker::CheckPiece(const Piece& piece, bool divisor) {
  switch (piece.kind) {
    case OperandKind::kNumber: {
      const IntRange plain = divisor && section_.divisor
                                 ? *section_.divisor
                                 : section_.operand.Whole();
      if (piece.n >= plain.min && piece.n <= plain.max) return true;
      return Fail("运算数 " + std::to_string(piece.n) + " 超出范围");
    }
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return true;  // the box is checked with its value
    default:
      break;
  }
  if (SectionPolicy::LevelAllows(level_, piece.kind) &&
      SectionPolicy::AllowsSpecial(section_, piece.kind, piece.n)) {
    return true;
  }
  return Fail(piece.kind == OperandKind::kSquare ? "不许用的平方"
              : piece.kind == OperandKind::kRoot ? "不许用的根号"
                                                 : "不许用的角");
}

template <typename V>
bool Checker::CheckStep(char op, const V& left, const V& right,
                        bool left_special, bool right_special) {
  if (op == '/' && IsZero(right)) return Fail("除以0");
  if (!section_.trivial &&
      TrivialSteps::IsTrivial(op, {IsZero(left), IsOne(left), left_special},
                              {IsZero(right), IsOne(right), right_special},
                              Same(left, right))) {
    return Fail("有平凡的一步");
  }
  if (op == '/' && section_.divisor) {
    const std::optional<long> d = WholeOf(right);
    if (!d || *d < section_.divisor->min || *d > section_.divisor->max) {
      return Fail("除数超出除数范围");
    }
  }
  if ((op != '+' && op != '-') || section_.carry == CarryRule::kAny) {
    return true;
  }
  const std::optional<long> a = WholeOf(left);
  const std::optional<long> b = WholeOf(right);
  if (!a || !b || *a < 0 || *b < 0 || (op == '-' && *a < *b)) {
    return Fail("进位无从判断");
  }
  const bool carries =
      op == '+' ? StepRules::Carries(*a, *b) : StepRules::Borrows(*a, *b);
  if (carries != (section_.carry == CarryRule::kAll)) {
    return Fail("进位规则不符");
  }
  return true;
}

template <typename V>
bool Checker::Evaluate(int first, int last, bool outer, long box,
                       Part<V>* result) {
  // Products first, then the sum of them, left to right.
  Part<V> sum;
  Part<V> product;
  char sum_op = 0;  // 0 while there is no sum yet
  char product_op = 0;
  for (int i = first; i <= last; ++i) {
    Part<V> operand;
    if (outer && i == side_.open &&
        (first != side_.open || last != side_.close)) {
      if (!Evaluate(side_.open, side_.close, false, box, &operand)) {
        return false;
      }
      i = side_.close;
    } else if (!EvaluateOperand(i, box, &operand)) {
      return false;
    }
    if (product_op == 0) {
      product = std::move(operand);
    } else if (!Join(product_op, &product, operand)) {
      return false;
    }
    const char next = i < last ? side_.ops[i] : '+';
    if (next == '*' || next == '/') {
      product_op = next;
      continue;
    }
    if (sum_op == 0) {
      sum = std::move(product);
    } else if (!Join(sum_op, &sum, product)) {
      return false;
    }
    sum_op = next;
    product_op = 0;
  }
  *result = std::move(sum);
  return true;
}

template <typename V>
bool Checker::EvaluateOperand(int piece, long box, Part<V>* part) {
  const Piece& operand = side_.pieces[piece];
  if (operand.kind == OperandKind::kTan && operand.n == 90) {
    return Fail("tan 90° 无意义");
  }
  part->box = operand.kind == OperandKind::kBox;
  const Piece value = part->box ? Piece{OperandKind::kNumber, box} : operand;
  if (!Load(value, &part->value)) return Fail("运算数不是整数");
  part->piece = piece;
  part->special = !part->box && operand.kind != OperandKind::kNumber;
  return true;
}

template <typename V>
bool Checker::Join(char op, Part<V>* left, const Part<V>& right) {
  if (left->piece >= 0 && !CheckPiece(side_.pieces[left->piece], false)) {
    return false;
  }
  if (right.piece >= 0 && !CheckPiece(side_.pieces[right.piece], op == '/')) {
    return false;
  }
  if (!CheckStep(op, left->value, right.value, left->special, right.special)) {
    return false;
  }
  V value{};
  if (!Apply(op, left->value, right.value, &value)) {
    return Fail("中间结果不是范围内的整数");
  }
  if (whole_) {
    const std::optional<long> whole = WholeOf(value);
    if (!whole || *whole < results_.min || *whole > results_.max) {
      return Fail("中间结果不是范围内的整数");
    }
  }
  if (left->box || right.box) NoteBox(op, *left, right);
  left->value = std::move(value);
  left->piece = -1;
  left->special = false;
  left->box = left->box || right.box;
  return true;
}

template <typename V>
void Checker::NoteBox(char op, const Part<V>& left, const Part<V>& right) {
  if (left.box && op == '*' && IsZero(right.value)) ambiguous_ = true;
  if (right.box && (op == '*' || op == '/') && IsZero(left.value)) {
    ambiguous_ = true;
  }
}

bool Checker::CheckUnknown(const Meant& answer) {
  if (side_.boxes > 1) return Fail("多于一个□");
  if (side_.boxes == 0) return Fail("没有□");
  long right_side = 0;
  long x = 0;
  if (!ReadNumber(right_side_, &right_side)) return Fail("右边不是整数");
  if (answer.whole) {
    x = answer.number;
  } else if (!ReadNumber(answer.text, &x)) {
    return Fail("答案不是整数");
  }
  // The box stands for a plain number of its place.
  if (!CheckPiece(Piece{OperandKind::kNumber, x}, Divides(side_.box))) {
    return false;
  }
  // The unknown form is always checked in whole numbers.
  Part<long> part;
  const int last = static_cast<int>(side_.pieces.size()) - 1;
  if (!Evaluate(0, last, true, x, &part)) return false;
  if (part.value != right_side) return Fail("□ 的值不是答案");
  if (ambiguous_) return Fail("□ 的值不唯一");
  return true;
}

// The right side of a "/" is the operand after it, or the bracketed
// operands when they start there.
bool Checker::Divides(int piece) const {
  return piece > 0 && side_.ops[piece - 1] == '/' &&
         !(side_.brackets == 1 && side_.open == piece && side_.close > piece);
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
