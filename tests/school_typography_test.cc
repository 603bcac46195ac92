// Questions and answers as a printed paper sets them, shown as one string per
// case: a blank as [____] or [（）], its answer inside it ([7]), a stacked
// fraction as {numerator|denominator}, a radicand as √<...>.

#include "print/school_typography.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/chinese_numeral.h"

namespace {

using Kind = QuestionPiece::Kind;

std::string ShowRuns(const std::vector<NotationRun>& runs) {
  std::string shown;
  for (const NotationRun& run : runs) {
    if (run.style == NotationRun::Style::kRadicand) {
      shown += "<" + run.text + ">";
    } else if (run.style == NotationRun::Style::kSuperscript) {
      shown += "^" + run.text;
    } else {
      shown += run.text;
    }
  }
  return shown;
}

std::string ShowParts(const std::vector<AnswerPart>& parts) {
  std::string shown;
  for (const AnswerPart& part : parts) {
    shown += part.stacked
                 ? "{" + ShowRuns(part.numerator) + "|" + part.denominator + "}"
                 : ShowRuns(part.runs);
  }
  return shown;
}

std::string ShowPieces(const std::vector<QuestionPiece>& pieces) {
  std::string shown;
  for (const QuestionPiece& piece : pieces) {
    switch (piece.kind) {
      case Kind::kText:
        shown += ShowRuns(piece.runs);
        break;
      case Kind::kLineBlank:
        shown += "[" + (piece.answer.empty() ? "____" : piece.answer) + "]";
        break;
      case Kind::kBracketBlank:
        shown += "[" + (piece.answer.empty() ? "（）" : piece.answer) + "]";
        break;
    }
  }
  return shown;
}

struct PieceCase {
  const char* question;
  const char* answer;
  const char* shown;
};

TEST(SchoolTypographyTest, QuestionsGetTheirBlanksByForm) {
  const PieceCase cases[] = {
      {"3 + 5 = ?", "", "3 + 5 = [____]"},
      {"3 + 5 = ?", "8", "3 + 5 = [8]"},
      {"(3 + 5) * 2 = ?", "16", "(3 + 5) × 2 = [16]"},
      // A decimal alone follows the question without "=".
      {"sin(1°) - 3 = ?", "≈ -2.98", "sin 1° − 3 [≈ -2.98]"},
      {"□ + 5 = 12", "", "[（）] + 5 = 12"},
      {"□ + 5 = 12", "7", "[7] + 5 = 12"},
      {"20 - □ = 12", "8", "20 − [8] = 12"},
      {"17 / 5 = ?……?", "", "17 ÷ 5 = [（）]……[（）]"},
      {"17 / 5 = ?……?", "3……2", "17 ÷ 5 = [3]……[2]"},
      // An answer of another form goes whole into the first bracket.
      {"17 / 0 = ?……?", "无意义", "17 ÷ 0 = [无意义]……[（）]"},
      {"sqrt(8) * 2 = ?", "4√2", "√<8> × 2 = [4√2]"},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ShowPieces(SchoolTypography::Pieces(
                  c.question, SchoolTypography::FormOf(c.question), c.answer)),
              c.shown);
  }
}

TEST(SchoolTypographyTest, FormIsToldFromTheText) {
  EXPECT_EQ(SchoolTypography::FormOf("□ + 5 = 12"), QuestionForm::kUnknown);
  EXPECT_EQ(SchoolTypography::FormOf("17 / 5 = ?……?"),
            QuestionForm::kRemainder);
  EXPECT_EQ(SchoolTypography::FormOf("17 / 5 = ?"), QuestionForm::kResult);
  EXPECT_EQ(SchoolTypography::FormOf("(3 + 5) * 2 = ?"), QuestionForm::kResult);
}

struct PartCase {
  const char* answer;
  bool mixed_numbers;
  const char* shown;
};

TEST(SchoolTypographyTest, FractionsAreStackedAndMixedAtPrimaryLevel) {
  const PartCase cases[] = {
      {"58", false, "58"},
      {"1/8 ≈ 0.13", false, "{1|8} ≈ 0.13"},
      {"7/2 = 3.50", false, "{7|2} = 3.50"},
      {"7/2 = 3.50", true, "{7|2} = 3{1|2} = 3.50"},
      {"-7/2 = -3.50", true, "−{7|2} = −3{1|2} = −3.50"},
      // A proper fraction has no mixed number.
      {"3/4 = 0.75", true, "{3|4} = 0.75"},
      {"-73/76 + 2√3/3 - 45√93 ≈ -432.77", false,
       "−{73|76} + {2√<3>|3} − 45√<93> ≈ −432.77"},
      // A root over a number is no whole-number fraction: never mixed.
      {"√3/2 ≈ 0.87", true, "{√<3>|2} ≈ 0.87"},
      {"3……2", true, "3……2"},
      {"无意义", true, "无意义"},
      // Not fractions: a slash with nothing before it or no digits after.
      {"/2", true, "/2"},
      {"3/x", true, "3/x"},
      {"", true, ""},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(
        ShowParts(SchoolTypography::AnswerParts(c.answer, c.mixed_numbers)),
        c.shown);
  }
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
