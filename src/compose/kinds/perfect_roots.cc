#include "compose/kinds/perfect_roots.h"

#include <algorithm>
#include <numeric>

#include "answers/answer_evaluator.h"
#include "answers/tree_evaluator.h"
#include "compose/question_builder.h"

namespace {

// Tries of one draw.
constexpr int kDrawTries = 400;
// The roots of whole squares and cubes, the tenths of decimal ones, the
// denominators of fraction ones, and the bases of squares and of √((−n)²).
constexpr long kMostSquareRoot = 20;
constexpr long kMostCubeRoot = 10;
constexpr long kMostTenths = 19;
constexpr long kMostCubeTenths = 9;
constexpr long kMostSquareDenominator = 10;
constexpr long kMostCubeDenominator = 5;
constexpr long kMostSquareBase = 12;
constexpr long kMostNegatedBase = 9;
// Values of steps stay within this, numerators and denominators.
constexpr long kMostValue = 1000000;

Rational Join(char op, const Rational& a, const Rational& b) {
  switch (op) {
    case '+':
      return Rational::Of(a.num * b.den + b.num * a.den, a.den * b.den);
    case '-':
      return Rational::Of(a.num * b.den - b.num * a.den, a.den * b.den);
    case '*':
      return Rational::Of(a.num * b.num, a.den * b.den);
    default:
      return Rational::Of(a.num * b.den, a.den * b.num);
  }
}

// True when `op` between values `a` and `b` is a trivial step, or one
// whose value grows past kMostValue.
bool Unfit(char op, const Rational& a, const Rational& b) {
  const Rational zero(0);
  const Rational one(1);
  bool trivial = false;
  switch (op) {
    case '+':
      trivial = a == zero || b == zero;
      break;
    case '-':
      trivial = a == zero || b == zero || a == b;
      break;
    case '*':
      trivial = a == zero || b == zero || a == one || b == one;
      break;
    default:
      trivial = a == zero || b == zero || b == one || a == b;
      break;
  }
  if (trivial) return true;
  const Rational value = Join(op, a, b);
  return value.num > kMostValue || -value.num > kMostValue ||
         value.den > kMostValue;
}

long Cube(long n) { return n * n * n; }

// A root of the decimal `tenths` / 10 raised to `power`: its radicand.
Rational DecimalPower(long tenths, int power) {
  long scale = 1;
  long value = 1;
  for (int i = 0; i < power; ++i) {
    scale *= 10;
    value *= tenths;
  }
  return Rational::Of(value, scale);
}

}  // namespace

std::unique_ptr<QuestionSource> PerfectRootsSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<PerfectRootsSource>(section);
}

PerfectRootsSource::PerfectRootsSource(const RecipeSection& section)
    : section_(section),
      negatives_(section.Draws(NumberKind::kInteger)),
      uncommon_(section.Draws(NumberKind::kDecimal) ||
                section.Draws(NumberKind::kFraction)) {
  // With squares the section drills squares and square roots alone.
  const bool cubes = !section.squares;
  if (negatives_ || section.Draws(NumberKind::kWhole)) {
    ways_.push_back(Way::kSquareRoot);
    if (cubes) ways_.push_back(Way::kCubeRoot);
  }
  if (negatives_) ways_.push_back(Way::kRootOfSquare);
  if (section.Draws(NumberKind::kDecimal)) {
    ways_.push_back(Way::kDecimalSquareRoot);
    if (cubes) ways_.push_back(Way::kDecimalCubeRoot);
  }
  if (section.Draws(NumberKind::kFraction)) {
    ways_.push_back(Way::kFractionSquareRoot);
    if (cubes) ways_.push_back(Way::kFractionCubeRoot);
  }
  if (section.squares) ways_.push_back(Way::kSquare);
}

PerfectRootsSource::Term PerfectRootsSource::DrawTerm(Way way, bool first,
                                                      RecipeRandom* random) {
  QuestionTree* tree = &tree_;
  // √((−3)²) is a point of the unit, not a third of its roots.
  if (way == Way::kRootOfSquare && random->Uniform(0, 2) != 0) {
    way = Way::kSquareRoot;
  }
  Term term;
  term.root = way != Way::kSquare;
  term.uncommon =
      way == Way::kDecimalSquareRoot || way == Way::kDecimalCubeRoot ||
      way == Way::kFractionSquareRoot || way == Way::kFractionCubeRoot;
  const bool cube = way == Way::kCubeRoot || way == Way::kDecimalCubeRoot ||
                    way == Way::kFractionCubeRoot;
  // A cube root of a negative number, where the section has them.
  const bool negative = cube && negatives_ && random->Uniform(0, 1) == 0;
  int radicand = -1;
  switch (way) {
    case Way::kSquareRoot: {
      const long r = random->Uniform(2, kMostSquareRoot);
      radicand = QuestionBuilder::Whole(tree, r * r);
      term.value = Rational(r);
      break;
    }
    case Way::kCubeRoot: {
      const long r = random->Uniform(2, kMostCubeRoot);
      radicand = QuestionBuilder::Whole(tree, Cube(r));
      term.value = Rational(r);
      break;
    }
    case Way::kDecimalSquareRoot:
    case Way::kDecimalCubeRoot: {
      long tenths = random->Uniform(1, cube ? kMostCubeTenths : kMostTenths);
      if (tenths == 10) tenths = 11;
      const Rational under = DecimalPower(tenths, cube ? 3 : 2);
      radicand = QuestionBuilder::Decimal(tree, under, under.DecimalPlaces());
      term.value = Rational::Of(tenths, 10);
      break;
    }
    case Way::kFractionSquareRoot:
    case Way::kFractionCubeRoot: {
      const long q = random->Uniform(
          2, cube ? kMostCubeDenominator : kMostSquareDenominator);
      long p = random->Uniform(1, 2 * q - 1);
      while (std::gcd(p, q) != 1) p = random->Uniform(1, 2 * q - 1);
      radicand = cube ? QuestionBuilder::Fraction(tree, Cube(p), Cube(q), false)
                      : QuestionBuilder::Fraction(tree, p * p, q * q, false);
      term.value = Rational::Of(p, q);
      break;
    }
    case Way::kRootOfSquare: {
      const long r = random->Uniform(2, kMostNegatedBase);
      radicand = QuestionBuilder::Node(
          tree, NodeKind::kPower,
          QuestionBuilder::Negated(tree, QuestionBuilder::Whole(tree, r),
                                   false),
          QuestionBuilder::Whole(tree, 2));
      term.value = Rational(r);
      break;
    }
    case Way::kSquare: {
      const long n = random->Uniform(2, kMostSquareBase);
      term.node = QuestionBuilder::Node(tree, NodeKind::kPower,
                                        QuestionBuilder::Whole(tree, n),
                                        QuestionBuilder::Whole(tree, 2));
      term.value = Rational(n * n);
      return term;
    }
  }
  if (negative) {
    radicand = QuestionBuilder::Negated(tree, radicand, true);
    term.value = Rational::Of(-term.value.num, term.value.den);
  }
  term.node = QuestionBuilder::Node(
      tree, cube ? NodeKind::kCbrt : NodeKind::kSqrt, radicand);
  // The negative square root, −√49, begins a question now and then.
  if (!cube && first && negatives_ && random->Uniform(0, 3) == 0) {
    term.node = QuestionBuilder::Negated(tree, term.node, true);
    term.value = Rational::Of(-term.value.num, term.value.den);
  }
  return term;
}

bool PerfectRootsSource::TryQuestion(RecipeRandom* random,
                                     ComposedQuestion* question) {
  tree_.nodes.clear();
  const int steps =
      static_cast<int>(random->Uniform(section_.steps.min, section_.steps.max));
  // One term, at a place of its own, carries what every question has: a
  // root, of a decimal or fraction in a section of them.
  const int carrier = static_cast<int>(random->Uniform(0, steps));
  Way carried[8];
  int carriers = 0;
  for (const Way way : ways_) {
    const bool uncommon =
        way == Way::kDecimalSquareRoot || way == Way::kDecimalCubeRoot ||
        way == Way::kFractionSquareRoot || way == Way::kFractionCubeRoot;
    if (way != Way::kSquare && (uncommon || !uncommon_)) {
      carried[carriers++] = way;
    }
  }
  if (carriers == 0) return false;
  // The sum so far, and the product being built, as nodes and values;
  // products bind before sums, so that the tree is the text's reading.
  int sum = -1;
  Rational sum_value;
  char sum_op = '+';
  int product = -1;
  Rational product_value;
  for (int i = 0; i <= steps; ++i) {
    const char op =
        i == 0 ? '+'
               : section_.operators[random->Uniform(
                     0, static_cast<long>(section_.operators.size()) - 1)];
    const Way way =
        i == carrier
            ? carried[random->Uniform(0, carriers - 1)]
            : ways_[random->Uniform(0, static_cast<long>(ways_.size()) - 1)];
    const Term term = DrawTerm(way, i == 0, random);
    if (op == '*' || op == '/') {
      if (Unfit(op, product_value, term.value)) return false;
      product_value = Join(op, product_value, term.value);
      product = QuestionBuilder::Step(&tree_, op, product, term.node);
      continue;
    }
    if (product >= 0) {
      if (sum < 0) {
        sum = product;
        sum_value = product_value;
      } else {
        if (Unfit(sum_op, sum_value, product_value)) return false;
        sum_value = Join(sum_op, sum_value, product_value);
        sum = QuestionBuilder::Step(&tree_, sum_op, sum, product);
      }
    }
    sum_op = op;
    product = term.node;
    product_value = term.value;
  }
  if (sum >= 0) {
    if (Unfit(sum_op, sum_value, product_value)) return false;
    product = QuestionBuilder::Step(&tree_, sum_op, sum, product);
  }
  QuestionBuilder::AskFor(&tree_, product);
  QuestionReader::WriteInto(tree_, &question->text);
  const Answer answer = AnswerEvaluator::Evaluate(question->text);
  if (answer.kind != Answer::Kind::kExact &&
      answer.kind != Answer::Kind::kInteger) {
    return false;
  }
  question->answer = answer.exact_form;
  question->whole = false;
  return true;
}

bool PerfectRootsSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                              std::string* error) {
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    if (TryQuestion(random, question)) return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool PerfectRootsSource::Feasible() {
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  return Draw(&random, &question, &error);
}

std::string PerfectRootsSource::Check(const QuestionTree& tree,
                                      const RecipeSection& section) {
  if (tree.form != QuestionForm::kResult) return "不是求值的题";
  const int size = static_cast<int>(tree.nodes.size());
  // The root above each node, if any, and whether it is a square's part.
  std::vector<int> parent(size, -1);
  for (int i = 0; i < size; ++i) {
    const QuestionNode& n = tree.node(i);
    if (n.left >= 0) parent[n.left] = i;
    if (n.right >= 0) parent[n.right] = i;
  }
  const auto under = [&](int i, NodeKind kind) {
    for (int p = parent[i]; p >= 0; p = parent[p]) {
      if (tree.node(p).kind == kind) return true;
    }
    return false;
  };
  const auto under_root = [&](int i) {
    return under(i, NodeKind::kSqrt) || under(i, NodeKind::kCbrt);
  };
  const TreeEvaluator values(tree);
  int roots = 0;
  int uncommon = 0;
  int steps = 0;
  for (int i = 0; i < size; ++i) {
    const QuestionNode& n = tree.node(i);
    switch (n.kind) {
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
      case NodeKind::kDivide: {
        const char op = n.kind == NodeKind::kAdd        ? '+'
                        : n.kind == NodeKind::kSubtract ? '-'
                        : n.kind == NodeKind::kMultiply ? '*'
                                                        : '/';
        if (n.juxtaposed || under_root(i) ||
            std::find(section.operators.begin(), section.operators.end(), op) ==
                section.operators.end()) {
          return "有方案不给的运算";
        }
        ++steps;
        break;
      }
      case NodeKind::kSqrt:
      case NodeKind::kCbrt:
        if (n.kind == NodeKind::kCbrt && section.squares) {
          return "平方与平方根的题里有立方根";
        }
        if (under_root(i)) return "根号里还有根号";
        if (!values.value(i).IsRational()) return "开不尽的根号";
        ++roots;
        break;
      case NodeKind::kNumber:
        if (n.digits[0].find('.') != std::string::npos) {
          if (!section.Draws(NumberKind::kDecimal) || !under_root(i)) {
            return "有不许用的小数";
          }
          ++uncommon;
        } else if (!under_root(i) &&
                   !(section.squares && under(i, NodeKind::kPower))) {
          return "根号外有数";
        }
        break;
      case NodeKind::kFraction:
        if (!section.Draws(NumberKind::kFraction) || !under_root(i)) {
          return "有不许用的分数";
        }
        ++uncommon;
        break;
      case NodeKind::kNegate:
        if (!section.Draws(NumberKind::kInteger)) return "有不许用的负数";
        break;
      case NodeKind::kPower:
        if (tree.node(n.right).kind != NodeKind::kNumber ||
            tree.node(n.right).digits[0] != "2" ||
            (!under_root(i) && !section.squares)) {
          return "有不许用的乘方";
        }
        break;
      case NodeKind::kBracket:
        break;
      default:
        return "有平方根与立方根不用的运算";
    }
  }
  if (roots == 0) return "没有根号";
  if (steps < section.steps.min || steps > section.steps.max) {
    return "运算步数超出范围";
  }
  if (uncommon == 0 && (section.Draws(NumberKind::kDecimal) ||
                        section.Draws(NumberKind::kFraction))) {
    return "根号里没有小数或分数";
  }
  return "";
}
