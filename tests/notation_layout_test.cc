// The layout of questions and answers in school notation, one compact dump
// per case (notation_show.h): frac[3|4] a stacked fraction, √[...] a
// radical, sup[base|exponent] a raised exponent, (...) brackets that grow,
// {x} the unknown in italics, [□] a blank.

#include "notation/notation_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/question_tree.h"
#include "notation_show.h"

namespace {

using notation_show::Dump;

struct Case {
  std::string text;
  std::string shown;
};

// Every question must be one the reader reads: the layout of a line it
// cannot read is another path, tested below.
void ExpectQuestions(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    QuestionTree tree;
    ASSERT_TRUE(QuestionReader::Read(c.text, &tree)) << c.text;
    EXPECT_EQ(Dump(NotationLayout::OfTree(tree)), c.shown) << c.text;
    EXPECT_EQ(Dump(NotationLayout::OfQuestion(c.text)), c.shown) << c.text;
  }
}

TEST(NotationLayoutTest, OperatorsAndNumbersAsSchoolsWriteThem) {
  ExpectQuestions({
      {"23 + 5 * 7 = ?", "23 + 5 × 7"},
      {"100 / 4 - 99 = ?", "100 ÷ 4 − 99"},
      {"8 / 4 / 2", "8 ÷ 4 ÷ 2"},
      {"3.25 + 0.5 = ?", "3.25 + 0.5"},
      // Fractions and mixed numbers stack: 2¾ is 2 and a stacked ¾.
      {"frac(3,4) - mixed(2,1,3) = ?", "frac[3|4] − 2frac[1|3]"},
      {"mixed(2,3,4) / 0.25 = ?", "2frac[3|4] ÷ 0.25"},
      // The minus sign, unary or binary; a negative number after an
      // operator keeps the brackets it is written in.
      {"-7 + 3 = ?", "−7 + 3"},
      {"3 - (-7) = ?", "3 − (−7)"},
      {"(-frac(3,4)) * 2 = ?", "(−frac[3|4]) × 2"},
      {"-mixed(1,1,2) + 1 = ?", "−1frac[1|2] + 1"},
  });
}

// Brackets nest as a school paper writes them: [ ] around round ones,
// { } around [ ]; a fraction, exponent or absolute value starts afresh.
TEST(NotationLayoutTest, NestedBracketsAsSchoolsWriteThem) {
  ExpectQuestions({
      {"2 * ((1 + 2) * (3 - 1)) = ?", "2 × [(1 + 2) × (3 − 1)]"},
      {"156 / (78 / (98 - 72)) = ?", "156 ÷ [78 ÷ (98 − 72)]"},
      {"(127 - (182 - 94)) / 3 = ?", "[127 − (182 − 94)] ÷ 3"},
      {"2 * (40 - (3 + (6 - 2)) * 5) = ?", "2 × {40 − [3 + (6 − 2)] × 5}"},
      // Side by side, each pair nests on its own.
      {"(1 + 2) * (3 - (4 - 2)) = ?", "(1 + 2) × [3 − (4 − 2)]"},
      // A negative number's brackets and a power's base count as a pair.
      {"(3 - (-7)) * 2 = ?", "[3 − (−7)] × 2"},
      {"(1 - (-2)^3) * 2 = ?", "[1 − sup[(−2)|3]] × 2"},
      {"2^(3 - (1 + 1)) = ?", "sup[2|3 − (1 + 1)]"},
      {"abs(-2 * (1 + 2)) + 1 = ?", "|−2 × (1 + 2)| + 1"},
      {"3 * (x - (2 - x)) = x + 4", "3[{x} − (2 − {x})] = {x} + 4"},
  });
}

TEST(NotationLayoutTest, PowersRootsAndAbsoluteValues) {
  ExpectQuestions({
      {"12 * sqrt(42) - 5^2 / tan(30°) = ?", "12 × √[42] − sup[5|2] ÷ tan 30°"},
      {"-3^2 = ?", "−sup[3|2]"},
      {"(-2)^3 = ?", "sup[(−2)|3]"},
      // The exponent's brackets go: the minus is raised with it.
      {"2^(-3) = ?", "sup[2|−3]"},
      {"8^frac(2,3) + 16^(-frac(1,2)) = ?",
       "sup[8|frac[2|3]] + sup[16|−frac[1|2]]"},
      // A fraction, a root or a logarithm raised is bracketed first.
      {"frac(2,3)^2 = ?", "sup[(frac[2|3])|2]"},
      {"mixed(1,1,2)^2 = ?", "sup[(1frac[1|2])|2]"},
      {"sqrt(3)^2 + cbrt(2)^3 = ?", "sup[(√[3])|2] + sup[(∛[2])|3]"},
      {"abs(-2)^3 = ?", "sup[|−2||3]"},
      {"0.5^2 = ?", "sup[0.5|2]"},
      {"sqrt(49) - 3^2 = ?", "√[49] − sup[3|2]"},
      {"sqrt(3^2 + 4^2) = ?", "√[sup[3|2] + sup[4|2]]"},
      {"sqrt(frac(1,4)) = ?", "√[frac[1|4]]"},
      {"cbrt(-8) + abs(-5) = ?", "∛[−8] + |−5|"},
      {"abs(3 - 7) * 2 = ?", "|3 − 7| × 2"},
      // A coefficient stands against its root, no ×.
      {"2sqrt(3) * 3sqrt(6) = ?", "2√[3] × 3√[6]"},
      {"frac(1,2)sqrt(3) + 1 = ?", "frac[1|2]√[3] + 1"},
  });
}

TEST(NotationLayoutTest, AnglesAndLogarithms) {
  ExpectQuestions({
      {"sin(150°) + cos(-60°) = ?", "sin 150° + cos(−60°)"},
      {"tan(405°) - sin(-390°) = ?", "tan 405° − sin(−390°)"},
      // Radians with π, stacked over their denominator.
      {"sin(pi/6) * tan(-pi/4) = ?", "sin frac[π|6] × tan(−frac[π|4])"},
      {"cos(2pi/3) - sin(pi) = ?", "cos frac[2π|3] − sin π"},
      {"cos(-pi) + tan(2pi) = ?", "cos(−π) + tan 2π"},
      // A power of sin raises its exponent after the name.
      {"sin(30°)^2 + cos(-30°)^2 = ?", "sup[sin|2] 30° + sup[cos|2](−30°)"},
      {"log(2,8) + lg(100) = ?", "sub[log|2]8 + lg 100"},
      {"lg(2) + lg(5) = ?", "lg 2 + lg 5"},
      {"log(3,frac(1,9)) = ?", "sub[log|3]frac[1|9]"},
      {"lg(2 * 50) - log(2,4 * 8) = ?", "lg(2 × 50) − sub[log|2](4 × 8)"},
      {"lg((2 + 8)) = ?", "lg(2 + 8)"},
      {"lg(100)^2 + log(2,8)^2 = ?", "sup[(lg 100)|2] + sup[(sub[log|2]8)|2]"},
  });
}

TEST(NotationLayoutTest, TimesGoesWhereSchoolsLeaveItOut) {
  ExpectQuestions({
      {"3 * (x - 2) = x + 4", "3({x} − 2) = {x} + 4"},
      {"2 * x + 1 = 7", "2{x} + 1 = 7"},
      {"-2 * x = 6", "−2{x} = 6"},
      {"0.5 * x = 3", "0.5{x} = 3"},
      {"frac(1,2) * (x + 4) = 5", "frac[1|2]({x} + 4) = 5"},
      {"x * (x + 1) = 6", "{x}({x} + 1) = 6"},
      {"(x + 1) * (x - 1) = 3", "({x} + 1)({x} − 1) = 3"},
      {"2 * x^2 = 8", "2sup[{x}|2] = 8"},
      {"2x * (x + 1) = 4", "2{x}({x} + 1) = 4"},
      // × stays before a number, a bracket of numbers, between x and x,
      // and after a root or a quotient.
      {"3 * 4 = ?", "3 × 4"},
      {"3 * (-2) = ?", "3 × (−2)"},
      {"(3 + 5) * 2 = ?", "(3 + 5) × 2"},
      {"2 * (3 + 4) = ?", "2 × (3 + 4)"},
      {"x * 2 = 8", "{x} × 2 = 8"},
      {"x * x = 4", "{x} × {x} = 4"},
      {"(x + 1) * x = 2", "({x} + 1) × {x} = 2"},
      {"sqrt(2) * x = 2", "√[2] × {x} = 2"},
      {"x / 2 * x = 8", "{x} ÷ 2 × {x} = 8"},
      {"mixed(1,1,2) * x = 3", "1frac[1|2] × {x} = 3"},
      // Coefficients as written.
      {"2x + 3 = 11", "2{x} + 3 = 11"},
      {"frac(1,2)x - 1 = 0", "frac[1|2]{x} − 1 = 0"},
      {"5 = 2x - 1", "5 = 2{x} − 1"},
      {"x / 4 = 2.5", "{x} ÷ 4 = 2.5"},
  });
}

TEST(NotationLayoutTest, BlanksStandWhereThePupilWrites) {
  ExpectQuestions({
      {"□ + 5 = 12", "[□] + 5 = 12"},
      {"60 / □ = 7.5", "60 ÷ [□] = 7.5"},
      {"(□ + 3) * 2 = 16", "([□] + 3) × 2 = 16"},
      {"□ - 5 = -3", "[□] − 5 = −3"},
      {"17 / 5 = ?……?", "17 ÷ 5 = [?]……[?]"},
  });
}

// A line the reader cannot read is set as the flat runs set it, roots and
// squares recognised, everything else as written.
TEST(NotationLayoutTest, LinesOfNoQuestionPassThroughAsWritten) {
  const std::vector<Case> cases = {
      {"sqrt(2) + y^2 = ?", "√[2] + sup[y|2]"},
      {"sqrt(42 + x^y", "sqrt(42 + x^y"},
      {"1 + 2 = ? = ?", "1 + 2 = ?"},
      {"3 * -2 = ?", "3 × −2"},
      {"log(5) = ?", "log(5)"},
      {"<b>&<i> = ?", "<b>&<i>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    QuestionTree tree;
    EXPECT_FALSE(QuestionReader::Read(c.text, &tree)) << c.text;
    EXPECT_EQ(Dump(NotationLayout::OfQuestion(c.text)), c.shown) << c.text;
  }
  // Past the reader's limits a long line of roots is still set as roots.
  std::string roots;
  for (int i = 0; i < 120; ++i) roots += "sqrt(99) * ";
  std::string shown;
  for (int i = 0; i < 120; ++i) shown += "√[99] × ";
  EXPECT_EQ(Dump(NotationLayout::OfQuestion(roots + "1 = ?")), shown + "1");
}

struct AnswerCase {
  std::string answer;
  bool mixed_numbers;
  std::string shown;
};

TEST(NotationLayoutTest, AnswersStackTheirFractionsWithMinusSigns) {
  const AnswerCase cases[] = {
      {"58", false, "58"},
      {"-99999999", false, "−99999999"},
      {"5/6", false, "frac[5|6]"},
      {"-7/4", false, "−frac[7|4]"},
      {"-7/4", true, "−frac[7|4] = −1frac[3|4]"},
      {"4.7", true, "4.7"},
      {"x = 5/3", false, "{x} = frac[5|3]"},
      {"x = 5/3", true, "{x} = frac[5|3] = 1frac[2|3]"},
      {"x = -2", false, "{x} = −2"},
      {"5√3", false, "5√[3]"},
      {"2∛3 - 1", false, "2∛[3] − 1"},
      {"-√3/2 ≈ -0.87", false, "−frac[√[3]|2] ≈ −0.87"},
      {"3……2", true, "3……2"},
      {"1/8 ≈ 0.13", false, "frac[1|8] ≈ 0.13"},
      {"7/2 = 3.50", false, "frac[7|2] = 3.50"},
      {"7/2 = 3.50", true, "frac[7|2] = 3frac[1|2] = 3.50"},
      {"-7/2 = -3.50", true, "−frac[7|2] = −3frac[1|2] = −3.50"},
      // A proper fraction has no mixed number, nor has a root over one.
      {"3/4 = 0.75", true, "frac[3|4] = 0.75"},
      {"√3/2 ≈ 0.87", true, "frac[√[3]|2] ≈ 0.87"},
      {"43 + √42 ≈ 49.48", false, "43 + √[42] ≈ 49.48"},
      {"-73/76 + √93 ≈ 8.68", false, "−frac[73|76] + √[93] ≈ 8.68"},
      {"2√3/3 - 45√3 ≈ -76.79", false, "frac[2√[3]|3] − 45√[3] ≈ −76.79"},
      {"-73/76 + 2√3/3 - 45√93 ≈ -432.77", false,
       "−frac[73|76] + frac[2√[3]|3] − 45√[93] ≈ −432.77"},
      {"-1 + √3/2 ≈ -0.13", false, "−1 + frac[√[3]|2] ≈ −0.13"},
      {"≈ 0.17", false, "≈ 0.17"},
      {"无意义", true, "无意义"},
      {"无法计算", true, "无法计算"},
      // A radical sign without digits has no radicand; a slash with
      // nothing before it or no digits after it is no fraction.
      {"√", true, "√"},
      {"√x", true, "√{x}"},
      {"/2", true, "/2"},
      {"-/2", true, "−/2"},
      {"3/x", true, "3/{x}"},
      {"1/2/3", true, "1/2/3"},
      {"max", true, "max"},
      {"", true, ""},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(Dump(NotationLayout::OfAnswer(c.answer, c.mixed_numbers)),
              c.shown)
        << c.answer;
  }
}

TEST(NotationLayoutTest, TellsRowsThatStackFromFlatOnes) {
  struct Shape {
    std::string question;
    bool stacks;
    bool flat;
  };
  for (const Shape& c :
       {Shape{"1 + 2 = ?", false, true}, Shape{"sqrt(2) + 1 = ?", false, false},
        Shape{"frac(1,2) + 1 = ?", true, false},
        Shape{"(sqrt(frac(1,2)) + 1) * 2 = ?", true, false},
        Shape{"2^frac(1,2) = ?", true, false}}) {
    const NotationRow row = NotationLayout::OfQuestion(c.question);
    EXPECT_EQ(NotationLayout::Stacks(row), c.stacks) << c.question;
    EXPECT_EQ(NotationLayout::IsFlat(row), c.flat) << c.question;
  }
}

// Neighbouring text of one style is one item; x is an item of its own.
TEST(NotationLayoutTest, JoinsTextOfOneStyle) {
  const NotationRow row = NotationLayout::OfQuestion("2 * x + 13 = 7");
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].text, "2");
  EXPECT_EQ(row[1].text, "x");
  EXPECT_EQ(row[1].style, NotationItem::Style::kVariable);
  EXPECT_EQ(row[2].text, " + 13 = 7");
  EXPECT_EQ(row[2].style, NotationItem::Style::kPlain);
}

}  // namespace
