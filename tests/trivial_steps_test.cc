// The trivial-step rule, defined once (TrivialSteps), as every part that
// reads it applies it: the whole-number steps (StepRules::Allows), the sets
// of values a part of a shape can reach (StepRules::Combine) and the last
// check, which reads the question text; and composed questions of sections
// without trivial steps, read by the test oracle on its own.

#include "compose/trivial_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compose/int_set.h"
#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"
#include "compose_oracle.h"

// GCC 12 reports the copy of RecipeSection's default operators, an
// initializer list, as maybe uninitialized where it inlines it (a false
// report of its own); the model is fine.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// One side of a step: its value, and whether it is written as a single
// root or angle of that value rather than as a plain number.
struct Side {
  long value;
  bool special;
};

// How a side is written: its number, or a root or angle of its value.
std::string TextOf(Side side) {
  if (!side.special) return std::to_string(side.value);
  switch (side.value) {
    case 0:
      return "sin(0°)";
    case 1:
      return "sqrt(1)";
    default:
      return "sqrt(" + std::to_string(side.value * side.value) + ")";
  }
}

struct Row {
  char op;
  Side left;
  Side right;
  bool trivial;  // without trivial steps, the step is refused
};

constexpr Side P(long value) { return {value, false}; }
constexpr Side S(long value) { return {value, true}; }

// Each operator with its trivial parts as plain numbers, the same parts as a
// single root or angle (never trivial), and steps that are not trivial.
const Row kRows[] = {
    {'+', P(0), P(5), true},  {'+', P(5), P(0), true},
    {'+', P(0), P(0), true},  {'+', S(0), P(5), false},
    {'+', P(5), S(0), false}, {'+', P(1), P(5), false},
    {'+', P(5), P(5), false}, {'-', P(5), P(0), true},
    {'-', P(5), P(5), true},  {'-', P(5), S(0), false},
    {'-', S(5), P(5), false}, {'-', P(5), S(5), false},
    {'-', S(5), S(5), false}, {'-', P(0), P(5), false},
    {'-', P(5), P(1), false}, {'*', P(0), P(5), true},
    {'*', P(5), P(0), true},  {'*', P(1), P(5), true},
    {'*', P(5), P(1), true},  {'*', S(0), P(5), false},
    {'*', P(5), S(0), false}, {'*', S(1), P(5), false},
    {'*', P(5), S(1), false}, {'*', P(2), P(3), false},
    {'*', P(5), P(5), false}, {'/', P(0), P(5), true},
    {'/', P(5), P(1), true},  {'/', P(5), P(5), true},
    {'/', P(1), P(1), true},  {'/', S(0), P(5), false},
    {'/', P(5), S(1), false}, {'/', S(5), P(5), false},
    {'/', P(5), S(5), false}, {'/', P(6), P(2), false},
    {'/', P(1), S(1), false},
};

// A senior section of every operator whose operands can be each side of the
// rows: plain numbers 0 to 10, perfect roots and the special angles; with
// `whole`, every value is a whole number in [-100, 100].
RecipeSection RowSection(bool trivial, bool whole) {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.operand = {0, 10};
  s.roots = RootRule::kPerfect;
  s.angles = AngleRule::kSpecial;
  s.trivial = trivial;
  if (whole) s.result = IntRange{-100, 100};
  return s;
}

std::string RowText(const Row& row) {
  return TextOf(row.left) + " " + row.op + " " + TextOf(row.right);
}

TEST(TrivialStepsTest, TheDefinitionNamesTheTrivialPartsOfEachOperator) {
  for (const Row& row : kRows) {
    const long a = row.left.value;
    const long b = row.right.value;
    EXPECT_EQ(
        TrivialSteps::IsTrivial(row.op, {a == 0, a == 1, row.left.special},
                                {b == 0, b == 1, row.right.special}, a == b),
        row.trivial)
        << RowText(row);
  }
  EXPECT_EQ(TrivialSteps::Of('-').same_value, 0);
  EXPECT_EQ(TrivialSteps::Of('/').same_value, 1);
  EXPECT_FALSE(TrivialSteps::Of('+').same_sides);
  EXPECT_FALSE(TrivialSteps::Of('*').same_sides);
}

// A whole-number step is allowed, and its value reached by the sets of
// values, exactly when it is not trivial or trivial steps are allowed.
TEST(TrivialStepsTest, StepsAndTheirSetsOfValuesFollowTheRule) {
  for (bool trivial : {false, true}) {
    const RecipeSection section = RowSection(trivial, true);
    const StepRules rules(section, *section.result);
    for (const Row& row : kRows) {
      const bool allowed = trivial || !row.trivial;
      long value = 0;
      EXPECT_EQ(rules.Allows(row.op, {row.left.value, row.left.special},
                             {row.right.value, row.right.special}, &value),
                allowed)
          << RowText(row) << " trivial " << trivial;
      IntSet left(row.left.value, row.left.value);
      left.Insert(row.left.value);
      IntSet right(row.right.value, row.right.value);
      right.Insert(row.right.value);
      const std::optional<IntSet> left_special =
          row.left.special ? std::optional<IntSet>(left) : std::nullopt;
      const std::optional<IntSet> right_special =
          row.right.special ? std::optional<IntSet>(right) : std::nullopt;
      const IntSet values = rules.Combine(
          row.op, left, right, left_special ? &*left_special : nullptr,
          right_special ? &*right_special : nullptr);
      long expected = 0;
      ASSERT_TRUE(
          StepRules(RowSection(true, true), *section.result)
              .Allows(row.op, row.left.value, row.right.value, &expected))
          << RowText(row);
      EXPECT_EQ(values.Contains(expected), allowed)
          << RowText(row) << " trivial " << trivial;
    }
  }
}

// The last check reads the same rule off the question's text, in whole
// numbers and in the exact values of free sections alike.
TEST(TrivialStepsTest, TheCheckFollowsTheRuleOnTheText) {
  for (bool trivial : {false, true}) {
    for (bool whole : {false, true}) {
      const RecipeSection section = RowSection(trivial, whole);
      const QuestionChecker checker("senior", section);
      for (const Row& row : kRows) {
        const std::string question = RowText(row) + " = ?";
        const std::string answer = compose_oracle::ExactAnswer(question);
        ASSERT_FALSE(answer.empty()) << question;
        std::string error;
        const bool allowed = trivial || !row.trivial;
        EXPECT_EQ(checker.Check(question, answer, &error), allowed)
            << question << " trivial " << trivial << " whole " << whole << ": "
            << error;
        if (!allowed) {
          EXPECT_EQ(error, "「" + question + "」: 有平凡的一步");
        }
      }
    }
  }
}

struct Composed {
  const char* name;
  const char* level;
  RecipeSection section;
};

std::vector<Composed> SmallSections() {
  auto section = [](std::vector<char> operators, IntRange operand,
                    IntRange steps, std::optional<IntRange> result) {
    RecipeSection s;
    s.operators = std::move(operators);
    s.operand = operand;
    s.steps = steps;
    s.result = result;
    return s;
  };
  std::vector<Composed> sections = {
      {"one step, listed", "primary",
       section({'+', '-', '*', '/'}, {0, 6}, {1, 1}, IntRange{0, 40})},
      {"two steps, drawn", "primary",
       section({'+', '-', '*', '/'}, {0, 5}, {2, 3}, IntRange{0, 30})},
      {"unknowns", "primary",
       section({'+', '-', '*'}, {0, 5}, {1, 2}, IntRange{0, 30})},
      {"remainders", "primary",
       section({'/'}, {0, 30}, {1, 1}, IntRange{0, 9})},
      {"roots and squares, whole", "junior",
       section({'+', '-', '*', '/'}, {0, 4}, {1, 2}, IntRange{-40, 40})},
      {"roots, free", "junior",
       section({'+', '-', '*', '/'}, {0, 4}, {1, 2}, std::nullopt)},
      {"angles, free", "senior",
       section({'+', '-', '*', '/'}, {0, 3}, {1, 2}, std::nullopt)},
  };
  sections[2].section.form = QuestionForm::kUnknown;
  sections[3].section.form = QuestionForm::kRemainder;
  sections[3].section.divisor = IntRange{2, 9};
  for (int i : {4, 5}) {
    sections[i].section.roots = RootRule::kPerfect;
    sections[i].section.squares = true;
  }
  sections[6].section.angles = AngleRule::kSpecial;
  return sections;
}

// Questions of small operands, where trivial steps abound when allowed:
// composed without them, none holds one as the oracle or the check reads
// it; composed with them, some do.
TEST(TrivialStepsTest, ComposedQuestionsHoldNoTrivialStepUnlessAllowed) {
  for (const Composed& c : SmallSections()) {
    for (bool trivial : {false, true}) {
      RecipeSection section = c.section;
      section.trivial = trivial;
      const QuestionChecker checker(c.level, c.section);
      int with_trivial_step = 0;
      int composed = 0;
      for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        RecipeRandom random(seed);
        QuestionComposer::TakenKeys taken;
        std::vector<std::string> questions;
        long fresh_left = 0;
        std::string error;
        const QuestionComposer::Outcome outcome =
            QuestionComposer::ComposeSection(c.level, section, 1, 20, &random,
                                             &taken, &questions, &fresh_left,
                                             &error);
        ASSERT_EQ(outcome, QuestionComposer::Outcome::kComposed)
            << c.name << " trivial " << trivial << ": " << error;
        for (const std::string& question : questions) {
          ++composed;
          // Read against the section without trivial steps.
          const std::string problems =
              compose_oracle::Problems(c.level, c.section, question);
          // For the unknown form, the oracle tries every value of the box.
          const bool trivial_step =
              problems.ends_with("trivial step") || problems == "quotient 0";
          with_trivial_step += trivial_step ? 1 : 0;
          if (trivial) continue;
          EXPECT_EQ(problems, "") << c.name << ": " << question;
          std::string why;
          const std::string answer = compose_oracle::ExactAnswer(question);
          if (!answer.empty() && c.section.form != QuestionForm::kRemainder) {
            EXPECT_TRUE(checker.Check(question, answer, &why))
                << c.name << ": " << why;
          }
        }
      }
      EXPECT_EQ(composed, 200) << c.name;
      if (trivial) {
        EXPECT_GT(with_trivial_step, 0) << c.name;
      } else {
        EXPECT_EQ(with_trivial_step, 0) << c.name;
      }
    }
  }
}

}  // namespace
