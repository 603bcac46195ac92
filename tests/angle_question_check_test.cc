// The quick check of senior questions of angles against the full reading of
// the check (exact values in GMP where words do not do) with the answer
// evaluator's exact form, and against the test oracle's rules. It must
// accept every question composed for a section and every well-formed
// question within its reach that the full reading accepts, with its exact
// answer, and accept nothing else.

#include "compose/angle_question_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "answer_evaluator.h"
#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose_oracle.h"
#include "test_support.h"

namespace {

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

// The exact answer of `question` as answers are written, or "" when it
// has none (a division by zero, tan 90°, an angle known only as a decimal).
std::string ExactAnswer(const std::string& question) {
  const Answer answer = AnswerEvaluator::Evaluate(question);
  return answer.kind == Answer::Kind::kExact ||
                 answer.kind == Answer::Kind::kInteger
             ? answer.exact_form
             : "";
}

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
      text += std::to_string(random->Uniform(
          std::max(0L, section.operand.min - 1), section.operand.max + 1));
    }
    if (i == close) text += ')';
  }
  return text + " = ?";
}

// Whether the quick check can decide `question` at all: only special
// angles and plain numbers, and a division only where the section's
// divisor range keeps every divisor whole.
bool WithinReach(const RecipeSection& section, const std::string& question) {
  if (question.find_first_of("^q") != std::string::npos) return false;
  if (!section.divisor && question.find('/') != std::string::npos) {
    return false;
  }
  for (std::size_t at = question.find('('); at != std::string::npos;
       at = question.find('(', at + 1)) {
    if (at < 3 || !std::isalpha(static_cast<unsigned char>(question[at - 1]))) {
      continue;  // a bracket, not an angle
    }
    const long angle = std::stol(question.substr(at + 1));
    if (angle % 15 != 0 || angle == 15 || angle == 75) return false;
  }
  return true;
}

class AngleQuestionCheckTest : public testing::TestWithParam<Case> {};

TEST_P(AngleQuestionCheckTest, AcceptsExactlyTheQuestionsThatObeyEveryRule) {
  const Case& c = GetParam();
  const AngleQuestionCheck check(c.section);
  const QuestionChecker full("senior", c.section, false);
  RecipeRandom random(20261222);

  // Every composed question within its reach, and none with a wrong
  // answer.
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
    if (WithinReach(c.section, question)) {
      EXPECT_TRUE(check.Accepts(question, answer))
          << c.name << ": " << question << " " << answer;
    }
    EXPECT_FALSE(check.Accepts(question, answer + "1")) << question;
    EXPECT_FALSE(check.Accepts(question, answer == "0" ? "1" : "0"))
        << question;
  }

  int obeying = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string question = RandomQuestion(c.section, &random);
    const std::string answer = ExactAnswer(question);
    std::string why;
    const bool obeys = !answer.empty() && full.Check(question, answer, &why);
    const bool accepted = check.Accepts(question, answer);
    // The oracle holds products of roots as decimals, so it may refuse a
    // whole divisor such as tan(60°) * tan(60°); it never accepts less.
    if (accepted) {
      const std::string problems =
          compose_oracle::Problems("senior", c.section, question);
      EXPECT_TRUE(problems.empty() ||
                  problems == "divisor out of divisor range")
          << c.name << ": 「" << question << "」 " << problems;
    }
    obeying += obeys ? 1 : 0;
    if (WithinReach(c.section, question)) {
      EXPECT_EQ(accepted, obeys)
          << c.name << ": 「" << question << "」 " << answer;
    } else {
      EXPECT_TRUE(!accepted || obeys) << c.name << ": 「" << question << "」";
    }
    if (!answer.empty()) {
      EXPECT_FALSE(check.Accepts(question, "-" + answer)) << question;
    }
  }
  EXPECT_GT(obeying, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sections, AngleQuestionCheckTest,
                         testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return testing_support::TestNameOf(info.param.name);
                         });

// Answers as the exact form writes them, every coefficient of its own in
// lowest terms, and values that stay within machine words.
TEST(AngleQuestionCheckTest, WritesAnswersAsTheExactFormDoes) {
  RecipeSection s = Section({'+', '-', '*', '/'}, {1, 4}, {0, 12});
  s.trivial = true;
  s.brackets = BracketRule::kSome;
  const AngleQuestionCheck check(s);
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
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExactAnswer(row.question), row.answer) << row.question;
    EXPECT_TRUE(check.Accepts(row.question, row.answer)) << row.question;
  }
  EXPECT_FALSE(check.Accepts("tan(90°) + 1 = ?", ""));
  EXPECT_FALSE(check.Accepts("3 / sin(0°) = ?", ""));
  // Divisions by a value with roots are left to the full reading, whatever
  // the answer.
  EXPECT_FALSE(check.Accepts("3 / sin(45°) = ?", "3√2"));
  EXPECT_EQ(ExactAnswer("6 / (1 + tan(60°)) = ?"), "-3 + 3√3");
  EXPECT_FALSE(check.Accepts("6 / (1 + tan(60°)) = ?", "-3 + 3√3"));
  EXPECT_FALSE(check.Accepts("6 / (1 + tan(60°)) = ?", "6"));
}

}  // namespace
