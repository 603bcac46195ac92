#include "compose/kinds/linear_equation.h"

#include <algorithm>

#include "answers/answer_evaluator.h"
#include "answers/exact_value.h"
#include "answers/linear_equation.h"
#include "compose/question_builder.h"

namespace {

// Tries of one draw.
constexpr int kDrawTries = 400;
// Coefficients of x and of brackets, and the denominators of fraction
// coefficients.
constexpr long kLeastCoefficient = 2;
constexpr long kMostCoefficient = 9;
constexpr long kMostDenominator = 6;
// Whole solutions lie within this of zero.
constexpr long kMostSolution = 12;

// The shapes, left side "=" right side, a letter a term: X c·x, C a
// constant, B k(a·x ± b); F and G the same as X and B with a fraction for
// c and k. The one lower-case letter is the term whose constant is worked
// out from the solution: c a constant, b the constant inside a bracket.
constexpr std::string_view kShapes[] = {
    "XC=Xc", "XC=cX", "B=c",  "B=Xc", "B=b",
    "BB=c",  "cB=X",  "XC=b", "X=Bc", "BC=Xc",
};
constexpr std::string_view kFractionShapes[] = {"FC=Fc", "G=c", "FC=Xc",
                                                "G=Xc"};

Rational Add(const Rational& a, const Rational& b) {
  return Rational::Of(a.num * b.den + b.num * a.den, a.den * b.den);
}

Rational Times(const Rational& a, const Rational& b) {
  return Rational::Of(a.num * b.num, a.den * b.den);
}

Rational Negative(const Rational& a) { return Rational::Of(-a.num, a.den); }

}  // namespace

std::unique_ptr<QuestionSource> LinearEquationSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<LinearEquationSource>(section);
}

LinearEquationSource::LinearEquationSource(const RecipeSection& section)
    : section_(section), fractions_(section.Draws(NumberKind::kFraction)) {
  // Constants are written as their magnitudes, a sign before them.
  const IntRange range = section.operand.Whole();
  constants_.min = range.min > 0 ? range.min : range.max < 0 ? -range.max : 1;
  constants_.max = std::max(range.max, -range.min);
}

Rational LinearEquationSource::DrawCoefficient(bool fraction,
                                               RecipeRandom* random) const {
  if (!fraction) {
    return Rational(random->Uniform(kLeastCoefficient, kMostCoefficient));
  }
  const long den = random->Uniform(2, kMostDenominator);
  long num = random->Uniform(1, den - 1);
  while (Rational::Of(num, den).den != den) num = random->Uniform(1, den - 1);
  return Rational::Of(num, den);
}

long LinearEquationSource::DrawConstant(RecipeRandom* random) const {
  const long magnitude = random->Uniform(constants_.min, constants_.max);
  return random->Uniform(0, 1) == 0 ? magnitude : -magnitude;
}

int LinearEquationSource::TermNode(const Term& term) {
  QuestionTree* tree = &tree_;
  const auto number = [&](const Rational& n) {
    return n.IsWhole() ? QuestionBuilder::Whole(tree, n.num)
                       : QuestionBuilder::Fraction(tree, n.num, n.den, false);
  };
  switch (term.type) {
    case 'X':
    case 'F':
      return term.k == Rational(1)
                 ? QuestionBuilder::X(tree)
                 : QuestionBuilder::TimesX(tree, number(term.k));
    case 'C':
    case 'c':
      return QuestionBuilder::Whole(tree, term.b < 0 ? -term.b : term.b);
    default: {
      const int inner_x = term.a == 1
                              ? QuestionBuilder::X(tree)
                              : QuestionBuilder::TimesX(
                                    tree, QuestionBuilder::Whole(tree, term.a));
      const int inner = QuestionBuilder::Step(
          tree, term.b < 0 ? '-' : '+', inner_x,
          QuestionBuilder::Whole(tree, term.b < 0 ? -term.b : term.b));
      const int bracket =
          QuestionBuilder::Node(tree, NodeKind::kBracket, inner);
      if (term.k == Rational(1)) return bracket;
      return QuestionBuilder::Step(tree, '*', number(term.k), bracket);
    }
  }
}

bool LinearEquationSource::TryShape(std::string_view shape,
                                    RecipeRandom* random,
                                    ComposedQuestion* question) {
  // Draws every term but the solved constant, summing left minus right
  // as a·x + b + s·v, v the solved constant.
  terms_.clear();
  Rational a;
  Rational b;
  Rational s;
  int solved = -1;
  bool right = false;
  bool first = true;
  for (const char letter : shape) {
    if (letter == '=') {
      right = true;
      first = true;
      continue;
    }
    Term& term = terms_.emplace_back();
    term.type = letter;
    term.minus = !first && random->Uniform(0, 1) == 0;
    const long sign = (term.minus ? -1 : 1) * (right ? -1 : 1);
    switch (letter) {
      case 'X':
      case 'F':
        term.k = letter == 'F' ? DrawCoefficient(true, random)
                               : Rational(random->Uniform(1, kMostCoefficient));
        a = Add(a, Times(term.k, Rational(sign)));
        break;
      case 'C':
        term.b = random->Uniform(constants_.min, constants_.max);
        b = Add(b, Rational(sign * term.b));
        break;
      case 'c':
        // Its sign follows from its value.
        term.minus = false;
        solved = static_cast<int>(terms_.size()) - 1;
        s = Rational(right ? -1 : 1);
        break;
      default: {  // 'B', 'b', 'G'
        term.k = letter == 'G' ? DrawCoefficient(true, random)
                 : first       ? DrawCoefficient(false, random)
                               : Rational(random->Uniform(1, kMostCoefficient));
        // A bracket written alone changes nothing unless "-" stands
        // before it.
        if (term.k == Rational(1) && !term.minus) term.k = Rational(2);
        term.a = letter != 'G' && random->Uniform(0, 9) < 3
                     ? random->Uniform(kLeastCoefficient, 5)
                     : 1;
        const Rational k = Times(term.k, Rational(sign));
        a = Add(a, Times(k, Rational(term.a)));
        if (letter == 'b') {
          solved = static_cast<int>(terms_.size()) - 1;
          s = k;
        } else {
          term.b = DrawConstant(random);
          b = Add(b, Times(k, Rational(term.b)));
        }
        break;
      }
    }
    first = false;
  }
  if (a == Rational(0) || solved < 0) return false;
  // The solution: a whole number, or now and then a fraction whose
  // denominator divides the coefficient of x.
  Rational x(random->Uniform(1, kMostSolution) *
             (random->Uniform(0, 1) == 0 ? 1 : -1));
  const long whole_a = a.num < 0 ? -a.num : a.num;
  if (a.IsWhole() && whole_a >= 2 && random->Uniform(0, 3) == 0) {
    const long p = random->Uniform(1, 3 * whole_a);
    if (p % whole_a != 0) {
      x = Rational::Of(random->Uniform(0, 1) == 0 ? p : -p, whole_a);
    }
  }
  const Rational rest = Negative(Add(Times(a, x), b));
  const Rational v = Rational::Of(rest.num * s.den, rest.den * s.num);
  const long magnitude = v.num < 0 ? -v.num : v.num;
  if (!v.IsWhole() || magnitude < constants_.min ||
      magnitude > constants_.max) {
    return false;
  }
  terms_[solved].b = v.num;
  // Writes the equation, each side its terms joined by their signs; a
  // solved constant after another term takes its sign as the operator, one
  // first on its side is written negative.
  tree_.nodes.clear();
  int sides[2] = {-1, -1};
  int side = 0;
  std::size_t index = 0;
  for (const char letter : shape) {
    if (letter == '=') {
      side = 1;
      continue;
    }
    const Term& term = terms_[index++];
    const bool signed_constant = (term.type == 'c') && term.b < 0;
    int node = TermNode(term);
    if (sides[side] < 0) {
      if (signed_constant) node = QuestionBuilder::Negated(&tree_, node, true);
      sides[side] = node;
    } else {
      const bool minus = term.type == 'c' ? term.b < 0 : term.minus;
      sides[side] =
          QuestionBuilder::Step(&tree_, minus ? '-' : '+', sides[side], node);
    }
  }
  QuestionBuilder::Equate(&tree_, sides[0], sides[1]);
  QuestionReader::WriteInto(tree_, &question->text);
  question->answer = AnswerEvaluator::AnswerText(question->text);
  question->whole = false;
  return question->answer.starts_with("x = ");
}

bool LinearEquationSource::Draw(RecipeRandom* random,
                                ComposedQuestion* question,
                                std::string* error) {
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    const bool fraction = fractions_;
    const std::string_view shape =
        fraction ? kFractionShapes[random->Uniform(
                       0, std::size(kFractionShapes) - 1)]
                 : kShapes[random->Uniform(0, std::size(kShapes) - 1)];
    if (TryShape(shape, random, question)) return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool LinearEquationSource::Feasible() {
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  return Draw(&random, &question, &error);
}

std::string LinearEquationSource::Check(const QuestionTree& tree,
                                        const RecipeSection& section) {
  if (tree.form != QuestionForm::kEquation) return "不是一元一次方程";
  bool bracketed_x = false;
  const IntRange range = section.operand.Whole();
  const long most = std::max({range.max, -range.min, kMostCoefficient});
  for (const QuestionNode& node : tree.nodes) {
    switch (node.kind) {
      case NodeKind::kX:
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
      case NodeKind::kNegate:
        break;
      case NodeKind::kBracket:
        bracketed_x = bracketed_x || tree.Holds(node.left, NodeKind::kX);
        break;
      case NodeKind::kNumber:
        if (node.digits[0].find('.') != std::string::npos) {
          return "方程里有不许用的小数";
        }
        if (node.digits[0].size() > 6 || std::stol(node.digits[0]) > most) {
          return "方程里的数超出范围";
        }
        break;
      case NodeKind::kFraction:
        if (!section.Draws(NumberKind::kFraction) ||
            node.digits[1].size() > 1 ||
            node.digits[1][0] > '0' + kMostDenominator) {
          return "方程里有不许用的分数";
        }
        break;
      default:
        return "方程里有一元一次方程不用的运算";
    }
  }
  const bool both_sides = tree.Holds(tree.left, NodeKind::kX) &&
                          tree.Holds(tree.right, NodeKind::kX);
  if (!both_sides && !bracketed_x) return "x 既不在两边，也不在括号里";
  ExactValue x;
  if (LinearEquation::Solve(tree, &x) != LinearEquation::Outcome::kSolved ||
      !x.IsRational()) {
    return "方程没有唯一的有理数解";
  }
  return "";
}
