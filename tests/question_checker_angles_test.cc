// The last check of senior questions of angles, whose values need not be
// whole, against the answer evaluator's exact form and the test oracle's
// rules. It must accept every question composed for a section and every
// well-formed question that obeys the rules, with its exact answer, and
// accept nothing else; an answer handed over in words must be taken exactly
// as its text is.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "answers/exact_value.h"
#include "compose/general_question_source.h"
#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose_oracle.h"
#include "test_support.h"

namespace {

// Questions made at random and draws per case; fewer under
// AddressSanitizer, which makes each read and check many times slower.
constexpr int kRandomQuestions =
    testing_support::kAddressSanitizer ? 4000 : 20000;
constexpr int kDraws = testing_support::kAddressSanitizer ? 1000 : 3000;

struct Case {
  const char* name;
  RecipeSection section;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

RecipeSection Section(std::vector<char> operators, IntRange steps,
                      IntRange operand) {
  RecipeSection s;
  s.heading = "求值";
  s.count = 40;
  s.operators = std::move(operators);
  s.steps = steps;
  s.operand = operand;
  s.angles = AngleRule::kSpecial;
  return s;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](const char* name, RecipeSection s, auto change) {
    change(&s);
    cases.push_back({name, s});
  };
  add("sums and products of angles", Section({'+', '-', '*'}, {1, 2}, {1, 10}),
      [](RecipeSection*) {});
  add("quotients by whole divisors, brackets now and then",
      Section({'+', '-', '*', '/'}, {1, 3}, {0, 12}), [](RecipeSection* s) {
        s->divisor = IntRange{2, 9};
        s->brackets = BracketRule::kSome;
      });
  add("trivial steps allowed, brackets always, any angle",
      Section({'+', '-', '*'}, {2, 3}, {0, 5}), [](RecipeSection* s) {
        s->trivial = true;
        s->brackets = BracketRule::kAll;
        s->angles = AngleRule::kAny;
      });
  add("quotients by any value", Section({'*', '/', '-'}, {1, 2}, {1, 6}),
      [](RecipeSection*) {});
  return cases;
}

using compose_oracle::ExactAnswer;

// Well-formed questions of the section's kind: mostly as many operands as
// it asks for, its operators, numbers near its range and special angles,
// and now and then any count or operator, another angle, tan 90°, a square
// or a root, brackets anywhere.
std::string RandomQuestion(const RecipeSection& section, RecipeRandom* random) {
  static const char kOps[] = {'+', '-', '*', '/'};
  static const char* const kTrig[] = {"sin", "cos", "tan"};
  static const long kAngles[] = {0, 30, 45, 60, 90};
  const bool usual = random->Uniform(0, 4) != 0;
  const int operands =
      usual ? static_cast<int>(
                  random->Uniform(section.steps.min, section.steps.max) + 1)
            : static_cast<int>(random->Uniform(1, 6));
  const long open = random->Uniform(-1, operands - 1);
  const long close = random->Uniform(open < 0 ? -1 : open, operands - 1);
  std::string text;
  for (int i = 0; i < operands; ++i) {
    if (i > 0) {
      text += ' ';
      text += random->Uniform(0, 9) != 0
                  ? section.operators[random->Uniform(
                        0, static_cast<long>(section.operators.size()) - 1)]
                  : kOps[random->Uniform(0, 3)];
      text += ' ';
    }
    if (i == open) text += '(';
    const long pick = random->Uniform(0, 19);
    if (pick < 10) {
      const long angle = random->Uniform(0, 9) == 0
                             ? random->Uniform(0, 95)
                             : kAngles[random->Uniform(0, 4)];
      text += std::string(kTrig[random->Uniform(0, 2)]) + "(" +
              std::to_string(angle) + "°)";
    } else if (pick == 10) {
      text += std::to_string(random->Uniform(1, 5)) + "^2";
    } else if (pick == 11) {
      text += "sqrt(" + std::to_string(random->Uniform(1, 9)) + ")";
    } else {
      text += std::to_string(
          random->Uniform(std::max(0L, section.operand.Whole().min - 1),
                          section.operand.Whole().max + 1));
    }
    if (i == close) text += ')';
  }
  return text + " = ?";
}

// True when `checker` accepts `question` with the answer `answer`.
bool Accepts(const QuestionChecker& checker, const std::string& question,
             const std::string& answer) {
  std::string error;
  return checker.Check(question, answer, &error);
}

class AngleCheckTest : public testing::TestWithParam<Case> {};

TEST_P(AngleCheckTest, AcceptsExactlyTheQuestionsThatObeyEveryRule) {
  const Case& c = GetParam();
  const QuestionChecker check("senior", c.section);
  RecipeRandom random(20261222);

  // Every composed question, and none with a wrong answer.
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> composed;
  long fresh_left = 0;
  std::string error;
  ASSERT_EQ(QuestionComposer::ComposeSection("senior", c.section, 1,
                                             c.section.count, &random, &taken,
                                             &composed, &fresh_left, &error),
            QuestionComposer::Outcome::kComposed)
      << error;
  for (const std::string& question : composed) {
    const std::string answer = ExactAnswer(question);
    if (answer.empty()) continue;  // an angle known only as a decimal
    EXPECT_TRUE(Accepts(check, question, answer))
        << c.name << ": " << question << " " << answer;
    EXPECT_FALSE(Accepts(check, question, answer + "1")) << question;
    EXPECT_FALSE(Accepts(check, question, answer == "0" ? "1" : "0"))
        << question;
  }

  int obeying = 0;
  for (int i = 0; i < kRandomQuestions; ++i) {
    const std::string question = RandomQuestion(c.section, &random);
    const std::string answer = ExactAnswer(question);
    const std::string problems =
        compose_oracle::Problems("senior", c.section, question);
    const bool accepted = !answer.empty() && Accepts(check, question, answer);
    // The oracle holds products of roots as decimals, so it may refuse a
    // whole divisor such as tan(60°) * tan(60°); it never accepts less.
    if (accepted) {
      EXPECT_TRUE(problems.empty() ||
                  problems == "divisor out of divisor range")
          << c.name << ": 「" << question << "」 " << problems;
    } else if (!answer.empty() && problems.empty()) {
      // A value the check knows only as a decimal, as the draws do (0 times
      // the sine of 72°), has no exact answer.
      EXPECT_TRUE(Accepts(check, question, ""))
          << c.name << ": 「" << question << "」 " << answer;
    }
    obeying += accepted ? 1 : 0;
    if (!answer.empty()) {
      EXPECT_FALSE(Accepts(check, question, "-" + answer)) << question;
    }
  }
  EXPECT_GT(obeying, 0) << c.name;
}

// A draw hands over its exact answers as the answer evaluator writes them,
// which the check takes, and no other: each coefficient of 1, √2, √3 and √6
// one away is refused.
TEST_P(AngleCheckTest, TakesTheAnswersDrawsHandOverAndNoOther) {
  const Case& c = GetParam();
  const QuestionChecker checker("senior", c.section);
  GeneralQuestionSource source("senior", c.section);
  RecipeRandom random(7);
  int exact = 0;
  for (int i = 0; i < kDraws; ++i) {
    ComposedQuestion question;
    std::string error;
    ASSERT_TRUE(source.Draw(&random, &question, &error)) << error;
    EXPECT_TRUE(checker.Check(question.text, QuestionChecker::MeantOf(question),
                              &error))
        << question.text << " " << error;
    // A value known only as a decimal (of another angle) has no exact form.
    if (question.answer.empty()) continue;
    ++exact;
    EXPECT_EQ(question.answer, ExactAnswer(question.text)) << question.text;
    const std::optional<ExactValue> value =
        compose_oracle::ExactValueOf(question.text);
    ASSERT_TRUE(value.has_value()) << question.text;
    for (std::uint32_t radicand : {1u, 2u, 3u, 6u}) {
      ExactValue wrong = value->Clone();
      wrong.Add(ExactValue::Root(radicand));
      EXPECT_FALSE(checker.Check(question.text, wrong.ExactForm(), &error))
          << question.text << " " << wrong.ExactForm();
    }
  }
  EXPECT_GT(exact, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sections, AngleCheckTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return testing_support::TestNameOf(info.param.name);
                         });

// Answers as the exact form writes them, every coefficient of its own in
// lowest terms.
TEST(AngleCheckTest, TakesAnswersAsTheExactFormWritesThem) {
  RecipeSection s = Section({'+', '-', '*', '/'}, {1, 4}, {0, 12});
  s.trivial = true;
  s.brackets = BracketRule::kSome;
  const QuestionChecker check("senior", s);
  struct Row {
    const char* question;
    const char* answer;
  };
  const Row rows[] = {
      {"sin(45°) * sin(60°) = ?", "√6/4"},
      {"tan(30°) * 3 - cos(30°) = ?", "√3/2"},
      {"1 - sin(45°) * 3 = ?", "1 - 3√2/2"},
      {"0 - sin(45°) + cos(60°) = ?", "1/2 - √2/2"},
      {"sin(45°) * tan(60°) * 2 = ?", "√6"},
      {"sin(45°) * sin(45°) = ?", "1/2"},
      {"cos(90°) * 7 = ?", "0"},
      {"(sin(30°) + sin(45°)) * 4 / 6 = ?", "1/3 + √2/3"},
      {"tan(60°) * tan(60°) - 3 = ?", "0"},
      {"3 / sin(45°) = ?", "3√2"},
      {"6 / (1 + tan(60°)) = ?", "-3 + 3√3"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExactAnswer(row.question), row.answer) << row.question;
    EXPECT_TRUE(Accepts(check, row.question, row.answer)) << row.question;
  }
  EXPECT_FALSE(Accepts(check, "tan(90°) + 1 = ?", ""));
  EXPECT_FALSE(Accepts(check, "3 / sin(0°) = ?", ""));
  EXPECT_FALSE(Accepts(check, "6 / (1 + tan(60°)) = ?", "6"));
}

// A wrong exact answer is named beside the right one.
TEST(AngleCheckTest, AWrongAnswerIsNamedBesideTheRightOne) {
  const RecipeSection s = Section({'*', '/', '-'}, {1, 2}, {1, 6});
  const QuestionChecker checker("senior", s);
  std::string error;
  EXPECT_TRUE(checker.Check("3 / sin(45°) = ?", "3√2", &error)) << error;
  EXPECT_FALSE(checker.Check("3 / sin(45°) = ?", "3√2/2", &error));
  EXPECT_EQ(error, "「3 / sin(45°) = ?」: 答案是 3√2 而不是 3√2/2");
}

}  // namespace
