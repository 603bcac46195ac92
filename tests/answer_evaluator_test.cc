// The answer text of question texts, one table per rule of exact answers.

#include "answers/answer_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The answer is compared as a whole string, so spaces, the order of terms and the choice between
// "=" and "≈" all count. The question normally carries its " = ?" tail, which is part of what is
// read.
struct Case {
  std::string question;
  std::string answer;
};

// Each question gives the expected text.
void ExpectAnswers(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerEvaluator::AnswerText(c.question), c.answer)
        << "question: " << c.question;
  }
}

TEST(AnswerEvaluatorTest, SpecialAnglesAreExact) {
  ExpectAnswers({
      {"sin(30°) = ?", "1/2 = 0.50"},
      {"sin(45°) = ?", "√2/2 ≈ 0.71"},
      {"sin(60°) = ?", "√3/2 ≈ 0.87"},
      {"sin(90°) = ?", "1"},
      {"cos(30°) = ?", "√3/2 ≈ 0.87"},
      {"cos(45°) = ?", "√2/2 ≈ 0.71"},
      {"cos(60°) = ?", "1/2 = 0.50"},
      {"cos(90°) = ?", "0"},
      {"tan(30°) = ?", "√3/3 ≈ 0.58"},
      {"tan(45°) = ?", "1"},
      {"tan(60°) = ?", "√3 ≈ 1.73"},
      // Combined, they stay exact.
      {"sin(45°) * cos(45°) = ?", "1/2 = 0.50"},
      {"tan(30°) * tan(60°) = ?", "1"},
      {"sin(60°) / cos(60°) - tan(60°) = ?", "0"},
      {"sin(30°) + cos(30°) * 2 = ?", "1/2 + √3 ≈ 2.23"},
      {"88 * tan(30°) + sin(45°) = ?", "√2/2 + 88√3/3 ≈ 51.51"},
  });
}

// One angle without an exact value here turns the whole answer into a decimal, even beside
// sin(30°). The "≈" and both decimals stay when the rounded value looks whole: cos(1°) is about
// 0.99985 and gives "≈ 1.00", not "1".
TEST(AnswerEvaluatorTest, OtherAnglesGiveOnlyADecimal) {
  ExpectAnswers({
      {"sin(10°) = ?", "≈ 0.17"},
      {"cos(1°) = ?", "≈ 1.00"},
      {"tan(89°) = ?", "≈ 57.29"},
      {"100 / tan(1°) = ?", "≈ 5729.00"},
      {"sin(30°) + sin(1°) = ?", "≈ 0.52"},
      // Exactly 1/2, but only a decimal: another angle is involved.
      {"sin(30°) + sin(1°) - sin(1°) = ?", "≈ 0.50"},
      // Between -0.005 and 0: no minus sign before 0.00.
      {"sin(1°) - 2 / 100 = ?", "≈ 0.00"},
      {"1 - 100 * 100 * 100 / sin(1°) = ?", "≈ -57298687.50"},
  });
}

// These rows fix the precedence of the rules. A missing value must be noticed before a zero factor
// wipes out its term, or cos(90°) * tan(90°) would give 0, and before the fall back to decimals,
// or sin(10°) / cos(90°) would be tried as a number. It also spreads from one term to the whole
// sum.
TEST(AnswerEvaluatorTest, UndefinedWinsOverEverything) {
  ExpectAnswers({
      {"tan(90°) = ?", "无意义"},
      {"5 + tan(90°) = ?", "无意义"},
      {"cos(90°) * tan(90°) = ?", "无意义"},
      {"tan(90°) * sin(1°) = ?", "无意义"},
      {"7 / cos(90°) = ?", "无意义"},
      {"cos(90°) / cos(90°) = ?", "无意义"},
      {"sin(10°) / cos(90°) + 3 = ?", "无意义"},
      {"1 + 2 * 3 - 4 / cos(90°) = ?", "无意义"},
  });
}

// A zero factor removes the inexact angle along with its term, so the rest can stay exact: 5 +
// cos(90°) * tan(89°) is "5" and not "≈ 5.00". This holds only where the term has a value at all;
// a zero divisor is still undefined.
TEST(AnswerEvaluatorTest, ExactlyZeroFactorMakesItsTermZero) {
  ExpectAnswers({
      {"cos(90°) * sin(10°) = ?", "0"},
      {"sin(10°) * cos(90°) / tan(3°) = ?", "0"},
      {"5 + cos(90°) * tan(89°) = ?", "5"},
      {"sin(30°) - cos(90°) * cos(7°) = ?", "1/2 = 0.50"},
      {"cos(90°) / 7 = ?", "0"},
      // The zero term does not save the other term's angle.
      {"sin(10°) + cos(90°) = ?", "≈ 0.17"},
  });
}

// Square factors leave the root before like terms are added: √12 - √27 is 2√3 - 3√3, hence -√3.
// Products can lose the root entirely, as √6 * √10 * √15 = √900 = 30. No root stays in a
// denominator: 2/√12 is 1/√3, written √3/3.
TEST(AnswerEvaluatorTest, RootsAddAndMultiplyExactly) {
  ExpectAnswers({
      {"sqrt(8) * sqrt(2) = ?", "4"},
      {"sqrt(8) + sqrt(2) = ?", "3√2 ≈ 4.24"},
      {"3 / sqrt(3) = ?", "√3 ≈ 1.73"},
      {"sqrt(6) * sqrt(10) * sqrt(15) = ?", "30"},
      {"sqrt(2) - sqrt(2) = ?", "0"},
      {"sqrt(12) - sqrt(27) = ?", "-√3 ≈ -1.73"},
      {"sqrt(49) + 3^2 = ?", "16"},
      {"sqrt(100) / 10^2 = ?", "1/10 = 0.10"},
      {"43 + sqrt(42) = ?", "43 + √42 ≈ 49.48"},
      {"1 / sqrt(2) + 1 / sqrt(3) = ?", "√2/2 + √3/3 ≈ 1.28"},
      {"sqrt(2) * sqrt(3) + sqrt(5) = ?", "√5 + √6 ≈ 4.69"},
      {"2 / sqrt(12) = ?", "√3/3 ≈ 0.58"},
      {"45 * sqrt(3) + sqrt(1) / 2 = ?", "1/2 + 45√3 ≈ 78.44"},
  });
}

// What the machine-word sums of roots once held to, now of the evaluator:
// products and quotients of roots stay square-free, like radicands add and
// cancel, and values beyond 64 bits stay exact.
TEST(AnswerEvaluatorTest, RootTermsCombineAndNothingOverflows) {
  ExpectAnswers({
      {"sqrt(2) * 2sqrt(2) = ?", "4"},
      {"sqrt(6) * sqrt(10) = ?", "2√15 ≈ 7.75"},
      {"1 / (sqrt(3) / 3) = ?", "√3 ≈ 1.73"},
      {"(-frac(7,4)sqrt(5)) / (-frac(14,3)sqrt(5)) = ?", "3/8"},
      {"0 * sqrt(7) = ?", "0"},
      {"sqrt(3) / 2 - 5 + sqrt(2) + sqrt(3) / 3 - sqrt(2) = ?",
       "5√3/6 - 5 ≈ -3.56"},
      {"999999999999999999 * 999999999999999999 = ?",
       "999999999999999998000000000000000001"},
      {"1 / 999999999999999999 / 999999999999999999 = ?",
       "1/999999999999999998000000000000000001 ≈ 0.00"},
  });
}

// Rows with repeated "/" or "-" pin evaluation from left to right: 100 / 4 / 5 is 25 / 5 = 5,
// while grouping from the right would give 125, and 8 - 4 - 2 would give 6 instead of 2.
TEST(AnswerEvaluatorTest, RationalsInLowestTermsAndExactDecimals) {
  ExpectAnswers({
      {"58 = ?", "58"},
      {"7 / 2 = ?", "7/2 = 3.50"},
      {"14 / 4 = ?", "7/2 = 3.50"},
      {"4^2 / 5^2 = ?", "16/25 = 0.64"},
      {"1 / 3 = ?", "1/3 ≈ 0.33"},
      {"2 / 3 = ?", "2/3 ≈ 0.67"},
      {"100 / 4 / 5 = ?", "5"},
      {"2 + 3 * 4 - 10 / 5 = ?", "12"},
      {"8 / 4 / 2 = ?", "1"},
      {"8 - 4 - 2 = ?", "2"},
  });
}

TEST(AnswerEvaluatorTest, TiesRoundHalfAwayFromZero) {
  ExpectAnswers({
      {"1 / 8 = ?", "1/8 ≈ 0.13"},
      {"1 - 9 / 8 = ?", "-1/8 ≈ -0.13"},
      {"3 / 8 = ?", "3/8 ≈ 0.38"},
      {"1 / 2 / 100 = ?", "1/200 ≈ 0.01"},
      {"1 / 100 - 3 / 2 / 100 = ?", "-1/200 ≈ -0.01"},
      {"1 / 100 - 1 / 75 = ?", "-1/300 ≈ 0.00"},
      {"sin(30°) / 4 = ?", "1/8 ≈ 0.13"},
      // Ties reached through other angles: sin(40°) = 2 sin(20°) cos(20°)
      // and tan(20°) cos(20°) = sin(20°), so these are 1/8, -1/8 and 1/200
      // exactly, which no approximation alone can tell.
      {"sin(40°) / sin(20°) / cos(20°) - 15 / 8 = ?", "≈ 0.13"},
      {"15 / 8 - sin(40°) / sin(20°) / cos(20°) = ?", "≈ -0.13"},
      {"tan(20°) * cos(20°) - sin(20°) + 1 / 8 = ?", "≈ 0.13"},
      {"tan(20°) * cos(20°) / sin(20°) / 2 / 100 = ?", "≈ 0.01"},
      {"sin(20°) - cos(70°) - 1 / 8 = ?", "≈ -0.13"},
  });
}

TEST(AnswerEvaluatorTest, LargeValuesAndNegativeFirstTerms) {
  ExpectAnswers({
      {"1 - 100 * 100 * 100 * 100 = ?", "-99999999"},
      {"100 * 100 * 100 * 100 * 100 = ?", "10000000000"},
      {"1 / 100 / 100 / 100 / 100 = ?", "1/100000000 ≈ 0.00"},
      {"1 - 100 * 100 * 100 / 3 = ?", "-999997/3 ≈ -333332.33"},
      {"sqrt(93) - 73 / 76 = ?", "√93 - 73/76 ≈ 8.68"},
      {"sin(60°) - 1 = ?", "√3/2 - 1 ≈ -0.13"},
      {"1 - sqrt(3) = ?", "1 - √3 ≈ -0.73"},
      {"1 - 2 * sqrt(2) - sqrt(3) / 2 = ?", "1 - 2√2 - √3/2 ≈ -2.69"},
      {"3 - 100 * sqrt(99) = ?", "3 - 300√11 ≈ -991.99"},
  });
}

// The largest accepted values are used here: 10000 as a number and under a root, 20 as the base of
// a square; 10001 and 21^2 are refused in the grammar table. The product of five 10000s is 10^20,
// beyond a signed 64-bit word, and must still be exact. √10000 / √9800 is 100 / (70√2), which
// becomes 5√2/7.
TEST(AnswerEvaluatorTest, ZeroLargeNumbersSquaresAndAnglesToTheirEnds) {
  ExpectAnswers({
      {"0 + 1 = ?", "1"},
      {"101 + 2 = ?", "103"},
      {"10000 * 10000 * 10000 * 10000 * 10000 = ?", "100000000000000000000"},
      {"1 - 10000 * 10000 * 10000 * 10000 = ?", "-9999999999999999"},
      {"1 / 10000 / 3 = ?", "1/30000 ≈ 0.00"},
      {"11^2 = ?", "121"},
      {"20^2 - 1 = ?", "399"},
      {"sqrt(101) = ?", "√101 ≈ 10.05"},
      {"sqrt(10000) / sqrt(9800) = ?", "5√2/7 ≈ 1.01"},
      {"sqrt(0) = ?", "0"},
      {"sin(0°) = ?", "0"},
      {"cos(0°) = ?", "1"},
      {"tan(0°) = ?", "0"},
      {"cos(0°) * sin(60°) = ?", "√3/2 ≈ 0.87"},
  });
}

// Zero has several spellings, 0, sqrt(0), sin(0°) and tan(0°), and each must act like a plain 0.
// As a divisor it leaves no value, even under another zero; as a factor or dividend it clears its
// term, so 0 * sin(10°) + 1 is exactly 1. An undefined factor still wins over it.
TEST(AnswerEvaluatorTest, EveryZeroOperandDividesToNothingAndZeroesItsTerm) {
  ExpectAnswers({
      {"7 / 0 = ?", "无意义"},
      {"7 / sqrt(0) = ?", "无意义"},
      {"7 / sin(0°) = ?", "无意义"},
      {"7 / tan(0°) = ?", "无意义"},
      {"0 / 0 = ?", "无意义"},
      {"0 * tan(90°) = ?", "无意义"},
      {"0 / 7 = ?", "0"},
      {"0 * sin(10°) + 1 = ?", "1"},
      {"sqrt(0) * tan(89°) - 3 = ?", "-3"},
      {"tan(0°) / sin(1°) + sin(30°) = ?", "1/2 = 0.50"},
      {"sin(0°) + sin(1°) = ?", "≈ 0.02"},
  });
}

TEST(AnswerEvaluatorTest, BracketsAreEvaluatedFirstAndExactly) {
  ExpectAnswers({
      {"(1 + 2) * 3 = ?", "9"},
      {"(3 + 5) * 2 = ?", "16"},
      {"2 * (3 + 4) = ?", "14"},
      {"10 - (2 + 3) = ?", "5"},
      {"10 - (2 - 3) = ?", "11"},
      {"100 / (2 * 5) = ?", "10"},
      {"100 / (20 / 4) = ?", "20"},
      {"36 / (2 + 4) / 3 = ?", "2"},
      {"1 + (2 + 3) * 4 - 5 = ?", "16"},
      {"(1 + 2 + 3 + 4 + 5) = ?", "15"},
      {"(2 * 3) + 4 = ?", "10"},
      {"7 / (2 + 4) = ?", "7/6 ≈ 1.17"},
      {"(10000 + 10000) * 10000 * 10000 * 10000 = ?", "20000000000000000"},
      {"(10000 - 1) * 10000 * 10000 / 3 = ?", "333300000000"},
      {"10000 * 10000 * 10000 * (10000 - 1) = ?", "9999000000000000"},
      // Roots in and around the bracket.
      {"2 * (1 + sqrt(2)) = ?", "2 + 2√2 ≈ 4.83"},
      {"(sqrt(8) - sqrt(2)) * sqrt(2) = ?", "2"},
      {"6 / (1 + sqrt(2)) = ?", "6√2 - 6 ≈ 2.49"},
      {"sqrt(3) / (sqrt(12) - sqrt(3)) = ?", "1"},
      {"(sin(45°) + cos(45°)) * sqrt(2) = ?", "2"},
  });
}

// Divisors close to zero and divisors equal to zero must be told apart, so no fixed small
// threshold will do: 0.000000093 is a valid divisor. Its quotient needs ten correct digits,
// although subtracting two squares near 0.0003 cancels leading ones. In the last two rows the
// angles cancel to 1, leaving the ties 3/8 = 0.375 and 7/8 = 0.875.
TEST(AnswerEvaluatorTest, ZeroBracketsAndOtherAnglesInBrackets) {
  ExpectAnswers({
      {"12 / (3 - 3) = ?", "无意义"},
      {"12 / (sqrt(8) - 2 * sqrt(2)) = ?", "无意义"},
      {"0 * 5 / (4 - 2 * 2) = ?", "无意义"},
      // An exactly zero bracket zeroes its term, as a zero operand does.
      {"(3 - 3) * sin(10°) + 2 = ?", "2"},
      {"(sin(10°) + 1) * 0 + 2 = ?", "2"},
      // Exactly zero, but through other angles: only a decimal.
      {"(sin(10°) - cos(80°)) * 2 + 1 = ?", "≈ 1.00"},
      // sin 10° = cos 80°: no value, which no approximation alone can tell.
      {"1 / (sin(10°) - cos(80°)) = ?", "无意义"},
      {"5 + 1 / (tan(20°) * cos(20°) - sin(20°)) = ?", "无意义"},
      {"1 / (sin(10°) - cos(81°)) = ?", "≈ 58.09"},
      // Small but not zero: sin 1° - tan 1° is about -0.0000027, and
      // sin² 1° - tan² 1° about -0.000000093.
      {"1 / (sin(1°) - tan(1°)) = ?", "≈ -376153.25"},
      {"1 / (sin(1°) * sin(1°) - tan(1°) * tan(1°)) = ?", "≈ -10775723.17"},
      {"(sin(10°) + cos(10°)) * 100 = ?", "≈ 115.85"},
      // Ties through a bracket: exactly 1/8 and -1/8.
      {"(tan(20°) * cos(20°) - sin(20°) + 1) / 8 = ?", "≈ 0.13"},
      {"(sin(20°) - tan(20°) * cos(20°) - 1) / 8 = ?", "≈ -0.13"},
      // Ties that long double arithmetic puts on the wrong side: only a
      // true bound on its error sends them on to be settled.
      {"1 / 8 - (tan(10°) * cos(10°) - sin(10°)) = ?", "≈ 0.13"},
      {"tan(5°) * cos(5°) / sin(5°) * 3 / 8 = ?", "≈ 0.38"},
      {"tan(6°) * cos(6°) / sin(6°) * 7 / 8 = ?", "≈ 0.88"},
  });
}

// The box may stand in any term, in a divisor or in the bracket, and its value may be negative, a
// fraction or a root. For 100 / (50 - □ * 2) = 4 the bracket must be 25, so □ * 2 is 25 and □ is
// 25/2. The right side may have 18 digits, as here; one of 19 is refused in the grammar table.
TEST(AnswerEvaluatorTest, TheBoxTakesItsOneValue) {
  ExpectAnswers({
      {"□ + 5 = 12", "7"},
      {"12 - □ = 5", "7"},
      {"□ - 5 = 0", "5"},
      {"□ / 4 = 3", "12"},
      {"3 * □ = 12", "4"},
      {"12 / □ = 3", "4"},
      {"□ = 5", "5"},
      {"□ + 10 = 3", "-7"},
      {"□ + 5 = -3", "-8"},
      {"□ * 2 = 7", "7/2 = 3.50"},
      {"2 * □ + 3 * 4 = 20", "4"},
      {"20 - 3 * □ / 2 = 8", "8"},
      {"(□ + 3) * 2 = 10", "2"},
      {"20 - (□ + 3) = 10", "7"},
      {"12 / (□ - 4) = 3", "8"},
      {"100 / (50 - □ * 2) = 4", "25/2 = 12.50"},
      {"□ * sqrt(2) = 4", "2√2 ≈ 2.83"},
      {"□ + sin(30°) = 1", "1/2 = 0.50"},
      {"□ * 20^2 = 2", "1/200 ≈ 0.01"},
      // Beyond machine words, on the way or in the answer: still exact.
      {"□ * 10000 * 10000 * 10000 * 10000 = 5", "1/2000000000000000 ≈ 0.00"},
      {"□ / 10000 / 10000 / 10000 / 10000 = 999999999999999999",
       "9999999999999999990000000000000000"},
      {"(□ - 10000 * 10000 * 10000) * 10000 = 0", "1000000000000"},
  });
}

// A division by zero or tan(90°) gives 无法计算 here, not the 无意义 of an ordinary calculation. The last
// row does have a single value, but sin(10°) is known only as a decimal, and the box takes exact
// values only.
TEST(AnswerEvaluatorTest, ABoxWithoutOneValueCannotBeCalculated) {
  ExpectAnswers({
      {"□ * 0 = 0", "无法计算"},  // every value
      {"□ * 0 = 5", "无法计算"},  // none
      {"0 / □ = 0", "无法计算"},  // every value but zero
      {"5 / □ = 0", "无法计算"},
      {"□ / 0 = 3", "无法计算"},
      {"□ * 0 + 3 + 0 = 3", "无法计算"},
      {"(□ - 3) * (1 - 1) = 0", "无法计算"},
      {"□ + tan(90°) = 3", "无法计算"},
      {"□ + sin(10°) = 3", "无法计算"},
  });
}

// The remainder stays below the divisor and is written even when it is 0: 10000 = 7 * 1428 + 4,
// and 4 / 5 gives quotient 0 with all of 4 left over. A zero divisor is 无意义, as in an ordinary
// calculation.
TEST(AnswerEvaluatorTest, RemainderFormGivesQuotientAndRemainder) {
  ExpectAnswers({
      {"17 / 5 = ?……?", "3……2"},
      {"4 / 5 = ?……?", "0……4"},
      {"15 / 5 = ?……?", "3……0"},
      {"0 / 9 = ?……?", "0……0"},
      {"10000 / 7 = ?……?", "1428……4"},
      {"17 / 0 = ?……?", "无意义"},
  });
  // Quotient and remainder are not a sum of terms, so code that sets the answer piece by piece
  // must take exact_form for this kind.
  const Answer answer = AnswerEvaluator::Evaluate("17 / 5 = ?……?");
  EXPECT_EQ(answer.kind, Answer::Kind::kRemainder);
  EXPECT_EQ(answer.exact_form, "3……2");
  EXPECT_TRUE(answer.terms.empty());
}

// Only the whole " = ?" tail may be dropped, and only from an ordinary calculation: "□ + 5" has
// nothing to solve for and is refused, as is a tail followed by a space.
TEST(AnswerEvaluatorTest, TrailingQuestionMarkIsOptional) {
  ExpectAnswers({
      {"43 + sqrt(42)", "43 + √42 ≈ 49.48"},
      {"tan(90°)", "无意义"},
      {"1 / 8", "1/8 ≈ 0.13"},
  });
}

// Texts the first grammar of papers refused and the whole notation reads:
// more operands and brackets, any numbers, powers and angles.
TEST(AnswerEvaluatorTest, TextsBeyondTheFirstGrammarAnswerNow) {
  ExpectAnswers({
      {"1 + 2 + 3 + 4 + 5 + 6 = ?", "21"},
      {"(10000 - 1) * 10000 * 10000 * 10000 * 10000 = ?",
       "99990000000000000000"},
      {"-1 + 2 = ?", "1"},
      {"1.5 + 2 = ?", "3.5"},
      {"0^2 = ?", "0"},
      {"21^2 = ?", "441"},
      {"2^3 = ?", "8"},
      {"10001 + 2 = ?", "10003"},
      {"sqrt(10001) = ?", "√10001 ≈ 100.00"},
      {"sqrt((4)) = ?", "2"},
      {"tan(100°) = ?", "≈ -5.67"},
      {"sin(91°) = ?", "≈ 1.00"},
      {"((1 + 2)) * 3 = ?", "9"},
      {"(1) + 2 = ?", "3"},
      {"1 + (2) = ?", "3"},
      {"(1 + 2) * (3 + 4) = ?", "21"},
      {"(1 + (2 + 3)) = ?", "6"},
      {"□ + 5 = -0", "-5"},
      {"□ + 5 = 1.5", "-3.5"},
      {"sqrt(□) = 2", "4"},
  });
}

TEST(AnswerEvaluatorTest, TextsOutsideTheNotationCannotBeCalculated) {
  const std::string unreadable = "无法计算";
  const std::vector<std::string> texts = {
      "",
      " = ?",
      "= ?",
      "1 +",
      "1 + = ?",
      "+ 1 = ?",
      "1 + 2 = ? ",
      " 1 + 2 = ?",
      "1  + 2 = ?",
      "1+2 = ?",
      "1 % 2 = ?",
      "1 + 2 = ?\r",
      "01 + 2 = ?",
      "99999999999999999999 = ?",
      "(1 + 2 = ?",
      "1 + 2) = ?",
      "( 1 + 2) = ?",
      "(1 + 2 ) = ?",
      "() + 1 = ?",
      "sqrt 4 = ?",
      "sqrt(4 = ?",
      "sin(30) = ?",
      "sin(30°",
      "SIN(30°) = ?",
      "sec(30°) = ?",
      "1 + 2 = ? = ?",
      // The unknown form: one box, a number on the right.
      "□ + 5 = ?",
      "□ + 5",
      "□ + □ = 5",
      "3 + 5 = 8",
      "□ + 5 = 012",
      "□ + 5 = ",
      "□ + 5 = 1/2",
      "□ + 5 = 1234567890123456789",
      "□ + 5 = 12 = 12",
      "□ = ?",
      "□^2 = 4",
      "sin(□°) = 1",
      // The remainder form: two whole numbers, one division.
      "17 * 5 = ?……?",
      "17 / 5 / 2 = ?……?",
      "17 + 5 = ?……?",
      "sqrt(16) / 5 = ?……?",
      "17 / 5^2 = ?……?",
      "(17 / 5) = ?……?",
      "□ / 5 = ?……?",
      "17 / 5 = ?……",
      "17 / 5 = ?…?",
      "17 = ?……?",
      std::string("1 + 2\0 = ?", 10),
      "\xE9\xA2\x98: 1 + 2 = ?",
      "\xFF\xFE",
  };
  for (const std::string& text : texts) {
    const Answer answer = AnswerEvaluator::Evaluate(text);
    EXPECT_EQ(answer.kind, Answer::Kind::kUnreadable) << "text: " << text;
    EXPECT_EQ(answer.text, unreadable) << "text: " << text;
  }
}

// The pieces that a typesetter uses agree with the text.
TEST(AnswerEvaluatorTest, PiecesDescribeTheAnswer) {
  const Answer exact = AnswerEvaluator::Evaluate("sin(60°) - 1 = ?");
  EXPECT_EQ(exact.kind, Answer::Kind::kExact);
  EXPECT_EQ(exact.exact_form, "-1 + √3/2");
  EXPECT_EQ(exact.decimal, "-0.13");
  EXPECT_FALSE(exact.decimal_is_exact);
  // The text writes the positive term first, "√3/2 - 1 ≈ -0.13", and the
  // terms follow the text.
  EXPECT_EQ(exact.text, "√3/2 - 1 ≈ -0.13");
  ASSERT_EQ(exact.terms.size(), 2u);
  EXPECT_FALSE(exact.terms[0].negative);
  EXPECT_EQ(exact.terms[0].numerator, "1");
  EXPECT_EQ(exact.terms[0].denominator, "2");
  EXPECT_EQ(exact.terms[0].radicand, "3");
  EXPECT_TRUE(exact.terms[1].negative);
  EXPECT_EQ(exact.terms[1].numerator, "1");
  EXPECT_EQ(exact.terms[1].denominator, "1");
  EXPECT_EQ(exact.terms[1].radicand, "");

  const Answer half = AnswerEvaluator::Evaluate("7 / 2 = ?");
  EXPECT_EQ(half.kind, Answer::Kind::kExact);
  EXPECT_TRUE(half.decimal_is_exact);
  EXPECT_EQ(half.decimal, "3.50");

  const Answer zero = AnswerEvaluator::Evaluate("sqrt(2) - sqrt(2) = ?");
  EXPECT_EQ(zero.kind, Answer::Kind::kInteger);
  ASSERT_EQ(zero.terms.size(), 1u);
  EXPECT_EQ(zero.terms[0].numerator, "0");

  const Answer decimal = AnswerEvaluator::Evaluate("sin(10°) = ?");
  EXPECT_EQ(decimal.kind, Answer::Kind::kDecimalOnly);
  EXPECT_EQ(decimal.decimal, "0.17");
  EXPECT_TRUE(decimal.terms.empty());

  EXPECT_EQ(AnswerEvaluator::Evaluate("tan(90°) = ?").kind,
            Answer::Kind::kUndefined);
}

}  // namespace
