// The quick check of senior questions of angles against the full reading of
// the check (exact values in GMP where words do not do) with the answer
// evaluator's exact form, and against the test oracle's rules. It must
// accept every question composed for a section and every well-formed
// question within its reach that the full reading accepts, with its exact
// answer, and accept nothing else; an answer handed over as numbers
// (FieldAnswer) must be taken exactly as its text is.

#include "compose/angle_question_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "compose/field_answer.h"
#include "compose/free_question_source.h"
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

using compose_oracle::ExactAnswer;

// The numbers of an exact answer as the exact form writes it ("0", "-7/2",
// "1/2 - 3√2/2"), read here on their own; false for any other text.
bool FieldOf(const std::string& text, FieldAnswer* field) {
  *field = FieldAnswer();
  if (text == "0") return true;
  std::size_t at = 0;
  for (bool first = true; at < text.size(); first = false) {
    long sign = 1;
    if (first && text[at] == '-') {
      sign = -1;
      ++at;
    } else if (!first) {
      if (text.compare(at, 3, " + ") != 0 && text.compare(at, 3, " - ") != 0) {
        return false;
      }
      sign = text[at + 1] == '-' ? -1 : 1;
      at += 3;
    }
    long p = 1;
    if (at < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[at]))) {
      std::size_t used = 0;
      p = std::stol(text.substr(at), &used);
      at += used;
    }
    int slot = 0;
    if (text.compare(at, 3, "√") == 0) {
      const char r = text[at + 3];
      slot = r == '2' ? 1 : r == '3' ? 2 : r == '6' ? 3 : -1;
      if (slot < 0) return false;
      at += 4;
    }
    long q = 1;
    if (at < text.size() && text[at] == '/') {
      std::size_t used = 0;
      q = std::stol(text.substr(at + 1), &used);
      at += 1 + used;
    }
    field->p[slot] = sign * p;
    field->q[slot] = q;
  }
  return true;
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
      // An answer of the field (not of another root) as numbers.
      FieldAnswer field;
      if (FieldOf(answer, &field)) {
        EXPECT_EQ(check.Accepts(question, field), accepted)
            << c.name << ": 「" << question << "」 " << answer;
      }
    }
  }
  EXPECT_GT(obeying, 0) << c.name;
}

// A draw hands its exact answers over as numbers: words of the field
// a + b√2 + c√3 + d√6 whose coefficients are the exact value the answer
// evaluator finds, which the quick check and the check as a whole take,
// and no other.
TEST_P(AngleQuestionCheckTest, TakesTheAnswersDrawsHandOverAsNumbers) {
  const Case& c = GetParam();
  const AngleQuestionCheck check(c.section);
  const QuestionChecker checker("senior", c.section);
  FreeQuestionSource source(c.section);
  RecipeRandom random(7);
  int in_field = 0;
  for (int i = 0; i < 3000; ++i) {
    ComposedQuestion question;
    std::string error;
    ASSERT_TRUE(source.Draw(&random, &question, &error)) << error;
    const std::string answer = ExactAnswer(question.text);
    // A value known only as a decimal (of another angle) keeps its text.
    if (!question.in_words) continue;
    FieldAnswer field;
    ASSERT_TRUE(FieldAnswer::Of(question.words, &field)) << question.text;
    ++in_field;
    EXPECT_TRUE(question.answer.empty()) << question.text;
    EXPECT_EQ(field.Text(), answer) << question.text;
    EXPECT_TRUE(checker.Check(question.text, QuestionChecker::MeantOf(question),
                              &error))
        << question.text << " " << error;
    const QuestionChecker::Meant meant{"", false, 0, &field};
    EXPECT_TRUE(checker.Check(question.text, meant, &error))
        << question.text << " " << error;
    if (WithinReach(c.section, question.text)) {
      EXPECT_TRUE(check.Accepts(question.text, field)) << question.text;
    }
    // Each coefficient one away, and the rational part over another
    // denominator.
    for (int k = 0; k < 4; ++k) {
      FieldAnswer wrong = field;
      wrong.p[k] += 1;
      EXPECT_FALSE(check.Accepts(question.text, wrong)) << question.text;
      const QuestionChecker::Meant wrong_meant{"", false, 0, &wrong};
      EXPECT_FALSE(checker.Check(question.text, wrong_meant, &error))
          << question.text;
    }
    FieldAnswer other = field;
    other.q[0] += 1;
    if (other.p[0] != 0) {
      EXPECT_FALSE(check.Accepts(question.text, other)) << question.text;
    }
  }
  EXPECT_GT(in_field, 0) << c.name;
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

// Answers given as numbers are written as the exact form writes them.
TEST(FieldAnswerTest, WritesAsTheExactFormDoes) {
  struct Row {
    FieldAnswer field;
    const char* text;
  };
  const Row rows[] = {
      {{}, "0"},
      {{{-7, 0, 0, 0}, {2, 1, 1, 1}}, "-7/2"},
      {{{1, -3, 0, 0}, {2, 2, 1, 1}}, "1/2 - 3√2/2"},
      {{{0, 0, 0, 1}, {1, 1, 1, 1}}, "√6"},
      {{{0, 0, -1, 0}, {1, 1, 1, 1}}, "-√3"},
      {{{0, 0, 2, 0}, {1, 1, 3, 1}}, "2√3/3"},
      {{{-3, 0, 3, 0}, {1, 1, 1, 1}}, "-3 + 3√3"},
      {{{5, 1, -1, 7}, {1, 1, 1, 9}}, "5 + √2 - √3 + 7√6/9"},
      {{{LONG_MIN, 0, 0, LONG_MAX}, {1, 1, 1, LONG_MAX}},
       "-9223372036854775808 + 9223372036854775807√6/9223372036854775807"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.field.Text(), row.text);
    FieldAnswer read;
    if (row.field.p[0] != LONG_MIN) {
      ASSERT_TRUE(FieldOf(row.text, &read)) << row.text;
      EXPECT_EQ(read.Text(), row.text);
    }
  }
}

// Where the quick check cannot decide, the full reading takes an answer
// given as numbers as its text, and says what the answer is instead.
TEST(AngleQuestionCheckTest, FullReadingTakesAnswersGivenAsNumbers) {
  const RecipeSection s = Section({'*', '/', '-'}, {1, 2}, {1, 6});
  const QuestionChecker checker("senior", s);
  FieldAnswer right;  // 3√2
  right.p[1] = 3;
  std::string error;
  EXPECT_TRUE(checker.Check(
      "3 / sin(45°) = ?", QuestionChecker::Meant{"", false, 0, &right}, &error))
      << error;
  FieldAnswer wrong = right;  // 3√2/2
  wrong.q[1] = 2;
  EXPECT_FALSE(checker.Check("3 / sin(45°) = ?",
                             QuestionChecker::Meant{"", false, 0, &wrong},
                             &error));
  EXPECT_EQ(error, "「3 / sin(45°) = ?」: 答案是 3√2 而不是 3√2/2");
}

}  // namespace
