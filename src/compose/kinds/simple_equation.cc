#include "compose/kinds/simple_equation.h"

#include <algorithm>

#include "answers/answer_evaluator.h"
#include "compose/question_builder.h"
#include "compose/recipe_keys.h"

namespace {

// Tries of one draw, and of the draws that decide feasibility.
constexpr int kDrawTries = 400;
// Coefficients of x, and the largest number a question writes.
constexpr long kLeastCoefficient = 2;
constexpr long kMostCoefficient = 9;
constexpr long kMostWritten = 100000;
// Solutions range over this without a result range.
constexpr IntRange kSolutions{0, 100};

long Power10(int places) {
  long p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return p;
}

Rational Plus(const Rational& a, const Rational& b, long sign) {
  return Rational::Of(a.num * b.den + sign * b.num * a.den, a.den * b.den);
}

Rational Times(const Rational& a, long c) {
  return Rational::Of(a.num * c, a.den);
}

// True when `node` is a number the kind writes: whole or a decimal.
bool IsNumber(const QuestionNode& node) {
  return node.kind == NodeKind::kNumber;
}

// True when `node` is a coefficient written before x: "3x".
bool IsTimesX(const QuestionTree& tree, const QuestionNode& node) {
  return node.kind == NodeKind::kMultiply && node.juxtaposed &&
         IsNumber(tree.node(node.left)) &&
         tree.node(node.right).kind == NodeKind::kX;
}

}  // namespace

std::unique_ptr<QuestionSource> SimpleEquationSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<SimpleEquationSource>(section);
}

SimpleEquationSource::SimpleEquationSource(const RecipeSection& section)
    : section_(section),
      decimals_(section.Draws(NumberKind::kDecimal)),
      solutions_(section.result.value_or(kSolutions)) {
  solutions_.min = std::max(solutions_.min, 0L);
}

Rational SimpleEquationSource::DrawNumber(RecipeRandom* random) const {
  const IntRange range = section_.operand.Whole();
  const long lo = std::max(range.min, 1L);
  const long hi = std::max(lo, range.max);
  if (decimals_ && random->Uniform(0, 1) == 0) {
    const int places = static_cast<int>(random->Uniform(1, section_.places));
    const long scale = Power10(places);
    return Rational::Of(random->Uniform(lo * scale, hi * scale), scale);
  }
  return Rational(random->Uniform(lo, hi));
}

Rational SimpleEquationSource::DrawSolution(RecipeRandom* random) const {
  if (solutions_.min > solutions_.max) return Rational(-1);
  if (decimals_ && random->Uniform(0, 1) == 0) {
    const int places = static_cast<int>(random->Uniform(1, section_.places));
    const long scale = Power10(places);
    return Rational::Of(
        random->Uniform(solutions_.min * scale, solutions_.max * scale), scale);
  }
  return Rational(random->Uniform(solutions_.min, solutions_.max));
}

bool SimpleEquationSource::Writable(const Rational& n) const {
  if (n < Rational(0) || n > Rational(kMostWritten)) return false;
  if (n.IsWhole()) return true;
  const int places = n.DecimalPlaces();
  return decimals_ && places > 0 && places <= section_.places;
}

bool SimpleEquationSource::TryShape(Shape shape, RecipeRandom* random,
                                    ComposedQuestion* question) {
  const Rational x = DrawSolution(random);
  if (x < Rational(0)) return false;
  const Rational a = DrawNumber(random);
  const long c = random->Uniform(kLeastCoefficient, kMostCoefficient);
  tree_.nodes.clear();
  QuestionTree* tree = &tree_;
  // The numbers the question writes, to be held to what it may write.
  Rational written[2] = {a, a};
  int left = -1;
  Rational right;
  switch (shape) {
    case Shape::kXPlusA:
    case Shape::kAPlusX:
      right = Plus(x, a, 1);
      left = shape == Shape::kXPlusA
                 ? QuestionBuilder::Step(tree, '+', QuestionBuilder::X(tree),
                                         QuestionBuilder::Number(tree, a))
                 : QuestionBuilder::Step(tree, '+',
                                         QuestionBuilder::Number(tree, a),
                                         QuestionBuilder::X(tree));
      break;
    case Shape::kXMinusA:
      right = Plus(x, a, -1);
      left = QuestionBuilder::Step(tree, '-', QuestionBuilder::X(tree),
                                   QuestionBuilder::Number(tree, a));
      break;
    case Shape::kAMinusX:
      right = Plus(a, x, -1);
      left = QuestionBuilder::Step(tree, '-', QuestionBuilder::Number(tree, a),
                                   QuestionBuilder::X(tree));
      break;
    case Shape::kATimesX:
      written[0] = written[1] = Rational(c);
      right = Times(x, c);
      left = QuestionBuilder::TimesX(tree, QuestionBuilder::Whole(tree, c));
      break;
    case Shape::kXOverA:
      written[0] = written[1] = Rational(c);
      right = Rational::Of(x.num, x.den * c);
      left = QuestionBuilder::Step(tree, '/', QuestionBuilder::X(tree),
                                   QuestionBuilder::Whole(tree, c));
      break;
    case Shape::kATimesXPlusB:
    case Shape::kATimesXMinusB: {
      const bool plus = shape == Shape::kATimesXPlusB;
      written[0] = Rational(c);
      right = Plus(Times(x, c), a, plus ? 1 : -1);
      left = QuestionBuilder::Step(
          tree, plus ? '+' : '-',
          QuestionBuilder::TimesX(tree, QuestionBuilder::Whole(tree, c)),
          QuestionBuilder::Number(tree, a));
      break;
    }
  }
  if (!Writable(written[0]) || !Writable(written[1]) || !Writable(right)) {
    return false;
  }
  QuestionBuilder::Equate(tree, left, QuestionBuilder::Number(tree, right));
  QuestionReader::WriteInto(*tree, &question->text);
  // A solution that is no whole number is told as a decimal only where the
  // question writes one.
  if (!x.IsWhole() && question->text.find('.') == std::string::npos) {
    return false;
  }
  question->answer = "x = " + RecipeKeys::TextOfRational(x);
  question->whole = false;
  return true;
}

bool SimpleEquationSource::Draw(RecipeRandom* random,
                                ComposedQuestion* question,
                                std::string* error) {
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    const Shape shape = static_cast<Shape>(
        random->Uniform(0, static_cast<long>(Shape::kATimesXMinusB)));
    if (TryShape(shape, random, question)) return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool SimpleEquationSource::Feasible() {
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  return Draw(&random, &question, &error);
}

std::string SimpleEquationSource::Check(const QuestionTree& tree,
                                        const RecipeSection& section) {
  if (tree.form != QuestionForm::kEquation ||
      !IsNumber(tree.node(tree.right))) {
    return "不是简易方程的形式";
  }
  const QuestionNode& left = tree.node(tree.left);
  const auto x = [&](int index) {
    return tree.node(index).kind == NodeKind::kX;
  };
  const bool sum = left.kind == NodeKind::kAdd &&
                   ((x(left.left) && IsNumber(tree.node(left.right))) ||
                    (IsNumber(tree.node(left.left)) && x(left.right)) ||
                    (IsTimesX(tree, tree.node(left.left)) &&
                     IsNumber(tree.node(left.right))));
  const bool difference = left.kind == NodeKind::kSubtract &&
                          ((x(left.left) && IsNumber(tree.node(left.right))) ||
                           (IsNumber(tree.node(left.left)) && x(left.right)) ||
                           (IsTimesX(tree, tree.node(left.left)) &&
                            IsNumber(tree.node(left.right))));
  const bool quotient = left.kind == NodeKind::kDivide && x(left.left) &&
                        IsNumber(tree.node(left.right));
  if (!sum && !difference && !quotient && !IsTimesX(tree, left)) {
    return "不是简易方程的形式";
  }
  // Coefficients and divisors of x from 2 to 9.
  for (const QuestionNode& node : tree.nodes) {
    const bool coefficient = IsTimesX(tree, node) ||
                             (node.kind == NodeKind::kDivide && x(node.left));
    if (!coefficient) continue;
    const std::string& digits =
        tree.node(coefficient && node.juxtaposed ? node.left : node.right)
            .digits[0];
    if (digits.size() != 1 || digits[0] < '0' + kLeastCoefficient ||
        digits[0] > '0' + kMostCoefficient) {
      return "x 的系数不在 2 到 9 之间";
    }
  }
  // Its solution at least 0, a whole number or a decimal of the places.
  const std::string answer =
      AnswerEvaluator::AnswerText(QuestionReader::Write(tree));
  Rational solution;
  if (!answer.starts_with("x = ") ||
      !RecipeKeys::ReadRational(answer.substr(4), &solution) ||
      solution < Rational(0) ||
      (!solution.IsWhole() && (solution.DecimalPlaces() < 1 ||
                               solution.DecimalPlaces() > section.places))) {
    return "方程的解不是非负的整数或有限小数";
  }
  const IntRange solutions = section.result.value_or(kSolutions);
  if (solution < Rational(solutions.min) ||
      solution > Rational(solutions.max)) {
    return "方程的解超出范围";
  }
  return "";
}
