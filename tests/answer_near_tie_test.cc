// Holds the answer evaluator's fast paths to its unbounded arithmetic where
// they are most easily wrong: values that lie exactly half-way between two
// printed decimals but reach the evaluator as approximations. In
// `a * t / t / b`, with t the sine, cosine or tangent of an angle without an
// exact value, the value is a/b exactly, yet its terms are approximate, so a
// fast path may only print a decimal when its error bound keeps it clear of
// the half-way point; a bound without its slack rounds some of these the
// wrong way ("≈ 0.52" for 21/40 = 0.525).

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"
#include "answers/real_ball.h"

namespace {

// a/b rounded half away from zero to two places, as the evaluator prints a
// decimal ("0.53"), computed in integers.
std::string RoundedQuotient(std::int64_t a, std::int64_t b) {
  const std::int64_t hundredths = (200 * a + b) / (2 * b);
  std::string cents = std::to_string(hundredths % 100);
  if (cents.size() < 2) cents.insert(0, "0");
  return std::to_string(hundredths / 100) + "." + cents;
}

// Every a/b with a and b from 1 to 100 whose value times 100 ends in
// exactly one half.
std::vector<std::pair<int, int>> HalfWayQuotients() {
  std::vector<std::pair<int, int>> quotients;
  for (int a = 1; a <= 100; ++a) {
    for (int b = 1; b <= 100; ++b) {
      if ((200 * a) % b == 0 && (100 * a) % b != 0) quotients.push_back({a, b});
    }
  }
  return quotients;
}

TEST(AnswerNearTieTest, HalfWayValuesOfApproximateTermsRoundAsTheyShould) {
  const std::vector<std::pair<int, int>> quotients = HalfWayQuotients();
  ASSERT_FALSE(quotients.empty());
  // Angles near each end of the range and one inside it.
  const std::vector<std::string> factors = {"sin(1°)", "cos(44°)", "tan(89°)"};
  for (const std::string& t : factors) {
    for (const auto& [a, b] : quotients) {
      const std::string question = std::to_string(a) + " * " + t + " / " + t +
                                   " / " + std::to_string(b) + " = ?";
      SCOPED_TRACE(question);
      const std::string expected = "≈ " + RoundedQuotient(a, b);
      EXPECT_EQ(AnswerEvaluator::Evaluate(question).text, expected);
    }
  }
}

TEST(AnswerNearTieTest, TwentyOneFortiethsIsRoundedUp) {
  EXPECT_EQ(AnswerEvaluator::AnswerText("21 * sin(1°) / sin(1°) / 40 = ?"),
            "≈ 0.53");
}

// n * sqrt(r) rounded half away from zero to two places, worked out in whole
// numbers: the h with (2h - 1)^2 <= 4 * 10^4 * n^2 * r < (2h + 1)^2.
std::string RoundedRootMultiple(const mpz_class& n, unsigned long r) {
  const mpz_class square = 4 * 10000 * n * n * r;
  mpz_class root;
  mpz_sqrt(root.get_mpz_t(), square.get_mpz_t());
  const mpz_class hundredths = (root + 1) / 2;
  std::string cents = mpz_class(hundredths % 100).get_str();
  if (cents.size() < 2) cents.insert(0, "0");
  return mpz_class(hundredths / 100).get_str() + "." + cents;
}

// The decimal after "≈ " in an answer; empty without one.
std::string DecimalOf(const std::string& answer) {
  const std::string mark = "≈ ";
  const std::size_t at = answer.rfind(mark);
  return at == std::string::npos ? std::string()
                                 : answer.substr(at + mark.size());
}

// The ball each operation gives holds the exact result even where the
// midpoint must be rounded: operands of 24 bits and results of up to 72 at
// a precision of 24 bits, so that a radius that leaves out a rounding
// misses the exact value by far more than the tests of the answers could
// see. The results are multiples of 1/200, which SideOf compares with.
TEST(RealBallTest, EveryOperationHoldsTheExactResultPastItsPrecision) {
  enum class Op { kAdd, kSubtract, kMultiply, kDivide, kCube };
  struct Case {
    Op op;
    mpq_class a, b;
    mpq_class exact;
  };
  const mpq_class big(16777215);  // 2^24 - 1
  const mpq_class other(16777212);
  const Case cases[] = {
      {Op::kAdd, big, mpq_class(2), big + 2},
      {Op::kAdd, big, other, big + other},
      {Op::kSubtract, big, mpq_class(-2), big + 2},
      {Op::kSubtract, mpq_class(-4), big, -big - 4},
      {Op::kMultiply, big, other, big * other},
      {Op::kMultiply, big, mpq_class(9), big * 9},
      {Op::kDivide, big, mpq_class(25), big / 25},
      {Op::kDivide, mpq_class(16777213), mpq_class(40),
       mpq_class(16777213, 40)},
      {Op::kCube, big, mpq_class(0), big * big * big},
  };
  constexpr mpfr_prec_t kPrecision = 24;
  for (const Case& c : cases) {
    RealBall ball = RealBall::Of(c.a, kPrecision);
    const RealBall b = RealBall::Of(c.b, kPrecision);
    switch (c.op) {
      case Op::kAdd:
        ball.Add(b);
        break;
      case Op::kSubtract:
        ball.Subtract(b);
        break;
      case Op::kMultiply:
        ball.MultiplyBy(b);
        break;
      case Op::kDivide:
        ASSERT_TRUE(ball.DivideBy(b));
        break;
      case Op::kCube:
        ball.Power(3);
        break;
    }
    const mpq_class scaled = c.exact * 200;
    ASSERT_EQ(scaled.get_den(), 1);
    EXPECT_EQ(ball.SideOf(scaled.get_num()), 0)
        << static_cast<int>(c.op) << " " << c.a.get_str() << " "
        << c.b.get_str();
  }
}

// Large multiples of a root whose value lies a hair from a half-way point:
// 5565 * 3060 * 9226 * sqrt(287) is 2661589004961.0150000448, so a bound
// that claims too little error rounds it to .01. Then products of three
// four-digit numbers and a root, each checked against exact arithmetic.
TEST(AnswerNearTieTest, LargeMultiplesOfRootsRoundToTheRightHundredths) {
  struct Case {
    unsigned long a, b, c, r;
  };
  std::vector<Case> cases = {{5565, 3060, 9226, 287}};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<unsigned long> operand(1000, 9999);
  std::uniform_int_distribution<unsigned long> radicand(2, 999);
  for (int i = 0; i < 2000; ++i) {
    cases.push_back(
        {operand(random), operand(random), operand(random), radicand(random)});
  }
  for (const Case& c : cases) {
    const mpz_class n = mpz_class(c.a) * c.b * c.c;
    mpz_class root;
    mpz_sqrt(root.get_mpz_t(), mpz_class(c.r).get_mpz_t());
    if (root * root == c.r) continue;  // a whole number, no decimal
    const std::string product = std::to_string(c.a) + " * " +
                                std::to_string(c.b) + " * " +
                                std::to_string(c.c);
    const std::string radical = "sqrt(" + std::to_string(c.r) + ")";
    // The root last and first: each side of a product carries its error.
    for (const std::string& question : {product + " * " + radical + " = ?",
                                        radical + " * " + product + " = ?"}) {
      SCOPED_TRACE(question);
      EXPECT_EQ(DecimalOf(AnswerEvaluator::AnswerText(question)),
                RoundedRootMultiple(n, c.r));
    }
  }
  EXPECT_EQ(AnswerEvaluator::AnswerText("5565 * 3060 * 9226 * sqrt(287) = ?"),
            "157108631400√287 ≈ 2661589004961.02");
}

}  // namespace
