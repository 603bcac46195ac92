// The flat school notation of lines that are no question of the notation
// (and of some that are), shown as one string per case:
// a radicand in {braces} after its √, a superscript as ^{...}, so that the
// style of every character is visible in the table.

#include "notation/school_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Style = NotationRun::Style;

std::string Show(const std::vector<NotationRun>& runs) {
  std::string shown;
  for (const NotationRun& run : runs) {
    switch (run.style) {
      case Style::kPlain:
        shown += run.text;
        break;
      case Style::kSuperscript:
        shown += "^{" + run.text + "}";
        break;
      case Style::kRadicand:
        shown += "{" + run.text + "}";
        break;
    }
  }
  return shown;
}

struct Case {
  const char* text;
  const char* shown;
};

class QuestionNotationTest : public testing::TestWithParam<Case> {};

TEST_P(QuestionNotationTest, IsSetInSchoolNotation) {
  EXPECT_EQ(Show(SchoolNotation::FromQuestion(GetParam().text)),
            GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionNotationTest,
    testing::Values(Case{"23 + 5 * 7 = ?", "23 + 5 × 7"},
                    Case{"100 / 4 - 99 = ?", "100 ÷ 4 − 99"},
                    Case{"12 * sqrt(42) - 5^2 / tan(30°) = ?",
                         "12 × √{42} − 5^{2} ÷ tan 30°"},
                    Case{"sqrt(100) = ?", "√{100}"}, Case{"10^2 = ?", "10^{2}"},
                    Case{"sqrt(7) * sqrt(7) = ?", "√{7} × √{7}"},
                    Case{"sin(90°) - cos(1°) * tan(45°) = ?",
                         "sin 90° − cos 1° × tan 45°"},
                    Case{"3 - sqrt(2)^2 = ?", "3 − √{2}^{2}"},
                    // No closing " = ?": nothing is taken away.
                    Case{"1 + 2", "1 + 2"},
                    // Only the closing " = ?" goes; an inner one stays.
                    Case{"1 = ? = ?", "1 = ?"},
                    // Text outside the grammar passes through as written.
                    Case{"sqrt(42 + x^y", "sqrt(42 + x^y"}, Case{"", ""},
                    Case{"log(5) = ?", "log(5)"}, Case{"-5 = ?", "−5"}),
    [](const testing::TestParamInfo<Case>& info) {
      return "Case" + std::to_string(info.index);
    });

TEST(SchoolNotationTest, MergesNeighboursOfOneStyleIntoOneRun) {
  const std::vector<NotationRun> expected = {
      {Style::kPlain, "2 × √"},
      {Style::kRadicand, "5"},
      {Style::kPlain, " + 3"},
      {Style::kSuperscript, "2"},
  };
  EXPECT_EQ(SchoolNotation::FromQuestion("2 * sqrt(5) + 3^2 = ?"), expected);
}

}  // namespace
