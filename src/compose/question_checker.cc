#include "compose/question_checker.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "compose/mixed_value.h"
#include "compose/operand_catalog.h"
#include "compose/section_policy.h"

namespace {

using Piece = ComposedOperand;
using Kind = ComposedOperand::Kind;

// A section takes at most four steps, so a question it allows has at most
// five operands; a longer one is read to its end for its faults but never
// built into a tree.
constexpr int kMaxOperands = 5;
// "(x)" and an operator after it for every operand.
constexpr int kMaxTokens = 4 * kMaxOperands;
constexpr int kMaxNodes = 2 * kMaxOperands - 1;
// Decimal digits of a long and its sign.
constexpr int kNumberChars = 21;

constexpr char kBox[] = "□";

// A token of the left side: an operand (index into the pieces), an operator,
// or a bracket.
struct Token {
  char symbol;  // 'x' for an operand, an operator, '(' or ')'
  signed char piece;
};

// The bit of operator `op` in a set of operators; 0 for any other byte.
unsigned OperatorBit(char op) {
  switch (op) {
    case '+':
      return 1;
    case '-':
      return 2;
    case '*':
      return 4;
    case '/':
      return 8;
  }
  return 0;
}

// The left side of a question as read from its text, in fixed room: the
// operands and tokens of a question of at most kMaxOperands operands, and
// for every question the counts and faults the rules ask about.
struct LeftSide {
  Piece pieces[kMaxOperands];
  Token tokens[kMaxTokens];
  int piece_count = 0;  // stored
  int token_count = 0;  // stored
  int operands = 0;     // all of them
  int operators = 0;
  int brackets = 0;      // "(" tokens
  bool balanced = true;  // no ")" before its "(", none left open
  char refused = 0;      // the first operator not allowed, if any
  bool Long() const { return operands > kMaxOperands; }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes from the front of *text a number of one to six digits without a
// leading zero (but "0" itself).
bool TakeNumber(std::string_view* text, long* number) {
  std::size_t length = 0;
  long value = 0;
  while (length < text->size() && IsDigit((*text)[length])) {
    if (length == 6) return false;
    value = value * 10 + ((*text)[length] - '0');
    ++length;
  }
  if (length == 0 || (length > 1 && (*text)[0] == '0')) return false;
  text->remove_prefix(length);
  *number = value;
  return true;
}

// Takes `prefix` from the front of *text when it is there.
template <std::size_t N>
bool Take(std::string_view* text, const char (&prefix)[N]) {
  constexpr std::size_t kSize = N - 1;
  if (text->size() < kSize) return false;
  for (std::size_t i = 0; i < kSize; ++i) {
    if ((*text)[i] != prefix[i]) return false;
  }
  text->remove_prefix(kSize);
  return true;
}

// Takes `prefix`, known only at run time, from the front of *text.
bool TakePrefix(std::string_view* text, std::string_view prefix) {
  if (!text->starts_with(prefix)) return false;
  text->remove_prefix(prefix.size());
  return true;
}

// Where the last " = " of `question` starts; npos when it has none.
std::size_t LastEquals(std::string_view question) {
  for (std::size_t i = question.size(); i >= 3; --i) {
    if (question[i - 2] == '=' && question[i - 1] == ' ' &&
        question[i - 3] == ' ') {
      return i - 3;
    }
  }
  return std::string_view::npos;
}

// Takes "N" followed by `close` from the front of *text.
template <std::size_t N>
bool TakeEnclosed(std::string_view* text, const char (&close)[N], long* n) {
  return TakeNumber(text, n) && Take(text, close);
}

// Takes one operand from the front of *text: "□", "17", "5^2", "sqrt(49)",
// "sin(30°)", "cos(30°)" or "tan(30°)".
bool TakePiece(std::string_view* text, Piece* piece) {
  if (text->empty()) return false;
  switch (text->front()) {
    case 's':
      if (Take(text, "sqrt(")) {
        piece->kind = Kind::kRoot;
        return TakeEnclosed(text, ")", &piece->n);
      }
      piece->kind = Kind::kSin;
      return Take(text, "sin(") && TakeEnclosed(text, "°)", &piece->n);
    case 'c':
      piece->kind = Kind::kCos;
      return Take(text, "cos(") && TakeEnclosed(text, "°)", &piece->n);
    case 't':
      piece->kind = Kind::kTan;
      return Take(text, "tan(") && TakeEnclosed(text, "°)", &piece->n);
    case kBox[0]:
      piece->kind = Kind::kBox;
      piece->n = 0;
      return Take(text, "□");
  }
  if (!TakeNumber(text, &piece->n)) return false;
  piece->kind = Take(text, "^2") ? Kind::kSquare : Kind::kNumber;
  return true;
}

class LeftReader {
 public:
  LeftReader(unsigned allowed, LeftSide* side)
      : allowed_(allowed), side_(side) {}

  // Reads the left side: operands separated by " op ", one "(" at most
  // directly before an operand and one ")" directly after. False when it
  // is anything else.
  bool Read(std::string_view left) {
    for (bool operand = true;; operand = !operand) {
      const std::size_t end = left.find(' ');
      const std::string_view word = left.substr(0, end);
      if (!(operand ? Operand(word) : Operator(word))) return false;
      if (end == std::string_view::npos) {
        side_->balanced = side_->balanced && depth_ == 0;
        return operand;
      }
      left.remove_prefix(end + 1);
    }
  }

 private:
  void Push(char symbol, int piece) {
    if (side_->Long()) return;
    side_->tokens[side_->token_count++] = {symbol,
                                           static_cast<signed char>(piece)};
  }
  bool Operand(std::string_view word) {
    const bool open = Take(&word, "(");
    Piece spare;  // for an operand past the room
    const bool stored = side_->piece_count < kMaxOperands;
    if (!TakePiece(&word,
                   stored ? &side_->pieces[side_->piece_count] : &spare)) {
      return false;
    }
    const bool close = word.size() == 1 && word[0] == ')';
    if (!close && !word.empty()) return false;
    ++side_->operands;
    if (open) {
      ++side_->brackets;
      ++depth_;
      Push('(', -1);
    }
    if (!side_->Long()) Push('x', side_->piece_count++);
    if (close) {
      side_->balanced = side_->balanced && depth_ > 0;
      --depth_;
      Push(')', -1);
    }
    return true;
  }
  bool Operator(std::string_view word) {
    if (word.size() != 1 || OperatorBit(word[0]) == 0) return false;
    ++side_->operators;
    if (side_->refused == 0 && (allowed_ & OperatorBit(word[0])) == 0) {
      side_->refused = word[0];
    }
    Push(word[0], -1);
    return true;
  }

  const unsigned allowed_;
  LeftSide* side_;
  int depth_ = 0;
};

struct Tree {
  struct Node {
    char op;  // 0 for an operand
    signed char left;
    signed char right;
    signed char piece;
  };
  Node nodes[kMaxNodes];
  int size = 0;
  int root = -1;
};

// Recursive descent: sums of products, brackets first.
class TreeBuilder {
 public:
  TreeBuilder(const LeftSide& side, bool brackets)
      : tokens_(side.tokens), count_(side.token_count), brackets_(brackets) {}

  bool Build(Tree* tree) {
    tree_ = tree;
    tree->root = Sum();
    return tree->root >= 0 && position_ == count_;
  }

 private:
  const Token* Peek() {
    while (position_ < count_ && !brackets_ &&
           (tokens_[position_].symbol == '(' ||
            tokens_[position_].symbol == ')')) {
      ++position_;
    }
    return position_ < count_ ? &tokens_[position_] : nullptr;
  }
  int Add(char op, int left, int right, int piece) {
    tree_->nodes[tree_->size] = {op, static_cast<signed char>(left),
                                 static_cast<signed char>(right),
                                 static_cast<signed char>(piece)};
    return tree_->size++;
  }
  int Sum() {
    int value = Product();
    for (const Token* t = Peek();
         value >= 0 && t && (t->symbol == '+' || t->symbol == '-');
         t = Peek()) {
      ++position_;
      const int right = Product();
      value = right < 0 ? -1 : Add(t->symbol, value, right, -1);
    }
    return value;
  }
  int Product() {
    int value = Factor();
    for (const Token* t = Peek();
         value >= 0 && t && (t->symbol == '*' || t->symbol == '/');
         t = Peek()) {
      ++position_;
      const int right = Factor();
      value = right < 0 ? -1 : Add(t->symbol, value, right, -1);
    }
    return value;
  }
  int Factor() {
    const Token* t = Peek();
    if (t == nullptr) return -1;
    ++position_;
    if (t->symbol == '(') {
      const int inner = Sum();
      const Token* close = Peek();
      if (inner < 0 || close == nullptr || close->symbol != ')') return -1;
      ++position_;
      return inner;
    }
    if (t->symbol != 'x') return -1;
    return Add(0, -1, -1, t->piece);
  }

  const Token* tokens_;
  int count_;
  bool brackets_;
  Tree* tree_ = nullptr;
  int position_ = 0;
};

// True when the subtrees at `a` of `x` and `b` of `y` apply the same
// operators to the same operands in the same order.
bool SameShape(const Tree& x, int a, const Tree& y, int b) {
  const Tree::Node& m = x.nodes[a];
  const Tree::Node& n = y.nodes[b];
  if (m.op != n.op) return false;
  if (m.op == 0) return m.piece == n.piece;
  return SameShape(x, m.left, y, n.left) && SameShape(x, m.right, y, n.right);
}

bool CarriesOrBorrows(char op, long a, long b) {
  for (; a > 0 || b > 0; a /= 10, b /= 10) {
    const long x = a % 10;
    const long y = b % 10;
    if (op == '+' ? x + y > 9 : x < y) return true;
  }
  return false;
}

// The largest r with r * r <= n. REQUIRES: 0 <= n < 2^52.
long FloorRoot(long n) {
  long root = std::lround(std::sqrt(static_cast<double>(n)));
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  return root;
}

// The value of `piece` when it is a whole number; false for roots of
// non-squares and most angles. REQUIRES: not the box.
bool WholeValue(const Piece& piece, long* value) {
  const long n = piece.n;
  switch (piece.kind) {
    case Kind::kNumber:
      *value = n;
      return true;
    case Kind::kSquare:
      *value = n * n;
      return true;
    case Kind::kRoot:
      *value = FloorRoot(n);
      return *value * *value == n;
    case Kind::kSin:
      *value = n == 90 ? 1 : 0;
      return n == 0 || n == 90;
    case Kind::kCos:
      *value = n == 0 ? 1 : 0;
      return n == 0 || n == 90;
    case Kind::kTan:
      *value = n == 45 ? 1 : 0;
      return n == 0 || n == 45;
    case Kind::kBox:
      return false;
  }
  return false;
}

// The two kinds of value a question is checked in: whole numbers (a long,
// exact while no step overflows) where every value must be whole, mixed
// values elsewhere, each made only for the nodes the tree has.
using MixedSlot = std::optional<MixedValue>;

const long& ValueIn(const long& slot) { return slot; }
const MixedValue& ValueIn(const MixedSlot& slot) { return *slot; }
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
bool Load(const Piece& piece, long* slot) { return WholeValue(piece, slot); }
bool Load(const Piece& piece, MixedSlot* slot) {
  slot->emplace(MixedValue::Of(piece));
  return true;
}

// False when the step leaves the whole numbers or overflows.
bool Apply(char op, long a, long b, long* slot) {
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
bool Apply(char op, const MixedValue& a, const MixedValue& b, MixedSlot* slot) {
  slot->emplace(MixedValue::Join(op, a, b));
  return true;
}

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

class Checker {
 public:
  Checker(const std::string& level, const RecipeSection& section,
          std::string* error)
      : junior_(std::string_view(level) == "junior" ||
                std::string_view(level) == "senior"),
        senior_(std::string_view(level) == "senior"),
        section_(section),
        whole_(SectionPolicy::WholeValues(level, section)),
        results_(SectionPolicy::Results(section)),
        error_(error) {}

  bool Run(std::string_view question, std::string_view answer);

 private:
  bool Fail(std::string_view message) {
    error_->assign(message);
    return false;
  }
  bool Read(std::string_view question);
  bool CheckRemainder(std::string_view answer);
  bool CheckShape();
  bool CheckPiece(const Piece& piece, bool divisor);
  bool CheckAngle(const Piece& piece);
  bool CheckResult(std::string_view answer);
  // Evaluates the subtree at `node` into values[node], with `box` for the
  // box, checking every step and operand on the way.
  template <typename Slot>
  bool Evaluate(int node, long box, Slot* values);
  template <typename V>
  bool CheckStep(char op, const V& left, const V& right, bool left_special,
                 bool right_special);
  template <typename V>
  bool CheckCarry(char op, const V& left, const V& right);
  // True when node `node` is a single root, square or angle.
  bool IsSpecial(int node) const;
  bool CheckUnknown(std::string_view answer);
  bool HoldsBox(int node, int box_piece, bool* unique) const;

  const bool junior_;  // junior or senior level
  const bool senior_;
  const RecipeSection& section_;
  const bool whole_;
  const IntRange results_;
  std::string* error_;
  LeftSide side_;
  Tree tree_;
  long whole_values_[kMaxNodes];
  std::string_view right_side_;  // of the question being checked
};

// Reads the question into side_ and tree_, the tree only when the question
// is short enough for any section.
bool Checker::Read(std::string_view question) {
  const std::size_t equals = LastEquals(question);
  if (equals == std::string_view::npos) return Fail("没有等号");
  right_side_ = question.substr(equals + 3);
  unsigned allowed = 0;
  for (char op : section_.operators) allowed |= OperatorBit(op);
  if (!LeftReader(allowed, &side_).Read(question.substr(0, equals))) {
    return Fail("读不懂左边");
  }
  // With an operator between each two operands and brackets only at them,
  // the tree can be built exactly when the brackets pair up.
  if (!side_.balanced ||
      (!side_.Long() && !TreeBuilder(side_, true).Build(&tree_))) {
    return Fail("括号不配对");
  }
  return true;
}

bool Checker::Run(std::string_view question, std::string_view answer) {
  if (!Read(question)) return false;
  if (section_.form == QuestionForm::kRemainder) return CheckRemainder(answer);
  if (!CheckShape()) return false;
  if (section_.form == QuestionForm::kUnknown) return CheckUnknown(answer);
  if (right_side_ != "?") return Fail("右边不是 ?");
  for (int i = 0; i < side_.piece_count; ++i) {
    if (side_.pieces[i].kind == Kind::kBox) return Fail("多余的□");
  }
  return CheckResult(answer);
}

bool Checker::CheckResult(std::string_view answer) {
  if (whole_) {
    if (!Evaluate(tree_.root, 0, whole_values_)) return false;
    const NumberText exact(whole_values_[tree_.root]);
    if (exact.view() == answer) return true;
    return Fail(std::string("答案是 ")
                    .append(exact.view())
                    .append(" 而不是 ")
                    .append(answer));
  }
  MixedSlot values[kMaxNodes];
  if (!Evaluate(tree_.root, 0, values)) return false;
  const std::string exact = values[tree_.root]->ExactText();
  if (exact == answer) return true;
  return Fail(
      std::string("答案是 ").append(exact).append(" 而不是 ").append(answer));
}

bool Checker::CheckRemainder(std::string_view answer) {
  if (right_side_ != "?……?" || side_.operands != 2 || side_.brackets != 0 ||
      side_.tokens[1].symbol != '/') {
    return Fail("不是一道有余数的除法");
  }
  for (int i = 0; i < 2; ++i) {
    if (side_.pieces[i].kind != Kind::kNumber) return Fail("运算数不是整数");
    if (!CheckPiece(side_.pieces[i], i == 1)) return false;
  }
  const long a = side_.pieces[0].n;
  const long b = side_.pieces[1].n;
  if (b == 0) return Fail("除数为0");
  const long q = a / b;
  const long r = a % b;
  if (r == 0) return Fail("余数为0");
  if (q < results_.min || q > results_.max) return Fail("商超出结果范围");
  if (!section_.trivial && q == 0) return Fail("商为0");
  std::string_view text = answer;
  if (!TakePrefix(&text, NumberText(q).view()) || !Take(&text, "……") ||
      text != NumberText(r).view()) {
    return Fail("答案不符");
  }
  return true;
}

bool Checker::CheckShape() {
  if (side_.refused != 0) {
    return Fail(std::string("不许用的运算符 ") + side_.refused);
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
  if (side_.brackets == 1) {
    Tree plain;  // the tree read without its brackets
    if (!TreeBuilder(side_, false).Build(&plain) ||
        SameShape(plain, plain.root, tree_, tree_.root)) {
      return Fail("括号不改变运算顺序");
    }
  }
  return true;
}

bool Checker::CheckPiece(const Piece& piece, bool divisor) {
  const IntRange& plain =
      divisor && section_.divisor ? *section_.divisor : section_.operand;
  switch (piece.kind) {
    case Kind::kBox:
      return true;  // checked with its value
    case Kind::kNumber:
      if (piece.n < plain.min || piece.n > plain.max) {
        return Fail(std::string("运算数 ")
                        .append(NumberText(piece.n).view())
                        .append(" 超出范围"));
      }
      return true;
    case Kind::kSquare:
      if (!junior_ || !section_.squares || piece.n < 1 || piece.n > 20) {
        return Fail("不许用的平方");
      }
      return true;
    case Kind::kRoot: {
      const long root = FloorRoot(piece.n);
      if (!junior_ || section_.roots == RootRule::kNone || piece.n < 1 ||
          piece.n > 400 ||
          (section_.roots == RootRule::kPerfect && root * root != piece.n)) {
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
      (piece.kind == Kind::kTan && piece.n == 90)) {
    return Fail("不许用的角");
  }
  return true;
}

template <typename V>
bool Checker::CheckStep(char op, const V& left, const V& right,
                        bool left_special, bool right_special) {
  if (op == '/' && IsZero(right)) return Fail("除以0");
  if (!section_.trivial) {
    // A root, square or angle is never the trivial part of a step.
    const bool left_zero = !left_special && IsZero(left);
    const bool right_zero = !right_special && IsZero(right);
    const bool unit =
        (!left_special && IsOne(left)) || (!right_special && IsOne(right));
    const bool same = !left_special && !right_special && Same(left, right);
    const bool trivial =
        (op == '+' && (left_zero || right_zero)) ||
        (op == '-' && (right_zero || same)) ||
        (op == '*' && (left_zero || right_zero || unit)) ||
        (op == '/' && ((!right_special && IsOne(right)) || same || left_zero));
    if (trivial) return Fail("有平凡的一步");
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
bool Checker::CheckCarry(char op, const V& left, const V& right) {
  if ((op != '+' && op != '-') || section_.carry == CarryRule::kAny) {
    return true;
  }
  const std::optional<long> a = WholeOf(left);
  const std::optional<long> b = WholeOf(right);
  if (!a || !b || *a < 0 || *b < 0 || (op == '-' && *a < *b)) {
    return Fail("进位无从判断");
  }
  if (CarriesOrBorrows(op, *a, *b) != (section_.carry == CarryRule::kAll)) {
    return Fail("进位规则不符");
  }
  return true;
}

bool Checker::IsSpecial(int node) const {
  const Tree::Node& n = tree_.nodes[node];
  if (n.op != 0) return false;
  const Kind kind = side_.pieces[n.piece].kind;
  return kind != Kind::kNumber && kind != Kind::kBox;
}

template <typename Slot>
bool Checker::Evaluate(int node, long box, Slot* values) {
  const Tree::Node& n = tree_.nodes[node];
  if (n.op == 0) {
    Piece piece = side_.pieces[n.piece];
    if (piece.kind == Kind::kTan && piece.n == 90) {
      return Fail("tan 90° 无意义");
    }
    if (piece.kind == Kind::kBox) piece = {Kind::kNumber, box};
    if (!Load(piece, &values[node])) return Fail("运算数不是整数");
    return true;
  }
  if (!Evaluate(n.left, box, values) || !Evaluate(n.right, box, values)) {
    return false;
  }
  const Tree::Node& l = tree_.nodes[n.left];
  const Tree::Node& r = tree_.nodes[n.right];
  if (l.op == 0 && !CheckPiece(side_.pieces[l.piece], false)) return false;
  if (r.op == 0 && !CheckPiece(side_.pieces[r.piece], n.op == '/')) {
    return false;
  }
  const auto& left = ValueIn(values[n.left]);
  const auto& right = ValueIn(values[n.right]);
  if (!CheckStep(n.op, left, right, IsSpecial(n.left), IsSpecial(n.right))) {
    return false;
  }
  if (!Apply(n.op, left, right, &values[node])) {
    return Fail("中间结果不是范围内的整数");
  }
  if (whole_) {
    const std::optional<long> whole = WholeOf(ValueIn(values[node]));
    if (!whole || *whole < results_.min || *whole > results_.max) {
      return Fail("中间结果不是范围内的整数");
    }
  }
  return true;
}

// True when the subtree at `node` holds the box; clears *unique when a step
// on the box's way to the answer multiplies it by 0 or divides 0 by it, so
// that the box would have more than one solution.
bool Checker::HoldsBox(int node, int box_piece, bool* unique) const {
  const Tree::Node& n = tree_.nodes[node];
  if (n.op == 0) return n.piece == box_piece;
  const bool in_left = HoldsBox(n.left, box_piece, unique);
  const bool in_right = !in_left && HoldsBox(n.right, box_piece, unique);
  if (!in_left && !in_right) return false;
  const long other = whole_values_[in_left ? n.right : n.left];
  if ((n.op == '*' || (n.op == '/' && in_right)) && other == 0) {
    *unique = false;
  }
  return true;
}

bool Checker::CheckUnknown(std::string_view answer) {
  int box = -1;
  for (int i = 0; i < side_.piece_count; ++i) {
    if (side_.pieces[i].kind != Kind::kBox) continue;
    if (box >= 0) return Fail("多于一个□");
    box = i;
  }
  if (box < 0) return Fail("没有□");
  long right_side = 0;
  long x = 0;
  std::string_view right_text = right_side_;
  std::string_view answer_text = answer;
  if (!TakeNumber(&right_text, &right_side) || !right_text.empty()) {
    return Fail("右边不是整数");
  }
  if (!TakeNumber(&answer_text, &x) || !answer_text.empty()) {
    return Fail("答案不是整数");
  }
  // The box stands for a plain number of its place.
  bool divisor = false;
  for (int i = 0; i < tree_.size; ++i) {
    const Tree::Node& n = tree_.nodes[i];
    divisor |= n.op == '/' && tree_.nodes[n.right].op == 0 &&
               tree_.nodes[n.right].piece == box;
  }
  if (!CheckPiece(Piece{Kind::kNumber, x}, divisor)) return false;
  // The unknown form is always checked in whole numbers.
  if (!Evaluate(tree_.root, x, whole_values_)) return false;
  if (whole_values_[tree_.root] != right_side) return Fail("□ 的值不是答案");
  bool unique = true;
  HoldsBox(tree_.root, box, &unique);
  if (!unique) return Fail("□ 的值不唯一");
  return true;
}

}  // namespace

bool QuestionChecker::Check(const std::string& level,
                            const RecipeSection& section,
                            std::string_view question, std::string_view answer,
                            std::string* error) {
  Checker checker(level, section, error);
  if (checker.Run(question, answer)) return true;
  std::string located = "「";
  located += question;
  located += "」: ";
  located += *error;
  *error = std::move(located);
  return false;
}
