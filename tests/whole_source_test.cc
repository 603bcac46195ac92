// The whole-number source on the curriculum's keys, over many seeds: a range
// per place, what every question must contain, brackets that change the
// value, and whether swapped sums are the same question. Every question is
// read back with the notation's reader and answered by the answer
// evaluator (question_facts), not by the composer.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "question_facts.h"
#include "test_support.h"

namespace {

using Outcome = QuestionComposer::Outcome;

struct Case {
  const char* name;
  RecipeSection section;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

RecipeSection Section(std::vector<char> operators, IntRange steps,
                      IntRange result) {
  RecipeSection s;
  s.heading = "计算";
  s.count = 20;
  s.operators = std::move(operators);
  s.steps = steps;
  s.result = result;
  return s;
}

template <typename Change>
RecipeSection With(RecipeSection s, Change change) {
  change(&s);
  return s;
}

std::vector<Case> Cases() {
  return {
      {"two digits by one", With(Section({'*'}, {1, 1}, {20, 900}),
                                 [](RecipeSection* s) {
                                   s->operands = {{10, 99}, {2, 9}};
                                 })},
      {"one digit by two", With(Section({'*', '/'}, {1, 1}, {2, 900}),
                                [](RecipeSection* s) {
                                  s->operands = {{2, 9}, {10, 99}};
                                  s->require = {Requirement::kMultiply};
                                })},
      {"three places",
       With(Section({'+', '-'}, {2, 2}, {0, 1000}),
            [](RecipeSection* s) {
              s->operands = {{100, 999}, {10, 99}, {1, 9}};
              s->require = {Requirement::kAdd, Requirement::kSubtract};
            })},
      {"mixed with brackets that change the value",
       With(
           Section({'+', '-', '*', '/'}, {2, 3}, {0, 500}),
           [](RecipeSection* s) {
             s->operand = {1, 50};
             s->divisor = IntRange{2, 9};
             s->brackets = BracketRule::kAll;
             s->require = {Requirement::kMultiplyOrDivide, Requirement::kMixed};
           })},
      {"brackets now and then, trivial steps allowed",
       With(Section({'+', '-', '*', '/'}, {2, 4}, {0, 200}),
            [](RecipeSection* s) {
              s->operand = {0, 12};
              s->brackets = BracketRule::kSome;
              s->trivial = true;
            })},
      {"unknown of a place", With(Section({'+', '-'}, {1, 1}, {0, 100}),
                                  [](RecipeSection* s) {
                                    s->form = QuestionForm::kUnknown;
                                    s->operands = {{10, 60}, {1, 9}};
                                  })},
  };
}

class WholeSourceTest : public testing::TestWithParam<Case> {};

TEST_P(WholeSourceTest, EveryDrawKeepsTheCurriculumRules) {
  const RecipeSection& s = GetParam().section;
  int pairs = 0;
  for (std::uint64_t seed = 1; seed <= 25; ++seed) {
    RecipeRandom random(seed);
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long fresh_left = 0;
    std::string error;
    ASSERT_EQ(QuestionComposer::ComposeSection("primary", s, 1, s.count,
                                               &random, &taken, &questions,
                                               &fresh_left, &error),
              Outcome::kComposed)
        << error;
    for (const std::string& question : questions) {
      const question_facts::Facts facts = question_facts::Of(question);
      ASSERT_TRUE(facts.read) << question;
      const long steps = static_cast<long>(facts.operators.size());
      EXPECT_GE(steps, s.steps.min) << question;
      EXPECT_LE(steps, s.steps.max) << question;
      for (const char op : facts.operators) {
        EXPECT_NE(std::find(s.operators.begin(), s.operators.end(), op),
                  s.operators.end())
            << question;
      }
      // Each operand of the range of its place; the box its value.
      const std::string box_value =
          s.form == QuestionForm::kUnknown ? facts.answer : "";
      for (std::size_t i = 0; i < facts.operands.size(); ++i) {
        const std::string value =
            facts.operands[i].text == "□" ? box_value : facts.operands[i].value;
        ASSERT_FALSE(value.empty()) << question;
        const long n = std::stol(value);
        const IntRange range = s.OperandAt(static_cast<int>(i)).Whole();
        const IntRange allowed =
            facts.operands[i].divisor && s.divisor ? *s.divisor : range;
        EXPECT_GE(n, allowed.min) << question << " #" << i;
        EXPECT_LE(n, allowed.max) << question << " #" << i;
      }
      // What every question must contain.
      const auto has = [&](char op) {
        return facts.operators.find(op) != std::string::npos;
      };
      for (const Requirement r : s.require) {
        switch (r) {
          case Requirement::kAdd:
            EXPECT_TRUE(has('+')) << question;
            break;
          case Requirement::kSubtract:
            EXPECT_TRUE(has('-')) << question;
            break;
          case Requirement::kMultiply:
            EXPECT_TRUE(has('*')) << question;
            break;
          case Requirement::kMultiplyOrDivide:
            EXPECT_TRUE(has('*') || has('/')) << question;
            break;
          case Requirement::kMixed: {
            std::string kinds = facts.operators;
            std::sort(kinds.begin(), kinds.end());
            kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
            EXPECT_GE(kinds.size(), 2u) << question;
            break;
          }
          default:
            ADD_FAILURE() << "no such case";
        }
      }
      // Brackets: at most two pairs, each changing the value.
      EXPECT_LE(facts.pairs, 2) << question;
      if (s.brackets == BracketRule::kNone) {
        EXPECT_EQ(facts.pairs, 0) << question;
      }
      if (s.brackets == BracketRule::kAll) {
        EXPECT_GE(facts.pairs, 1) << question;
      }
      EXPECT_TRUE(facts.pairs_change_the_value) << question;
      pairs += facts.pairs;
    }
  }
  if (s.brackets != BracketRule::kNone) {
    EXPECT_GT(pairs, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, WholeSourceTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return testing_support::TestNameOf(info.param.name);
                         });

// Two pairs of brackets come, nested and side by side, where the steps
// allow them.
TEST(WholeSourceBracketsTest, TwoPairsNestedAndSideBySide) {
  RecipeSection s = Section({'+', '-', '*'}, {3, 3}, {0, 2000});
  s.operand = {1, 30};
  s.brackets = BracketRule::kAll;
  s.count = 40;
  bool nested = false;
  bool apart = false;
  for (std::uint64_t seed = 1; seed <= 40 && !(nested && apart); ++seed) {
    RecipeRandom random(seed);
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long fresh_left = 0;
    std::string error;
    ASSERT_EQ(QuestionComposer::ComposeSection("primary", s, 1, s.count,
                                               &random, &taken, &questions,
                                               &fresh_left, &error),
              Outcome::kComposed)
        << error;
    for (const std::string& question : questions) {
      nested |= question.find("((") != std::string::npos ||
                question.find("))") != std::string::npos;
      apart |= question.find(") * (") != std::string::npos ||
               question.find(") - (") != std::string::npos ||
               question.find(") + (") != std::string::npos;
    }
  }
  EXPECT_TRUE(nested);
  EXPECT_TRUE(apart);
}

// The tests' tellers of padding see what a teacher found, and not a
// difference a textbook uses.
TEST(PaddingTest, TellsPaddingFromTextbookQuestions) {
  const struct {
    const char* question;
    bool small_difference;
    bool thrice;
  } kCases[] = {
      {"(85 - 83) * 12 * 29 = ?", true, false},
      {"150 / ((118 - 116) * 15) = ?", true, false},
      {"12 * (85 - 83) = ?", true, false},
      {"240 / (52 - 48) = ?", true, false},
      {"(10 + 10 + 10) * 4 = ?", false, true},
      {"(35 - 27) * 4 = ?", false, false},
      {"(120 - 80) / 5 + 7 = ?", false, false},
      {"(85 - 83 + 40) * 2 = ?", false, false},
      {"(85 - 83) + 12 = ?", false, false},
      {"(30 + 30) * 2 = 120", false, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(question_facts::HasSmallDifferenceJoined(c.question),
              c.small_difference)
        << c.question;
    EXPECT_EQ(question_facts::HasNumberThrice(c.question), c.thrice)
        << c.question;
  }
}

// Draws prefer questions without padding: no difference that is then
// multiplied or divided keeps less than a tenth of the number it is taken
// from, and no number is written three times. Where every question is
// padded, the section is composed all the same.
TEST(WholeSourcePaddingTest, DrawsPreferQuestionsWithoutPadding) {
  const struct {
    const char* name;
    RecipeSection section;
    bool only_padding;  // every question the section has is padded
  } kCases[] = {
      {"differences by divisors of one digit",
       With(Section({'-', '/'}, {2, 2}, {0, 100}),
            [](RecipeSection* s) {
              s->operand = {10, 99};
              s->divisor = IntRange{2, 9};
              s->brackets = BracketRule::kAll;
            }),
       false},
      {"sums of one digit multiplied",
       With(Section({'+', '*'}, {2, 3}, {0, 500}),
            [](RecipeSection* s) {
              s->operand = {2, 9};
              s->brackets = BracketRule::kAll;
            }),
       false},
      {"the unknown of a product of a difference",
       With(Section({'-', '*'}, {2, 2}, {0, 2000}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kUnknown;
              s->operand = {10, 60};
              s->brackets = BracketRule::kAll;
              s->require = {Requirement::kMultiply, Requirement::kSubtract};
            }),
       false},
      {"differences of numbers in the nineties multiplied",
       With(Section({'-', '*'}, {2, 2}, {0, 1000}),
            [](RecipeSection* s) {
              s->operand = {90, 99};
              s->brackets = BracketRule::kAll;
              s->require = {Requirement::kMultiply, Requirement::kSubtract};
            }),
       true},
  };
  for (const auto& c : kCases) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      RecipeRandom random(seed);
      QuestionComposer::TakenKeys taken;
      std::vector<std::string> questions;
      long fresh_left = 0;
      std::string error;
      ASSERT_EQ(QuestionComposer::ComposeSection(
                    "primary", c.section, 1, c.section.count, &random, &taken,
                    &questions, &fresh_left, &error),
                Outcome::kComposed)
          << c.name << ": " << error;
      for (const std::string& question : questions) {
        EXPECT_EQ(question_facts::HasSmallDifferenceJoined(question),
                  c.only_padding)
            << c.name << ": " << question;
        EXPECT_FALSE(question_facts::HasNumberThrice(question))
            << c.name << ": " << question;
      }
    }
  }
}

// 9 + 4 and 4 + 9 are one question, or two drill facts: the sums of 2 to 9
// from 11 to 18 are 20 unordered, 36 in order, and no more can be composed.
TEST(SwappedTest, SwappedSumsCountOnceOrTwice) {
  RecipeSection s = Section({'+'}, {1, 1}, {11, 18});
  s.operand = {2, 9};
  for (const auto& [swapped, all] : {std::pair{SwapRule::kSame, 20L},
                                     std::pair{SwapRule::kDifferent, 36L}}) {
    s.swapped = swapped;
    for (const long count : {all, all + 1}) {
      RecipeRandom random(3);
      QuestionComposer::TakenKeys taken;
      std::vector<std::string> questions;
      long fresh_left = 0;
      std::string error;
      const Outcome outcome = QuestionComposer::ComposeSection(
          "primary", s, 1, static_cast<int>(count), &random, &taken, &questions,
          &fresh_left, &error);
      if (count == all) {
        ASSERT_EQ(outcome, Outcome::kComposed) << error;
        std::vector<std::string> sorted = questions;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
        const bool both = std::find(questions.begin(), questions.end(),
                                    "9 + 4 = ?") != questions.end() &&
                          std::find(questions.begin(), questions.end(),
                                    "4 + 9 = ?") != questions.end();
        EXPECT_EQ(both, swapped == SwapRule::kDifferent);
      } else {
        EXPECT_EQ(outcome, Outcome::kExhausted);
        EXPECT_EQ(fresh_left, all);
      }
    }
  }
}

// A saved question is taken for sections of either rule: its swap only
// where swapped sums are the same.
TEST(SwappedTest, SavedQuestionsAreTakenUnderEitherRule) {
  QuestionComposer::TakenKeys taken;
  QuestionComposer::TakeSaved("9 + 4 = ?", &taken);
  RecipeSection same;
  RecipeSection different;
  different.swapped = SwapRule::kDifferent;
  EXPECT_TRUE(taken.Contains(QuestionComposer::QuestionKey(same, "4 + 9 = ?")));
  EXPECT_TRUE(taken.Contains(QuestionComposer::QuestionKey(same, "9 + 4 = ?")));
  EXPECT_TRUE(
      taken.Contains(QuestionComposer::QuestionKey(different, "9 + 4 = ?")));
  EXPECT_FALSE(
      taken.Contains(QuestionComposer::QuestionKey(different, "4 + 9 = ?")));
}

}  // namespace
