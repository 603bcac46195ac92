// Exact answers handed from the draw to the last check as machine words
// rather than as text: the words a draw of a free section hands over are
// the value the answer evaluator finds, the check takes them, and it
// refuses any other value, saying which answer is right and which was meant.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "compose/free_question_source.h"
#include "compose/question_checker.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "compose/word_root_sum.h"
#include "compose_oracle.h"

namespace {

using compose_oracle::ExactAnswer;

struct Case {
  const char* name;
  const char* level;
  RecipeSection section;
  // Whether every answer of the section is exact, so is handed over in
  // words (unless it needs more than they hold).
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

class WordAnswersTest : public ::testing::TestWithParam<Case> {};

std::string TextOf(const WordRootSum& words) {
  std::string text;
  words.AppendExactForm(&text);
  return text;
}

TEST_P(WordAnswersTest, DrawsHandOverTheExactValueAndTheCheckTakesNoOther) {
  const Case& c = GetParam();
  FreeQuestionSource source(c.section);
  const QuestionChecker checker(c.level, c.section);
  RecipeRandom random(20261223);
  int in_words = 0;
  int as_text = 0;
  for (int i = 0; i < 2000; ++i) {
    ComposedQuestion question;
    std::string error;
    ASSERT_TRUE(source.Draw(&random, &question, &error)) << error;
    SCOPED_TRACE(question.text);
    const std::string right = ExactAnswer(question.text);
    EXPECT_TRUE(checker.Check(question.text, QuestionChecker::MeantOf(question),
                              &error))
        << error;
    if (!question.in_words) {
      ++as_text;
      // An empty answer is a value the draw knows only as a decimal (as
      // cos(90°) * tan(65°), which the evaluator finds to be 0).
      if (!question.answer.empty()) {
        EXPECT_EQ(question.answer, right);
      }
      continue;
    }
    ++in_words;
    EXPECT_TRUE(question.answer.empty());
    EXPECT_EQ(TextOf(question.words), right);
    // One more, √2 more, the negative (of a value not 0) and the value over
    // a denominator twice as large are each refused, by name.
    std::vector<WordRootSum> wrong(1);
    ASSERT_TRUE(WordRootSum::Add(question.words, WordRootSum::Rational(1, 1),
                                 false, &wrong[0]));
    WordRootSum sqrt2;
    ASSERT_TRUE(WordRootSum::Root(2, 1, 1, &sqrt2));
    WordRootSum product;
    // (Unless the value holds as many root terms as words do.)
    if (WordRootSum::Add(question.words, sqrt2, false, &product)) {
      wrong.push_back(product);
    }
    if (!question.words.IsZero() &&
        WordRootSum::Multiply(question.words, WordRootSum::Rational(-1, 1),
                              &product)) {
      wrong.push_back(product);
    }
    if (!question.words.IsZero() &&
        WordRootSum::Multiply(question.words, WordRootSum::Rational(1, 2),
                              &product)) {
      wrong.push_back(product);
    }
    for (const WordRootSum& words : wrong) {
      ComposedQuestion meant = question;
      meant.words = words;
      EXPECT_FALSE(
          checker.Check(question.text, QuestionChecker::MeantOf(meant), &error))
          << TextOf(words);
      EXPECT_EQ(error, "「" + question.text + "」: 答案是 " + right +
                           " 而不是 " + TextOf(words));
    }
  }
  if (c.all_exact) {
    // Only a value beyond the words (a quotient by a sum of roots, an
    // overflow) is written out.
    EXPECT_GT(in_words, 1900);
  } else {
    EXPECT_GT(as_text, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, WordAnswersTest,
                         ::testing::Values(Roots(), SquaresAndRootsInBrackets(),
                                           FractionsOfPerfectRoots(),
                                           SeniorRootsAndAngles(), AnyAngle()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A whole-valued question given its answer in words is held to its value
// as a number or a text would be.
TEST(WordAnswersTest, WholeValuesAreHeldToTheirWords) {
  RecipeSection section;
  section.operators = {'+', '*'};
  section.operand = {0, 20};
  section.result = IntRange{0, 100};
  const QuestionChecker checker("primary", section);
  struct Row {
    WordRootSum words;
    std::string why;  // empty when the words are the answer
  };
  WordRootSum root;
  ASSERT_TRUE(WordRootSum::Root(7, 1, 1, &root));
  const Row rows[] = {
      {WordRootSum::Rational(7, 1), ""},
      {WordRootSum::Rational(8, 1), "答案是 7 而不是 8"},
      {WordRootSum::Rational(7, 2), "答案是 7 而不是 7/2"},
      {WordRootSum::Rational(14, 2), ""},
      {root, "答案是 7 而不是 √7"},
  };
  for (const Row& row : rows) {
    QuestionChecker::Meant meant;
    meant.words = &row.words;
    std::string error;
    EXPECT_EQ(checker.Check("3 + 4 = ?", meant, &error), row.why.empty())
        << row.why;
    if (!row.why.empty()) {
      EXPECT_EQ(error, "「3 + 4 = ?」: " + row.why);
    }
  }
}

}  // namespace
