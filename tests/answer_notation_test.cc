// The answers of the school notation's further kinds of number and form,
// one table per rule: decimals and fractions answered as they are written,
// negative numbers and powers, rational exponents, roots and abs, angles of
// every size in degrees and radians, logarithms and their laws, the box
// beyond the first grammar, equations in x, and the bounds on hostile
// sizes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answers/answer_evaluator.h"

namespace {

struct Case {
  std::string question;
  std::string answer;
};

void ExpectAnswers(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerEvaluator::AnswerText(c.question), c.answer)
        << "question: " << c.question;
  }
}

TEST(AnswerNotationTest, DecimalQuestionsAnswerFiniteDecimals) {
  ExpectAnswers({
      {"3.25 + 1.45 = ?", "4.7"},
      {"0.5 - 0.75 = ?", "-0.25"},
      {"1.5 * 2 = ?", "3"},
      {"0.1 + 0.2 = ?", "0.3"},
      {"0.125 = ?", "0.125"},
      {"-0.125 + 0 = ?", "-0.125"},
      {"sqrt(0.25) = ?", "0.5"},
      {"log(0.5,0.25) = ?", "2"},
      // An infinite decimal, and a value with a root, as without decimals.
      {"1 / 3 + 0.5 = ?", "5/6 ≈ 0.83"},
      {"1 / 0.3 = ?", "10/3 ≈ 3.33"},
      {"sqrt(2) * 0.5 = ?", "√2/2 ≈ 0.71"},
  });
}

TEST(AnswerNotationTest, FractionQuestionsAnswerTheFractionAlone) {
  ExpectAnswers({
      {"frac(1,2) + frac(1,3) = ?", "5/6"},
      {"frac(3,4) - frac(5,2) = ?", "-7/4"},
      {"mixed(1,1,2) + frac(1,2) = ?", "2"},
      {"mixed(2,3,4) * 4 = ?", "11"},
      {"-frac(1,2) * 3 = ?", "-3/2"},
      // A fraction beside a decimal: the fraction.
      {"frac(1,2) + 0.25 = ?", "3/4"},
      {"1.25 * frac(1,5) = ?", "1/4"},
      {"(frac(4,9))^frac(3,2) = ?", "8/27"},
      // A value with a root keeps its decimal.
      {"sqrt(frac(8,9)) = ?", "2√2/3 ≈ 0.94"},
      {"frac(1,2)sqrt(8) = ?", "√2 ≈ 1.41"},
      // A zero denominator has no value.
      {"frac(3,0) = ?", "无意义"},
      {"mixed(1,2,0) + 1 = ?", "无意义"},
  });
}

TEST(AnswerNotationTest, NegativeNumbersAndWholePowers) {
  ExpectAnswers({
      {"-7 + 3 = ?", "-4"},
      {"3 - (-7) = ?", "10"},
      {"-3^2 = ?", "-9"},
      {"(-3)^2 = ?", "9"},
      {"(-2)^3 = ?", "-8"},
      {"2^10 = ?", "1024"},
      {"2^(-3) = ?", "1/8 ≈ 0.13"},
      {"2^(-3) * 2^3 = ?", "1"},
      {"0^3 = ?", "0"},
      {"0^0 = ?", "无意义"},
      {"0^(-2) = ?", "无意义"},
  });
}

TEST(AnswerNotationTest, RationalExponentsAreExactForPerfectPowers) {
  ExpectAnswers({
      {"8^frac(2,3) = ?", "4"},
      {"16^(-frac(1,2)) = ?", "1/4"},
      {"27^frac(1,3) = ?", "3"},
      {"2^frac(1,2) = ?", "≈ 1.41"},
      {"(-8)^frac(1,3) = ?", "无意义"},
      // Exponents that are not rational: a positive base only.
      {"2^(sqrt(2)) = ?", "≈ 2.67"},
      {"0^(sqrt(2)) = ?", "0"},
      {"0^(-sqrt(2)) = ?", "无意义"},
      {"(-2)^(sqrt(2)) = ?", "无意义"},
  });
}

TEST(AnswerNotationTest, RootsCubeRootsAndAbs) {
  ExpectAnswers({
      {"sqrt(-4) = ?", "无意义"},
      {"sqrt(sqrt(16)) = ?", "2"},
      {"sqrt(2 + sqrt(3)) = ?", "≈ 1.93"},
      {"sqrt(cos(100°)) = ?", "无意义"},
      {"cbrt(-8) = ?", "-2"},
      {"cbrt(frac(27,64)) = ?", "3/4"},
      {"cbrt(2) = ?", "≈ 1.26"},
      {"cbrt(-2) = ?", "≈ -1.26"},
      {"cbrt(2)^3 = ?", "≈ 2.00"},
      {"abs(-3) = ?", "3"},
      // The sign of a value with roots is decided exactly.
      {"abs(1 - sqrt(2)) = ?", "√2 - 1 ≈ 0.41"},
      {"abs(sqrt(2) - 1.5) = ?", "3/2 - √2 ≈ 0.09"},
      {"abs(sin(200°)) = ?", "≈ 0.34"},
      {"2sqrt(3) * 3sqrt(2) = ?", "6√6 ≈ 14.70"},
  });
}

TEST(AnswerNotationTest, MultiplesOfFifteenDegreesAreExactAtAnySize) {
  ExpectAnswers({
      {"sin(15°) = ?", "√6/4 - √2/4 ≈ 0.26"},
      {"cos(15°) = ?", "√2/4 + √6/4 ≈ 0.97"},
      {"sin(75°) = ?", "√2/4 + √6/4 ≈ 0.97"},
      {"tan(15°) = ?", "2 - √3 ≈ 0.27"},
      {"tan(75°) = ?", "2 + √3 ≈ 3.73"},
      {"sin(15°) * sin(75°) = ?", "1/4 = 0.25"},
      {"sin(105°) = ?", "√2/4 + √6/4 ≈ 0.97"},
      {"cos(135°) = ?", "-√2/2 ≈ -0.71"},
      {"sin(210°) = ?", "-1/2 = -0.50"},
      {"tan(225°) = ?", "1"},
      {"cos(-60°) = ?", "1/2 = 0.50"},
      {"sin(-30°) = ?", "-1/2 = -0.50"},
      {"sin(390°) = ?", "1/2 = 0.50"},
      {"cos(720°) = ?", "1"},
      {"tan(270°) = ?", "无意义"},
      {"tan(-90°) = ?", "无意义"},
      {"tan(450°) = ?", "无意义"},
      {"tan(100°) = ?", "≈ -5.67"},
  });
}

TEST(AnswerNotationTest, AnglesInRadians) {
  ExpectAnswers({
      {"sin(pi/6) = ?", "1/2 = 0.50"},
      {"cos(pi/3) = ?", "1/2 = 0.50"},
      {"tan(pi/4) = ?", "1"},
      {"sin(pi/12) = ?", "√6/4 - √2/4 ≈ 0.26"},
      {"tan(2pi/3) = ?", "-√3 ≈ -1.73"},
      {"cos(-pi) = ?", "-1"},
      {"sin(pi) = ?", "0"},
      {"sin(5pi/6) = ?", "1/2 = 0.50"},
      {"cos(7pi/4) = ?", "√2/2 ≈ 0.71"},
      {"sin(100pi/3) = ?", "-√3/2 ≈ -0.87"},
      {"tan(pi/12) * tan(5pi/12) = ?", "1"},
      {"tan(pi/2) = ?", "无意义"},
      {"tan(3pi/2) = ?", "无意义"},
      {"sin(pi/7) = ?", "≈ 0.43"},
      {"cos(pi/999999999999999999) = ?", "≈ 1.00"},
  });
}

TEST(AnswerNotationTest, LogarithmsAreExactWhereRational) {
  ExpectAnswers({
      {"log(2,8) = ?", "3"},
      {"lg(100) = ?", "2"},
      {"log(4,8) = ?", "3/2 = 1.50"},
      {"log(frac(1,2),4) = ?", "-2"},
      {"lg(1) = ?", "0"},
      {"lg(sqrt(10)) = ?", "1/2 = 0.50"},
      {"log(sqrt(2),4) = ?", "4"},
      {"log(2sqrt(2),8) = ?", "2"},
      {"lg(3) = ?", "≈ 0.48"},
      {"log(2,cbrt(2)) = ?", "≈ 0.33"},
      {"lg(2) + sqrt(2) = ?", "≈ 1.72"},
      {"lg(3) * sqrt(2) / sqrt(2) = ?", "≈ 0.48"},
      // Where a logarithm has no value.
      {"log(1,5) = ?", "无意义"},
      {"log(-2,8) = ?", "无意义"},
      {"log(2,0) = ?", "无意义"},
      {"log(2,-4) = ?", "无意义"},
      {"log(sin(30°) * 2,3) = ?", "无意义"},
      {"log(1 - sqrt(2),3) = ?", "无意义"},
      {"log(cbrt(2)^3 - 1,8) = ?", "无意义"},
  });
}

TEST(AnswerNotationTest, SumsProductsAndQuotientsOfLogarithmsComeOutExact) {
  ExpectAnswers({
      {"lg(2) + lg(5) = ?", "1"},
      {"log(2,32) - log(2,4) = ?", "3"},
      {"2 * lg(5) + lg(4) = ?", "2"},
      {"log(2,3) * log(3,8) = ?", "3"},
      {"lg(8) / lg(2) = ?", "3"},
      {"log(9,27) + log(8,4) = ?", "13/6 ≈ 2.17"},
      {"log(2,3) + log(2,frac(1,3)) = ?", "0"},
      {"lg(2)^2 + 2 * lg(2) * lg(5) + lg(5)^2 = ?", "1"},
  });
}

TEST(AnswerNotationTest, ApproximateValuesKeepTheirRules) {
  ExpectAnswers({
      {"5 + cos(90°) * tan(89°) = ?", "5"},
      {"sin(30°) + sin(1°) - sin(1°) = ?", "≈ 0.50"},
      {"sin(40°) / sin(20°) / cos(20°) - 15 / 8 = ?", "≈ 0.13"},
      // Zero exactly, though through other angles.
      {"abs(sin(10°) - cos(80°)) = ?", "≈ 0.00"},
      {"1 / abs(sin(10°) - cos(80°)) = ?", "无意义"},
      {"sqrt(sin(10°) - cos(80°)) = ?", "≈ 0.00"},
      {"(sin(10°) - cos(80°))^frac(1,2) = ?", "≈ 0.00"},
      {"(sin(10°) - cos(80°))^(-1) = ?", "无意义"},
      {"(sin(10°) - cos(80°))^0 = ?", "无意义"},
      {"1 / (cbrt(2)^3 - 2) = ?", "无意义"},
      // Ties reached through roots: 1/8 exactly.
      {"cbrt(2) * cbrt(4) - 2 + 1 / 8 = ?", "≈ 0.13"},
      {"sqrt(2 + sqrt(3)) - (sqrt(6) + sqrt(2)) / 2 + frac(1,8) = ?", "≈ 0.13"},
      {"sqrt(sqrt(sqrt(sqrt(2)))) - sqrt(sqrt(sqrt(sqrt(2)))) + 1 / 8 = ?",
       "≈ 0.13"},
  });
}

TEST(AnswerNotationTest, HostileSizesCannotBeCalculated) {
  ExpectAnswers({
      {"2^1001 = ?", "无法计算"},
      {"2^(-1001) = ?", "无法计算"},
      {"1000000^1000 = ?", "无法计算"},
      {"(cbrt(2)^1000)^1000 = ?", "无法计算"},
      // A tie of logarithms and angles, which no bound settles.
      {"lg(3) * sin(1°) / sin(1°) - lg(3) + 1 / 8 = ?", "无法计算"},
      {"1 / (sin(pi/999999) - sin(pi/999999)) = ?", "无法计算"},
  });
}

TEST(AnswerNotationTest, TheBoxStandsAnywhereOnce) {
  ExpectAnswers({
      {"□ * 2.5 = 10", "4"},
      {"□ / 0.5 = 3", "1.5"},
      {"(□ - 1.5) * 2 = 1", "2"},
      {"□ * 2 = frac(1,3)", "1/6"},
      {"□ + frac(1,2) = frac(3,4)", "1/4"},
      {"mixed(1,1,2) * □ = 3", "2"},
      {"8^frac(1,3) + □ = 5", "3"},
      {"□^3 = -8", "-2"},
      {"□^2 = 0", "0"},
      {"□^(-1) = 4", "1/4 = 0.25"},
      {"□^frac(1,2) = 3", "9"},
      {"2^(□) = 8", "3"},
      {"abs(□) = 0", "0"},
      {"cbrt(□) = -2", "-8"},
      {"lg(□) = 2", "100"},
      {"log(□,8) = 3", "2"},
      {"log(2,□) = 5", "32"},
      // No single value, or none exact.
      {"□^2 = 4", "无法计算"},
      {"□^(-2) = frac(1,4)", "无法计算"},
      {"abs(□) = 3", "无法计算"},
      {"sqrt(□) = -2", "无法计算"},
      {"□ * lg(3) = 2", "无法计算"},
      {"□ * sin(10°) = 0", "无法计算"},
      {"□ + cos(90°) * tan(89°) = 5", "无法计算"},
  });
}

TEST(AnswerNotationTest, EquationsAnswerTheirOneSolution) {
  ExpectAnswers({
      {"3 * (x - 2) = x + 4", "x = 5"},
      {"3x = 5", "x = 5/3"},
      {"2x + 4 = 0", "x = -2"},
      {"x + x + x = 1", "x = 1/3"},
      {"-x = 3", "x = -3"},
      {"x / 4 = 3", "x = 12"},
      {"5 = x", "x = 5"},
      {"2.5x = 6.25", "x = 2.5"},
      {"0.5x + 1 = 2", "x = 2"},
      {"frac(1,2)x - 3 = frac(1,3)", "x = 20/3"},
      {"x * lg(3) = lg(9)", "x = 2"},
      // Linear once expanded.
      {"x * x - x * x + x = 3", "x = 3"},
      {"(x + 1) * (x - 1) = x * x + x", "x = -1"},
      {"x^2 - x^2 + 2x = 4", "x = 2"},
  });
}

TEST(AnswerNotationTest, EquationsWithoutOneExactSolution) {
  ExpectAnswers({
      {"x - x = 0", "无法计算"},  // every value
      {"x - x = 1", "无法计算"},  // none
      {"x * x = 4", "无法计算"},  // not linear
      {"1 / x = 2", "无法计算"},
      {"sqrt(x) = 2", "无法计算"},
      {"x + sin(10°) = 1", "无法计算"},  // known only as a decimal
      {"x / 0 = 3", "无意义"},
      {"tan(90°) + x = 1", "无意义"},
  });
}

// The pieces of the new texts: the value and its decimal stay as for any
// exact answer; only the text is written as the question writes numbers.
TEST(AnswerNotationTest, PiecesOfFractionDecimalAndEquationAnswers) {
  const Answer fraction =
      AnswerEvaluator::Evaluate("frac(3,4) - frac(5,2) = ?");
  EXPECT_EQ(fraction.kind, Answer::Kind::kExact);
  EXPECT_EQ(fraction.exact_form, "-7/4");
  EXPECT_EQ(fraction.decimal, "-1.75");
  EXPECT_TRUE(fraction.decimal_is_exact);
  ASSERT_EQ(fraction.terms.size(), 1u);
  EXPECT_TRUE(fraction.terms[0].negative);
  EXPECT_EQ(fraction.terms[0].numerator, "7");
  EXPECT_EQ(fraction.terms[0].denominator, "4");

  const Answer decimal = AnswerEvaluator::Evaluate("3.25 + 1.45 = ?");
  EXPECT_EQ(decimal.kind, Answer::Kind::kExact);
  EXPECT_EQ(decimal.exact_form, "47/10");
  EXPECT_EQ(decimal.text, "4.7");
  EXPECT_EQ(decimal.decimal, "4.70");

  const Answer equation = AnswerEvaluator::Evaluate("3x = 5");
  EXPECT_EQ(equation.kind, Answer::Kind::kExact);
  EXPECT_EQ(equation.exact_form, "5/3");
  EXPECT_EQ(equation.decimal, "1.67");
  EXPECT_FALSE(equation.decimal_is_exact);

  const Answer sine = AnswerEvaluator::Evaluate("sin(15°) = ?");
  EXPECT_EQ(sine.kind, Answer::Kind::kExact);
  // In the order of the text, "√6/4 - √2/4 ≈ 0.26": the positive term first.
  ASSERT_EQ(sine.terms.size(), 2u);
  EXPECT_EQ(sine.terms[0].radicand, "6");
  EXPECT_FALSE(sine.terms[0].negative);
  EXPECT_EQ(sine.terms[0].denominator, "4");
  EXPECT_EQ(sine.terms[1].radicand, "2");
  EXPECT_TRUE(sine.terms[1].negative);

  EXPECT_EQ(AnswerEvaluator::Evaluate("lg(3) = ?").kind,
            Answer::Kind::kDecimalOnly);
  EXPECT_EQ(AnswerEvaluator::Evaluate("x * x = 4").kind,
            Answer::Kind::kUnreadable);
}

}  // namespace
