// The last check of questions whose values are whole, against an
// independent reading: the test oracle's rules and the answer evaluator's
// exact value. It must accept every question composed for a section and
// every well-formed question that obeys its rules, and accept nothing else:
// no broken rule, no wrong answer, no text a byte away from a good one that
// the rules refuse.

#include "compose/question_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "answers/answer_evaluator.h"
#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose_oracle.h"
#include "test_support.h"

namespace {

// Questions made at random per case; fewer under AddressSanitizer, which
// makes each read and check many times slower.
constexpr int kRandomQuestions =
    testing_support::kAddressSanitizer ? 6000 : 30000;

struct Case {
  const char* name;
  const char* level;
  RecipeSection section;
};

RecipeSection Section(std::vector<char> operators, IntRange steps,
                      IntRange operand, IntRange result) {
  RecipeSection s;
  s.heading = "计算";
  s.count = 40;
  s.operators = std::move(operators);
  s.steps = steps;
  s.operand = operand;
  s.result = result;
  return s;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Sections that between them set every rule of whole values.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](const char* name, const char* level, RecipeSection s,
                 auto change) {
    change(&s);
    cases.push_back({name, level, s});
  };
  add("two-step sums", "primary",
      Section({'+', '-'}, {2, 2}, {1, 99}, {0, 100}), [](RecipeSection*) {});
  add("bracketed four operations", "primary",
      Section({'+', '-', '*', '/'}, {2, 3}, {1, 100}, {0, 1000}),
      [](RecipeSection* s) {
        s->divisor = IntRange{2, 20};
        s->brackets = BracketRule::kAll;
      });
  add("no carrying, trivial steps allowed", "primary",
      Section({'+', '-'}, {1, 2}, {0, 20}, {0, 20}), [](RecipeSection* s) {
        s->carry = CarryRule::kNone;
        s->trivial = true;
      });
  add("carrying in every step", "primary",
      Section({'+'}, {1, 2}, {1, 19}, {10, 40}),
      [](RecipeSection* s) { s->carry = CarryRule::kAll; });
  add("values below zero, brackets now and then", "junior",
      Section({'+', '-', '*'}, {1, 3}, {1, 50}, {-500, 500}),
      [](RecipeSection* s) { s->brackets = BracketRule::kSome; });
  add("products and quotients with zeros", "primary",
      Section({'*', '/'}, {1, 2}, {0, 100}, {0, 100}), [](RecipeSection* s) {
        s->divisor = IntRange{2, 9};
        s->trivial = true;
        s->brackets = BracketRule::kSome;
      });
  add("borrowing in every step, below zero", "junior",
      Section({'+', '-'}, {1, 2}, {0, 20}, {-20, 40}),
      [](RecipeSection* s) { s->carry = CarryRule::kAll; });
  add("divisors beyond the operands", "primary",
      Section({'*', '/'}, {2, 2}, {1, 100}, {0, 10000}), [](RecipeSection* s) {
        s->divisor = IntRange{101, 200};
        s->trivial = true;
      });
  add("squares and roots of squares", "junior",
      Section({'+', '-', '*'}, {1, 2}, {1, 50}, {-500, 500}),
      [](RecipeSection* s) {
        s->roots = RootRule::kPerfect;
        s->squares = true;
      });
  add("squares only", "junior", Section({'+', '-'}, {1, 2}, {1, 30}, {0, 600}),
      [](RecipeSection* s) { s->squares = true; });
  add("any roots, whole values", "junior",
      Section({'+', '*', '/'}, {1, 2}, {1, 30}, {0, 200}),
      [](RecipeSection* s) {
        s->roots = RootRule::kAny;
        s->brackets = BracketRule::kSome;
      });
  add("four steps", "primary",
      Section({'+', '-', '*', '/'}, {1, 4}, {1, 10}, {0, 10000}),
      [](RecipeSection* s) { s->brackets = BracketRule::kSome; });
  return cases;
}

// The exact value of `question` when it is a whole number within a long.
bool WholeValueOf(const std::string& question, long* value) {
  const std::string text = AnswerEvaluator::AnswerText(question);
  if (text.empty() || text.find_first_not_of("-0123456789") != text.npos) {
    return false;
  }
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// Questions as a careless composer might write them: mostly as many
// operands as the section asks for, mostly its operators and numbers near
// its ranges, and now and then any count, any operator, 0, 1, a number too
// long or with a leading zero, a square or a root (of a square or not),
// brackets anywhere (now and then only one), or a right side other than
// "?".
std::string RandomQuestion(const RecipeSection& section, RecipeRandom* random) {
  static const char kOps[] = {'+', '-', '*', '/'};
  static const char* const kOdd[] = {"0", "1", "07", "1234567", "10000"};
  const bool usual = random->Uniform(0, 4) != 0;
  const int operands =
      usual ? static_cast<int>(
                  random->Uniform(section.steps.min, section.steps.max) + 1)
            : static_cast<int>(random->Uniform(1, 6));
  const long open = random->Uniform(-1, operands - 1);
  const long close = random->Uniform(open < 0 ? -1 : open, operands - 1);
  const bool stray = random->Uniform(0, 15) == 0;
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
    if (i == open || (stray && i == 0)) text += '(';
    const long pick = random->Uniform(0, 11);
    if (pick == 10) {
      text += std::to_string(random->Uniform(0, 22)) + "^2";
    } else if (pick == 11) {
      const long root = random->Uniform(0, 21);
      text +=
          "sqrt(" +
          std::to_string(random->Uniform(0, 2) == 0 ? random->Uniform(0, 410)
                                                    : root * root) +
          ")";
    } else if (pick == 0) {
      text += kOdd[random->Uniform(0, 4)];
    } else if (pick < 4) {
      text += std::to_string(random->Uniform(0, 120));
    } else {
      text += std::to_string(
          random->Uniform(std::max(0L, section.operand.Whole().min - 1),
                          section.operand.Whole().max + 1));
    }
    if (i == close) text += ')';
  }
  text += random->Uniform(0, 19) == 0 ? " = 5" : " = ?";
  return text;
}

// `text` with one byte changed, taken out or put in.
std::string Mutated(const std::string& text, RecipeRandom* random) {
  static const char kBytes[] = "0123456789+-*/() =?";
  std::string mutated = text;
  const long at = random->Uniform(0, static_cast<long>(mutated.size()) - 1);
  const char byte = kBytes[random->Uniform(0, sizeof kBytes - 2)];
  switch (random->Uniform(0, 2)) {
    case 0:
      mutated[at] = byte;
      break;
    case 1:
      mutated.erase(at, 1);
      break;
    default:
      mutated.insert(mutated.begin() + at, byte);
      break;
  }
  return mutated;
}

class WholeQuestionCheckTest : public testing::TestWithParam<Case> {};

// True when `checker` accepts `question` with the whole answer `answer`.
bool Accepts(const QuestionChecker& checker, const std::string& question,
             long answer) {
  std::string error;
  return checker.Check(question, QuestionChecker::Meant{"", true, answer},
                       &error);
}

// Accepting `question` with `answer` is right only when the oracle finds
// no fault and the answer is its exact value.
void ExpectSoundVerdict(const Case& c, const QuestionChecker& check,
                        const std::string& question, long answer) {
  if (!Accepts(check, question, answer)) return;
  EXPECT_EQ(compose_oracle::Problems(c.level, c.section, question), "")
      << c.name << ": accepted 「" << question << "」";
  long value = 0;
  EXPECT_TRUE(WholeValueOf(question, &value) && value == answer)
      << c.name << ": accepted 「" << question << "」 with " << answer;
}

TEST_P(WholeQuestionCheckTest, AcceptsExactlyTheQuestionsThatObeyEveryRule) {
  const Case& c = GetParam();
  const QuestionChecker check(c.level, c.section);
  RecipeRandom random(20261222);

  // Every composed question, and none of them with a wrong answer.
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> composed;
  long fresh_left = 0;
  std::string error;
  ASSERT_EQ(QuestionComposer::ComposeSection(c.level, c.section, 1,
                                             c.section.count, &random, &taken,
                                             &composed, &fresh_left, &error),
            QuestionComposer::Outcome::kComposed)
      << error;
  for (const std::string& question : composed) {
    long value = 0;
    ASSERT_TRUE(WholeValueOf(question, &value)) << question;
    EXPECT_TRUE(Accepts(check, question, value)) << c.name << ": " << question;
    EXPECT_FALSE(Accepts(check, question, value + 1)) << question;
    // A byte away from a good question the rules decide anew.
    for (int i = 0; i < 40; ++i) {
      const std::string mutated = Mutated(question, &random);
      long mutated_value = 0;
      ExpectSoundVerdict(
          c, check, mutated,
          WholeValueOf(mutated, &mutated_value) ? mutated_value : value);
    }
  }

  // Well-formed questions of every sort: accepted exactly when they obey
  // every rule, and only with their value.
  int obeying = 0;
  for (int i = 0; i < kRandomQuestions; ++i) {
    const std::string question = RandomQuestion(c.section, &random);
    long value = 0;
    const bool whole = WholeValueOf(question, &value);
    const bool obeys =
        whole && compose_oracle::Problems(c.level, c.section, question).empty();
    obeying += obeys ? 1 : 0;
    EXPECT_EQ(Accepts(check, question, whole ? value : 0), obeys)
        << c.name << ": 「" << question << "」";
    if (whole) {
      EXPECT_FALSE(Accepts(check, question, value - 1)) << question;
    }
  }
  // The random questions reach the accepting side too.
  EXPECT_GT(obeying, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sections, WholeQuestionCheckTest,
                         testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return testing_support::TestNameOf(info.param.name);
                         });

// Brackets out of place, in a section that allows a pair anywhere and
// every value these texts reach: none is read as a question.
TEST(WholeQuestionCheckTest, RefusesBracketsOutOfPlace) {
  RecipeSection s = Section({'+', '-', '*', '/'}, {1, 4}, {0, 100}, {0, 1000});
  s.brackets = BracketRule::kSome;
  s.trivial = true;
  const QuestionChecker check("primary", s);
  struct Row {
    std::string question;
    long answer;
  };
  const Row rows[] = {
      {"3) * (4 + 5 = ?", 27},       {"3 * 4) + (5 = ?", 17},
      {"(3) * 4 + 5 = ?", 17},       {"3 * (4 + 5 = ?", 27},
      {"3 * 4 + 5) = ?", 17},        {"((3 + 4)) * 5 = ?", 35},
      {"(3 + 4) * (5 + 1) = ?", 42}, {"(3 + 4 * 5 = ?", 23},
      {"(3 + 4) * 5 = ?", 35},       {"((3 + 4) * 5 + 1) * 2 = ?", 72},
  };
  // Two pairs, side by side or nested, where each changes the value.
  for (const Row& row : rows) {
    EXPECT_EQ(Accepts(check, row.question, row.answer),
              row.question == "(3 + 4) * 5 = ?" ||
                  row.question == "(3 + 4) * (5 + 1) = ?" ||
                  row.question == "((3 + 4) * 5 + 1) * 2 = ?")
        << row.question;
  }
}

// A refusal says which rule the question breaks, and which answer is
// right.
TEST(QuestionCheckerTest, RefusalsNameTheRuleOrTheAnswer) {
  RecipeSection s = Section({'+', '*'}, {1, 2}, {1, 20}, {0, 100});
  s.roots = RootRule::kPerfect;
  const QuestionChecker checker("junior", s);
  std::string error;
  EXPECT_TRUE(checker.Check("sqrt(16) + 3 = ?", "7", &error)) << error;
  EXPECT_TRUE(checker.Check("4 * 3 + 5 = ?", "17", &error)) << error;
  EXPECT_FALSE(checker.Check("4 * 3 + 5 = ?", "-0", &error));
  EXPECT_EQ(error, "「4 * 3 + 5 = ?」: 答案是 17 而不是 -0");
  EXPECT_FALSE(checker.Check("4 * 30 + 5 = ?", "125", &error));
  EXPECT_EQ(error, "「4 * 30 + 5 = ?」: 运算数 30 超出范围");
}

// Numbers as questions write them: one to six digits, no leading zero but
// "0" itself, directly followed by a blank, a bracket or the end.
TEST(QuestionCheckerTest, ReadsNumbersOfOneToSixDigitsWithoutLeadingZeros) {
  RecipeSection s = Section({'+', '*'}, {1, 2}, {0, 999999}, {0, 1000000});
  s.trivial = true;
  s.brackets = BracketRule::kSome;
  const QuestionChecker checker("primary", s);
  struct Row {
    std::string operand;
    long number;  // -1: refused
  };
  const Row rows[] = {
      {"7", 7},         {"42", 42},         {"100", 100},    {"999", 999},
      {"1000", 1000},   {"123456", 123456}, {"1234567", -1}, {"0", 0},
      {"00", -1},       {"05", -1},         {"012", -1},     {"x12", -1},
      {"12°", -1},      {"9", 9},           {"37", 37},      {"370", 370},
      {"1234", 1234},   {"-5", -1},         {"9999", 9999},  {"0123", -1},
      {"12345", 12345}, {"4321", 4321},     {"7 12", -1},    {"", -1},
  };
  for (const Row& row : rows) {
    const std::string question = row.operand + " + 1 = ?";
    std::string error;
    const bool accepted = checker.Check(
        question, std::to_string(row.number < 0 ? 1 : row.number + 1), &error);
    EXPECT_EQ(accepted, row.number >= 0) << question << " " << error;
    if (row.number < 0) {
      EXPECT_EQ(error, "「" + question + "」: 读不懂左边");
    }
  }
  // Before a bracket's close, too.
  std::string error;
  EXPECT_TRUE(checker.Check("(999 + 1) * 2 = ?", "2000", &error)) << error;
  EXPECT_FALSE(checker.Check("(999 + 01) * 2 = ?", "2000", &error));
  EXPECT_EQ(error, "「(999 + 01) * 2 = ?」: 读不懂左边");
}

}  // namespace
