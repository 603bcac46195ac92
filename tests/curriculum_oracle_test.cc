// The tests' own exact numbers, tested: products, inverses by conjugates
// and exact signs in the field of square roots, and logarithms that cancel
// through the primes they are made of.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle/surd.h"
#include "oracle/value.h"

namespace {

using oracle::Surd;
using oracle::Value;

Surd Root(long n) { return Surd::Term(1, n); }

TEST(OracleSurdTest, ProductsInversesAndSignsAreExact) {
  // √6 · √10 = 2√15, (1 + √2)(1 - √2) = -1.
  EXPECT_EQ(Root(6) * Root(10), Surd::Term(2, 15));
  EXPECT_EQ((Surd(1) + Root(2)) * (Surd(1) - Root(2)), Surd(-1));
  // 1 / (1 + √2 + √3), rationalised through two conjugates, times itself
  // back is 1.
  const Surd three_terms = Surd(1) + Root(2) + Root(3);
  Surd inverse;
  ASSERT_TRUE(three_terms.Inverse(&inverse));
  EXPECT_EQ(inverse * three_terms, Surd(1));
  EXPECT_EQ(inverse.Text(), "1/2 + √2/4 - √6/4");
  EXPECT_FALSE(Surd().Inverse(&inverse));
  struct SignCase {
    Surd value;
    int sign;
  };
  const SignCase signs[] = {
      {Root(2) + Root(3) - Root(10), -1},                // 3.146 - 3.162
      {Root(2) + Root(3) - Surd(mpq_class(31, 10)), 1},  // 3.146 - 3.1
      {Surd(mpq_class(7, 5)) - Root(2), -1},             // 1.4 - 1.414
      {Root(6) - Root(2) - Root(3) + Surd(1), 1},
      {Surd(), 0},
  };
  for (const SignCase& c : signs) {
    int sign = 2;
    ASSERT_TRUE(c.value.Sign(&sign)) << c.value.Text();
    EXPECT_EQ(sign, c.sign) << c.value.Text();
  }
  Surd root;
  ASSERT_TRUE(Surd::SquareRoot(mpq_class(8, 9), &root));
  EXPECT_EQ(root.Text(), "2√2/3");
  EXPECT_FALSE(Surd::SquareRoot(mpq_class(-1), &root));
  Surd power;
  ASSERT_TRUE((Surd(1) + Root(2)).Power(-2, &power));
  EXPECT_EQ(power.Text(), "3 - 2√2");
  EXPECT_FALSE(Surd().Power(0, &power));
  EXPECT_FALSE(Surd(2).Power(1L << 20, &power));
}

TEST(OracleValueTest, LogarithmsCancelThroughTheirPrimes) {
  Value lg2;
  Value lg5;
  Value sum;
  ASSERT_TRUE(Value::Logarithm(Surd(10), Surd(2), &lg2));
  ASSERT_TRUE(Value::Logarithm(Surd(10), Surd(5), &lg5));
  EXPECT_FALSE(lg2.IsSurd());
  ASSERT_TRUE(Value::Add(lg2, lg5, &sum));
  ASSERT_TRUE(sum.IsSurd());
  EXPECT_EQ(sum.AsSurd(), Surd(1));
  Value difference;
  ASSERT_TRUE(Value::Subtract(lg2, lg5, &difference));
  EXPECT_FALSE(difference.IsSurd());
  EXPECT_FALSE(difference == Value());
  Value quotient;
  ASSERT_TRUE(Value::Divide(lg2, lg2, &quotient));
  EXPECT_EQ(quotient.AsSurd(), Surd(1));
  EXPECT_FALSE(Value::Divide(lg2, Value(), &quotient));
}

}  // namespace
