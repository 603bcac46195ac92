#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/exact_value.h"
#include "compose/int_set.h"
#include "compose/operand_catalog.h"
#include "compose/question_checker.h"
#include "compose/question_shape.h"
#include "compose/reachable_values.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"
#include "compose_oracle.h"
#include "shape_draws.h"

namespace {

// Shifted unions against a plain set, over word edges and both signs.
TEST(IntSetTest, UnionShiftedMatchesAPlainSet) {
  const std::vector<long> members = {-70, -64, -1, 0, 1, 63, 64, 65, 127, 200};
  for (long offset :
       {-300L, -130L, -64L, -63L, -1L, 0L, 1L, 5L, 63L, 64L, 129L}) {
    IntSet source(-70, 200);
    for (long m : members) source.Insert(m);
    IntSet target(-50, 150);
    target.Insert(-50);
    target.UnionShifted(source, offset);
    std::set<long> expected = {-50};
    for (long m : members) {
      if (m + offset >= -50 && m + offset <= 150) expected.insert(m + offset);
    }
    const std::vector<long> got = target.Members();
    EXPECT_EQ(std::set<long>(got.begin(), got.end()), expected) << offset;
    EXPECT_EQ(target.Size(), static_cast<long>(expected.size())) << offset;
  }
}

TEST(IntSetTest, RangeVisitsKeepAndNegate) {
  IntSet set(-5, 140);
  for (long m : {-5L, 0L, 63L, 64L, 100L, 140L}) set.Insert(m);
  std::vector<long> seen;
  set.ForEachIn(0, 100, [&](long v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<long>{0, 63, 64, 100}));
  EXPECT_EQ(set.Min(), -5);
  EXPECT_EQ(set.Max(), 140);
  EXPECT_EQ(set.Negated().Members(),
            (std::vector<long>{-140, -100, -64, -63, 0, 5}));
  set.KeepWithin(1, 99);
  EXPECT_EQ(set.Members(), (std::vector<long>{63, 64}));
  EXPECT_FALSE(set.Contains(141));
  EXPECT_TRUE(IntSet(3, 2).empty());
}

// The members m of a set with m - offset in another, counted, ranked and
// visited, against a plain search, over word edges, both signs and sets
// that overlap in part or not at all.
TEST(IntSetTest, MatchingMembersAgreeWithAPlainSearch) {
  RecipeRandom random(7);
  IntSet set(-70, 200);
  IntSet other(-130, 90);
  for (int i = 0; i < 120; ++i) set.Insert(random.Uniform(-70, 200));
  for (int i = 0; i < 90; ++i) other.Insert(random.Uniform(-130, 90));
  for (long m : {-70L, 63L, 64L, 200L}) set.Insert(m);
  for (long offset = -400; offset <= 400; offset += 7) {
    std::vector<long> expected;
    set.ForEach([&](long m) {
      if (other.Contains(m - offset)) expected.push_back(m);
    });
    std::vector<long> visited;
    set.ForEachMatching(other, offset, [&](long m) { visited.push_back(m); });
    EXPECT_EQ(visited, expected) << offset;
    ASSERT_EQ(set.CountMatching(other, offset),
              static_cast<long>(expected.size()))
        << offset;
    for (std::size_t rank = 0; rank < expected.size(); ++rank) {
      EXPECT_EQ(set.NthMatching(other, offset, static_cast<long>(rank)),
                expected[rank])
          << offset << " rank " << rank;
    }
  }
  EXPECT_EQ(IntSet(3, 2).CountMatching(other, 0), 0);
  EXPECT_EQ(set.CountMatching(IntSet(3, 2), 0), 0);
  EXPECT_FALSE(IntSet(3, 2).Contains(3));
}

// Each operand of a value, by rank, is the one WithValue lists there, for
// every value and kind, for operands and for divisors.
TEST(OperandCatalogTest, NthWithValueIsWithValueAtThatPlace) {
  RecipeSection section;
  section.operand = {0, 30};
  section.divisor = IntRange{1, 16};
  section.squares = true;
  section.roots = RootRule::kAny;
  section.angles = AngleRule::kSpecial;
  using Kinds = OperandCatalog::Kinds;
  for (bool divisor : {false, true}) {
    const OperandCatalog catalog(section, divisor);
    for (long value = -2; value <= 402; ++value) {
      for (Kinds kinds : {Kinds::kAny, Kinds::kPlain, Kinds::kSpecial}) {
        const std::vector<ComposedOperand> listed =
            catalog.WithValue(value, kinds);
        ASSERT_EQ(catalog.CountWithValue(value, kinds),
                  static_cast<long>(listed.size()))
            << value;
        for (std::size_t i = 0; i < listed.size(); ++i) {
          EXPECT_EQ(catalog.NthWithValue(value, kinds, static_cast<long>(i)),
                    listed[i])
              << value << " #" << i;
        }
      }
    }
  }
  // The value 1 has a plain number and every kind of special operand.
  EXPECT_EQ(OperandCatalog(section, false).CountWithValue(1), 6);
}

struct CoverCase {
  const char* name;
  RecipeSection section;
  IntRange results;
  QuestionShape shape;
  int box;
};

// Draws give every question of an answer and none outside them, for
// sections whose parts are drawn from listed pairs and from wide ranges of
// drivers, with carry rules, divisors, specials and a box.
TEST(ReachableValuesTest, DrawsGiveEveryQuestionOfTheAnswerAndNoOther) {
  const CoverCase cases[] = {
      {"sums and differences",
       PartsSection({1, 30}),
       {0, 60},
       QuestionShape({'+', '-'}, -1, -1),
       -1},
      {"no carry",
       PartsSection({1, 99},
                    [](RecipeSection* s) { s->carry = CarryRule::kNone; }),
       {0, 99},
       QuestionShape({'+'}, -1, -1),
       -1},
      {"borrows",
       PartsSection({1, 40},
                    [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
       {0, 40},
       QuestionShape({'-', '-'}, -1, -1),
       -1},
      {"products and quotients",
       PartsSection({1, 60},
                    [](RecipeSection* s) {
                      s->divisor = IntRange{2, 12};
                    }),
       {0, 200},
       QuestionShape({'*', '/'}, -1, -1),
       -1},
      {"bracketed quotient",
       PartsSection({1, 50},
                    [](RecipeSection* s) {
                      s->divisor = IntRange{2, 9};
                    }),
       {0, 100},
       QuestionShape({'/', '+'}, 0, 1),
       -1},
      {"squares and roots",
       PartsSection({1, 12},
                    [](RecipeSection* s) {
                      s->squares = true;
                      s->roots = RootRule::kPerfect;
                    }),
       {-60, 160},
       QuestionShape({'+', '-'}, -1, -1),
       -1},
      {"box",
       PartsSection({0, 25}, [](RecipeSection* s) { s->trivial = true; }),
       {0, 50},
       QuestionShape({'*', '+'}, -1, -1),
       0},
      {"differences up to the top",
       PartsSection({1, 30}),
       {0, 20},
       QuestionShape({'-'}, -1, -1),
       -1},
      {"less a bracketed sum",
       PartsSection({1, 16}),
       {0, 12},
       QuestionShape({'-', '+'}, 1, 2),
       -1},
      {"bracketed divisor",
       PartsSection({1, 24},
                    [](RecipeSection* s) {
                      s->divisor = IntRange{2, 9};
                    }),
       {0, 40},
       QuestionShape({'/', '-'}, 1, 2),
       -1},
      {"product over a bracketed divisor",
       PartsSection({1, 12},
                    [](RecipeSection* s) {
                      s->divisor = IntRange{2, 9};
                    }),
       {0, 40},
       QuestionShape({'*', '/', '-'}, 2, 3),
       -1},
      {"two products summed",
       PartsSection({1, 6}),
       {0, 30},
       QuestionShape({'*', '+', '*'}, -1, -1),
       -1},
      {"squares and roots below zero",
       PartsSection({1, 3},
                    [](RecipeSection* s) {
                      s->squares = true;
                      s->roots = RootRule::kPerfect;
                    }),
       {-12, 12},
       QuestionShape({'-', '*'}, 0, 1),
       -1},
      {"box of a divisor",
       PartsSection({0, 24},
                    [](RecipeSection* s) {
                      s->trivial = true;
                      s->divisor = IntRange{1, 6};
                    }),
       {0, 24},
       QuestionShape({'/', '+'}, -1, -1),
       1},
  };
  for (const CoverCase& c : cases) {
    const ShapeDraws draws(c.section, c.results, c.shape, c.box);
    const std::vector<long> answers = draws.values().answers().Members();
    ASSERT_FALSE(answers.empty()) << c.name;
    RecipeRandom random(11);
    long questions = 0;
    // Answers spread over the range: few and many ways to each.
    for (std::size_t i = 0; i < answers.size(); i += answers.size() / 9 + 1) {
      const long answer = answers[i];
      const std::set<std::string> space = draws.Space(answer);
      ASSERT_FALSE(space.empty()) << c.name << " " << answer;
      const std::map<std::string, int> drawn = draws.Draws(
          answer, static_cast<int>(space.size()) * 60 + 50, &random);
      std::set<std::string> seen;
      for (const auto& [text, times] : drawn) seen.insert(text);
      EXPECT_EQ(seen, space) << c.name << " = " << answer;
      questions += static_cast<long>(space.size());
    }
    EXPECT_GT(questions, 30) << c.name;
  }
}

// A shape no question of which obeys the rules reaches no value, so it is
// never drawn.
TEST(ReachableValuesTest, ImpossibleShapesReachNothing) {
  const ShapeDraws impossible(PartsSection({50, 60}), {0, 20},
                              QuestionShape({'+'}, -1, -1));
  EXPECT_TRUE(impossible.values().answers().empty());
}

// What earlier draws worked out changes no later draw: a fresh shape and one
// that drew every other answer first, or shares its cache with other shapes,
// draw the same from the same seed.
TEST(ReachableValuesTest, DrawsDependOnlyOnTheRandomSource) {
  RecipeSection section = PartsSection({1, 60});
  section.divisor = IntRange{2, 12};
  const IntRange results{0, 300};
  const OperandCatalog operands(section, false);
  const OperandCatalog divisors(section, true);
  const StepRules rules(section, results);
  const QuestionShape shape({'+', '*', '-'}, 0, 1);
  const QuestionShape other({'+', '*', '/'}, 0, 1);
  ReachableValues::Cache fresh_cache;
  ReachableValues::Cache shared_cache;
  const ReachableValues fresh(shape, operands, divisors, rules, -1,
                              &fresh_cache);
  const ReachableValues first(other, operands, divisors, rules, -1,
                              &shared_cache);
  const ReachableValues used(shape, operands, divisors, rules, -1,
                             &shared_cache);
  const std::vector<long> answers = fresh.answers().Members();
  ASSERT_EQ(answers, used.answers().Members());
  std::vector<ComposedOperand> drawn;
  std::vector<long> values;
  RecipeRandom warm_up(5);
  for (long answer : answers) {
    ASSERT_TRUE(used.Draw(answer, &warm_up, &drawn, &values));
    if (first.answers().Contains(answer)) {
      ASSERT_TRUE(first.Draw(answer, &warm_up, &drawn, &values));
    }
  }
  RecipeRandom a(99);
  RecipeRandom b(99);
  std::vector<ComposedOperand> from_fresh;
  for (int i = 0; i < 400; ++i) {
    const long answer = answers[(i * 37) % answers.size()];
    ASSERT_TRUE(fresh.Draw(answer, &a, &from_fresh, &values));
    ASSERT_TRUE(used.Draw(answer, &b, &drawn, &values));
    ASSERT_EQ(drawn, from_fresh) << "draw " << i << " of " << answer;
  }
}

// Parts with few ways to their value are not drawn more often than the
// questions they stand for: in 13 = x * y + z with factors 2..9 the product 4
// has one way (2 * 2) and 6 two (2 * 3, 3 * 2), and every whole question
// comes about equally often. One-step questions are even too.
TEST(ReachableValuesTest, QuestionsOfAnAnswerComeAboutEvenly) {
  struct EvenCase {
    RecipeSection section;
    IntRange results;
    QuestionShape shape;
    long answer;
  };
  const EvenCase cases[] = {
      {PartsSection({2, 9}), {0, 100}, QuestionShape({'*', '+'}, -1, -1), 13},
      {PartsSection({1, 60}), {0, 120}, QuestionShape({'+'}, -1, -1), 61},
      {PartsSection({1, 60}), {0, 120}, QuestionShape({'+'}, -1, -1), 6},
      {PartsSection({1, 99}), {0, 100}, QuestionShape({'-', '+'}, -1, -1), 3},
  };
  for (const EvenCase& c : cases) {
    const ShapeDraws draws(c.section, c.results, c.shape);
    const std::set<std::string> space = draws.Space(c.answer);
    ASSERT_GT(space.size(), 3u) << c.answer;
    const int per_question = 400;
    RecipeRandom random(3);
    const std::map<std::string, int> drawn = draws.Draws(
        c.answer, static_cast<int>(space.size()) * per_question, &random);
    ASSERT_EQ(drawn.size(), space.size()) << c.answer;
    for (const auto& [text, times] : drawn) {
      EXPECT_GT(times, per_question * 6 / 10) << text;
      EXPECT_LT(times, per_question * 14 / 10) << text;
    }
  }
}

// Inserted ranges are clipped to the set's range and cross words; runs
// are the stretches of consecutive members.
TEST(IntSetTest, RangesInsertedAndRunsFound) {
  IntSet set(-70, 200);
  set.InsertRange(-100, -69);
  set.InsertRange(0, 63);
  set.InsertRange(64, 64);
  set.InsertRange(66, 130);
  set.InsertRange(199, 300);
  set.InsertRange(50, 40);  // empty
  set.Insert(-60);
  std::vector<long> expected;
  for (long v = -70; v <= 200; ++v) {
    if (v <= -69 || v == -60 || (v >= 0 && v <= 64) || (v >= 66 && v <= 130) ||
        v >= 199) {
      expected.push_back(v);
    }
  }
  EXPECT_EQ(set.Members(), expected);
  EXPECT_EQ(set.Runs(),
            (std::vector<std::pair<long, long>>{
                {-70, -69}, {-60, -60}, {0, 64}, {66, 130}, {199, 200}}));
  EXPECT_TRUE(IntSet(3, 2).Runs().empty());
}

struct CarryCase {
  long a;
  long b;
  bool carries;  // a + b
  bool borrows;  // a - b, for a >= b
};

TEST(StepRulesTest, CarryAndBorrowColumnByColumn) {
  const CarryCase cases[] = {
      {13, 5, false, true},     {15, 3, false, false}, {19, 1, true, false},
      {45, 45, true, false},    {50, 50, true, false}, {100, 1, false, true},
      {1000, 999, false, true}, {0, 0, false, false},  {91, 9, true, true},
      {9990, 10, true, false},  {64, 35, false, true}, {99, 0, false, false},
  };
  for (const CarryCase& c : cases) {
    EXPECT_EQ(StepRules::Carries(c.a, c.b), c.carries) << c.a << "+" << c.b;
    EXPECT_EQ(StepRules::Borrows(c.a, c.b), c.borrows) << c.a << "-" << c.b;
  }
}

// Every value Combine claims is reachable by some allowed pair, and every
// allowed pair's value is claimed, for each operator and carry rule.
TEST(StepRulesTest, CombineAgreesWithThePairRule) {
  for (CarryRule carry : {CarryRule::kAny, CarryRule::kNone, CarryRule::kAll}) {
    for (bool trivial : {false, true}) {
      RecipeSection section;
      section.carry = carry;
      section.trivial = trivial;
      section.divisor = IntRange{2, 12};
      const StepRules rules(section, IntRange{-30, 120});
      // Scattered values, and runs of consecutive ones.
      IntSet left(-10, 150);
      IntSet right(-3, 40);
      for (long v : {-10L, -1L, 0L, 1L, 2L, 7L, 9L, 12L, 18L, 45L, 99L, 150L}) {
        left.Insert(v);
      }
      for (long v : {-3L, 0L, 1L, 3L, 6L, 9L, 11L, 40L}) right.Insert(v);
      IntSet left_runs(-10, 150);
      IntSet right_runs(-3, 40);
      left_runs.InsertRange(-10, 20);
      left_runs.InsertRange(80, 86);
      left_runs.Erase(5);
      right_runs.InsertRange(0, 5);
      right_runs.InsertRange(30, 33);
      for (const auto& sets :
           {std::pair(left, right), std::pair(left_runs, right_runs)}) {
        // Named apart from the pair: a lambda may not capture a binding
        // with every compiler yet.
        const IntSet& left = sets.first;
        const IntSet& right = sets.second;
        for (char op : {'+', '-', '*', '/'}) {
          std::set<long> expected;
          left.ForEach([&](long a) {
            right.ForEach([&](long b) {
              long value = 0;
              if (rules.Allows(op, a, b, &value)) expected.insert(value);
            });
          });
          const std::vector<long> got =
              rules.Combine(op, left, right).Members();
          EXPECT_EQ(std::set<long>(got.begin(), got.end()), expected)
              << op << " carry " << static_cast<int>(carry) << " trivial "
              << trivial << " runs " << left.Runs().size();
        }
      }
    }
  }
}

// The same for sums and differences under a carry rule over values of up
// to five digits: scattered sets, runs that cross hundreds and thousands,
// and a range of results that cuts both ends.
TEST(StepRulesTest, CarryRulesAgreeWithThePairRuleOverWideValues) {
  RecipeRandom random(7);
  IntSet left(0, 20000);
  IntSet right(0, 15000);
  for (int i = 0; i < 1200; ++i) left.Insert(random.Uniform(0, 20000));
  for (int i = 0; i < 200; ++i) right.Insert(random.Uniform(0, 15000));
  left.InsertRange(9950, 10070);
  right.InsertRange(980, 1120);
  right.InsertRange(0, 12);
  for (const IntRange results : {IntRange{0, 40000}, IntRange{37, 21000}}) {
    for (CarryRule carry : {CarryRule::kNone, CarryRule::kAll}) {
      RecipeSection section;
      section.carry = carry;
      section.trivial = true;
      const StepRules rules(section, results);
      for (char op : {'+', '-'}) {
        std::set<long> expected;
        left.ForEach([&](long a) {
          right.ForEach([&](long b) {
            long value = 0;
            if (rules.Allows(op, a, b, &value)) expected.insert(value);
          });
        });
        const std::vector<long> got = rules.Combine(op, left, right).Members();
        EXPECT_EQ(std::set<long>(got.begin(), got.end()), expected)
            << op << " carry " << static_cast<int>(carry) << " results "
            << results.min << ".." << results.max;
      }
    }
  }
}

struct BracketCase {
  std::vector<char> ops;
  int open;
  int close;
  bool matters;
};

TEST(QuestionShapeTest, BracketsMatterOnlyWhereTheyChangeTheTree) {
  const BracketCase cases[] = {
      {{'+', '*'}, 0, 1, true},        // (a + b) * c
      {{'*', '+'}, 0, 1, false},       // (a * b) + c
      {{'+', '*'}, 1, 2, false},       // a + (b * c)
      {{'-', '+'}, 1, 2, true},        // a - (b + c)
      {{'+', '-'}, 0, 1, false},       // (a + b) - c
      {{'+', '+'}, 1, 2, true},        // a + (b + c): another order
      {{'/', '*'}, 1, 2, true},        // a / (b * c)
      {{'*', '*'}, 0, 1, false},       // (a * b) * c
      {{'+'}, 0, 1, false},            // (a + b): the whole question
      {{'+', '*', '-'}, 1, 2, false},  // a + (b * c) - d
      {{'+', '*', '-'}, 0, 1, true},   // (a + b) * c - d
      {{'*', '-', '/'}, 1, 3, true},   // a * (b - c / d)
  };
  for (const BracketCase& c : cases) {
    EXPECT_EQ(QuestionShape::BracketsMatter(c.ops, c.open, c.close), c.matters)
        << std::string(c.ops.begin(), c.ops.end()) << " " << c.open << ".."
        << c.close;
  }
}

TEST(QuestionShapeTest, TreeFollowsPrecedenceAndBracketsAndWrites) {
  const QuestionShape shape({'-', '*', '+'}, 1, 2);  // a - (b * c) + d? no:
  // brackets around b..c: a - (b * c) + d, the product a subtree either way.
  EXPECT_EQ(shape.Signature(shape.root()), "((x-(x*x))+x)");
  EXPECT_EQ(shape.Write({"9", "2", "3", "4"}), "9 - (2 * 3) + 4");
  const QuestionShape divided({'/', '+'}, 1, 2);
  EXPECT_EQ(divided.Signature(divided.root()), "(x/d(x+x))");
  EXPECT_EQ(divided.Write({"8", "1", "3"}), "8 / (1 + 3)");
}

struct Rejected {
  std::string question;
  std::string answer;
  std::string why;  // the checker's reason after the question
};

// The composer's own last check catches each kind of fault.
TEST(QuestionCheckerTest, RejectsEveryKindOfFault) {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.steps = {1, 2};
  s.operand = {1, 20};
  s.divisor = IntRange{2, 9};
  s.result = IntRange{0, 50};
  s.carry = CarryRule::kNone;
  s.brackets = BracketRule::kSome;
  const Rejected cases[] = {
      {"3 + 4 = ?", "8", "答案是 7 而不是 8"},
      {"7 + 5 = ?", "12", "进位规则不符"},
      {"12 - 3 = ?", "9", "进位规则不符"},
      {"3 - 7 = ?", "-4", "进位无从判断"},
      {"7 - 7 = ?", "0", "有平凡的一步"},
      {"6 * 1 = ?", "6", "有平凡的一步"},
      {"7 / 2 = ?", "7/2", "中间结果不是范围内的整数"},
      {"12 / 12 = ?", "1", "运算数 12 超出范围"},
      {"20 / (12 - 2) = ?", "2", "除数超出除数范围"},
      {"20 * 3 = ?", "60", "中间结果不是范围内的整数"},
      {"21 + 1 = ?", "22", "运算数 21 超出范围"},
      {"(2 * 3) + 4 = ?", "10", "括号不改变运算顺序"},
      {"1 + 2 + 3 + 1 = ?", "7", "运算步数不符"},
      {"2 + 3 = 5", "5", "右边不是 ?"},
      {"2 ^ 3 = ?", "8", "读不懂左边"},
      {"sqrt(4) + 1 = ?", "3", "不许用的根号"},
  };
  for (const Rejected& c : cases) {
    std::string error;
    EXPECT_FALSE(
        QuestionChecker::Check("primary", s, c.question, c.answer, &error))
        << c.question;
    EXPECT_EQ(error, "「" + c.question + "」: " + c.why);
  }
  std::string error;
  EXPECT_TRUE(
      QuestionChecker::Check("primary", s, "(2 + 3) * 4 = ?", "20", &error))
      << error;
}

TEST(QuestionCheckerTest, UnknownsHaveOneSolution) {
  RecipeSection s;
  s.operators = {'*', '+'};
  s.operand = {0, 20};
  s.result = IntRange{0, 100};
  s.trivial = true;
  s.form = QuestionForm::kUnknown;
  std::string error;
  EXPECT_TRUE(QuestionChecker::Check("primary", s, "□ * 4 = 12", "3", &error))
      << error;
  EXPECT_FALSE(QuestionChecker::Check("primary", s, "□ * 4 = 12", "4", &error));
  EXPECT_FALSE(QuestionChecker::Check("primary", s, "□ * 0 = 0", "5", &error));
  EXPECT_EQ(error, "「□ * 0 = 0」: □ 的值不唯一");
}

// A whole-number answer given as a number is held to the value as its
// text would be, for results and for the box of an unknown.
TEST(QuestionCheckerTest, AnswersGivenAsNumbersAreCheckedAlike) {
  RecipeSection result;
  result.operators = {'+', '*'};
  result.operand = {0, 20};
  result.result = IntRange{0, 100};
  RecipeSection unknown = result;
  unknown.form = QuestionForm::kUnknown;
  using Meant = QuestionChecker::Meant;
  struct Case {
    const RecipeSection* section;
    std::string question;
    long number;
    std::string why;  // empty when the number is the answer
  };
  const Case cases[] = {
      {&result, "3 + 4 = ?", 7, ""},
      {&result, "3 + 4 = ?", 8, "答案是 7 而不是 8"},
      {&result, "3 + 4 = ?", -7, "答案是 7 而不是 -7"},
      {&unknown, "□ * 4 = 12", 3, ""},
      {&unknown, "□ * 4 = 12", 4, "□ 的值不是答案"},
      {&unknown, "□ * 4 = 12", 30, "运算数 30 超出范围"},
  };
  for (const Case& c : cases) {
    const QuestionChecker checker("primary", *c.section);
    std::string error;
    EXPECT_EQ(checker.Check(c.question, Meant{"", true, c.number}, &error),
              c.why.empty())
        << c.question << " " << c.number;
    if (!c.why.empty()) {
      EXPECT_EQ(error, "「" + c.question + "」: " + c.why);
    }
  }
}

TEST(QuestionCheckerTest, RemaindersAreCheckedByTheirAnswers) {
  std::string error;
  RecipeSection r;
  r.form = QuestionForm::kRemainder;
  r.operand = {1, 50};
  r.divisor = IntRange{2, 9};
  r.result = IntRange{1, 9};
  EXPECT_TRUE(
      QuestionChecker::Check("primary", r, "17 / 5 = ?……?", "3……2", &error))
      << error;
  EXPECT_FALSE(
      QuestionChecker::Check("primary", r, "15 / 5 = ?……?", "3……0", &error));
  EXPECT_EQ(error, "「15 / 5 = ?……?」: 余数为0");
  EXPECT_FALSE(
      QuestionChecker::Check("primary", r, "17 / 5 = ?……?", "3……1", &error));
}

TEST(QuestionCheckerTest, FreeValuesAreExactAndDefined) {
  RecipeSection s;
  s.operators = {'+', '/'};
  s.operand = {1, 10};
  s.roots = RootRule::kAny;
  s.angles = AngleRule::kAny;
  std::string error;
  EXPECT_TRUE(
      QuestionChecker::Check("senior", s, "sqrt(8) + 1 = ?", "1 + 2√2", &error))
      << error;
  EXPECT_TRUE(
      QuestionChecker::Check("senior", s, "sin(17°) + 1 = ?", "", &error))
      << error;
  EXPECT_FALSE(
      QuestionChecker::Check("senior", s, "3 / tan(0°) = ?", "", &error));
  EXPECT_EQ(error, "「3 / tan(0°) = ?」: 除以0");
  EXPECT_FALSE(
      QuestionChecker::Check("senior", s, "3 / tan(90°) = ?", "", &error));
  EXPECT_FALSE(
      QuestionChecker::Check("senior", s, "3 / (sin(20°) + 1) = ?", "", &error))
      << "brackets the section does not allow";
  // A root, square or angle of value 0 or 1 is no trivial part; a plain or
  // computed one is.
  EXPECT_TRUE(
      QuestionChecker::Check("senior", s, "cos(90°) + 3 = ?", "3", &error))
      << error;
  EXPECT_TRUE(
      QuestionChecker::Check("senior", s, "sqrt(4) / sqrt(4) = ?", "1", &error))
      << error;
  EXPECT_FALSE(
      QuestionChecker::Check("senior", s, "sqrt(4) / 1 = ?", "2", &error));
  EXPECT_EQ(error, "「sqrt(4) / 1 = ?」: 有平凡的一步");
  EXPECT_FALSE(QuestionChecker::Check("senior", s, "4 / 4 = ?", "1", &error));
  EXPECT_EQ(error, "「4 / 4 = ?」: 有平凡的一步");
  EXPECT_FALSE(
      QuestionChecker::Check("junior", s, "sin(30°) + 1 = ?", "3/2", &error));
  EXPECT_EQ(error, "「sin(30°) + 1 = ?」: 不许用的角");
}

// Every root, square and angle a section may allow, one past the largest
// root and square, each in "x + 1 = ?" against its exact value worked out
// with GMP from the school table: the check knows each operand's value,
// whichever way it comes by it.
TEST(QuestionCheckerTest, EveryOperandHasItsExactValue) {
  RecipeSection s;
  s.operators = {'+'};
  s.operand = {1, 10};
  s.squares = true;
  s.roots = RootRule::kAny;
  s.angles = AngleRule::kAny;
  auto plus_one = [](ExactValue value) {
    value.Add(ExactValue(mpq_class(1)));
    return value.ExactForm();
  };
  struct Case {
    std::string operand;
    std::string answer;  // "" for an inexact value
    std::string why;     // empty: accepted
  };
  std::vector<Case> cases;
  for (long n = 1; n <= 401; ++n) {
    cases.push_back({"sqrt(" + std::to_string(n) + ")",
                     plus_one(ExactValue::Root(static_cast<std::uint32_t>(n))),
                     n > 400 ? "不许用的根号" : ""});
  }
  for (long n = 1; n <= 21; ++n) {
    cases.push_back({std::to_string(n) + "^2",
                     plus_one(ExactValue(mpq_class(n * n))),
                     n > 20 ? "不许用的平方" : ""});
  }
  for (long angle = 0; angle <= 90; ++angle) {
    const std::string degrees = "(" + std::to_string(angle) + "°)";
    const std::optional<ExactValue> sin =
        compose_oracle::SpecialAngleValue(OperandKind::kSin, angle);
    const std::optional<ExactValue> cos =
        compose_oracle::SpecialAngleValue(OperandKind::kCos, angle);
    cases.push_back({"sin" + degrees, sin ? plus_one(sin->Clone()) : "", ""});
    cases.push_back({"cos" + degrees, cos ? plus_one(cos->Clone()) : "", ""});
    if (angle == 90) continue;
    const std::optional<ExactValue> tan =
        compose_oracle::SpecialAngleValue(OperandKind::kTan, angle);
    cases.push_back({"tan" + degrees, tan ? plus_one(tan->Clone()) : "", ""});
  }
  for (const Case& c : cases) {
    const std::string question = c.operand + " + 1 = ?";
    std::string error;
    const bool accepted =
        QuestionChecker::Check("senior", s, question, c.answer, &error);
    if (c.why.empty()) {
      EXPECT_TRUE(accepted) << error;
      // Any other answer is refused with the right one named.
      EXPECT_FALSE(
          QuestionChecker::Check("senior", s, question, "7/3", &error));
      EXPECT_EQ(error,
                "「" + question + "」: 答案是 " + c.answer + " 而不是 7/3");
    } else {
      EXPECT_FALSE(accepted) << question;
      EXPECT_EQ(error, "「" + question + "」: " + c.why);
    }
  }
}

// The sections the tables below check questions against.
RecipeSection WholeSection() {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.steps = {1, 2};
  s.operand = {1, 20};
  s.divisor = IntRange{2, 9};
  s.result = IntRange{0, 50};
  s.carry = CarryRule::kNone;
  s.brackets = BracketRule::kSome;
  return s;
}

RecipeSection SumsSection() {
  RecipeSection s;
  s.operators = {'+', '-'};
  s.steps = {1, 4};
  s.operand = {1, 99};
  s.result = IntRange{0, 100};
  return s;
}

RecipeSection BracketsSection(BracketRule brackets) {
  RecipeSection s;
  s.steps = {1, 4};
  s.operand = {1, 20};
  s.result = IntRange{0, 1000};
  s.brackets = brackets;
  s.trivial = true;
  return s;
}

RecipeSection RemainderSection(IntRange divisor, IntRange result) {
  RecipeSection s;
  s.form = QuestionForm::kRemainder;
  s.operand = {1, 50};
  s.divisor = divisor;
  s.result = result;
  return s;
}

RecipeSection UnknownSection() {
  RecipeSection s;
  s.form = QuestionForm::kUnknown;
  s.steps = {1, 2};
  s.operand = {0, 20};
  s.divisor = IntRange{2, 9};
  s.result = IntRange{0, 100};
  s.brackets = BracketRule::kSome;
  s.trivial = true;
  return s;
}

RecipeSection FreeSection() {
  RecipeSection s;
  s.operators = {'+', '/'};
  s.operand = {1, 10};
  s.roots = RootRule::kAny;
  s.angles = AngleRule::kAny;
  return s;
}

struct Verdict {
  const char* level;
  RecipeSection section;
  std::string question;
  std::string answer;
  std::string why;  // empty: accepted
};

// Each rule broken once, and a good question of each form.
TEST(QuestionCheckerTest, EachRuleHasItsVerdict) {
  const RecipeSection whole = WholeSection();
  const RecipeSection sums = SumsSection();
  const RecipeSection remainder = RemainderSection({2, 9}, {1, 9});
  const RecipeSection zero_remainder = RemainderSection({0, 9}, {0, 9});
  const RecipeSection unknown = UnknownSection();
  const RecipeSection free = FreeSection();
  const Verdict cases[] = {
      {"primary", whole, "2 + 3 * 4 = ?", "14", ""},
      {"primary", whole, "3 + 4", "7", "没有等号"},
      {"primary", whole, "3 + 4 =?", "7", "没有等号"},
      {"primary", whole, "03 + 4 = ?", "7", "读不懂左边"},
      {"primary", whole, "1234567 + 4 = ?", "7", "读不懂左边"},
      {"primary", whole, "((2 + 3)) * 4 = ?", "20", "读不懂左边"},
      {"primary", whole, "2 +  3 = ?", "5", "读不懂左边"},
      {"primary", whole, "2 + = ?", "2", "读不懂左边"},
      {"primary", whole, "sqrt(4 + 1) = ?", "1", "读不懂左边"},
      {"primary", whole, "(2 + 3 * 4 = ?", "14", "括号不配对"},
      {"primary", whole, "2 + 3) * 4 = ?", "20", "括号不配对"},
      {"primary", whole, "□ + 3 = ?", "3", "多余的□"},
      {"primary", whole, "3^2 + 1 = ?", "10", "不许用的平方"},
      {"primary", whole, "sin(30°) + 1 = ?", "", "运算数不是整数"},
      {"primary", sums, "2 * 3 = ?", "6", "不许用的运算符 *"},
      {"primary", sums, "(2 + 3) - 1 = ?", "4", "不许用括号"},
      // Past five operands a question is still read to its end.
      {"primary", sums, "1 + 1 + 1 + 1 + 1 + 1 = ?", "6", "运算步数不符"},
      {"primary", sums, "1 + 2 + 3 + 4 + 5 * 6 = ?", "40", "不许用的运算符 *"},
      {"primary", sums, "1 + 2 + 3 + 4 + 5 + x = ?", "15", "读不懂左边"},
      {"primary", sums, "1 + 2 + 3 + 4 + 5 + 6) = ?", "21", "括号不配对"},
      {"primary", BracketsSection(BracketRule::kSome), "(2 + 3) * (4 + 1) = ?",
       "25", ""},
      {"primary", BracketsSection(BracketRule::kSome), "(9 - (2 + 3)) * 4 = ?",
       "16", ""},
      {"primary", BracketsSection(BracketRule::kSome),
       "20 - (9 - (5 - (4 - 1))) = ?", "13", "括号多于两对"},
      {"primary", BracketsSection(BracketRule::kAll), "2 + 3 * 4 = ?", "14",
       "缺少括号"},
      {"primary", remainder, "17 / 5 = ?……?", "3……2", ""},
      {"primary", remainder, "17 / 5 = ?", "3……2", "不是一道有余数的除法"},
      {"primary", remainder, "17 + 5 = ?……?", "3……2", "不是一道有余数的除法"},
      {"primary", remainder, "(17) / 5 = ?……?", "3……2", "不是一道有余数的除法"},
      {"primary", remainder, "17 / 5 / 2 = ?……?", "1……1",
       "不是一道有余数的除法"},
      {"primary", remainder, "17 / sqrt(25) = ?……?", "3……2", "运算数不是整数"},
      {"primary", remainder, "17 / 11 = ?……?", "1……6", "运算数 11 超出范围"},
      {"primary", remainder, "49 / 2 = ?……?", "24……1", "商超出结果范围"},
      {"primary", remainder, "17 / 5 = ?……?", "3……1", "答案不符"},
      {"primary", remainder, "17 / 5 = ?……?", "3…2", "答案不符"},
      {"primary", remainder, "17 / 5 = ?……?", "3……2 ", "答案不符"},
      {"primary", zero_remainder, "17 / 0 = ?……?", "0……17", "除数为0"},
      {"primary", zero_remainder, "5 / 7 = ?……?", "0……5", "商为0"},
      {"primary", unknown, "□ + 4 = 7", "3", ""},
      {"primary", unknown, "(□ + 2) * 3 = 15", "3", ""},
      {"primary", unknown, "12 / □ = 6", "2", ""},
      {"primary", unknown, "□ + □ = 4", "2", "多于一个□"},
      {"primary", unknown, "3 + 4 = 7", "0", "没有□"},
      {"primary", unknown, "□ + 4 = x", "3", "右边不是整数"},
      {"primary", unknown, "□ + 4 = 07", "3", "右边不是整数"},
      {"primary", unknown, "□ + 4 = 7", "3a", "答案不是整数"},
      {"primary", unknown, "□ + 4 = 7", "4", "□ 的值不是答案"},
      {"primary", unknown, "0 / □ = 0", "5", "□ 的值不唯一"},
      // The box alone after "/" is a divisor; the bracketed part it starts
      // is not.
      {"primary", unknown, "20 / □ = 2", "10", "运算数 10 超出范围"},
      {"primary", unknown, "20 / (□ + 0) = 2", "10", "除数超出除数范围"},
      {"senior", free, "sin(30°) + 1 = ?", "3/2", ""},
      {"senior", free, "sin(30°) + 1 = ?", "1.5", "答案是 3/2 而不是 1.5"},
      {"senior", free, "tan(90°) + 1 = ?", "", "tan 90° 无意义"},
      {"senior", free, "2^2 + 1 = ?", "5", "不许用的平方"},
  };
  for (const Verdict& c : cases) {
    std::string error;
    const bool kept = QuestionChecker::Check(c.level, c.section, c.question,
                                             c.answer, &error);
    if (c.why.empty()) {
      EXPECT_TRUE(kept) << error;
    } else {
      EXPECT_FALSE(kept) << c.question;
      EXPECT_EQ(error, "「" + c.question + "」: " + c.why);
    }
  }
}

struct BracketPlace {
  std::string question;
  std::string answer;
  std::string why;  // empty: accepted
};

// Brackets are kept only where the order without them differs: around a
// single operand, the first factors of a product or the first terms of the
// sum they change nothing. Nor where the value stays the same without
// them, in general (a + (b + c), a * (b / c)) or for these values (with
// trivial steps allowed, (5 - 4) * 1 is 5 - 4 * 1).
TEST(QuestionCheckerTest, BracketsMustChangeTheOrderAndTheValue) {
  const RecipeSection s = BracketsSection(BracketRule::kSome);
  const std::string order = "括号不改变运算顺序";
  const std::string value = "括号不改变结果";
  const BracketPlace cases[] = {
      {"(2 + 3) * 4 = ?", "20", ""},
      {"9 - (3 + 4) = ?", "2", ""},
      {"2 + 3 * (4 - 1) = ?", "11", ""},
      {"(2 + 3) * 4 - 5 = ?", "15", ""},
      {"2 * (3 + 4) * 5 = ?", "70", ""},
      {"(2 * 3 + 4) * 5 = ?", "50", ""},
      {"20 / (2 * 5) = ?", "2", ""},
      {"2 * (3 + 4 * 5) = ?", "46", ""},
      {"18 / (6 / 2) = ?", "6", ""},
      {"9 - (7 - 3) = ?", "5", ""},
      {"(2 * 3) + 4 = ?", "10", order},
      {"2 + (3 * 4) = ?", "14", order},
      {"(2 * 3) * 4 = ?", "24", order},
      {"(2 + 3) - 4 = ?", "1", order},
      {"(9) - 3 = ?", "6", order},
      {"9 - (3) = ?", "6", order},
      {"(2 + 3 * 4) = ?", "14", order},
      {"2 + (3 * 4) - 5 = ?", "9", order},
      {"(2 + 3 * 4) - 5 = ?", "9", order},
      {"2 * 3 + (4 * 5) = ?", "26", order},
      {"(20 / 2) * 5 = ?", "50", order},
      {"2 * (3 * 4) = ?", "24", value},
      {"12 + (16 + 13) = ?", "41", value},
      {"4 * (10 * 3) + 9 = ?", "129", value},
      {"9 + (7 - 3) = ?", "13", value},
      {"8 * (6 / 2) = ?", "24", value},
      {"(5 - 4) * 1 = ?", "1", value},
      {"(2 + 3) * 1 = ?", "5", value},
      {"(1 + (2 + 3)) * 4 = ?", "24", value},
  };
  for (const BracketPlace& c : cases) {
    std::string error;
    EXPECT_EQ(
        QuestionChecker::Check("primary", s, c.question, c.answer, &error),
        c.why.empty())
        << c.question << " " << error;
    if (!c.why.empty()) {
      EXPECT_EQ(error, "「" + c.question + "」: " + c.why);
    }
  }
}

}  // namespace

namespace {

// Numbers are written as std::to_string writes them, across the quick
// writer's range and past both its ends; the other kinds keep their forms.
TEST(ComposedOperandTest, TextsOfNumbersAndOtherKinds) {
  for (long n = -120; n <= 100120; ++n) {
    ASSERT_EQ((ComposedOperand{OperandKind::kNumber, n}).Text(),
              std::to_string(n));
  }
  for (long n : {999999L, 1234567L, -100000L}) {
    EXPECT_EQ((ComposedOperand{OperandKind::kNumber, n}).Text(),
              std::to_string(n));
  }
  EXPECT_EQ((ComposedOperand{OperandKind::kSquare, 12}).Text(), "12^2");
  EXPECT_EQ((ComposedOperand{OperandKind::kRoot, 49}).Text(), "sqrt(49)");
  EXPECT_EQ((ComposedOperand{OperandKind::kSin, 30}).Text(), "sin(30°)");
  EXPECT_EQ((ComposedOperand{OperandKind::kCos, 0}).Text(), "cos(0°)");
  EXPECT_EQ((ComposedOperand{OperandKind::kTan, 45}).Text(), "tan(45°)");
  EXPECT_EQ((ComposedOperand{OperandKind::kBox, 0}).Text(), "□");
}

}  // namespace
