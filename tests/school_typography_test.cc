// Questions and answers as a printed paper sets them, shown as one string per
// case (notation_show.h): a blank as [____] or [its mark], its answer inside
// it ([7]), a stacked fraction as frac[numerator|denominator], a radical as
// √[...]. The answers alone are set by NotationLayout (notation_layout_test).

#include "print/school_typography.h"

#include <gtest/gtest.h>

#include <string>

#include "notation_show.h"
#include "print/chinese_numeral.h"

namespace {

struct RowCase {
  const char* question;
  QuestionForm form;
  const char* answer;
  bool mixed_numbers;
  const char* shown;
};

// The row of a question has a blank wherever the pupil writes, at any
// depth, and the answer, set in school notation, in it.
TEST(SchoolTypographyTest, QuestionRowsHoldTheirBlanksAndAnswers) {
  using Form = QuestionForm;
  const RowCase cases[] = {
      {"3 + 5 = ?", Form::kResult, "", false, "3 + 5 = [____]"},
      {"3 + 5 = ?", Form::kResult, "8", false, "3 + 5 = [8]"},
      {"(3 + 5) * 2 = ?", Form::kResult, "16", false, "(3 + 5) × 2 = [16]"},
      // A decimal alone follows the question without "=".
      {"sin(1°) - 3 = ?", Form::kResult, "≈ -2.98", false,
       "sin 1° − 3 [≈ −2.98]"},
      {"7 / 2 = ?", Form::kResult, "7/2 = 3.50", true,
       "7 ÷ 2 = [frac[7|2] = 3frac[1|2] = 3.50]"},
      {"sqrt(8) * 2 = ?", Form::kResult, "4√2", false, "√[8] × 2 = [4√[2]]"},
      {"□ + 5 = 12", Form::kUnknown, "", false, "[□] + 5 = 12"},
      {"□ + 5 = 12", Form::kUnknown, "7", false, "[7] + 5 = 12"},
      {"20 - □ = 12", Form::kUnknown, "8", false, "20 − [8] = 12"},
      {"(□ + 3) * 2 = 16", Form::kUnknown, "5", false, "([5] + 3) × 2 = 16"},
      {"□ + frac(3,4) = 2", Form::kUnknown, "5/4", false,
       "[frac[5|4]] + frac[3|4] = 2"},
      {"17 / 5 = ?……?", Form::kRemainder, "", false, "17 ÷ 5 = [?]……[?]"},
      {"17 / 5 = ?……?", Form::kRemainder, "3……2", false, "17 ÷ 5 = [3]……[2]"},
      // An answer of another form goes whole into the first bracket.
      {"17 / 0 = ?……?", Form::kRemainder, "无意义", false,
       "17 ÷ 0 = [无意义]……[?]"},
      // An equation, then the pupil's line for x.
      {"3 * (x - 2) = x + 4", Form::kEquation, "", false,
       "3({x} − 2) = {x} + 4　　{x} = [____]"},
      {"3 * (x - 2) = x + 4", Form::kEquation, "x = 5", false,
       "3({x} − 2) = {x} + 4　　{x} = [5]"},
      {"2 * x = 7", Form::kEquation, "x = 7/2", true,
       "2{x} = 7　　{x} = [frac[7|2] = 3frac[1|2]]"},
      {"x * 0 = 1", Form::kEquation, "无解", false, "{x} × 0 = 1　　[无解]"},
      // The tree's form wins over one given wrongly.
      {"2x + 3 = 11", Form::kResult, "x = 4", false,
       "2{x} + 3 = 11　　{x} = [4]"},
      // Lines outside the notation: the blanks are found in their text.
      {"□ + y = 12", Form::kUnknown, "7", false, "[7] + y = 12"},
      {"17 / y = ?……?", Form::kRemainder, "3……2", false, "17 ÷ y = [3]……[2]"},
      {"1 + y = ?", Form::kResult, "", false, "1 + y = [____]"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(notation_show::Dump(SchoolTypography::Question(
                  c.question, c.form, c.answer, c.mixed_numbers)),
              c.shown);
  }
}

TEST(SchoolTypographyTest, FormIsToldFromTheText) {
  EXPECT_EQ(SchoolTypography::FormOf("□ + 5 = 12"), QuestionForm::kUnknown);
  EXPECT_EQ(SchoolTypography::FormOf("17 / 5 = ?……?"),
            QuestionForm::kRemainder);
  EXPECT_EQ(SchoolTypography::FormOf("17 / 5 = ?"), QuestionForm::kResult);
  EXPECT_EQ(SchoolTypography::FormOf("(3 + 5) * 2 = ?"), QuestionForm::kResult);
  EXPECT_EQ(SchoolTypography::FormOf("3 * (x - 2) = x + 4"),
            QuestionForm::kEquation);
  EXPECT_EQ(SchoolTypography::FormOf("5 = 2x - 1"), QuestionForm::kEquation);
  // Lines outside the notation are told by their marks.
  EXPECT_EQ(SchoolTypography::FormOf("□ + y = 1"), QuestionForm::kUnknown);
  EXPECT_EQ(SchoolTypography::FormOf("y / 5 = ?……?"), QuestionForm::kRemainder);
  EXPECT_EQ(SchoolTypography::FormOf("y + 1 = 2"), QuestionForm::kResult);
}

TEST(ChineseNumeralTest, CountsSectionsAsSchoolsDo) {
  const std::pair<int, const char*> cases[] = {
      {1, "一"},      {9, "九"},      {10, "十"},   {11, "十一"}, {20, "二十"},
      {35, "三十五"}, {99, "九十九"}, {100, "100"}, {0, "0"}};
  for (const auto& [number, numeral] : cases) {
    EXPECT_EQ(ChineseNumeral(number), numeral) << number;
  }
}

}  // namespace
