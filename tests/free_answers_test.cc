// The exact answers a draw of a free section hands to the last check: the
// value the answer evaluator finds, which the check takes, and it refuses
// any other value, saying which answer is right and which was meant.

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "answers/exact_value.h"
#include "compose/general_question_source.h"
#include "compose/question_checker.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "compose_oracle.h"
#include "test_support.h"

namespace {

// Draws per case; fewer under AddressSanitizer, which makes each draw and
// check many times slower.
constexpr int kDraws = testing_support::kAddressSanitizer ? 500 : 2000;

using compose_oracle::ExactAnswer;

struct Case {
  const char* name;
  const char* level;
  RecipeSection section;
  // Whether every answer of the section is exact.
  bool all_exact;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Case Roots() {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.operand = {2, 100};
  s.roots = RootRule::kAny;
  return {"Roots", "junior", s, true};
}

Case SquaresAndRootsInBrackets() {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.operand = {1, 30};
  s.steps = {2, 3};
  s.roots = RootRule::kAny;
  s.squares = true;
  s.brackets = BracketRule::kSome;
  return {"SquaresAndRootsInBrackets", "junior", s, true};
}

Case FractionsOfPerfectRoots() {
  RecipeSection s;
  s.operators = {'-', '*', '/'};
  s.operand = {1, 12};
  s.steps = {1, 2};
  s.roots = RootRule::kPerfect;
  s.divisor = IntRange{2, 9};
  return {"FractionsOfPerfectRoots", "junior", s, true};
}

// Roots beside the angles: more than the field of √2, √3 and √6.
Case SeniorRootsAndAngles() {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.operand = {1, 20};
  s.steps = {1, 2};
  s.roots = RootRule::kAny;
  s.angles = AngleRule::kSpecial;
  return {"SeniorRootsAndAngles", "senior", s, true};
}

// Angles known only as decimals keep their answers as text.
Case AnyAngle() {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.operand = {1, 20};
  s.steps = {1, 2};
  s.angles = AngleRule::kAny;
  return {"AnyAngle", "senior", s, false};
}

class FreeAnswersTest : public ::testing::TestWithParam<Case> {};

TEST_P(FreeAnswersTest, DrawsHandOverTheExactValueAndTheCheckTakesNoOther) {
  const Case& c = GetParam();
  GeneralQuestionSource source(c.level, c.section);
  const QuestionChecker checker(c.level, c.section);
  RecipeRandom random(20261223);
  int exact = 0;
  int decimal_only = 0;
  for (int i = 0; i < kDraws; ++i) {
    ComposedQuestion question;
    std::string error;
    ASSERT_TRUE(source.Draw(&random, &question, &error)) << error;
    SCOPED_TRACE(question.text);
    const std::string right = ExactAnswer(question.text);
    EXPECT_TRUE(checker.Check(question.text, QuestionChecker::MeantOf(question),
                              &error))
        << error;
    if (question.answer.empty()) {
      // A value the draw knows only as a decimal (as cos(90°) * tan(65°),
      // which the evaluator finds to be 0).
      ++decimal_only;
      continue;
    }
    ++exact;
    EXPECT_EQ(question.answer, right);
    // One more, √2 more, the negative (of a value not 0) and the value over
    // a denominator twice as large are each refused, by name.
    const std::optional<ExactValue> found =
        compose_oracle::ExactValueOf(question.text);
    ASSERT_TRUE(found.has_value());
    const ExactValue& value = *found;
    ASSERT_EQ(value.ExactForm(), right);
    std::vector<ExactValue> wrong;
    wrong.push_back(value.Clone());
    wrong.back().Add(ExactValue(mpq_class(1)));
    wrong.push_back(value.Clone());
    wrong.back().Add(ExactValue::Root(2));
    if (!value.IsZero()) {
      wrong.push_back(value.Clone());
      wrong.back().MultiplyBy(ExactValue(mpq_class(-1)));
      wrong.push_back(value.Clone());
      wrong.back().MultiplyBy(ExactValue(mpq_class(1, 2)));
    }
    for (const ExactValue& other : wrong) {
      const std::string meant = other.ExactForm();
      EXPECT_FALSE(checker.Check(question.text, meant, &error)) << meant;
      EXPECT_EQ(error, "「" + question.text + "」: 答案是 " + right +
                           " 而不是 " + meant);
    }
  }
  if (c.all_exact) {
    EXPECT_EQ(exact, kDraws);
  } else {
    EXPECT_GT(decimal_only, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, FreeAnswersTest,
                         ::testing::Values(Roots(), SquaresAndRootsInBrackets(),
                                           FractionsOfPerfectRoots(),
                                           SeniorRootsAndAngles(), AnyAngle()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A whole-valued question is held to its value, whatever the exact form
// the answer meant.
TEST(FreeAnswersTest, WholeValuesAreHeldToTheirNumbers) {
  RecipeSection section;
  section.operators = {'+', '*'};
  section.operand = {0, 20};
  section.result = IntRange{0, 100};
  const QuestionChecker checker("primary", section);
  struct Row {
    std::string answer;
    std::string why;  // empty when the answer is right
  };
  const Row rows[] = {
      {"7", ""},
      {"8", "答案是 7 而不是 8"},
      {"7/2", "答案是 7 而不是 7/2"},
      {"√7", "答案是 7 而不是 √7"},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_EQ(checker.Check("3 + 4 = ?", row.answer, &error), row.why.empty())
        << row.why;
    if (!row.why.empty()) {
      EXPECT_EQ(error, "「3 + 4 = ?」: " + row.why);
    }
  }
}

}  // namespace
