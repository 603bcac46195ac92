#include "compose/question_composer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose_oracle.h"

namespace {

using Outcome = QuestionComposer::Outcome;

// A section from its rules; unset ones keep the model's defaults.
struct Case {
  std::string name;
  std::string level;
  RecipeSection section;
  int count;   // questions per call
  int rounds;  // calls, each with a fresh seed and nothing taken
};

RecipeSection Section(std::vector<char> operators, IntRange operand,
                      std::optional<IntRange> result) {
  RecipeSection s;
  s.heading = "练习";
  s.count = 20;
  s.operators = std::move(operators);
  s.operand = operand;
  s.result = result;
  return s;
}

template <typename Change>
RecipeSection With(RecipeSection s, Change change) {
  change(&s);
  return s;
}

// Every key and every value of a section at least once.
std::vector<Case> Cases() {
  const auto all_ops = std::vector<char>{'+', '-', '*', '/'};
  return {
      {"TenAddSubtract", "primary",
       Section({'+', '-'}, {0, 10}, IntRange{0, 10}), 40, 5},
      {"TwentyWithCarry", "primary",
       With(Section({'+'}, {2, 19}, IntRange{0, 20}),
            [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
       30, 10},
      {"TwentyWithBorrow", "primary",
       With(Section({'-'}, {1, 20}, IntRange{0, 20}),
            [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
       30, 10},
      {"HundredTwoStepsNoCarry", "primary",
       With(Section({'+', '-'}, {1, 100}, IntRange{0, 100}),
            [](RecipeSection* s) {
              s->steps = {2, 2};
              s->carry = CarryRule::kNone;
            }),
       100, 10},
      {"TimesTable", "primary",
       With(Section({'*'}, {1, 9}, IntRange{1, 81}),
            [](RecipeSection* s) { s->trivial = true; }),
       40, 10},
      {"TableDivision", "primary",
       With(Section({'/'}, {1, 81}, IntRange{1, 9}),
            [](RecipeSection* s) {
              s->divisor = IntRange{2, 9};
            }),
       50, 10},
      {"Remainder", "primary",
       With(Section({'/'}, {1, 89}, IntRange{1, 9}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kRemainder;
              s->divisor = IntRange{2, 9};
            }),
       100, 10},
      {"RemainderTrivial", "primary",
       With(Section({'/'}, {0, 30}, IntRange{0, 5}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kRemainder;
              s->trivial = true;
            }),
       50, 10},
      {"Unknown", "primary",
       With(Section(all_ops, {1, 20}, IntRange{0, 100}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kUnknown;
              s->steps = {1, 2};
            }),
       100, 10},
      {"UnknownTrivialBrackets", "primary",
       With(Section(all_ops, {0, 12}, IntRange{0, 50}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kUnknown;
              s->steps = {2, 2};
              s->trivial = true;
              s->brackets = BracketRule::kAll;
            }),
       100, 10},
      {"MixedWithBrackets", "primary",
       With(Section(all_ops, {1, 50}, IntRange{0, 1000}),
            [](RecipeSection* s) {
              s->steps = {2, 3};
              s->brackets = BracketRule::kAll;
            }),
       100, 10},
      {"SomeBracketsFourSteps", "primary",
       With(Section(all_ops, {1, 100}, IntRange{0, 10000}),
            [](RecipeSection* s) {
              s->steps = {1, 4};
              s->brackets = BracketRule::kSome;
            }),
       100, 10},
      {"DivisorOfBrackets", "primary",
       With(Section({'+', '/'}, {1, 60}, IntRange{0, 60}),
            [](RecipeSection* s) {
              s->steps = {2, 2};
              s->divisor = IntRange{3, 7};
              s->brackets = BracketRule::kAll;
            }),
       100, 10},
      {"JuniorSquaresAndRoots", "junior",
       With(Section({'+', '-', '*'}, {1, 20}, IntRange{-400, 400}),
            [](RecipeSection* s) {
              s->squares = true;
              s->roots = RootRule::kPerfect;
              s->steps = {1, 2};
            }),
       100, 10},
      {"JuniorAnyRoots", "junior",
       With(Section({'*', '/'}, {1, 10}, std::nullopt),
            [](RecipeSection* s) { s->roots = RootRule::kAny; }),
       100, 10},
      {"JuniorFreeCarryNone", "junior",
       With(Section({'+', '-'}, {1, 99}, std::nullopt),
            [](RecipeSection* s) {
              s->carry = CarryRule::kNone;
              s->squares = true;
            }),
       100, 10},
      {"SeniorSpecialAngles", "senior",
       With(Section(all_ops, {1, 10}, std::nullopt),
            [](RecipeSection* s) {
              s->angles = AngleRule::kSpecial;
              s->steps = {1, 2};
            }),
       100, 10},
      {"SeniorAnyAnglesAllKinds", "senior",
       With(Section(all_ops, {1, 30}, std::nullopt),
            [](RecipeSection* s) {
              s->angles = AngleRule::kAny;
              s->roots = RootRule::kAny;
              s->squares = true;
              s->steps = {1, 3};
              s->brackets = BracketRule::kSome;
              s->divisor = IntRange{2, 5};
            }),
       100, 10},
      {"SeniorWholeAngles", "senior",
       With(Section({'+', '*'}, {1, 10}, IntRange{0, 50}),
            [](RecipeSection* s) { s->angles = AngleRule::kSpecial; }),
       30, 10},
  };
}

class ComposedQuestions : public testing::TestWithParam<Case> {};

// Thousands of questions in all, each read by the oracle against every rule;
// within one call no two share a key.
TEST_P(ComposedQuestions, ObeyEveryRule) {
  const Case& c = GetParam();
  int composed = 0;
  for (int round = 0; round < c.rounds; ++round) {
    RecipeRandom random(1000 + round);
    std::unordered_set<std::string> taken;
    std::vector<std::string> questions;
    long fresh_left = -1;
    std::string error;
    ASSERT_EQ(QuestionComposer::ComposeSection(c.level, c.section, 1, c.count,
                                               &random, &taken, &questions,
                                               &fresh_left, &error),
              Outcome::kComposed)
        << error;
    ASSERT_EQ(questions.size(), static_cast<std::size_t>(c.count));
    std::set<std::string> keys;
    for (const std::string& q : questions) {
      EXPECT_EQ(compose_oracle::Problems(c.level, c.section, q), "") << q;
      EXPECT_TRUE(keys.insert(QuestionComposer::SameQuestionKey(q)).second)
          << q;
    }
    EXPECT_EQ(taken.size(), questions.size());
    composed += static_cast<int>(questions.size());
  }
  EXPECT_GE(composed, c.count * c.rounds);
}

INSTANTIATE_TEST_SUITE_P(Sections, ComposedQuestions,
                         testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Every kind a section allows shows up; a rule that is obeyed by never
// using what it allows is no proof.
TEST(ComposedQuestionsTest, UseWhatTheSectionAllows) {
  const RecipeSection s =
      With(Section({'+', '-', '*', '/'}, {1, 30}, std::nullopt),
           [](RecipeSection* s) {
             s->angles = AngleRule::kAny;
             s->roots = RootRule::kAny;
             s->squares = true;
             s->steps = {1, 3};
             s->brackets = BracketRule::kSome;
           });
  RecipeRandom random(7);
  std::unordered_set<std::string> taken;
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string error;
  ASSERT_EQ(
      QuestionComposer::ComposeSection("senior", s, 1, 200, &random, &taken,
                                       &questions, &fresh_left, &error),
      Outcome::kComposed)
      << error;
  std::string all;
  for (const std::string& q : questions) all += q + "\n";
  for (const char* piece : {" + ", " - ", " * ", " / ", "(", "^2", "sqrt(",
                            "sin(", "cos(", "tan("}) {
    EXPECT_NE(all.find(piece), std::string::npos) << piece;
  }
}

struct Infeasible {
  std::string name;
  std::string level;
  RecipeSection section;
  std::string message;
};

class InfeasibleSections : public testing::TestWithParam<Infeasible> {};

// Refused at once, naming the section and the rule no question can meet.
TEST_P(InfeasibleSections, AreRefusedNamingTheRule) {
  const Infeasible& c = GetParam();
  std::string error;
  EXPECT_FALSE(QuestionComposer::CheckFeasible(c.level, c.section, 2, &error));
  EXPECT_EQ(error, c.message);
  RecipeRandom random(1);
  std::unordered_set<std::string> taken;
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string compose_error;
  EXPECT_EQ(QuestionComposer::ComposeSection(c.level, c.section, 2, 5, &random,
                                             &taken, &questions, &fresh_left,
                                             &compose_error),
            Outcome::kInfeasible);
  EXPECT_EQ(compose_error, c.message);
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(taken.empty());
}

std::string Refusal(const std::string& rule) {
  return "第2部分「练习」无法出题：没有一道题能在满足其余规则的同时满足 " +
         rule;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, InfeasibleSections,
    testing::Values(
        Infeasible{"OperandsAboveResults", "primary",
                   Section({'+'}, {50, 60}, IntRange{0, 20}),
                   Refusal("result = [0, 20]")},
        Infeasible{"NoCarryPossible", "primary",
                   With(Section({'+'}, {0, 4}, IntRange{0, 10}),
                        [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
                   Refusal("carry = \"all\"")},
        Infeasible{
            "BracketsInOneStep", "primary",
            With(Section({'+', '*'}, {1, 10}, IntRange{0, 100}),
                 [](RecipeSection* s) { s->brackets = BracketRule::kAll; }),
            Refusal("brackets = \"all\"")},
        Infeasible{"OnlyTimesOne", "primary",
                   Section({'*'}, {1, 1}, IntRange{0, 100}),
                   Refusal("trivial = false")},
        Infeasible{"RemainderByOne", "primary",
                   With(Section({'/'}, {1, 50}, IntRange{0, 50}),
                        [](RecipeSection* s) {
                          s->form = QuestionForm::kRemainder;
                          s->divisor = IntRange{1, 1};
                        }),
                   Refusal("divisor = [1, 1]")},
        Infeasible{"DivisionNeverExact", "primary",
                   With(Section({'/'}, {7, 7}, IntRange{0, 100}),
                        [](RecipeSection* s) {
                          s->divisor = IntRange{2, 3};
                        }),
                   Refusal("operand = [7, 7]")},
        Infeasible{
            "FourStepsOfLargeNumbers", "primary",
            With(Section({'+', '-', '*', '/'}, {9000, 10000}, IntRange{0, 100}),
                 [](RecipeSection* s) {
                   s->steps = {4, 4};
                 }),
            Refusal("result = [0, 100]")},
        Infeasible{"FreeOnlyZeros", "junior",
                   Section({'+'}, {0, 0}, std::nullopt),
                   Refusal("trivial = false")}),
    [](const auto& info) { return info.param.name; });

// 10以内加减法: a + b and a - b on 0..10 with the answer in 0..10, no
// trivial step; a + b and b + a are one question.
long TenAddSubtractSpace() {
  long count = 0;
  for (long a = 1; a <= 10; ++a) {
    for (long b = 1; b <= 10; ++b) {
      if (a + b <= 10 && a <= b) ++count;  // one of a + b, b + a
      if (a - b > 0) ++count;
    }
  }
  return count;
}

Outcome Compose(const RecipeSection& s, int count, std::uint64_t seed,
                std::unordered_set<std::string>* taken,
                std::vector<std::string>* questions, long* fresh_left) {
  RecipeRandom random(seed);
  std::string error;
  return QuestionComposer::ComposeSection("primary", s, 1, count, &random,
                                          taken, questions, fresh_left, &error);
}

TEST(ExhaustionTest, TheWholeSpaceCanBeComposedAndNotOneMore) {
  const RecipeSection s = Section({'+', '-'}, {0, 10}, IntRange{0, 10});
  const long space = TenAddSubtractSpace();
  ASSERT_EQ(space, 70);
  std::unordered_set<std::string> taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  EXPECT_EQ(Compose(s, space + 1, 3, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, space);
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(Compose(s, space, 3, &taken, &questions, &fresh_left),
            Outcome::kComposed);
  EXPECT_EQ(questions.size(), static_cast<std::size_t>(space));
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(space));
  EXPECT_EQ(Compose(s, 1, 4, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, 0);
}

// Keys taken elsewhere, in either order of a sum, are not given again, and
// the count of fresh questions leaves them out exactly.
TEST(ExhaustionTest, TakenQuestionsAreSkippedAndCounted) {
  const RecipeSection s = Section({'+', '-'}, {0, 10}, IntRange{0, 10});
  std::unordered_set<std::string> taken = {
      QuestionComposer::SameQuestionKey("7 + 2 = ?"),
      QuestionComposer::SameQuestionKey("9 - 4 = ?"),
      QuestionComposer::SameQuestionKey("1 + 1 = ?"),
      "an unrelated question = ?"};
  std::vector<std::string> questions;
  long fresh_left = -1;
  EXPECT_EQ(Compose(s, 100, 5, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, TenAddSubtractSpace() - 3);
  EXPECT_EQ(
      Compose(s, TenAddSubtractSpace() - 3, 5, &taken, &questions, &fresh_left),
      Outcome::kComposed);
  for (const std::string& q : questions) {
    EXPECT_NE(q, "7 + 2 = ?");
    EXPECT_NE(q, "2 + 7 = ?");
    EXPECT_NE(q, "9 - 4 = ?");
    EXPECT_NE(q, "1 + 1 = ?");
  }
}

// A section of few questions at every step of the space: remainders.
TEST(ExhaustionTest, RemainderSpaceCountedExactly) {
  RecipeSection s = Section({'/'}, {1, 20}, IntRange{1, 3});
  s.form = QuestionForm::kRemainder;
  s.divisor = IntRange{4, 5};
  long space = 0;
  for (long a = 1; a <= 20; ++a) {
    for (long d = 4; d <= 5; ++d) {
      if (a % d != 0 && a / d >= 1 && a / d <= 3) ++space;
    }
  }
  std::unordered_set<std::string> taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  EXPECT_EQ(Compose(s, space + 1, 9, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, space);
  EXPECT_EQ(Compose(s, space, 9, &taken, &questions, &fresh_left),
            Outcome::kComposed);
}

struct KeyCase {
  std::string a;
  std::string b;
  bool same;
};

TEST(SameQuestionKeyTest, SwapsOnlyTheNumbersOfOneStepSumsAndProducts) {
  const KeyCase cases[] = {
      {"3 + 5 = ?", "5 + 3 = ?", true},
      {"3 * 5 = ?", "5 * 3 = ?", true},
      {"3 + 5 = ?", "3 + 5 = ?", true},
      {"□ + 5 = 12", "5 + □ = 12", true},
      {"sqrt(4) * 3 = ?", "3 * sqrt(4) = ?", true},
      {"10 + 9 = ?", "9 + 10 = ?", true},
      {"5 - 3 = ?", "3 - 5 = ?", false},
      {"6 / 3 = ?", "3 / 6 = ?", false},
      {"3 + 5 + 1 = ?", "5 + 3 + 1 = ?", false},
      {"(3 + 5) * 2 = ?", "(5 + 3) * 2 = ?", false},
      {"3 + 5 = ?", "3 + 5 = 8", false},
      {"17 / 5 = ?……?", "17 / 5 = ?", false},
      {"3 + 5 = ?", "3 * 5 = ?", false},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(QuestionComposer::SameQuestionKey(c.a) ==
                  QuestionComposer::SameQuestionKey(c.b),
              c.same)
        << c.a << " / " << c.b;
  }
  EXPECT_EQ(QuestionComposer::SameQuestionKey("5 - 3 = ?"), "5 - 3 = ?");
}

std::vector<std::string> ComposeWithSeed(
    const RecipeSection& s, const std::string& level, std::uint64_t seed,
    std::unordered_set<std::string> taken) {
  RecipeRandom random(seed);
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string error;
  EXPECT_EQ(QuestionComposer::ComposeSection(level, s, 1, 30, &random, &taken,
                                             &questions, &fresh_left, &error),
            Outcome::kComposed)
      << error;
  return questions;
}

TEST(DeterminismTest, TheSameSeedAndTakenSetGiveTheSameQuestions) {
  for (const Case& c : Cases()) {
    if (c.count < 30) continue;
    EXPECT_EQ(ComposeWithSeed(c.section, c.level, 99, {}),
              ComposeWithSeed(c.section, c.level, 99, {}))
        << c.name;
    EXPECT_NE(ComposeWithSeed(c.section, c.level, 99, {}),
              ComposeWithSeed(c.section, c.level, 100, {}))
        << c.name;
  }
  const RecipeSection s = Section({'+', '-'}, {0, 10}, IntRange{0, 10});
  const std::vector<std::string> first = ComposeWithSeed(s, "primary", 5, {});
  const std::vector<std::string> again =
      ComposeWithSeed(s, "primary", 5, {first[0]});
  EXPECT_EQ(again, ComposeWithSeed(s, "primary", 5, {first[0]}));
  EXPECT_EQ(std::count(again.begin(), again.end(), first[0]), 0);
}

// The draws go through RecipeRandom alone, so these stay the same with any
// compiler and library; a change here changes every paper made again from
// its seed.
TEST(DeterminismTest, PinnedQuestionsOfOneSeed) {
  const RecipeSection s =
      With(Section({'+', '-', '*', '/'}, {1, 20}, IntRange{0, 100}),
           [](RecipeSection* s) {
             s->steps = {2, 2};
             s->brackets = BracketRule::kSome;
           });
  std::vector<std::string> questions = ComposeWithSeed(s, "primary", 2026, {});
  questions.resize(5);
  EXPECT_EQ(questions,
            (std::vector<std::string>{"(1 + 3) * 2 = ?", "8 / (2 * 2) = ?",
                                      "(12 - 6) / 2 = ?", "18 - 12 / 3 = ?",
                                      "7 * (9 + 5) = ?"}));
}

}  // namespace
