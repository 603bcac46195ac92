// Exact sums in machine words: roots combine into square-free radicands,
// like radicands add, and every overflow is reported instead of wrapping.

#include "answers/word_exact_sum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// All three fields must match exactly, so 2/4 would not pass for 1/2, and the tests also pin
// lowest terms.
bool Same(const WordTerm& a, const WordTerm& b) {
  return a.numerator == b.numerator && a.denominator == b.denominator &&
         a.radicand == b.radicand;
}

// Each row changes a copy of its term in place. The signs row works out as (-7/4)√5 ÷ (-14/3)√5 =
// 21/56 = 3/8, with the roots cancelling to radicand 1.
TEST(WordExactSumTest, ProductsAndQuotientsOfRootsStaySquareFree) {
  const struct {
    WordTerm term;
    bool divide;
    WordTerm factor;
    WordTerm result;
  } cases[] = {
      {{1, 1, 2}, false, {2, 1, 2}, {4, 1, 1}},  // sqrt(2) * 2sqrt(2) = 4
      {{1, 1, 6},
       false,
       {1, 1, 10},
       {2, 1, 15}},                             // sqrt(6)sqrt(10) = 2sqrt(15)
      {{3, 1, 1}, true, {1, 1, 3}, {1, 1, 3}},  // 3 / sqrt(3) = sqrt(3)
      {{1, 1, 1}, true, {1, 3, 3}, {1, 1, 3}},  // 1 / (sqrt(3)/3) = sqrt(3)
      {{-7, 4, 5}, true, {-14, 3, 5}, {3, 8, 1}},  // signs and lowest terms
      {{0, 1, 1}, false, {5, 1, 7}, {0, 1, 1}},    // zero stays rational
  };
  for (const auto& c : cases) {
    WordTerm term = c.term;
    ASSERT_TRUE(c.divide ? WordExactSum::Divide(&term, c.factor)
                         : WordExactSum::Multiply(&term, c.factor));
    EXPECT_TRUE(Same(term, c.result))
        << term.numerator << "/" << term.denominator << " sqrt "
        << term.radicand;
  }
}

TEST(WordExactSumTest, LikeRadicandsAddAndCancel) {
  WordExactSum sum;
  ASSERT_TRUE(sum.Add({1, 2, 3}, false));
  ASSERT_TRUE(sum.Add({5, 1, 1}, true));
  ASSERT_TRUE(sum.Add({1, 1, 2}, false));
  // Joins the earlier √3 term: 1/2 + 1/3 = 5/6.
  ASSERT_TRUE(sum.Add({1, 3, 3}, false));
  ASSERT_TRUE(sum.Add({1, 1, 2}, true));
  const std::vector<WordTerm> terms = sum.Terms();
  ASSERT_EQ(terms.size(), 2u);  // sqrt(2) cancelled
  // The √3 was added before the whole number yet is expected after it, so the order checked is not
  // that of insertion.
  EXPECT_TRUE(Same(terms[0], {-5, 1, 1}));
  EXPECT_TRUE(Same(terms[1], {5, 6, 3}));
}

TEST(WordExactSumTest, OverflowIsReportedNotWrapped) {
  // A third of the maximum fits in a word by itself, but the product of two such values does not.
  constexpr std::int64_t kBig = std::numeric_limits<std::int64_t>::max() / 3;
  WordTerm term{kBig, 1, 1};
  EXPECT_FALSE(WordExactSum::Multiply(&term, {kBig, 1, 1}));
  term = {1, kBig, 1};
  EXPECT_FALSE(WordExactSum::Divide(&term, {kBig, 1, 1}));
  term = {1, 1, std::uint64_t{1} << 40};
  EXPECT_FALSE(
      WordExactSum::Multiply(&term, {1, 1, (std::uint64_t{1} << 40) - 1}));
  WordExactSum sum;
  // The denominators are consecutive integers and share no factor, so the common denominator is
  // their full product, far past 64 bits.
  ASSERT_TRUE(sum.Add({1, kBig, 1}, false));
  EXPECT_FALSE(sum.Add({1, kBig - 1, 1}, false));
}

}  // namespace
