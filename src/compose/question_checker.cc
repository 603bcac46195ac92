#include "compose/question_checker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "compose/mixed_value.h"
#include "compose/operand_catalog.h"
#include "compose/section_policy.h"

namespace {

using Piece = ComposedOperand;

// A token of the left side: an operand (index into the pieces), an operator,
// or a bracket.
struct Token {
  char symbol = 0;  // 'x' for an operand, an operator, '(' or ')'
  int piece = -1;
};

struct Tree {
  struct Node {
    char op = 0;  // 0 for an operand
    int left = -1;
    int right = -1;
    int piece = -1;
  };
  std::vector<Node> nodes;
  int root = -1;
};

bool ReadNumber(std::string_view text, long* number) {
  if (text.empty() || text.size() > 6) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *number = value;
  return true;
}

bool ReadPiece(std::string_view text, Piece* piece) {
  using Kind = ComposedOperand::Kind;
  if (text == "□") {
    piece->kind = Kind::kBox;
    return true;
  }
  auto enclosed = [&](std::string_view head, std::string_view tail) {
    return text.size() > head.size() + tail.size() &&
           text.substr(0, head.size()) == head &&
           text.substr(text.size() - tail.size()) == tail &&
           ReadNumber(text.substr(head.size(),
                                  text.size() - head.size() - tail.size()),
                      &piece->n);
  };
  if (ReadNumber(text, &piece->n)) {
    piece->kind = Kind::kNumber;
  } else if (enclosed("", "^2")) {
    piece->kind = Kind::kSquare;
  } else if (enclosed("sqrt(", ")")) {
    piece->kind = Kind::kRoot;
  } else if (enclosed("sin(", "°)")) {
    piece->kind = Kind::kSin;
  } else if (enclosed("cos(", "°)")) {
    piece->kind = Kind::kCos;
  } else if (enclosed("tan(", "°)")) {
    piece->kind = Kind::kTan;
  } else {
    return false;
  }
  return true;
}

// Splits the left side into tokens: operands separated by " op ", one "("
// at most directly before an operand and one ")" directly after.
bool Tokenize(std::string_view left, std::vector<Piece>* pieces,
              std::vector<Token>* tokens) {
  std::size_t start = 0;
  for (bool operand = true;; operand = !operand) {
    std::size_t end = left.find(' ', start);
    std::string_view word = left.substr(start, end == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : end - start);
    if (operand) {
      if (!word.empty() && word.front() == '(') {
        tokens->push_back({'(', -1});
        word.remove_prefix(1);
      }
      bool close = false;
      if (!word.empty() && word.back() == ')') {
        const auto opens = std::count(word.begin(), word.end(), '(');
        const auto closes = std::count(word.begin(), word.end(), ')');
        if (closes > opens) {
          close = true;
          word.remove_suffix(1);
        }
      }
      Piece piece;
      if (!ReadPiece(word, &piece)) return false;
      pieces->push_back(piece);
      tokens->push_back({'x', static_cast<int>(pieces->size()) - 1});
      if (close) tokens->push_back({')', -1});
    } else {
      if (word.size() != 1 ||
          std::string_view("+-*/").find(word[0]) == std::string_view::npos) {
        return false;
      }
      tokens->push_back({word[0], -1});
    }
    if (end == std::string_view::npos) return !operand ? false : true;
    start = end + 1;
  }
}

// Recursive descent: sums of products, brackets first.
class TreeBuilder {
 public:
  TreeBuilder(const std::vector<Token>& tokens, bool brackets)
      : tokens_(tokens), brackets_(brackets) {}

  bool Build(Tree* tree) {
    tree_ = tree;
    tree->root = Sum();
    return tree->root >= 0 && position_ == tokens_.size();
  }

 private:
  const Token* Peek() {
    while (position_ < tokens_.size() && !brackets_ &&
           (tokens_[position_].symbol == '(' ||
            tokens_[position_].symbol == ')')) {
      ++position_;
    }
    return position_ < tokens_.size() ? &tokens_[position_] : nullptr;
  }
  int Join(char op, int left, int right) {
    tree_->nodes.push_back({op, left, right, -1});
    return static_cast<int>(tree_->nodes.size()) - 1;
  }
  int Sum() {
    int value = Product();
    for (const Token* t = Peek();
         value >= 0 && t && (t->symbol == '+' || t->symbol == '-');
         t = Peek()) {
      ++position_;
      const int right = Product();
      value = right < 0 ? -1 : Join(t->symbol, value, right);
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
      value = right < 0 ? -1 : Join(t->symbol, value, right);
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
    tree_->nodes.push_back({0, -1, -1, t->piece});
    return static_cast<int>(tree_->nodes.size()) - 1;
  }

  const std::vector<Token>& tokens_;
  bool brackets_;
  Tree* tree_ = nullptr;
  std::size_t position_ = 0;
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

// The two kinds of value a question is checked in: whole numbers (a long,
// exact while no step overflows) where every value must be whole, mixed
// values elsewhere.
bool IsZero(long v) { return v == 0; }
bool IsZero(const MixedValue& v) { return v.NearlyZero(); }
bool Same(long a, long b) { return a == b; }
bool Same(const MixedValue& a, const MixedValue& b) {
  return MixedValue::NearlyEqual(a, b);
}
bool IsOne(long v) { return v == 1; }
bool IsOne(const MixedValue& v) { return Same(v, MixedValue::Whole(1)); }
std::optional<long> WholeOf(long v) { return v; }
std::optional<long> WholeOf(const MixedValue& v) { return v.Whole(); }

// False when the operand has no whole value.
bool ValueOf(const Piece& piece, long* value) {
  return piece.WholeValue(value);
}
bool ValueOf(const Piece& piece, MixedValue* value) {
  *value = MixedValue::Of(piece);
  return true;
}

// False when the step leaves the whole numbers or overflows.
bool Apply(char op, long a, long b, long* value) {
  switch (op) {
    case '+':
      return !__builtin_add_overflow(a, b, value);
    case '-':
      return !__builtin_sub_overflow(a, b, value);
    case '*':
      return !__builtin_mul_overflow(a, b, value);
    case '/':
      if (b == 0 || a % b != 0) return false;
      *value = a / b;
      return true;
  }
  return false;
}
bool Apply(char op, const MixedValue& a, const MixedValue& b,
           MixedValue* value) {
  *value = MixedValue::Join(op, a, b);
  return true;
}

// The lists one check fills, kept from check to check on each thread so
// that their memory is reused.
struct Scratch {
  std::vector<Piece> pieces;
  std::vector<Token> tokens;
  Tree tree;
  Tree plain;  // the tree read without its brackets
  std::vector<long> whole_values;
};

class Checker {
 public:
  Checker(const std::string& level, const RecipeSection& section,
          Scratch* scratch, std::string* error)
      : level_(level),
        section_(section),
        whole_(SectionPolicy::WholeValues(level, section)),
        results_(SectionPolicy::Results(section)),
        error_(error),
        pieces_(scratch->pieces),
        tokens_(scratch->tokens),
        tree_(scratch->tree),
        plain_(scratch->plain),
        whole_values_(scratch->whole_values) {
    pieces_.clear();
    tokens_.clear();
    tree_.nodes.clear();
    plain_.nodes.clear();
  }

  bool Run(std::string_view question, std::string_view answer);

 private:
  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }
  bool CheckRemainder(std::string_view answer);
  bool CheckShape();
  bool CheckPiece(const Piece& piece, bool divisor);
  // Evaluates the subtree at `node` into (*values)[node], with `box` for
  // the box, checking every step and operand on the way.
  template <typename V>
  bool Evaluate(int node, long box, std::vector<V>* values);
  template <typename V>
  bool CheckStep(char op, const V& left, const V& right, bool left_special,
                 bool right_special);
  // True when node `node` is a single root, square or angle.
  bool IsSpecial(int node) const;
  bool CheckUnknown(std::string_view answer);
  bool HoldsBox(int node, int box_piece, bool* unique);

  const std::string& level_;
  const RecipeSection& section_;
  const bool whole_;
  const IntRange results_;
  std::string* error_;
  std::vector<Piece>& pieces_;
  std::vector<Token>& tokens_;
  Tree& tree_;
  Tree& plain_;
  std::vector<long>& whole_values_;
  std::string_view right_side_;  // of the question being checked
};

bool Checker::Run(std::string_view question, std::string_view answer) {
  const std::size_t equals = question.rfind(" = ");
  if (equals == std::string_view::npos) return Fail("没有等号");
  right_side_ = question.substr(equals + 3);
  if (!Tokenize(question.substr(0, equals), &pieces_, &tokens_)) {
    return Fail("读不懂左边");
  }
  if (!TreeBuilder(tokens_, true).Build(&tree_)) return Fail("括号不配对");
  if (section_.form == QuestionForm::kRemainder) return CheckRemainder(answer);
  if (!CheckShape()) return false;
  if (section_.form == QuestionForm::kUnknown) return CheckUnknown(answer);
  if (right_side_ != "?") return Fail("右边不是 ?");
  for (const Piece& piece : pieces_) {
    if (piece.kind == ComposedOperand::Kind::kBox) return Fail("多余的□");
  }
  std::string exact;
  if (whole_) {
    whole_values_.assign(tree_.nodes.size(), 0);
    if (!Evaluate(tree_.root, 0, &whole_values_)) return false;
    exact = std::to_string(whole_values_[tree_.root]);
  } else {
    std::vector<MixedValue> values(tree_.nodes.size());
    if (!Evaluate(tree_.root, 0, &values)) return false;
    exact = values[tree_.root].ExactText();
  }
  if (exact != answer) {
    std::string problem = "答案是 ";
    problem += exact;
    problem += " 而不是 ";
    problem += answer;
    return Fail(problem);
  }
  return true;
}

bool Checker::CheckRemainder(std::string_view answer) {
  if (right_side_ != "?……?" || pieces_.size() != 2 || tokens_.size() != 3 ||
      tokens_[1].symbol != '/') {
    return Fail("不是一道有余数的除法");
  }
  for (int i = 0; i < 2; ++i) {
    if (pieces_[i].kind != ComposedOperand::Kind::kNumber) {
      return Fail("运算数不是整数");
    }
    if (!CheckPiece(pieces_[i], i == 1)) return false;
  }
  const long a = pieces_[0].n;
  const long b = pieces_[1].n;
  if (b == 0) return Fail("除数为0");
  const long q = a / b;
  const long r = a % b;
  if (r == 0) return Fail("余数为0");
  if (q < results_.min || q > results_.max) return Fail("商超出结果范围");
  if (!section_.trivial && q == 0) return Fail("商为0");
  std::string expected = std::to_string(q);
  expected += "……";
  expected += std::to_string(r);
  if (answer != expected) {
    return Fail("答案不符");
  }
  return true;
}

bool Checker::CheckShape() {
  int ops = 0;
  int brackets = 0;
  for (const Token& t : tokens_) {
    if (t.symbol == '(') ++brackets;
    if (t.symbol != 'x' && t.symbol != '(' && t.symbol != ')') {
      ++ops;
      bool allowed = false;
      for (char op : section_.operators) allowed |= op == t.symbol;
      if (!allowed) return Fail(std::string("不许用的运算符 ") + t.symbol);
    }
  }
  if (ops < section_.steps.min || ops > section_.steps.max) {
    return Fail("运算步数不符");
  }
  if (brackets > 1) return Fail("括号多于一对");
  if (section_.brackets == BracketRule::kNone && brackets != 0) {
    return Fail("不许用括号");
  }
  if (section_.brackets == BracketRule::kAll && brackets != 1) {
    return Fail("缺少括号");
  }
  if (brackets == 1) {
    if (!TreeBuilder(tokens_, false).Build(&plain_) ||
        SameShape(plain_, plain_.root, tree_, tree_.root)) {
      return Fail("括号不改变运算顺序");
    }
  }
  return true;
}

bool Checker::CheckPiece(const Piece& piece, bool divisor) {
  using Kind = ComposedOperand::Kind;
  const bool junior = level_ == "junior" || level_ == "senior";
  const IntRange& plain =
      divisor && section_.divisor ? *section_.divisor : section_.operand;
  switch (piece.kind) {
    case Kind::kBox:
      return true;  // checked with its value
    case Kind::kNumber:
      if (piece.n < plain.min || piece.n > plain.max) {
        std::string problem = "运算数 ";
        problem += std::to_string(piece.n);
        problem += " 超出范围";
        return Fail(problem);
      }
      return true;
    case Kind::kSquare:
      if (!junior || !section_.squares || piece.n < 1 || piece.n > 20) {
        return Fail("不许用的平方");
      }
      break;
    case Kind::kRoot: {
      const long root = std::lround(std::sqrt(static_cast<double>(piece.n)));
      if (!junior || section_.roots == RootRule::kNone || piece.n < 1 ||
          piece.n > 400 ||
          (section_.roots == RootRule::kPerfect && root * root != piece.n)) {
        return Fail("不许用的根号");
      }
      break;
    }
    default: {
      const bool special = piece.n % 15 == 0 && piece.n != 15 &&
                           piece.n != 75;  // 0, 30, 45, 60, 90
      if (level_ != "senior" || section_.angles == AngleRule::kNone ||
          piece.n > 90 ||
          (section_.angles == AngleRule::kSpecial && !special) ||
          (piece.kind == Kind::kTan && piece.n == 90)) {
        return Fail("不许用的角");
      }
    }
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
  if ((op == '+' || op == '-') && section_.carry != CarryRule::kAny) {
    const std::optional<long> a = WholeOf(left);
    const std::optional<long> b = WholeOf(right);
    if (!a || !b || *a < 0 || *b < 0 || (op == '-' && *a < *b)) {
      return Fail("进位无从判断");
    }
    if (CarriesOrBorrows(op, *a, *b) != (section_.carry == CarryRule::kAll)) {
      return Fail("进位规则不符");
    }
  }
  return true;
}

bool Checker::IsSpecial(int node) const {
  const Tree::Node& n = tree_.nodes[node];
  if (n.op != 0) return false;
  const ComposedOperand::Kind kind = pieces_[n.piece].kind;
  return kind != ComposedOperand::Kind::kNumber &&
         kind != ComposedOperand::Kind::kBox;
}

template <typename V>
bool Checker::Evaluate(int node, long box, std::vector<V>* values) {
  const Tree::Node& n = tree_.nodes[node];
  if (n.op == 0) {
    Piece piece = pieces_[n.piece];
    if (piece.kind == ComposedOperand::Kind::kTan && piece.n == 90) {
      return Fail("tan 90° 无意义");
    }
    if (piece.kind == ComposedOperand::Kind::kBox) {
      piece = {ComposedOperand::Kind::kNumber, box};
    }
    if (!ValueOf(piece, &(*values)[node])) return Fail("运算数不是整数");
    return true;
  }
  if (!Evaluate(n.left, box, values) || !Evaluate(n.right, box, values)) {
    return false;
  }
  const Tree::Node& r = tree_.nodes[n.right];
  const Tree::Node& l = tree_.nodes[n.left];
  if (l.op == 0 && !CheckPiece(pieces_[l.piece], false)) return false;
  if (r.op == 0 && !CheckPiece(pieces_[r.piece], n.op == '/')) return false;
  const V& left = (*values)[n.left];
  const V& right = (*values)[n.right];
  if (!CheckStep(n.op, left, right, IsSpecial(n.left), IsSpecial(n.right))) {
    return false;
  }
  V value;
  if (!Apply(n.op, left, right, &value)) {
    return Fail("中间结果不是范围内的整数");
  }
  (*values)[node] = std::move(value);
  if (whole_) {
    const std::optional<long> whole = WholeOf((*values)[node]);
    if (!whole || *whole < results_.min || *whole > results_.max) {
      return Fail("中间结果不是范围内的整数");
    }
  }
  return true;
}

// True when the subtree at `node` holds the box; clears *unique when a step
// on the box's way to the answer multiplies it by 0 or divides 0 by it, so
// that the box would have more than one solution.
bool Checker::HoldsBox(int node, int box_piece, bool* unique) {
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
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (pieces_[i].kind != ComposedOperand::Kind::kBox) continue;
    if (box >= 0) return Fail("多于一个□");
    box = static_cast<int>(i);
  }
  long right_side = 0;
  long x = 0;
  if (box < 0) return Fail("没有□");
  if (!ReadNumber(right_side_, &right_side)) return Fail("右边不是整数");
  if (!ReadNumber(answer, &x)) return Fail("答案不是整数");
  // The box stands for a plain number of its place.
  bool divisor = false;
  for (const Tree::Node& n : tree_.nodes) {
    divisor |= n.op == '/' && tree_.nodes[n.right].op == 0 &&
               tree_.nodes[n.right].piece == box;
  }
  if (!CheckPiece(Piece{ComposedOperand::Kind::kNumber, x}, divisor)) {
    return false;
  }
  // The unknown form is always checked in whole numbers.
  whole_values_.resize(tree_.nodes.size());
  if (!Evaluate(tree_.root, x, &whole_values_)) return false;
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
  thread_local Scratch scratch;
  Checker checker(level, section, &scratch, error);
  if (checker.Run(question, answer)) return true;
  std::string located = "「";
  located += question;
  located += "」: ";
  located += *error;
  *error = std::move(located);
  return false;
}
