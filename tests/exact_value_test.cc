// Exact values: simplification of roots, division through conjugates, the
// written form, the exact rounding of irrational values near a tie, roots
// of rationals and exact signs.

#include "answers/exact_value.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// a + b * sqrt(r).
ExactValue Make(const mpq_class& a, const mpq_class& b, std::uint32_t r) {
  // Multiplying happens in place, so b is folded into the root before the sum is taken. With a = 0
  // the result is the root term alone, which is how single terms such as 2/9 * √35 are built
  // below.
  ExactValue value(a);
  ExactValue root = ExactValue::Root(r);
  root.MultiplyBy(ExactValue(b));
  value.Add(root);
  return value;
}

// The largest square factor must leave the root: 72 = 36 * 2 gives 6√2, while 30030, a product of
// distinct primes, stays whole. Zero and perfect squares must lose the root sign.
TEST(ExactValueTest, RootsTakeOutSquareFactors) {
  const struct {
    std::uint32_t n;
    std::string form;
  } cases[] = {
      {0, "0"},    {1, "1"},          {4, "2"},
      {8, "2√2"},  {12, "2√3"},       {49, "7"},
      {72, "6√2"}, {99, "3√11"},      {100, "10"},
      {30, "√30"}, {1000000, "1000"}, {2 * 3 * 5 * 7 * 11 * 13, "√30030"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExactValue::Root(c.n).ExactForm(), c.form) << "sqrt " << c.n;
  }
}

TEST(ExactValueTest, ProductsOfRootsReduceToSquareFreeRadicands) {
  // √6 * √10 = √60 = 2√15, and multiplying by √15 gives 2 * 15 = 30, with no root left.
  ExactValue value = ExactValue::Root(6);
  value.MultiplyBy(ExactValue::Root(10));
  EXPECT_EQ(value.ExactForm(), "2√15");
  value.MultiplyBy(ExactValue::Root(15));
  EXPECT_TRUE(value.IsInteger());
  EXPECT_EQ(value.ExactForm(), "30");
}

TEST(ExactValueTest, DivisionByASumOfRootsIsRationalised) {
  // 1 / (1 + √2 + √3) = (2 + √2 - √6) / 4.
  ExactValue one(mpq_class(1));
  ExactValue divisor = Make(1, 1, 2);
  divisor.Add(ExactValue::Root(3));
  ASSERT_TRUE(one.DivideBy(divisor));
  EXPECT_EQ(one.ExactForm(), "1/2 + √2/4 - √6/4");

  // (x / y) * y == x for values with several radicands each.
  ExactValue x = Make(mpq_class(-3, 7), 5, 6);
  x.Add(Make(0, mpq_class(2, 9), 35));
  ExactValue y = Make(4, -1, 10);
  y.Add(Make(0, 3, 21));
  y.Add(Make(0, mpq_class(1, 2), 77));
  // DivideBy changes its object, so x is cloned to remain available for the comparison.
  ExactValue quotient = x.Clone();
  ASSERT_TRUE(quotient.DivideBy(y));
  // A rational quotient would make the round trip a much weaker check.
  EXPECT_FALSE(quotient.IsRational());
  quotient.MultiplyBy(y);
  ExactValue difference = quotient.Clone();
  difference.Subtract(x);
  EXPECT_TRUE(difference.IsZero()) << difference.ExactForm();
}

TEST(ExactValueTest, DivisionByZeroIsRefusedAndChangesNothing) {
  ExactValue value = Make(1, 1, 2);
  // This zero comes from cancellation, so both the rational part and the √3 term have to vanish
  // before IsZero holds.
  ExactValue zero = Make(2, 1, 3);
  zero.Subtract(Make(2, 1, 3));
  ASSERT_TRUE(zero.IsZero());
  EXPECT_FALSE(value.DivideBy(zero));
  EXPECT_EQ(value.ExactForm(), "1 + √2");
}

TEST(ExactValueTest, ExactFormOrdersAndSignsTerms) {
  ExactValue value = Make(mpq_class(-73, 76), 1, 93);
  EXPECT_EQ(value.ExactForm(), "-73/76 + √93");
  value = Make(0, mpq_class(-2, 3), 3);
  // √2 is added last yet must be written first: terms follow their radicands, not the order of
  // adding.
  value.Add(ExactValue::Root(2));
  EXPECT_EQ(value.ExactForm(), "√2 - 2√3/3");
  value = Make(0, -1, 5);
  value.Subtract(ExactValue::Root(2));
  EXPECT_EQ(value.ExactForm(), "-√2 - √5");
  // The two-argument mpq_class constructor does not reduce -14/4, so the reduction has to come
  // from ExactValue.
  EXPECT_EQ(ExactValue(mpq_class(-14, 4)).ExactForm(), "-7/2");
}

// The form a school writes: a positive term first where the exact form
// opens with a negative one, the rational part where it stands otherwise.
TEST(ExactValueTest, SchoolFormPutsAPositiveTermFirst) {
  const struct {
    ExactValue value;
    std::string exact;
    std::string school;
  } cases[] = {
      {Make(0, -2, 42), "-2√42", "-2√42"},
      {Make(43, 1, 42), "43 + √42", "43 + √42"},
      {Make(-1, mpq_class(1, 2), 3), "-1 + √3/2", "√3/2 - 1"},
      {Make(mpq_class(1, 2), -45, 3), "1/2 - 45√3", "1/2 - 45√3"},
      {Make(0, -1, 5), "-√5", "-√5"},
      {ExactValue(mpq_class(-14, 4)), "-7/2", "-7/2"},
      {ExactValue(), "0", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ExactForm(), c.exact);
    EXPECT_EQ(c.value.SchoolForm(), c.school) << c.exact;
  }
  ExactValue two_roots = Make(0, -2, 42);
  two_roots.Add(ExactValue::Root(205));
  EXPECT_EQ(two_roots.ExactForm(), "-2√42 + √205");
  EXPECT_EQ(two_roots.SchoolForm(), "√205 - 2√42");
  // Positive terms in their order, then the negative ones in theirs.
  ExactValue mixed = Make(-1, 1, 2);
  mixed.Add(ExactValue::Root(3));
  mixed.Subtract(ExactValue::Root(5));
  EXPECT_EQ(mixed.ExactForm(), "-1 + √2 + √3 - √5");
  EXPECT_EQ(mixed.SchoolForm(), "√2 + √3 - 1 - √5");
  const std::vector<ExactValue::Summand> summands = mixed.SchoolSummands();
  ASSERT_EQ(summands.size(), 4u);
  EXPECT_EQ(summands[0].radicand, 2);
  EXPECT_EQ(summands[2].radicand, 0);
  EXPECT_EQ(summands[2].coefficient, -1);
}

TEST(ExactValueTest, RoundingIsDecidedExactlyNextToTies) {
  // 1/8 + e * sqrt(2) and 1/8 - e * sqrt(2) with e = 10^-40: a whisker above
  // and below the tie 12.5 hundredths.
  const mpq_class tiny(1, mpz_class("1" + std::string(40, '0')));
  const struct {
    mpq_class root_coefficient;
    long hundredths;
  } cases[] = {{tiny, 13}, {-tiny, 12}};
  for (const auto& c : cases) {
    // The root term shifts 1/8 by about 1.4e-40, far below what a double can resolve there.
    ExactValue value = Make(mpq_class(1, 8), c.root_coefficient, 2);
    mpz_class hundredths;
    EXPECT_FALSE(value.RoundToHundredths(&hundredths));
    EXPECT_EQ(hundredths, c.hundredths);
    // A default ExactValue counts as zero, so subtracting from it negates the value.
    ExactValue negated;
    negated.Subtract(value);
    EXPECT_FALSE(negated.RoundToHundredths(&hundredths));
    EXPECT_EQ(hundredths, -c.hundredths);
  }
  mpz_class hundredths;
  EXPECT_TRUE(ExactValue(mpq_class(-7, 4)).RoundToHundredths(&hundredths));
  EXPECT_EQ(hundredths, -175);
  // -12.5 hundredths is an exact tie, and it goes away from zero to -13.
  EXPECT_FALSE(ExactValue(mpq_class(-1, 8)).RoundToHundredths(&hundredths));
  EXPECT_EQ(hundredths, -13);
}

TEST(ExactValueTest, RootsOfRationalsTakeOutSquareFactorsOfBothParts) {
  const struct {
    mpq_class x;
    std::string form;
  } cases[] = {
      {mpq_class(0), "0"},
      {mpq_class(8, 9), "2√2/3"},
      {mpq_class(1, 2), "√2/2"},
      {mpq_class(49, 4), "7/2"},
      {mpq_class(12), "2√3"},
      // 3^4 * 7 * 11 * 13 * 19 * 37 * 52579 * 333667: two factors beyond
      // trial division.
      {mpq_class(mpz_class("999999999999999999")), "9√12345679012345679"},
  };
  for (const auto& c : cases) {
    ExactValue root;
    ASSERT_TRUE(ExactValue::RootOf(c.x, &root)) << c.x.get_str();
    EXPECT_EQ(root.ExactForm(), c.form) << c.x.get_str();
  }
  // The square of the prime 2^61 - 1: beyond 64 bits without a small
  // factor, so it is refused rather than guessed at.
  const mpz_class prime("2305843009213693951");
  ExactValue root;
  EXPECT_FALSE(ExactValue::RootOf(mpq_class(prime * prime), &root));
}

TEST(ExactValueTest, SignsAreDecidedExactlyNextToZero) {
  const mpq_class tiny(1, mpz_class("1" + std::string(40, '0')));
  const struct {
    ExactValue value;
    int sign;
  } cases[] = {
      {Make(mpq_class(-99, 70), 1, 2), -1},  // sqrt(2) < 99/70
      {Make(mpq_class(-140, 99), 1, 2), 1},  // sqrt(2) > 140/99
      {Make(0, tiny, 2), 1},
      {Make(0, -tiny, 3), -1},
      {Make(mpq_class(-7, 4), 0, 1), -1},
      {ExactValue(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.Sign(), c.sign) << c.value.ExactForm();
  }
  // sqrt(2) + sqrt(3) - sqrt(10), about -0.016.
  ExactValue sum = ExactValue::Root(2);
  sum.Add(ExactValue::Root(3));
  sum.Subtract(ExactValue::Root(10));
  EXPECT_EQ(sum.Sign(), -1);
}

}  // namespace
