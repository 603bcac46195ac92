#include "compose/kinds/table_mixed.h"

#include <algorithm>

#include "compose/question_builder.h"

namespace {

// The factors, divisors and quotients of the multiplication table.
constexpr long kTableMin = 2;
constexpr long kTableMax = 9;
// Tries at a question before a draw gives up, and draws that decide
// whether any question can be composed.
constexpr int kTries = 200;
constexpr int kFeasibleDraws = 20;
// The values of a section without a result range.
constexpr IntRange kDefaultResults{0, 100};

bool InTable(long n) { return n >= kTableMin && n <= kTableMax; }

bool IsSum(NodeKind kind) {
  return kind == NodeKind::kAdd || kind == NodeKind::kSubtract;
}

char SignOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kAdd:
      return '+';
    case NodeKind::kSubtract:
      return '-';
    case NodeKind::kMultiply:
      return '*';
    default:
      return '/';
  }
}

// A question read back for the check: the whole values of its nodes and
// what is wrong with it so far.
class Reading {
 public:
  explicit Reading(const QuestionTree& tree) : tree_(tree) {}

  // The value of the whole number at `index`, or of its bracket, step or
  // number below; false, with why(), when it is none of those, or not
  // whole.
  bool Value(int index, long* value) {
    const QuestionNode& n = tree_.node(index);
    switch (n.kind) {
      case NodeKind::kNumber:
        if (n.digits[0].empty() || n.digits[0].size() > 9 ||
            n.digits[0].find('.') != std::string::npos) {
          return Fail("不是整数");
        }
        *value = std::stol(n.digits[0]);
        break;
      case NodeKind::kBracket:
        if (!Value(n.left, value)) return false;
        break;
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
      case NodeKind::kDivide: {
        long a = 0;
        long b = 0;
        if (n.juxtaposed || !Value(n.left, &a) || !Value(n.right, &b)) {
          return why_.empty() ? Fail("不是表内混合运算的形式") : false;
        }
        if (n.kind == NodeKind::kAdd) *value = a + b;
        if (n.kind == NodeKind::kSubtract) *value = a - b;
        if (n.kind == NodeKind::kMultiply) *value = a * b;
        if (n.kind == NodeKind::kDivide) {
          if (b == 0 || a % b != 0) return Fail("除法不能整除");
          *value = a / b;
        }
        break;
      }
      default:
        return Fail("不是表内混合运算的形式");
    }
    values_.push_back(*value);
    return true;
  }
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  const std::vector<long>& values() const { return values_; }
  const std::string& why() const { return why_; }

 private:
  const QuestionTree& tree_;
  std::vector<long> values_;
  std::string why_;
};

// True when `index` is a number, or a bracket round a sum or difference of
// two numbers.
bool IsNumber(const QuestionTree& tree, int index) {
  return tree.node(index).kind == NodeKind::kNumber;
}
bool IsBracketedSum(const QuestionTree& tree, int index) {
  const QuestionNode& n = tree.node(index);
  if (n.kind != NodeKind::kBracket) return false;
  const QuestionNode& inner = tree.node(n.left);
  return IsSum(inner.kind) && IsNumber(tree, inner.left) &&
         IsNumber(tree, inner.right);
}
// True when `index` is a product or quotient of two numbers.
bool IsTableStep(const QuestionTree& tree, int index) {
  const QuestionNode& n = tree.node(index);
  return (n.kind == NodeKind::kMultiply || n.kind == NodeKind::kDivide) &&
         !n.juxtaposed && IsNumber(tree, n.left) && IsNumber(tree, n.right);
}

}  // namespace

std::unique_ptr<QuestionSource> TableMixedSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<TableMixedSource>(section);
}

TableMixedSource::TableMixedSource(const RecipeSection& section)
    : results_(section.result.value_or(kDefaultResults)) {
  bool times = false;
  bool over = false;
  for (const char op : section.operators) {
    if (op == '*' || op == '/') table_ops_.push_back(op);
    if (op == '+' || op == '-') sum_ops_.push_back(op);
    times |= op == '*';
    over |= op == '/';
  }
  if (table_ops_.empty() || sum_ops_.empty()) return;
  if (section.brackets != BracketRule::kAll) {
    shapes_.push_back(Shape::kTableFirst);
    shapes_.push_back(Shape::kTableSecond);
  }
  if (section.brackets != BracketRule::kNone) {
    if (times) {
      shapes_.push_back(Shape::kBracketTimes);
      shapes_.push_back(Shape::kTimesBracket);
    }
    if (over) {
      shapes_.push_back(Shape::kBracketOver);
      shapes_.push_back(Shape::kOverBracket);
    }
  }
}

bool TableMixedSource::Feasible() {
  if (!feasible_) {
    // Every shape reaches its questions with a fair share of draws, so a
    // few draws of a fixed seed find one wherever one exists.
    RecipeRandom random(1);
    ComposedQuestion question;
    std::string error;
    feasible_ = false;
    for (int i = 0; i < kFeasibleDraws && !*feasible_; ++i) {
      feasible_ = Draw(&random, &question, &error);
    }
  }
  return *feasible_;
}

char TableMixedSource::DrawOf(const std::vector<char>& ops,
                              RecipeRandom* random) const {
  return ops[random->Uniform(0, static_cast<long>(ops.size()) - 1)];
}

bool TableMixedSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                            std::string* error) {
  for (int i = 0; i < kTries && !shapes_.empty(); ++i) {
    const Shape shape =
        shapes_[random->Uniform(0, static_cast<long>(shapes_.size()) - 1)];
    if (TryShape(shape, random, question)) return true;
  }
  *error = "没有表内混合运算能满足规则";
  return false;
}

bool TableMixedSource::DrawSum(long value, RecipeRandom* random, int* node) {
  const char op = DrawOf(sum_ops_, random);
  long a = 0;
  long b = 0;
  // Neither part 1: (1 + 1) × 4 is no question of the unit.
  if (op == '+') {
    if (value < 4) return false;
    a = random->Uniform(2, value - 2);
    b = value - a;
  } else {
    if (results_.max - value < 2) return false;
    b = random->Uniform(2, results_.max - value);
    a = value + b;
  }
  if (!InRange(a) || !InRange(b)) return false;
  *node = QuestionBuilder::Node(
      &tree_, NodeKind::kBracket,
      QuestionBuilder::Step(&tree_, op, QuestionBuilder::Whole(&tree_, a),
                            QuestionBuilder::Whole(&tree_, b)));
  return true;
}

bool TableMixedSource::TryShape(Shape shape, RecipeRandom* random,
                                ComposedQuestion* question) {
  tree_.nodes.clear();
  long answer = 0;
  int root = -1;
  switch (shape) {
    case Shape::kTableFirst:
    case Shape::kTableSecond: {
      // The table step: a × b, or a ÷ b of divisor and quotient in the
      // table.
      const char table = DrawOf(table_ops_, random);
      const long x = random->Uniform(kTableMin, kTableMax);
      const long y = random->Uniform(kTableMin, kTableMax);
      const long left = table == '*' ? x : x * y;
      const long t = table == '*' ? x * y : y;
      if (!InRange(left) || !InRange(y) || !InRange(x * y)) return false;
      const char op = DrawOf(sum_ops_, random);
      const bool first = shape == Shape::kTableFirst;
      // c from 2 up, as the parts of a bracket; no difference of 0, which
      // would be a - a.
      long c = 0;
      if (op == '+') {
        if (results_.max - t < 2) return false;
        c = random->Uniform(2, results_.max - t);
        answer = t + c;
      } else if (first) {
        if (t < 3) return false;
        c = random->Uniform(2, t - 1);
        answer = t - c;
      } else {
        if (results_.max <= t) return false;
        c = random->Uniform(t + 1, results_.max);
        answer = c - t;
      }
      if (!InRange(c) || !InRange(answer)) return false;
      // x × y, or x·y ÷ x.
      const int step = QuestionBuilder::Step(
          &tree_, table, QuestionBuilder::Whole(&tree_, left),
          QuestionBuilder::Whole(&tree_, table == '*' ? y : x));
      const int number = QuestionBuilder::Whole(&tree_, c);
      root = first ? QuestionBuilder::Step(&tree_, op, step, number)
                   : QuestionBuilder::Step(&tree_, op, number, step);
      break;
    }
    case Shape::kBracketTimes:
    case Shape::kTimesBracket: {
      const long f = random->Uniform(kTableMin, kTableMax);
      const long c = random->Uniform(kTableMin, kTableMax);
      answer = f * c;
      int sum = -1;
      if (!InRange(f) || !InRange(c) || !InRange(answer) ||
          !DrawSum(f, random, &sum)) {
        return false;
      }
      const int number = QuestionBuilder::Whole(&tree_, c);
      root = shape == Shape::kBracketTimes
                 ? QuestionBuilder::Step(&tree_, '*', sum, number)
                 : QuestionBuilder::Step(&tree_, '*', number, sum);
      break;
    }
    case Shape::kBracketOver:
    case Shape::kOverBracket: {
      const long divisor = random->Uniform(kTableMin, kTableMax);
      answer = random->Uniform(kTableMin, kTableMax);
      const long dividend = divisor * answer;
      if (!InRange(divisor) || !InRange(dividend) || !InRange(answer)) {
        return false;
      }
      int sum = -1;
      if (!DrawSum(shape == Shape::kBracketOver ? dividend : divisor, random,
                   &sum)) {
        return false;
      }
      root =
          shape == Shape::kBracketOver
              ? QuestionBuilder::Step(&tree_, '/', sum,
                                      QuestionBuilder::Whole(&tree_, divisor))
              : QuestionBuilder::Step(
                    &tree_, '/', QuestionBuilder::Whole(&tree_, dividend), sum);
      break;
    }
  }
  QuestionBuilder::AskFor(&tree_, root);
  QuestionReader::WriteInto(tree_, &question->text);
  question->answer.clear();
  question->whole = true;
  question->number = answer;
  return true;
}

std::string TableMixedSource::Check(const QuestionTree& tree,
                                    const RecipeSection& section) {
  const int root = tree.left;
  const QuestionNode& r = tree.node(root);
  bool bracketed = false;
  int table = -1;  // the step of the table, or the bracket beside it
  if (IsSum(r.kind) && IsTableStep(tree, r.left) && IsNumber(tree, r.right)) {
    table = r.left;
  } else if (IsSum(r.kind) && IsNumber(tree, r.left) &&
             IsTableStep(tree, r.right)) {
    table = r.right;
  } else if (r.kind == NodeKind::kMultiply && !r.juxtaposed &&
             ((IsBracketedSum(tree, r.left) && IsNumber(tree, r.right)) ||
              (IsNumber(tree, r.left) && IsBracketedSum(tree, r.right)))) {
    table = root;
    bracketed = true;
  } else if (r.kind == NodeKind::kDivide &&
             ((IsBracketedSum(tree, r.left) && IsNumber(tree, r.right)) ||
              (IsNumber(tree, r.left) && IsBracketedSum(tree, r.right)))) {
    table = root;
    bracketed = true;
  } else {
    return "不是表内混合运算的形式";
  }
  if (bracketed && section.brackets == BracketRule::kNone) return "有括号";
  if (!bracketed && section.brackets == BracketRule::kAll) return "没有括号";
  for (int i = 0; i < static_cast<int>(tree.nodes.size()); ++i) {
    const QuestionNode& n = tree.node(i);
    if (n.kind != NodeKind::kAdd && n.kind != NodeKind::kSubtract &&
        n.kind != NodeKind::kMultiply && n.kind != NodeKind::kDivide) {
      continue;
    }
    const char op = SignOf(n.kind);
    if (std::find(section.operators.begin(), section.operators.end(), op) ==
        section.operators.end()) {
      return std::string("不许用的运算符 ") + op;
    }
  }
  Reading reading(tree);
  long value = 0;
  if (!reading.Value(root, &value)) return reading.why();
  const IntRange results = section.result.value_or(kDefaultResults);
  for (const long v : reading.values()) {
    if (v < results.min || v > results.max) return "有超出结果范围的值";
  }
  // The step of the table: its factors, or its divisor and quotient.
  const QuestionNode& t = tree.node(table);
  long left = 0;
  long right = 0;
  Reading sides(tree);
  if (!sides.Value(t.left, &left) || !sides.Value(t.right, &right)) {
    return sides.why();
  }
  const bool in_table = t.kind == NodeKind::kMultiply
                            ? InTable(left) && InTable(right)
                            : right != 0 && left % right == 0 &&
                                  InTable(right) && InTable(left / right);
  return in_table ? "" : "乘除不在乘法口诀之内";
}
