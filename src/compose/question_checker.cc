#include "compose/question_checker.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "compose/mixed_value.h"
#include "compose/operand_catalog.h"
#include "compose/plain_question_check.h"
#include "compose/question_layout.h"
#include "compose/section_policy.h"
#include "compose/trivial_steps.h"

namespace {

// One operand as read: its kind and its number (base, radicand or angle).
struct Piece {
  OperandKind kind;
  long n;
};

// A section takes at most four steps, so a question it allows has at most
// five operands; a longer one is read to its end for its faults but its
// operands are not kept.
constexpr int kMaxOperands = QuestionLayout::kMaxOperands;
// Decimal digits of a long and its sign.
constexpr int kNumberChars = 21;

constexpr char kBox[] = "□";

// The left side of a question as read from its text: operands with an
// operator between each two, and brackets directly before and after
// operands. Holds the operands and operators of a question of at most
// kMaxOperands operands, and for every question the counts and faults the
// rules ask about.
struct LeftSide {
  Piece pieces[kMaxOperands];
  int ops[kMaxOperands - 1];  // ops[i] joins pieces i and i + 1
  int operands = 0;
  int operators = 0;
  int brackets = 0;      // "(" written
  int open = -1;         // the operand after the last "("
  int close = -1;        // the operand before the last ")"
  bool balanced = true;  // no ")" before its "(", none left open
  int refused = 0;       // the first operator not allowed, if any
  int boxes = 0;         // among the operands kept
  int box = -1;          // the first of them
  bool Long() const { return operands > kMaxOperands; }
  int kept() const { return Long() ? kMaxOperands : operands; }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the bytes of one question's side from front to back.
class Cursor {
 public:
  explicit Cursor(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {}

  bool done() const { return at_ == end_; }
  char front() const { return *at_; }
  void Skip() { ++at_; }
  // Takes `prefix` when the text goes on with it.
  template <std::size_t N>
  bool Take(const char (&prefix)[N]) {
    constexpr std::size_t kSize = N - 1;
    // A comparison of known size, which the compiler makes a few loads.
    if (static_cast<std::size_t>(end_ - at_) < kSize ||
        std::memcmp(at_, prefix, kSize) != 0) {
      return false;
    }
    at_ += kSize;
    return true;
  }
  // Takes `prefix`, known only at run time.
  bool TakeText(std::string_view prefix) {
    if (static_cast<std::size_t>(end_ - at_) < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (at_[i] != prefix[i]) return false;
    }
    at_ += prefix.size();
    return true;
  }
  // Takes a number of one to six digits without a leading zero (but "0"
  // itself).
  bool TakeNumber(long* number) {
    const char* const end = QuestionLayout::TakeNumber(at_, end_, number);
    if (end == nullptr) return false;
    at_ = end;
    return true;
  }
  // Takes "N" and then `close`.
  template <std::size_t N>
  bool TakeEnclosed(const char (&close)[N], long* number) {
    return TakeNumber(number) && Take(close);
  }
  // Takes one operand: "□", "17", "5^2", "sqrt(49)", "sin(30°)", "cos(30°)"
  // or "tan(30°)".
  bool TakePiece(Piece* piece) {
    if (done()) return false;
    switch (front()) {
      case 's':
        if (Take("sqrt(")) {
          piece->kind = OperandKind::kRoot;
          return TakeEnclosed(")", &piece->n);
        }
        piece->kind = OperandKind::kSin;
        return Take("sin(") && TakeEnclosed("°)", &piece->n);
      case 'c':
        piece->kind = OperandKind::kCos;
        return Take("cos(") && TakeEnclosed("°)", &piece->n);
      case 't':
        piece->kind = OperandKind::kTan;
        return Take("tan(") && TakeEnclosed("°)", &piece->n);
      case kBox[0]:
        piece->kind = OperandKind::kBox;
        piece->n = 0;
        return Take(kBox);
    }
    if (!TakeNumber(&piece->n)) return false;
    piece->kind = Take("^2") ? OperandKind::kSquare : OperandKind::kNumber;
    return true;
  }
  // True at the end or at a blank.
  bool AtWordEnd() const { return done() || front() == ' '; }

 private:
  const char* at_;
  const char* end_;
};

// Reads a left side into a LeftSide: the counts are kept here while the
// bytes are read and stored once at the end.
class LeftReader {
 public:
  LeftReader(std::string_view left, unsigned allowed, LeftSide* side)
      : cursor_(left), allowed_(allowed), side_(side) {}

  // Reads the left side: operands separated by " op ", one "(" at most
  // directly before an operand and one ")" directly after. False when it
  // is anything else.
  bool Read() {
    for (;;) {
      if (!Operand()) return false;
      if (cursor_.done()) break;
      cursor_.Skip();  // the blank
      if (!Operator()) return false;
    }
    side_->operands = operands_;
    side_->operators = operators_;
    side_->brackets = brackets_;
    side_->open = open_;
    side_->close = close_;
    side_->balanced = balanced_ && depth_ == 0;
    side_->refused = refused_;
    side_->boxes = boxes_;
    side_->box = box_;
    return true;
  }

 private:
  bool Operand() {
    Piece spare;  // for an operand past the room
    const bool open = cursor_.Take("(");
    if (!cursor_.TakePiece(operands_ < kMaxOperands ? &side_->pieces[operands_]
                                                    : &spare)) {
      return false;
    }
    const bool close = cursor_.Take(")");
    if (!cursor_.AtWordEnd()) return false;
    if (open) {
      ++brackets_;
      ++depth_;
      open_ = operands_;
    }
    if (close) {
      balanced_ = balanced_ && depth_ > 0;
      --depth_;
      close_ = operands_;
    }
    if (operands_ < kMaxOperands &&
        side_->pieces[operands_].kind == OperandKind::kBox) {
      if (boxes_++ == 0) box_ = operands_;
    }
    ++operands_;
    return true;
  }
  // One operator and the blank after it: an operator ends no left side.
  bool Operator() {
    if (cursor_.done()) return false;
    const char op = cursor_.front();
    const unsigned bit = QuestionLayout::OperatorBit(op);
    cursor_.Skip();
    if (bit == 0 || !cursor_.Take(" ")) return false;
    if (refused_ == 0 && (allowed_ & bit) == 0) refused_ = op;
    if (operators_ < kMaxOperands - 1) side_->ops[operators_] = op;
    ++operators_;
    return true;
  }

  Cursor cursor_;
  const unsigned allowed_;
  LeftSide* side_;
  int operands_ = 0;
  int operators_ = 0;
  int brackets_ = 0;
  int depth_ = 0;
  int open_ = -1;
  int close_ = -1;
  bool balanced_ = true;
  int refused_ = 0;
  int boxes_ = 0;
  int box_ = -1;
};

// True when the one pair of brackets of `side` changes the order in which
// it is evaluated.
bool BracketsMatter(const LeftSide& side) {
  return QuestionLayout::BracketsMatter(side.ops, side.operands, side.open,
                                        side.close);
}

// The largest r with r * r <= n. REQUIRES: 0 <= n < 2^52.
long FloorRoot(long n) {
  long root = std::lround(std::sqrt(static_cast<double>(n)));
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  return root;
}

// True when n is the square of a whole number; stores its root. Radicands a
// section allows are looked up, others worked out.
bool PerfectRoot(long n, long* root) {
  if (PlainQuestionCheck::SquareRoot(n, root)) return true;
  if (n >= 0 && n <= PlainQuestionCheck::kMaxRadicand) return false;
  *root = FloorRoot(n);
  return *root * *root == n;
}

// The value of `piece` when it is a whole number; false for roots of
// non-squares and most angles. REQUIRES: not the box.
bool WholeValue(const Piece& piece, long* value) {
  const long n = piece.n;
  switch (piece.kind) {
    case OperandKind::kNumber:
      *value = n;
      return true;
    case OperandKind::kSquare:
      *value = n * n;
      return true;
    case OperandKind::kRoot:
      return PerfectRoot(n, value);
    case OperandKind::kSin:
      *value = n == 90 ? 1 : 0;
      return n == 0 || n == 90;
    case OperandKind::kCos:
      *value = n == 0 ? 1 : 0;
      return n == 0 || n == 90;
    case OperandKind::kTan:
      *value = n == 45 ? 1 : 0;
      return n == 0 || n == 45;
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return false;
  }
  return false;
}

// The two kinds of value a question is checked in: whole numbers (a long,
// exact while no step overflows) where every value must be whole, mixed
// values elsewhere. A mixed operand's value is looked up where the table
// below has it and made in a room of the check otherwise; a step's value is
// made in a room of the check.
struct MixedSlot {
  const MixedValue* value = nullptr;
};

// Rooms for the mixed values one check makes: one per operand and step.
// Kept from check to check (one set per thread), since making a value
// costs more than the step that fills it.
struct MixedRooms {
  MixedValue rooms[2 * kMaxOperands - 1];
  int used = 0;
  MixedValue* Next() { return &rooms[used++]; }
};

// The values of the roots, squares and angles a section may allow, worked
// out once from their kind and number as MixedValue gives them.
class PieceValues {
 public:
  // The value of `piece` when the table holds it, else null.
  static const MixedValue* Find(const Piece& piece) {
    static const PieceValues* const kValues = new PieceValues;
    return kValues->Lookup(piece);
  }

 private:
  static constexpr long kBases = 20;
  static constexpr long kRadicands = 400;
  static constexpr long kAngles = 90;
  static constexpr int kAngleKinds = 3;  // sin, cos, tan

  PieceValues() {
    for (long n = 0; n <= kBases; ++n) {
      squares_[n].SetOf(ComposedOperand{OperandKind::kSquare, n});
    }
    for (long n = 0; n <= kRadicands; ++n) {
      roots_[n].SetOf(ComposedOperand{OperandKind::kRoot, n});
    }
    const OperandKind kinds[kAngleKinds] = {
        OperandKind::kSin, OperandKind::kCos, OperandKind::kTan};
    for (int k = 0; k < kAngleKinds; ++k) {
      // tan 90° has no value; the check refuses it before it looks here.
      for (long n = 0; n <= (k == 2 ? kAngles - 1 : kAngles); ++n) {
        angles_[k][n].SetOf(ComposedOperand{kinds[k], n});
      }
    }
  }
  const MixedValue* Lookup(const Piece& piece) const {
    const long n = piece.n;
    switch (piece.kind) {
      case OperandKind::kSquare:
        return n <= kBases ? &squares_[n] : nullptr;
      case OperandKind::kRoot:
        return n <= kRadicands ? &roots_[n] : nullptr;
      case OperandKind::kSin:
        return n <= kAngles ? &angles_[0][n] : nullptr;
      case OperandKind::kCos:
        return n <= kAngles ? &angles_[1][n] : nullptr;
      case OperandKind::kTan:
        return n < kAngles ? &angles_[2][n] : nullptr;
      default:
        return nullptr;
    }
  }

  MixedValue squares_[kBases + 1];
  MixedValue roots_[kRadicands + 1];
  MixedValue angles_[kAngleKinds][kAngles + 1];
};

const long& ValueIn(const long& slot) { return slot; }
const MixedValue& ValueIn(const MixedSlot& slot) { return *slot.value; }
bool IsZero(long v) { return v == 0; }
bool IsZero(const MixedValue& v) { return v.NearlyZero(); }
bool Same(long a, long b) { return a == b; }
bool Same(const MixedValue& a, const MixedValue& b) {
  return MixedValue::NearlyEqual(a, b);
}
bool IsOne(long v) { return v == 1; }
bool IsOne(const MixedValue& v) { return v.NearlyOne(); }
std::optional<long> WholeOf(long v) { return v; }
std::optional<long> WholeOf(const MixedValue& v) { return v.Whole(); }

// False when the operand has no whole value.
inline bool Load(const Piece& piece, long* slot, MixedRooms*) {
  if (piece.kind != OperandKind::kNumber) return WholeValue(piece, slot);
  *slot = piece.n;
  return true;
}
bool Load(const Piece& piece, MixedSlot* slot, MixedRooms* rooms) {
  slot->value = PieceValues::Find(piece);
  if (slot->value == nullptr) {
    MixedValue* room = rooms->Next();
    if (piece.kind == OperandKind::kNumber) {
      room->SetWhole(piece.n);
    } else {
      room->SetOf(ComposedOperand{piece.kind, piece.n});
    }
    slot->value = room;
  }
  return true;
}

// False when the step leaves the whole numbers or overflows.
bool Apply(char op, long a, long b, long* slot, MixedRooms*) {
  switch (op) {
    case '+':
      return !__builtin_add_overflow(a, b, slot);
    case '-':
      return !__builtin_sub_overflow(a, b, slot);
    case '*':
      return !__builtin_mul_overflow(a, b, slot);
    case '/':
      if (b == 0 || a % b != 0) return false;
      *slot = a / b;
      return true;
  }
  return false;
}
bool Apply(char op, const MixedValue& a, const MixedValue& b, MixedSlot* slot,
           MixedRooms* rooms) {
  MixedValue* room = rooms->Next();
  room->SetJoin(op, a, b);
  slot->value = room;
  return true;
}

// One side of a step as evaluated: its value, and the operand it was read
// as when it is a single one.
template <typename Slot>
struct Part {
  Slot value;
  int piece;     // -1 for the result of a step
  bool special;  // a single root, square or angle
  bool box;      // the box is part of it
};

// `number` in decimal, in room of its own.
class NumberText {
 public:
  explicit NumberText(long number) {
    end_ = std::to_chars(digits_, digits_ + kNumberChars, number).ptr;
  }
  std::string_view view() const {
    return std::string_view(digits_, end_ - digits_);
  }

 private:
  char digits_[kNumberChars];
  char* end_;
};

// Where the last " = " of `question` starts; npos when it has none.
std::size_t LastEquals(std::string_view question) {
  for (std::size_t end = question.size(); end >= 3; --end) {
    if (question[end - 3] == ' ' && question[end - 2] == '=' &&
        question[end - 1] == ' ') {
      return end - 3;
    }
  }
  return std::string_view::npos;
}

// True when `text` is exactly `number` in decimal.
bool Writes(std::string_view text, long number) {
  Cursor cursor(text);
  return cursor.TakeText(NumberText(number).view()) && cursor.done();
}

using Meant = QuestionChecker::Meant;

// The answer meant as text.
std::string TextOf(const Meant& answer) {
  if (answer.words != nullptr) {
    std::string text;
    answer.words->AppendExactForm(&text);
    return text;
  }
  return answer.whole ? std::to_string(answer.number)
                      : std::string(answer.text);
}

// One check of one question against the rules of one section, for the
// length of one call; the first rule the question breaks is reported.
class Checker {
 public:
  Checker(const QuestionChecker::Terms& terms, std::string* error)
      : junior_(terms.junior),
        senior_(terms.senior),
        section_(*terms.section),
        results_(terms.results),
        whole_(terms.whole),
        allowed_(terms.allowed),
        error_(error) {}

  bool Run(std::string_view question, const Meant& answer);

 private:
  bool Fail(std::string_view message) {
    error_->assign(message);
    return false;
  }
  bool Read(std::string_view question);
  bool CheckRemainder(const Meant& answer);
  bool CheckShape();
  // True when `piece` may stand in its place, a divisor or not.
  bool CheckPiece(const Piece& piece, bool divisor) {
    if (piece.kind != OperandKind::kNumber) return CheckSpecial(piece);
    const IntRange& plain =
        divisor && section_.divisor ? *section_.divisor : section_.operand;
    return (piece.n >= plain.min && piece.n <= plain.max) || FailRange(piece.n);
  }
  bool FailRange(long n);
  bool CheckSpecial(const Piece& piece);
  bool CheckAngle(const Piece& piece);
  bool CheckResult(const Meant& answer);
  // Evaluates the operands first..last into parts[first], with `box` for
  // the box, checking every operand and step on the way in the order a
  // left-to-right evaluation meets them; with `outer`, the bracketed
  // operands are one operand. parts[first + 1..last] are left used.
  template <bool outer, typename Slot>
  bool Evaluate(int first, int last, long box, Part<Slot>* parts);
  template <typename Slot>
  bool EvaluateOperand(int piece, long box, Part<Slot>* part);
  // Joins *left and `right` by `op` into *left.
  template <typename Slot>
  bool Join(int op, Part<Slot>* left, const Part<Slot>& right);
  template <typename V>
  bool CheckStep(char op, const V& left, const V& right, bool left_special,
                 bool right_special);
  template <typename V>
  bool CheckCarry(char op, const V& left, const V& right);
  // Notes in ambiguous_ when `op` multiplies the box by 0 or divides 0 by
  // it, so that the box would have more than one solution.
  template <typename Slot>
  void NoteBox(int op, const Part<Slot>& left, const Part<Slot>& right);
  bool CheckUnknown(const Meant& answer);
  // True when the operand `piece` alone is the right side of a division.
  bool Divides(int piece) const;

  const bool junior_;  // junior or senior level
  const bool senior_;
  const RecipeSection& section_;
  const IntRange results_;
  // Every value a whole number; the unknown form is always checked so.
  bool whole_;
  const unsigned allowed_;  // operator bits
  std::string* error_;
  LeftSide side_;
  bool ambiguous_ = false;       // see NoteBox
  MixedRooms* rooms_ = nullptr;  // for a check in mixed values
  std::string_view right_side_;  // of the question being checked
};

// Reads the question into side_.
bool Checker::Read(std::string_view question) {
  const std::size_t equals = LastEquals(question);
  if (equals == std::string_view::npos) return Fail("没有等号");
  right_side_ = question.substr(equals + 3);
  if (!LeftReader(question.substr(0, equals), allowed_, &side_).Read()) {
    return Fail("读不懂左边");
  }
  // With an operator between each two operands and brackets only at them,
  // they can be read as nested parts exactly when they pair up.
  if (!side_.balanced) return Fail("括号不配对");
  return true;
}

bool Checker::Run(std::string_view question, const Meant& answer) {
  if (!Read(question)) return false;
  if (section_.form == QuestionForm::kRemainder) return CheckRemainder(answer);
  if (!CheckShape()) return false;
  if (section_.form == QuestionForm::kUnknown) return CheckUnknown(answer);
  if (right_side_.size() != 1 || right_side_[0] != '?') {
    return Fail("右边不是 ?");
  }
  if (side_.boxes != 0) return Fail("多余的□");
  return CheckResult(answer);
}

bool Checker::CheckResult(const Meant& answer) {
  const int last = side_.operands - 1;
  if (whole_) {
    Part<long> parts[kMaxOperands];
    if (!Evaluate<true>(0, last, 0, parts)) return false;
    const long value = parts[0].value;
    const bool same = answer.words != nullptr
                          ? answer.words->IsInteger() &&
                                answer.words->rational().numerator == value
                      : answer.whole ? answer.number == value
                                     : Writes(answer.text, value);
    if (same) return true;
    return Fail(std::string("答案是 ")
                    .append(NumberText(value).view())
                    .append(" 而不是 ")
                    .append(TextOf(answer)));
  }
  thread_local MixedRooms rooms;
  rooms.used = 0;
  rooms_ = &rooms;
  Part<MixedSlot> parts[kMaxOperands];
  if (!Evaluate<true>(0, last, 0, parts)) return false;
  const MixedValue& value = *parts[0].value.value;
  const bool same = answer.words != nullptr ? value.Equals(*answer.words)
                    : answer.whole          ? value.ExactTextIs(TextOf(answer))
                                            : value.ExactTextIs(answer.text);
  if (same) return true;
  return Fail(std::string("答案是 ")
                  .append(value.ExactText())
                  .append(" 而不是 ")
                  .append(TextOf(answer)));
}

bool Checker::CheckRemainder(const Meant& answer) {
  if (right_side_ != "?……?" || side_.operands != 2 || side_.brackets != 0 ||
      side_.ops[0] != '/') {
    return Fail("不是一道有余数的除法");
  }
  for (int i = 0; i < 2; ++i) {
    if (side_.pieces[i].kind != OperandKind::kNumber)
      return Fail("运算数不是整数");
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
  Cursor text(answer.text);
  if (!text.TakeText(NumberText(q).view()) || !text.Take("……") ||
      !text.TakeText(NumberText(r).view()) || !text.done()) {
    return Fail("答案不符");
  }
  return true;
}

bool Checker::CheckShape() {
  if (side_.refused != 0) {
    return Fail(std::string("不许用的运算符 ") +
                static_cast<char>(side_.refused));
  }
  // A long question has more steps than a section takes.
  if (side_.Long() || side_.operators < section_.steps.min ||
      side_.operators > section_.steps.max) {
    return Fail("运算步数不符");
  }
  if (side_.brackets > 1) return Fail("括号多于一对");
  if (section_.brackets == BracketRule::kNone && side_.brackets != 0) {
    return Fail("不许用括号");
  }
  if (section_.brackets == BracketRule::kAll && side_.brackets != 1) {
    return Fail("缺少括号");
  }
  if (side_.brackets == 1 && !BracketsMatter(side_)) {
    return Fail("括号不改变运算顺序");
  }
  return true;
}

bool Checker::FailRange(long n) {
  return Fail(
      std::string("运算数 ").append(NumberText(n).view()).append(" 超出范围"));
}

bool Checker::CheckSpecial(const Piece& piece) {
  switch (piece.kind) {
    case OperandKind::kNumber:
    case OperandKind::kBox:
      return true;  // the box is checked with its value
    case OperandKind::kSquare:
      if (!junior_ || !section_.squares || piece.n < 1 || piece.n > 20) {
        return Fail("不许用的平方");
      }
      return true;
    case OperandKind::kRoot: {
      // The root is worked out only where it matters.
      auto perfect = [&] {
        long root = 0;
        return PerfectRoot(piece.n, &root);
      };
      if (!junior_ || section_.roots == RootRule::kNone || piece.n < 1 ||
          piece.n > 400 ||
          (section_.roots == RootRule::kPerfect && !perfect())) {
        return Fail("不许用的根号");
      }
      return true;
    }
    default:
      return CheckAngle(piece);
  }
}

bool Checker::CheckAngle(const Piece& piece) {
  const bool special =
      piece.n % 15 == 0 && piece.n != 15 && piece.n != 75;  // 0, 30, 45, 60, 90
  if (!senior_ || section_.angles == AngleRule::kNone || piece.n > 90 ||
      (section_.angles == AngleRule::kSpecial && !special) ||
      (piece.kind == OperandKind::kTan && piece.n == 90)) {
    return Fail("不许用的角");
  }
  return true;
}

template <typename V>
inline bool Checker::CheckStep(char op, const V& left, const V& right,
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
  return CheckCarry(op, left, right);
}

template <typename V>
inline bool Checker::CheckCarry(char op, const V& left, const V& right) {
  if ((op != '+' && op != '-') || section_.carry == CarryRule::kAny) {
    return true;
  }
  const std::optional<long> a = WholeOf(left);
  const std::optional<long> b = WholeOf(right);
  if (!a || !b || *a < 0 || *b < 0 || (op == '-' && *a < *b)) {
    return Fail("进位无从判断");
  }
  if (PlainQuestionCheck::CarriesOrBorrows(op, *a, *b) !=
      (section_.carry == CarryRule::kAll)) {
    return Fail("进位规则不符");
  }
  return true;
}

template <bool outer, typename Slot>
bool Checker::Evaluate(int first, int last, long box, Part<Slot>* parts) {
  // A step leaves its value in the place of its left side, so a product
  // is where its first factor is, and the sum is at `first`.
  int product = first;
  int sum_op = 0;  // 0 while there is no sum yet
  int product_op = 0;
  for (int i = first; i <= last; ++i) {
    const int operand = i;
    if (outer && i == side_.open &&
        (first != side_.open || last != side_.close)) {
      if (!Evaluate<false>(side_.open, side_.close, box, parts)) return false;
      i = side_.close;
    } else if (!EvaluateOperand(i, box, &parts[i])) {
      return false;
    }
    if (product_op == 0) {
      product = operand;
    } else if (!Join(product_op, &parts[product], parts[operand])) {
      return false;
    }
    const int next = i < last ? side_.ops[i] : '+';
    if (next == '*' || next == '/') {
      product_op = next;
      continue;
    }
    if (sum_op != 0 && !Join(sum_op, &parts[first], parts[product])) {
      return false;
    }
    sum_op = next;
    product_op = 0;
  }
  return true;
}

template <typename Slot>
inline bool Checker::EvaluateOperand(int piece, long box, Part<Slot>* part) {
  const Piece& operand = side_.pieces[piece];
  if (operand.kind == OperandKind::kTan && operand.n == 90) {
    return Fail("tan 90° 无意义");
  }
  part->box = operand.kind == OperandKind::kBox;
  if (!Load(part->box ? Piece{OperandKind::kNumber, box} : operand,
            &part->value, rooms_)) {
    return Fail("运算数不是整数");
  }
  part->piece = piece;
  part->special = !part->box && operand.kind != OperandKind::kNumber;
  return true;
}

template <typename Slot>
inline bool Checker::Join(int op, Part<Slot>* left, const Part<Slot>& right) {
  if (left->piece >= 0 && !CheckPiece(side_.pieces[left->piece], false)) {
    return false;
  }
  if (right.piece >= 0 && !CheckPiece(side_.pieces[right.piece], op == '/')) {
    return false;
  }
  const auto& a = ValueIn(left->value);
  const auto& b = ValueIn(right.value);
  if (!CheckStep(static_cast<char>(op), a, b, left->special, right.special)) {
    return false;
  }
  Slot value;
  if (!Apply(static_cast<char>(op), a, b, &value, rooms_)) {
    return Fail("中间结果不是范围内的整数");
  }
  if (whole_) {
    const std::optional<long> whole = WholeOf(ValueIn(value));
    if (!whole || *whole < results_.min || *whole > results_.max) {
      return Fail("中间结果不是范围内的整数");
    }
  }
  if (left->box || right.box) NoteBox(op, *left, right);
  left->value = value;
  left->piece = -1;
  left->special = false;
  left->box = left->box || right.box;
  return true;
}

template <typename Slot>
inline void Checker::NoteBox(int op, const Part<Slot>& left,
                             const Part<Slot>& right) {
  if (left.box && op == '*' && IsZero(ValueIn(right.value))) ambiguous_ = true;
  if (right.box && (op == '*' || op == '/') && IsZero(ValueIn(left.value))) {
    ambiguous_ = true;
  }
}

// True when `text` is a whole number as a question writes one; stores it.
bool ReadNumber(std::string_view text, long* number) {
  Cursor cursor(text);
  return cursor.TakeNumber(number) && cursor.done();
}

bool Checker::CheckUnknown(const Meant& answer) {
  if (side_.boxes > 1) return Fail("多于一个□");
  if (side_.boxes == 0) return Fail("没有□");
  const int box = side_.box;
  long right_side = 0;
  long x = 0;
  if (!ReadNumber(right_side_, &right_side)) return Fail("右边不是整数");
  if (answer.whole) {
    x = answer.number;
  } else if (!ReadNumber(answer.text, &x)) {
    return Fail("答案不是整数");
  }
  // The box stands for a plain number of its place.
  if (!CheckPiece(Piece{OperandKind::kNumber, x}, Divides(box))) return false;
  // The unknown form is always checked in whole numbers.
  Part<long> parts[kMaxOperands];
  if (!Evaluate<true>(0, side_.operands - 1, x, parts)) return false;
  if (parts[0].value != right_side) return Fail("□ 的值不是答案");
  if (ambiguous_) return Fail("□ 的值不唯一");
  return true;
}

// The right side of a "/" is the operand after it, or the bracketed
// operands when they start there.
bool Checker::Divides(int piece) const {
  return piece > 0 && side_.ops[piece - 1] == '/' &&
         !(side_.brackets == 1 && side_.open == piece && side_.close > piece);
}

// True when `text` is a whole number as std::to_string writes it ("0",
// "-12", never "-0" or "012"); stores it.
bool WrittenWhole(std::string_view text, long* number) {
  constexpr std::size_t kMaxDigits = 18;
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.size() > kMaxDigits ||
      (digits[0] == '0' && (digits.size() > 1 || negative))) {
    return false;
  }
  long value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  *number = negative ? -value : value;
  return true;
}

// True when the quick check of angles reads the questions of `section` at
// `level`: senior ones of numbers and angles alone.
bool ReadsAngles(const std::string& level, const RecipeSection& section) {
  return level == "senior" && !SectionPolicy::WholeValues(level, section) &&
         section.form == QuestionForm::kResult &&
         section.angles != AngleRule::kNone &&
         section.roots == RootRule::kNone && !section.squares &&
         section.carry == CarryRule::kAny;
}

}  // namespace

QuestionChecker::QuestionChecker(const std::string& level,
                                 const RecipeSection& section, bool quick)
    : terms_{&section,
             level == "junior" || level == "senior",
             level == "senior",
             SectionPolicy::WholeValues(level, section),
             0,
             SectionPolicy::Results(section)} {
  for (char op : section.operators)
    terms_.allowed |= QuestionLayout::OperatorBit(op);
  if (!quick) return;
  if (terms_.whole && section.form == QuestionForm::kResult &&
      section.angles == AngleRule::kNone) {
    plain_.emplace(section, terms_.results, terms_.junior);
  }
  if (ReadsAngles(level, section)) angles_.emplace(section);
}

bool QuestionChecker::Check(std::string_view question, const Meant& answer,
                            std::string* error) const {
  if (plain_) {
    long number = 0;
    if ((answer.whole || WrittenWhole(answer.text, &number)) &&
        plain_->Accepts(question, answer.whole ? answer.number : number)) {
      return true;
    }
  }
  if (angles_ && !answer.whole) {
    // Words of the field a + b√2 + c√3 + d√6 go to it as its coefficients.
    FieldAnswer field;
    const FieldAnswer* numbers = answer.field;
    if (numbers == nullptr && answer.words != nullptr &&
        FieldAnswer::Of(*answer.words, &field)) {
      numbers = &field;
    }
    if (numbers != nullptr ? angles_->Accepts(question, *numbers)
                           : answer.words == nullptr &&
                                 angles_->Accepts(question, answer.text)) {
      return true;
    }
  }
  // The full reading takes an answer given as the field's coefficients as
  // its text, and compares words with its own value.
  if (answer.field != nullptr) {
    const std::string text = answer.field->Text();
    return ReadInFull(question, Meant{text}, error);
  }
  return ReadInFull(question, answer, error);
}

bool QuestionChecker::ReadInFull(std::string_view question, const Meant& answer,
                                 std::string* error) const {
  Checker checker(terms_, error);
  if (checker.Run(question, answer)) return true;
  std::string located = "「";
  located += question;
  located += "」: ";
  located += *error;
  *error = std::move(located);
  return false;
}
