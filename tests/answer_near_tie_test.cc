// Holds the answer evaluator's fast paths to its unbounded arithmetic where
// they are most easily wrong: values that lie exactly half-way between two
// printed decimals but reach the evaluator as approximations. In
// `a * t / t / b`, with t the sine, cosine or tangent of an angle without an
// exact value, the value is a/b exactly, yet its terms are approximate, so a
// fast path may only print a decimal when its error bound keeps it clear of
// the half-way point; a bound without its slack rounds some of these the
// wrong way ("≈ 0.52" for 21/40 = 0.525).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"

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

}  // namespace
