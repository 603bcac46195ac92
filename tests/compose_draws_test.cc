// The random source of composed papers, the list of a small section's
// questions and its draws without replacement, and the table of keys a
// section has used.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compose/listed_space.h"
#include "compose/question_composer.h"
#include "compose/question_keys.h"
#include "compose/recipe_random.h"

namespace {

TEST(RecipeRandomTest, DrawsStayInsideTheirRangeAndReachBothEnds) {
  constexpr long kMax = std::numeric_limits<long>::max();
  constexpr long kMin = std::numeric_limits<long>::min();
  struct Range {
    long min;
    long max;
    bool ends_met;  // in 20000 draws: for a few values surely, for 2^63 never
  };
  const Range ranges[] = {
      {0, 0, true},           {5, 6, true},        {-3, 3, true},
      {1, 100, true},         {kMin, kMax, false}, {kMin, kMin + 2, true},
      {kMax - 2, kMax, true}, {-1, kMax, false},
  };
  for (const Range& r : ranges) {
    RecipeRandom random(7);
    bool low = false;
    bool high = false;
    for (int i = 0; i < 20000; ++i) {
      const long v = random.Uniform(r.min, r.max);
      ASSERT_GE(v, r.min);
      ASSERT_LE(v, r.max);
      low |= v == r.min;
      high |= v == r.max;
    }
    EXPECT_EQ(low, r.ends_met) << r.min << ".." << r.max;
    EXPECT_EQ(high, r.ends_met) << r.min << ".." << r.max;
  }
}

TEST(RecipeRandomTest, DrawsAreEvenAndFollowTheSeed) {
  // Seven values, 70000 draws: each within five standard deviations
  // (about 92) of 10000.
  RecipeRandom random(20261222);
  std::map<long, int> counts;
  for (int i = 0; i < 70000; ++i) ++counts[random.Uniform(1, 7)];
  ASSERT_EQ(counts.size(), 7u);
  for (const auto& [value, count] : counts) {
    EXPECT_NEAR(count, 10000, 460) << value;
  }
  RecipeRandom a(42);
  RecipeRandom b(42);
  RecipeRandom c(43);
  std::vector<long> from_a;
  std::vector<long> from_b;
  std::vector<long> from_c;
  for (int i = 0; i < 16; ++i) {
    from_a.push_back(a.Uniform(0, 1000000));
    from_b.push_back(b.Uniform(0, 1000000));
    from_c.push_back(c.Uniform(0, 1000000));
  }
  EXPECT_EQ(from_a, from_b);
  EXPECT_NE(from_a, from_c);
}

// Picks of RecipeRandom::Uniform stay below their count and each comes about as
// often as the others, within six standard deviations of the even share.
TEST(RecipeRandomTest, PicksAreInRangeAndEven) {
  struct Case {
    long count;
    long draws;
  };
  for (const Case& c : std::vector<Case>{
           {1, 100}, {2, 20000}, {3, 30000}, {7, 35000}, {1000, 400000}}) {
    RecipeRandom random(static_cast<std::uint64_t>(c.count) * 7919);
    std::vector<long> seen(c.count, 0);
    for (long i = 0; i < c.draws; ++i) {
      const long pick = random.Uniform(0, c.count - 1);
      ASSERT_GE(pick, 0) << c.count;
      ASSERT_LT(pick, c.count) << c.count;
      ++seen[pick];
    }
    const double even = static_cast<double>(c.draws) / c.count;
    for (long value = 0; value < c.count; ++value) {
      EXPECT_NEAR(seen[value], even, 6 * std::sqrt(even) + 1)
          << c.count << " " << value;
    }
  }
}

// Counts near the top of the range: every pick below the count, and the
// upper half of it as likely as the lower.
TEST(RecipeRandomTest, HugeCountsCoverTheirWholeRange) {
  for (long count :
       {(1L << 62) + 1, 3L << 61, std::numeric_limits<long>::max()}) {
    RecipeRandom random(static_cast<std::uint64_t>(count));
    long upper = 0;
    constexpr long kDraws = 20000;
    for (long i = 0; i < kDraws; ++i) {
      const long pick = random.Uniform(0, count - 1);
      ASSERT_GE(pick, 0) << count;
      ASSERT_LT(pick, count) << count;
      if (pick >= count / 2) ++upper;
    }
    EXPECT_NEAR(upper, kDraws / 2, 6 * std::sqrt(kDraws / 4.0)) << count;
  }
}

// "a + b = ?" for a, b in 1..n: keys shared by a + b and b + a.
std::vector<ComposedQuestion> Sums(int n) {
  std::vector<ComposedQuestion> sums;
  for (int a = 1; a <= n; ++a) {
    for (int b = 1; b <= n; ++b) {
      sums.push_back({std::to_string(a) + " + " + std::to_string(b) + " = ?",
                      std::to_string(a + b)});
    }
  }
  return sums;
}

// The list of `questions` with the composer's keys.
std::vector<std::string> KeysOf(
    const std::vector<ComposedQuestion>& questions) {
  std::vector<std::string> keys;
  for (const ComposedQuestion& question : questions) {
    keys.push_back(QuestionComposer::SameQuestionKey(question.text));
  }
  return keys;
}

std::vector<std::string> DrawAll(ListedSpace* space, std::uint64_t seed,
                                 const QuestionComposer::TakenKeys& taken,
                                 int most) {
  RecipeRandom random(seed);
  std::vector<std::string> kept;
  const int calls = space->Draw(&random, taken, [&](int index) {
    kept.push_back(space->question(index).text);
    return static_cast<int>(kept.size()) < most;
  });
  EXPECT_EQ(calls, static_cast<int>(kept.size()));
  return kept;
}

TEST(ListedSpaceTest, EachKeyOnceTakenOnesSkippedAndTheRestCounted) {
  ListedSpace space(Sums(4), KeysOf(Sums(4)));
  ASSERT_EQ(space.size(), 16u);
  const QuestionComposer::TakenKeys taken = {
      QuestionComposer::SameQuestionKey("3 + 1 = ?"), "4 + 4 = ?"};
  const std::vector<std::string> kept = DrawAll(&space, 1, taken, 1000);
  // Ten distinct sums of 1..4, two of them taken.
  EXPECT_EQ(kept.size(), 8u);
  std::set<std::string> keys;
  for (const std::string& question : kept) {
    const std::string key = QuestionComposer::SameQuestionKey(question);
    EXPECT_FALSE(taken.Contains(key)) << question;
    EXPECT_TRUE(keys.insert(key).second) << question;
  }
}

TEST(ListedSpaceTest, ARunLeavesTheListAsItFoundIt) {
  ListedSpace space(Sums(9), KeysOf(Sums(9)));
  const std::vector<std::string> first = DrawAll(&space, 5, {}, 12);
  ASSERT_EQ(first.size(), 12u);
  // Runs with other seeds, cut short or run out, change nothing later.
  DrawAll(&space, 6, {}, 3);
  DrawAll(&space, 7, {}, 1000);
  DrawAll(&space, 8, {"1 + 2 = ?"}, 40);
  EXPECT_EQ(DrawAll(&space, 5, {}, 12), first);
  ListedSpace fresh(Sums(9), KeysOf(Sums(9)));
  EXPECT_EQ(DrawAll(&fresh, 5, {}, 12), first);
  EXPECT_NE(DrawAll(&space, 9, {}, 12), first);
}

TEST(ListedSpaceTest, EveryQuestionCanBeDrawnFirst) {
  ListedSpace space(Sums(6), KeysOf(Sums(6)));
  std::set<std::string> firsts;
  for (std::uint64_t seed = 0; seed < 2000; ++seed) {
    firsts.insert(DrawAll(&space, seed, {}, 1).at(0));
  }
  // All 36 texts, so neither end of the list is ever out of reach.
  EXPECT_EQ(firsts.size(), 36u);
}

TEST(QuestionKeysTest, HoldsWhatWasAddedOnceInItsOrder) {
  QuestionKeys keys;
  std::vector<std::string> added;
  for (int i = 0; i < 300; ++i) {
    added.push_back(std::to_string(i) + " * 2 = ?");
    ASSERT_FALSE(keys.Contains(added.back()));
    ASSERT_TRUE(keys.Insert(added.back()));
    ASSERT_FALSE(keys.Insert(added.back()));
  }
  for (const std::string& key : added) {
    EXPECT_TRUE(keys.Contains(key)) << key;
  }
  EXPECT_FALSE(keys.Contains("300 * 2 = ?"));
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), added);
  EXPECT_EQ(keys.size(), 300u);
}

TEST(QuestionKeysTest, TruncatingTakesBackTheLastKeysAndLeavesTheRest) {
  QuestionKeys keys;
  for (const char* key : {"1 + 2 = ?", "5 - 3 = ?", "7 * 8 = ?", "9 / 3 = ?"}) {
    keys.Insert(key);
  }
  keys.Insert("6 + 6 = ?");
  keys.Truncate(2);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
            (std::vector<std::string>{"1 + 2 = ?", "5 - 3 = ?"}));
  EXPECT_TRUE(keys.Contains("1 + 2 = ?"));
  EXPECT_TRUE(keys.Contains("5 - 3 = ?"));
  EXPECT_FALSE(keys.Contains("7 * 8 = ?"));
  EXPECT_FALSE(keys.Contains("6 + 6 = ?"));
  // What was taken back can come again, and growing keeps it all.
  EXPECT_TRUE(keys.Insert("7 * 8 = ?"));
  for (int i = 0; i < 100; ++i) keys.Insert(std::to_string(i) + " + 0 = ?");
  keys.Truncate(3);
  EXPECT_EQ(keys.size(), 3u);
  for (const char* key : {"1 + 2 = ?", "5 - 3 = ?", "7 * 8 = ?"}) {
    EXPECT_TRUE(keys.Contains(key)) << key;
  }
  EXPECT_FALSE(keys.Contains("0 + 0 = ?"));
  // A copy holds the same keys and goes its own way.
  QuestionKeys copy = keys;
  copy.Insert("0 + 0 = ?");
  EXPECT_TRUE(copy.Contains("7 * 8 = ?"));
  EXPECT_FALSE(keys.Contains("0 + 0 = ?"));
  copy.Truncate(0);
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(keys.Contains("1 + 2 = ?"));
}

}  // namespace
