// The tests' own judge of the curriculum, tested: its exact numbers, its
// reading and values of every form of the notation, the facts the rows
// read, every row on questions that fit and questions that do not, and
// answer texts held against the values. The program's answers appear only
// as a second opinion, never inside the oracle.

#include "curriculum_oracle.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"
#include "oracle/facts.h"
#include "oracle/surd.h"
#include "oracle/value.h"

namespace {

using oracle::Form;
using oracle::OperandKind;
using oracle::QuestionFacts;
using oracle::Status;
using oracle::Surd;
using oracle::Value;

// What the oracle makes of a question, in one word or its exact answer.
std::string Describe(const std::string& text) {
  QuestionFacts facts;
  std::string error;
  if (!facts.Read(text, &error)) return "unreadable";
  const oracle::Answer& answer = facts.answer();
  switch (answer.value.status) {
    case Status::kUndefined:
      return "undefined";
    case Status::kInexact:
      return "inexact";
    case Status::kNoSingleValue:
      return "no single value";
    case Status::kExact:
      break;
  }
  if (facts.form() == Form::kRemainder) {
    return answer.quotient.get_str() + "……" + answer.remainder.get_str();
  }
  return facts.SimplestAnswer();
}

struct Case {
  std::string text;
  std::string expected;
};

void ExpectDescribed(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(c.text), c.expected) << c.text;
  }
}

Surd Root(long n) { return Surd::Term(1, n); }

TEST(OracleSurdTest, ProductsInversesAndSignsAreExact) {
  // √6 · √10 = 2√15, (1 + √2)(1 - √2) = -1.
  EXPECT_EQ(Root(6) * Root(10), Surd::Term(2, 15));
  EXPECT_EQ((Surd(1) + Root(2)) * (Surd(1) - Root(2)), Surd(-1));
  // 1 / (1 + √2 + √3), rationalised through two conjugates, times itself
  // back is 1.
  const Surd three_terms = Surd(1) + Root(2) + Root(3);
  Surd inverse;
  ASSERT_TRUE(three_terms.Inverse(&inverse));
  EXPECT_EQ(inverse * three_terms, Surd(1));
  EXPECT_EQ(inverse.Text(), "1/2 + √2/4 - √6/4");
  EXPECT_FALSE(Surd().Inverse(&inverse));
  struct SignCase {
    Surd value;
    int sign;
  };
  const SignCase signs[] = {
      {Root(2) + Root(3) - Root(10), -1},                // 3.146 - 3.162
      {Root(2) + Root(3) - Surd(mpq_class(31, 10)), 1},  // 3.146 - 3.1
      {Surd(mpq_class(7, 5)) - Root(2), -1},             // 1.4 - 1.414
      {Root(6) - Root(2) - Root(3) + Surd(1), 1},
      {Surd(), 0},
  };
  for (const SignCase& c : signs) {
    int sign = 2;
    ASSERT_TRUE(c.value.Sign(&sign)) << c.value.Text();
    EXPECT_EQ(sign, c.sign) << c.value.Text();
  }
  Surd root;
  ASSERT_TRUE(Surd::SquareRoot(mpq_class(8, 9), &root));
  EXPECT_EQ(root.Text(), "2√2/3");
  EXPECT_FALSE(Surd::SquareRoot(mpq_class(-1), &root));
  Surd power;
  ASSERT_TRUE((Surd(1) + Root(2)).Power(-2, &power));
  EXPECT_EQ(power.Text(), "3 - 2√2");
  EXPECT_FALSE(Surd().Power(0, &power));
  EXPECT_FALSE(Surd(2).Power(1L << 20, &power));
}

TEST(OracleValueTest, LogarithmsCancelThroughTheirPrimes) {
  Value lg2;
  Value lg5;
  Value sum;
  ASSERT_TRUE(Value::Logarithm(Surd(10), Surd(2), &lg2));
  ASSERT_TRUE(Value::Logarithm(Surd(10), Surd(5), &lg5));
  EXPECT_FALSE(lg2.IsSurd());
  ASSERT_TRUE(Value::Add(lg2, lg5, &sum));
  ASSERT_TRUE(sum.IsSurd());
  EXPECT_EQ(sum.AsSurd(), Surd(1));
  Value difference;
  ASSERT_TRUE(Value::Subtract(lg2, lg5, &difference));
  EXPECT_FALSE(difference.IsSurd());
  EXPECT_FALSE(difference == Value());
  Value quotient;
  ASSERT_TRUE(Value::Divide(lg2, lg2, &quotient));
  EXPECT_EQ(quotient.AsSurd(), Surd(1));
  EXPECT_FALSE(Value::Divide(lg2, Value(), &quotient));
}

TEST(OracleValueTest, EveryFormOfTheNotation) {
  ExpectDescribed({
      // Whole numbers, decimals, fractions and mixed numbers.
      {"100 * 94 + 13 = ?", "9413"},
      {"(3 + 5) * 2 = ?", "16"},
      {"3.25 + 1.45 = ?", "47/10"},
      {"0.1 + 0.2 = ?", "3/10"},
      {"0.05 * 2 = ?", "1/10"},
      {"frac(3,4) - frac(5,2) = ?", "-7/4"},
      {"mixed(2,3,4) * 4 = ?", "11"},
      {"frac(3,0) = ?", "undefined"},
      {"3 + 4", "7"},
      // Negative numbers and powers: -3^2 is -(3^2).
      {"-7 + 3 = ?", "-4"},
      {"3 - (-7) = ?", "10"},
      {"(-frac(3,4)) * 4 = ?", "-3"},
      {"-3^2 = ?", "-9"},
      {"(-3)^2 = ?", "9"},
      {"(-2)^3 = ?", "-8"},
      {"2^(-3) = ?", "1/8"},
      {"(frac(2,3))^(-2) = ?", "9/4"},
      {"0^0 = ?", "undefined"},
      {"8^frac(2,3) = ?", "4"},
      {"16^(-frac(1,2)) = ?", "1/4"},
      {"4^frac(1,4) = ?", "√2"},
      {"2^frac(1,2) = ?", "√2"},
      {"2^frac(1,3) = ?", "inexact"},
      {"(-8)^frac(1,3) = ?", "undefined"},
      // Roots, coefficients, abs.
      {"sqrt(68) = ?", "2√17"},
      {"sqrt(frac(8,9)) = ?", "2√2/3"},
      {"sqrt(0.25) = ?", "1/2"},
      {"sqrt(-4) = ?", "undefined"},
      {"sqrt(2 + sqrt(3)) = ?", "inexact"},
      {"cbrt(-8) = ?", "-2"},
      {"cbrt(frac(27,64)) = ?", "3/4"},
      {"cbrt(2) = ?", "inexact"},
      {"cbrt(2sqrt(2)) = ?", "√2"},
      {"2sqrt(3) * 3sqrt(2) = ?", "6√6"},
      {"frac(1,2)sqrt(8) = ?", "√2"},
      {"78 / sqrt(97) / 10 * sqrt(87) / 9^2 = ?", "13√8439/13095"},
      {"1 / (sqrt(2) + sqrt(3)) = ?", "-√2 + √3"},
      {"abs(-5) = ?", "5"},
      {"abs(1 - sqrt(2)) = ?", "-1 + √2"},
      // Angles in degrees of any size and sign, and in radians.
      {"sin(15°) = ?", "-√2/4 + √6/4"},
      {"tan(75°) = ?", "2 + √3"},
      {"cos(-60°) = ?", "1/2"},
      {"sin(210°) = ?", "-1/2"},
      {"tan(225°) = ?", "1"},
      {"cos(720°) = ?", "1"},
      {"sin(-390°) = ?", "-1/2"},
      {"tan(270°) = ?", "undefined"},
      {"tan(-90°) = ?", "undefined"},
      {"sin(10°) = ?", "inexact"},
      {"sin(pi/6) = ?", "1/2"},
      {"cos(2pi/3) = ?", "-1/2"},
      {"tan(-pi/4) = ?", "-1"},
      {"cos(-pi) = ?", "-1"},
      {"sin(100pi/3) = ?", "-√3/2"},
      {"tan(pi/12) * tan(5pi/12) = ?", "1"},
      {"tan(pi/2) = ?", "undefined"},
      {"sin(pi/7) = ?", "inexact"},
      // Logarithms and their laws.
      {"log(2,8) = ?", "3"},
      {"lg(100) = ?", "2"},
      {"log(4,8) = ?", "3/2"},
      {"log(frac(1,2),4) = ?", "-2"},
      {"lg(sqrt(10)) = ?", "1/2"},
      {"log(2sqrt(2),8) = ?", "2"},
      {"lg(2) + lg(5) = ?", "1"},
      {"log(2,32) - log(2,4) = ?", "3"},
      {"2 * lg(5) + lg(4) = ?", "2"},
      {"log(2,3) * log(3,8) = ?", "3"},
      {"lg(8) / lg(2) = ?", "3"},
      {"log(9,27) + log(8,4) = ?", "13/6"},
      {"lg(2)^2 + 2 * lg(2) * lg(5) + lg(5)^2 = ?", "1"},
      {"lg(3) = ?", "inexact"},
      {"log(1,5) = ?", "undefined"},
      {"log(2,-4) = ?", "undefined"},
      {"log(-2,8) = ?", "undefined"},
      // Nested brackets.
      {"((2 + 3) * (4 - 1) + 1) * 2 = ?", "32"},
      {"5 + cos(90°) * tan(89°) = ?", "5"},
      // The unknown form: the box solved.
      {"□ + 5 = 12", "7"},
      {"□ * 2.5 = 10", "4"},
      {"(□ - 1.5) * 2 = 1", "2"},
      {"30 / □ = 6", "5"},
      {"□^3 = -8", "-2"},
      {"□^(-1) = 4", "1/4"},
      {"□^frac(1,2) = 3", "9"},
      {"2^(□) = 8", "3"},
      {"cbrt(□) = -2", "-8"},
      {"lg(□) = 2", "100"},
      {"log(□,8) = 3", "2"},
      {"log(2,□) = 5", "32"},
      {"□^2 = 4", "no single value"},
      {"abs(□) = 3", "no single value"},
      {"sqrt(□) = -2", "no single value"},
      {"□ * 0 = 5", "no single value"},
      // The remainder form.
      {"17 / 5 = ?……?", "3……2"},
      {"3 / 5 = ?……?", "0……3"},
      {"7 / 0 = ?……?", "undefined"},
      // Equations, linear once expanded.
      {"3 * (x - 2) = x + 4", "5"},
      {"3x = 5", "5/3"},
      {"x / 4 = 2.5", "10"},
      {"2.5x = 6.25", "5/2"},
      {"frac(1,2)x - 3 = frac(1,3)", "20/3"},
      {"x * lg(3) = lg(9)", "2"},
      {"(x + 1) * (x - 1) = x * x + x", "-1"},
      {"5 = x", "5"},
      {"x - x = 1", "no single value"},
      {"x * x = 4", "no single value"},
      {"1 / x = 2", "no single value"},
      {"x / 0 = 3", "undefined"},
  });
}

TEST(OracleValueTest, TextsOffTheNotationDoNotRead) {
  for (const std::string text : {
           "",
           "3 +4 = ?",
           "3  + 4 = ?",
           "3 - -7 = ?",
           "2^3^2 = ?",
           "3.50 + 1 = ?",
           ".5 + 1 = ?",
           "05 + 1 = ?",
           "(3 + 4 = ?",
           "3 + 4) = ?",
           "sqrt 4 = ?",
           "2sqrt(3)^2 = ?",
           "sin(30) = ?",
           "sin(1pi) = ?",
           "sin(pi/1) = ?",
           "sin(30.5°) = ?",
           "2^0.5 = ?",
           "frac(1.5,2) = ?",
           "x + □ = 3",
           "□ + □ = 4",
           "□ + 1 = 2 + 3",
           "3 + 4 = ?……?",
           "(17) / 5 = ?……?",
           "3 + x = ?",
           "foo(3) = ?",
           "3 ^ 2 = ?",
           "1234567890123456789 + 1 = ?",
           "3 + 4 = ? ",
       }) {
    QuestionFacts facts;
    std::string error;
    EXPECT_FALSE(facts.Read(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(OracleFactsTest, StepsOperandsBracketsAndCarries) {
  QuestionFacts facts;
  std::string error;
  ASSERT_TRUE(facts.Read("5 * (24 - 9) + 2sqrt(3) - (-7) = ?", &error))
      << error;
  EXPECT_EQ(facts.StepCount(), 4);  // the coefficient is no step
  EXPECT_EQ(facts.steps().size(), 5u);
  ASSERT_EQ(facts.operands().size(), 5u);
  const OperandKind kinds[] = {OperandKind::kWhole, OperandKind::kWhole,
                               OperandKind::kWhole, OperandKind::kRoot,
                               OperandKind::kInteger};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(facts.operands()[i].kind, kinds[i]) << i;
  }
  EXPECT_TRUE(facts.operands()[4].negative);
  ASSERT_EQ(facts.brackets().size(), 2u);
  EXPECT_TRUE(facts.brackets()[0].grouping);
  EXPECT_TRUE(facts.brackets()[0].changes_value);
  EXPECT_TRUE(facts.brackets()[1].sign);
  EXPECT_TRUE(facts.brackets()[1].needed);
  EXPECT_EQ(facts.negatives(), 1);
  EXPECT_EQ(facts.SimplestAnswer(), "82 + 2√3");

  struct Trivial {
    std::string text;
    std::string trivial;  // of some step; "" when none is trivial
  };
  const Trivial trivials[] = {
      {"7 + 0 = ?", "+ 0"},
      {"0 + 7 = ?", "+ 0"},
      {"7 - 0 = ?", "- 0"},
      {"7 - 7 + 3 = ?", "a - a"},
      {"(5 - 4) * 7 = ?", "× 1"},
      {"7 * 0 + 1 = ?", "× 0"},
      {"7 / 1 = ?", "÷ 1"},
      {"7 / 7 + 3 = ?", "a ÷ a"},
      {"0 / 7 + 3 = ?", "0 ÷ a"},
      {"1x + 2 = 5", "× 1"},
      {"x * 1 = 5", "× 1"},
      {"3 - frac(6,2) + 1 = ?", "a - a"},
      // A root, power or angle alone is never the trivial part.
      {"sin(90°) * 3 = ?", ""},
      {"cos(90°) + 3 = ?", ""},
      {"1^2 * 5 = ?", ""},
      {"sqrt(4) - 2 = ?", ""},
      {"sqrt(4) - 2 + 1 = ?", "+ 0"},  // a computed 0 is no root
      {"5^0 * 3 = ?", ""},
      {"lg(10) * 3 = ?", ""},
      {"3 - 2 = ?", ""},
  };
  for (const Trivial& t : trivials) {
    QuestionFacts f;
    ASSERT_TRUE(f.Read(t.text, &error)) << t.text;
    std::set<std::string> found;
    for (const oracle::StepFact& step : f.steps()) {
      if (!step.trivial.empty()) found.insert(step.trivial);
    }
    if (t.trivial.empty()) {
      EXPECT_TRUE(found.empty()) << t.text << ": " << *found.begin();
    } else {
      EXPECT_TRUE(found.contains(t.trivial)) << t.text;
    }
  }

  struct Column {
    std::string text;
    bool carry;
    bool borrow;
  };
  const Column columns[] = {
      {"15 + 4 = ?", false, false},   {"15 + 7 = ?", true, false},
      {"17 - 4 = ?", false, false},   {"13 - 5 = ?", false, true},
      {"456 + 378 = ?", true, false}, {"402 - 101 = ?", false, false},
      {"402 - 109 = ?", false, true}, {"4 - 9 = ?", false, false},
  };
  for (const Column& c : columns) {
    QuestionFacts f;
    ASSERT_TRUE(f.Read(c.text, &error)) << c.text;
    EXPECT_EQ(f.steps()[0].carry, c.carry) << c.text;
    EXPECT_EQ(f.steps()[0].borrow, c.borrow) << c.text;
  }
}

TEST(OracleFactsTest, ABracketChangesTheValueOnlyWhereItCounts) {
  struct BracketCase {
    std::string text;
    bool grouping;
    bool sign;
    bool needed;
    bool changes;
  };
  const BracketCase cases[] = {
      {"22 + (36 + 73) = ?", true, false, false, false},
      {"4 * (10 * 13) + 9 = ?", true, false, false, false},
      {"(3 + 5) * 2 = ?", true, false, false, true},
      {"80 - (23 + 17) = ?", true, false, false, true},
      {"(7 + 5) - 3 = ?", true, false, false, false},
      {"3 - (-7) = ?", false, true, true, false},
      {"(-7) + 3 = ?", false, true, false, false},
      {"(-2)^3 = ?", false, true, false, false},
      {"2^(-3) = ?", false, true, true, false},
      {"(frac(4,9))^frac(3,2) = ?", false, false, false, false},
      {"3 * (x - 2) = x + 4", true, false, false, true},
      {"(□ - 1.5) * 2 = 1", true, false, false, true},
      {"(□ + 1) + 2 = 5", true, false, false, false},
  };
  for (const BracketCase& c : cases) {
    QuestionFacts facts;
    std::string error;
    ASSERT_TRUE(facts.Read(c.text, &error)) << c.text;
    ASSERT_EQ(facts.brackets().size(), 1u) << c.text;
    const oracle::BracketFact& b = facts.brackets()[0];
    EXPECT_EQ(b.grouping, c.grouping) << c.text;
    EXPECT_EQ(b.sign, c.sign) << c.text;
    EXPECT_EQ(b.needed, c.needed) << c.text;
    EXPECT_EQ(b.changes_value, c.changes) << c.text;
  }
}

TEST(CurriculumRowsTest, OneRowPerUnit) {
  const std::vector<std::string>& names = curriculum_oracle::RowNames();
  EXPECT_EQ(names.size(), 43u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 43u);
  EXPECT_EQ(names.front(), "10以内加减法");
  EXPECT_EQ(names.back(), "两角和差与二倍角");
  for (const std::string name :
       {"20以内进位加法", "异分母分数加减法", "四则混合运算（带括号）",
        "锐角三角函数（特殊角）", "100以内加减法（两步）"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  EXPECT_EQ(curriculum_oracle::ReasonQuestionAgainstRow("初中二次根式化简",
                                                        "sqrt(12) = ?"),
            "no row is named 初中二次根式化简");
}

struct RowCase {
  std::string row;
  std::string question;
  // "" when the question fits; else a part of the reason.
  std::string reason;
};

void ExpectRows(const std::vector<RowCase>& cases) {
  for (const RowCase& c : cases) {
    const std::string reason =
        curriculum_oracle::ReasonQuestionAgainstRow(c.row, c.question);
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "") << c.row << ": " << c.question;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos)
          << c.row << ": " << c.question << " gave \"" << reason << "\"";
    }
  }
}

TEST(CurriculumRowsTest, FirstAndSecondGrade) {
  ExpectRows({
      {"10以内加减法", "3 + 4 = ?", ""},
      {"10以内加减法", "9 - 3 = ?", ""},
      {"10以内加减法", "7 + 0 = ?", "trivial step + 0"},
      {"10以内加减法", "8 + 5 = ?", "the answer = 13 is not in 0–10"},
      {"10以内加减法", "3 + 4 + 1 = ?", "2 operations, not 1"},
      {"10以内加减法", "□ + 4 = 7", "not a question asking a result"},
      {"20以内进位加法", "9 + 4 = ?", ""},
      {"20以内进位加法", "4 + 9 = ?", ""},
      {"20以内进位加法", "7 + 3 = ?", "the answer = 10 is not in 11–18"},
      {"20以内进位加法", "12 + 8 = ?", "a = 12 is not in 2–9"},
      {"20以内进位加法", "19 + 1 = ?", "a = 19 is not in 2–9"},
      {"20以内不进位加减法", "12 + 5 = ?", ""},
      {"20以内不进位加减法", "17 - 4 = ?", ""},
      {"20以内不进位加减法", "15 + 7 = ?", "a carry or borrow"},
      {"20以内不进位加减法", "13 - 5 = ?", "a carry or borrow"},
      {"20以内不进位加减法", "3 + 5 = ?", "a = 3 is not in 11–19"},
      {"20以内退位减法", "13 - 5 = ?", ""},
      {"20以内退位减法", "11 - 2 = ?", ""},
      {"20以内退位减法", "10 - 5 = ?", "a = 10 is not in 11–18"},
      {"20以内退位减法", "17 - 4 = ?", "no borrow"},
      {"20以内退位减法", "13 - 1 = ?", "b = 1 is not in 2–9"},
      {"整十数与两位数加减一位数", "30 + 40 = ?", ""},
      {"整十数与两位数加减一位数", "45 + 3 = ?", ""},
      {"整十数与两位数加减一位数", "3 + 45 = ?", ""},
      {"整十数与两位数加减一位数", "47 - 5 = ?", ""},
      {"整十数与两位数加减一位数", "45 + 23 = ?", "neither tens ± tens"},
      {"整十数与两位数加减一位数", "98 + 7 = ?", "the answer = 105"},
      {"整十数与两位数加减一位数", "5 - 3 = ?", "neither tens ± tens"},
      {"100以内加减法（两步）", "45 + 23 - 18 = ?", ""},
      {"100以内加减法（两步）", "80 - (23 + 17) = ?", ""},
      {"100以内加减法（两步）", "80 + 30 - 40 = ?", "a value on the way = 110"},
      {"100以内加减法（两步）", "22 + (36 + 13) = ?", "changes nothing"},
      {"100以内加减法（两步）", "45 + 23 = ?", "1 operations, not 2"},
      {"100以内加减法（两步）", "45 + 1 - 18 = ?", "an operand = 1"},
      {"两位数加减两位数", "45 + 37 = ?", ""},
      {"两位数加减两位数", "72 - 38 = ?", ""},
      {"两位数加减两位数", "72 + 38 = ?", "the answer = 110"},
      {"两位数加减两位数", "72 - 8 = ?", "b = 8 is not in 10–99"},
      {"表内乘法", "7 * 8 = ?", ""},
      {"表内乘法", "1 * 8 = ?", "trivial step × 1"},
      {"表内乘法", "12 * 3 = ?", "a = 12 is not in 2–9"},
      {"表内乘法", "7 + 8 = ?", "an operation + where only × belong"},
      {"表内除法", "56 / 8 = ?", ""},
      {"表内除法", "9 / 9 = ?", "trivial step a ÷ a"},
      {"表内除法", "50 / 5 = ?", "the answer = 10 is not in 2–9"},
      {"表内除法", "57 / 8 = ?", "is not whole"},
      {"有余数的除法", "17 / 5 = ?……?", ""},
      {"有余数的除法", "62 / 7 = ?……?", ""},
      {"有余数的除法", "15 / 5 = ?……?", "no remainder"},
      {"有余数的除法", "57 / 5 = ?……?", "the quotient is not in 1–9"},
      {"有余数的除法", "17 / 12 = ?……?", "the divisor is not in 2–9"},
      {"有余数的除法", "17 / 5 = ?", "not the remainder form"},
      {"表内混合运算", "5 * 6 + 12 = ?", ""},
      {"表内混合运算", "42 / 6 - 3 = ?", ""},
      {"表内混合运算", "(12 + 15) / 3 = ?", ""},
      {"表内混合运算", "45 - (20 + 5) = ?", ""},
      {"表内混合运算", "36 - 8 - 9 = ?", "nor a bracket that counts"},
      {"表内混合运算", "12 * 3 + 4 = ?", "a factor = 12 is not in 2–9"},
      {"表内混合运算", "9 * 9 + 30 = ?", "a value on the way = 111"},
      {"表内混合运算", "20 - 6 * 4 = ?", "a value on the way = -4"},
  });
}

TEST(CurriculumRowsTest, ThirdAndFourthGrade) {
  ExpectRows({
      {"三位数加减三位数", "456 + 378 = ?", ""},
      {"三位数加减三位数", "856 - 478 = ?", ""},
      {"三位数加减三位数", "456 - 478 = ?", "the answer = -22 is below 0"},
      {"三位数加减三位数", "456 + 78 = ?", "b = 78 is not in 100–999"},
      {"多位数乘一位数", "123 * 4 = ?", ""},
      {"多位数乘一位数", "4 * 123 = ?", ""},
      {"多位数乘一位数", "89 * 26 = ?", "not 2–9 by 10–999"},
      {"多位数乘一位数", "650 * 12 = ?", "not 2–9 by 10–999"},
      {"同分母分数加减法", "frac(1,5) + frac(2,5) = ?", ""},
      {"同分母分数加减法", "frac(4,7) - frac(1,7) = ?", ""},
      {"同分母分数加减法", "frac(3,4) + frac(3,4) = ?", "the answer = 3/2"},
      {"同分母分数加减法", "frac(1,4) + frac(1,3) = ?",
       "different denominators"},
      {"同分母分数加减法", "frac(1,13) + frac(2,13) = ?", "not in 2–12"},
      {"同分母分数加减法", "1 + frac(1,3) = ?", "no fraction"},
      {"除数是一位数的除法", "96 / 4 = ?", ""},
      {"除数是一位数的除法", "45 / 5 = ?", "the answer = 9 is below 10"},
      {"除数是一位数的除法", "97 / 4 = ?", "97/4 is not whole"},
      {"除数是一位数的除法", "1000 / 8 = ?", "not in 10–999"},
      {"两位数乘两位数", "23 * 45 = ?", ""},
      {"两位数乘两位数", "10 * 45 = ?", "a = 10 is not in 11–99"},
      {"一位小数加减法", "3.5 + 2.4 = ?", ""},
      {"一位小数加减法", "12 - 4.5 = ?", ""},
      {"一位小数加减法", "3 + 4 = ?", "no decimal"},
      {"一位小数加减法", "3.25 + 1 = ?", "more than 1 places"},
      {"一位小数加减法", "2.5 - 4.5 = ?", "below 0"},
      {"一位小数加减法", "120.5 + 1 = ?", "not under 100"},
      {"三位数乘两位数", "125 * 36 = ?", ""},
      {"三位数乘两位数", "36 * 125 = ?", ""},
      {"三位数乘两位数", "12 * 36 = ?", "not 100–999 by 10–99"},
      {"除数是两位数的除法", "966 / 23 = ?", ""},
      {"除数是两位数的除法", "966 / 24 = ?", "is not whole"},
      {"除数是两位数的除法", "96 / 12 = ?", "the dividend = 96"},
      {"除数是两位数的除法", "960 / 10 = ?", "the divisor = 10"},
      {"四则混合运算（带括号）", "(36 + 12) / 4 = ?", ""},
      {"四则混合运算（带括号）", "5 * (24 - 9) + 6 = ?", ""},
      {"四则混合运算（带括号）", "(3 + 5) * (10 - 4) = ?", ""},
      {"四则混合运算（带括号）", "22 + (36 + 73) = ?", "changes nothing"},
      {"四则混合运算（带括号）", "4 * (10 * 13) + 9 = ?", "changes nothing"},
      {"四则混合运算（带括号）", "36 + 12 / 4 = ?", "0 bracket pairs"},
      {"四则混合运算（带括号）", "(5 - 9) * 3 = ?", "below 0"},
      {"四则混合运算（带括号）", "(26 + 10) - 8 = ?", "changes nothing"},
      {"四则混合运算（带括号）", "(26 + 10) / 8 = ?", "is not whole"},
      {"简便运算", "25 * 37 * 4 = ?", ""},
      {"简便运算", "125 * 8 * 7 = ?", ""},
      {"简便运算", "37 * 64 + 37 * 36 = ?", ""},
      {"简便运算", "45 * 108 - 45 * 8 = ?", ""},
      {"简便运算", "46 * 99 + 46 = ?", ""},
      {"简便运算", "46 * 101 - 46 = ?", ""},
      {"简便运算", "45 * (100 + 2) = ?", ""},
      {"简便运算", "(1000 - 1) * 8 = ?", ""},
      {"简便运算", "367 + 245 + 133 = ?", ""},
      {"简便运算", "560 - 87 - 13 = ?", ""},
      {"简便运算", "123 + 456 + 789 = ?", "no law makes it easy"},
      {"简便运算", "37 * 64 + 37 * 35 = ?", "no law makes it easy"},
      {"简便运算", "23 * 17 * 5 = ?", "no law makes it easy"},
      {"简便运算", "46 * 98 + 46 = ?", "no law makes it easy"},
      {"小数加减法", "3.25 + 1.4 = ?", ""},
      {"小数加减法", "10 - 3.75 = ?", ""},
      {"小数加减法", "3.2 + 1.4 = ?", "no operand with two places"},
      {"小数加减法", "3.25 - 4.5 = ?", "below 0"},
      {"小数加减法", "3.125 + 1 = ?", "more than 2 places"},
  });
}

TEST(CurriculumRowsTest, FifthAndSixthGrade) {
  ExpectRows({
      {"小数乘法", "2.5 * 0.4 = ?", ""},
      {"小数乘法", "1.25 * 8 = ?", ""},
      {"小数乘法", "12 * 8 = ?", "no decimal"},
      {"小数乘法", "1.255 * 8 = ?", "more than 2 places"},
      {"小数除法", "7.5 / 2.5 = ?", ""},
      {"小数除法", "1 / 0.8 = ?", ""},
      {"小数除法", "1 / 0.3 = ?", "no decimal of three places"},
      {"小数除法", "0.001 / 8 = ?", "no decimal of three places"},
      {"小数除法", "12 / 4 = ?", "no decimal"},
      {"解简易方程", "x + 3.5 = 10", ""},
      {"解简易方程", "12 - x = 5", ""},
      {"解简易方程", "3x = 12", ""},
      {"解简易方程", "x / 4 = 2.5", ""},
      {"解简易方程", "2x + 3 = 11", ""},
      {"解简易方程", "x + 8 = 5", "below 0"},
      {"解简易方程", "32 - x = 32", "a solution of 0"},
      {"解简易方程", "3x = 0", "a solution of 0"},
      {"解简易方程", "3x = 10", "no finite decimal"},
      {"解简易方程", "3 * (x - 2) = 12", "not x ± a"},
      {"解简易方程", "1x = 5", "trivial step × 1"},
      {"解简易方程", "2x + 3 = 11 + 1", "the right side is not a number"},
      {"解简易方程", "12 - 7 = ?", "not an equation"},
      {"异分母分数加减法", "frac(1,2) + frac(1,3) = ?", ""},
      {"异分母分数加减法", "frac(3,4) - frac(1,6) + frac(1,3) = ?", ""},
      {"异分母分数加减法", "frac(1,4) + frac(2,4) = ?", "not in lowest terms"},
      {"异分母分数加减法", "frac(1,5) + frac(2,5) = ?",
       "all denominators equal"},
      {"异分母分数加减法", "frac(1,6) - frac(1,2) = ?", "below 0"},
      {"异分母分数加减法", "frac(1,2) * frac(1,3) = ?", "where only +− belong"},
      {"异分母分数加减法", "frac(1,2) + frac(1,15) = ?", "not in 2–12"},
      {"分数乘除法", "frac(3,4) * 8 = ?", ""},
      {"分数乘除法", "mixed(2,1,3) / frac(7,9) = ?", ""},
      {"分数乘除法", "3 * 8 = ?", "no fraction"},
      {"分数乘除法", "frac(3,4) + 8 = ?", "where only ×÷ belong"},
      {"分数乘除法", "frac(3,4) * frac(1,3) * 2 = ?", "2 operations"},
      {"分数四则混合运算", "frac(1,2) + frac(1,3) * 6 = ?", ""},
      {"分数四则混合运算", "(frac(3,4) - frac(1,2)) / frac(1,8) = ?", ""},
      {"分数四则混合运算", "frac(1,2) * frac(1,3) * 6 = ?", "one kind"},
      {"分数四则混合运算", "frac(1,2) - frac(2,3) * 3 = ?", "below 0"},
      {"分数四则混合运算", "2 + 3 * 6 = ?", "no fraction"},
  });
}

TEST(CurriculumRowsTest, SeventhToNinthGrade) {
  ExpectRows({
      {"有理数加减法", "-7 + 3 = ?", ""},
      {"有理数加减法", "3 - (-7) + abs(-5) = ?", ""},
      {"有理数加减法", "(-frac(3,4)) + 2.5 = ?", ""},
      {"有理数加减法", "7 + 3 = ?", "no negative number"},
      {"有理数加减法", "-7 * 3 = ?", "where only +− belong"},
      {"有理数加减法", "-7 + sqrt(4) = ?", "a root, angle or log"},
      {"有理数乘除法", "-7 * 3 = ?", ""},
      {"有理数乘除法", "(-12) / 4 * (-2) = ?", ""},
      {"有理数乘除法", "12 / 4 = ?", "no negative number"},
      {"有理数乘除法", "-12 / 4 * 3 / 2 = ?", "3 operations"},
      {"有理数乘除法", "(-2)^2 * 3 = ?", "a power"},
      {"有理数乘除法", "-14 / (-13) * (-9) = ?", "do not divide exactly"},
      {"有理数乘除法", "11 / (-12) = ?", "do not divide exactly"},
      {"有理数乘除法", "-12 / 8 * 6 = ?", "do not divide exactly"},
      {"有理数乘除法", "-12 / 8 * 4 = ?", "do not divide exactly"},
      {"有理数乘除法", "-6 * 4 / 8 = ?", ""},
      {"有理数乘除法", "-2.5 / 2 = ?", ""},
      {"有理数乘除法", "frac(3,4) / (-3) = ?", ""},
      {"有理数混合运算", "(-2)^3 + 4 * 3 = ?", ""},
      {"有理数混合运算", "-3^2 - 6 / (-2) = ?", ""},
      {"有理数混合运算", "2^3 + 4 * 3 = ?", "no negative number"},
      {"有理数混合运算", "-7 + 3 * 2 = ?", "no power"},
      {"有理数混合运算", "(-2)^1 + 4 * 3 = ?", "no whole number from 2"},
      {"有理数混合运算", "(-2)^3 = ?", "0 operations"},
      {"解一元一次方程", "3 * (x - 2) = x + 4", ""},
      {"解一元一次方程", "2x + 3 = x - 5", ""},
      {"解一元一次方程", "5x + 3 = 3x - 4", ""},
      {"解一元一次方程", "2x + 3 = 11", "neither on both sides"},
      {"解一元一次方程", "x * x - 2 = x * x + x", "not linear"},
      {"解一元一次方程", "2 * (x + 1) = 2x + 2", "no exact answer"},
      {"平方根与立方根", "sqrt(16) + cbrt(-27) = ?", ""},
      {"平方根与立方根", "sqrt(frac(9,16)) = ?", ""},
      {"平方根与立方根", "cbrt(-8) * sqrt(0.25) = ?", ""},
      {"平方根与立方根", "sqrt(12) = ?", "no perfect square or cube"},
      {"平方根与立方根", "sqrt(49) * 1^2 = ?", "padding"},
      {"平方根与立方根", "sqrt(1) + cbrt(8) = ?", "padding"},
      {"平方根与立方根", "sqrt((-3)^2) - 2^2 = ?", ""},
      {"平方根与立方根", "3 + 4 = ?", "no root"},
      {"负整数指数幂", "2^(-3) = ?", ""},
      {"负整数指数幂", "5^0 + 2^(-1) = ?", ""},
      {"负整数指数幂", "(frac(2,3))^(-2) = ?", ""},
      {"负整数指数幂", "2^3 = ?", "no zero or negative whole exponent"},
      {"负整数指数幂", "0^(-2) = ?", "undefined"},
      {"二次根式的化简", "sqrt(12) = ?", ""},
      {"二次根式的化简", "sqrt(200) = ?", ""},
      {"二次根式的化简", "sqrt(15) = ?", "no radicand with a square factor"},
      {"二次根式的化简", "sqrt(16) = ?", "no radicand with a square factor"},
      {"二次根式的化简", "sqrt(269) * sqrt(265) = ?", "a radicand = 269"},
      {"二次根式的化简", "26 + 10 = ?", "no root"},
      {"二次根式的加减", "sqrt(12) + sqrt(27) = ?", ""},
      {"二次根式的加减", "sqrt(8) + sqrt(18) - sqrt(32) = ?", ""},
      {"二次根式的加减", "3sqrt(2) - sqrt(8) + sqrt(5) = ?", ""},
      {"二次根式的加减", "sqrt(12) + sqrt(5) = ?", "no two roots alike"},
      {"二次根式的加减", "sqrt(12) * sqrt(27) = ?", "where only +− belong"},
      {"二次根式的加减", "sqrt(12) + 3 = ?", "1 roots"},
      {"二次根式的加减", "sqrt(4) + sqrt(9) = ?", "a perfect square"},
      {"二次根式的乘除", "2sqrt(3) * 3sqrt(6) = ?", ""},
      {"二次根式的乘除", "sqrt(18) / sqrt(2) = ?", ""},
      {"二次根式的乘除", "1 / sqrt(2) = ?", ""},
      {"二次根式的乘除", "sqrt(18) + sqrt(2) = ?", "where only ×÷ belong"},
      {"二次根式的乘除", "sqrt(300) * sqrt(2) = ?", "a radicand = 300"},
      {"锐角三角函数（特殊角）", "sin(30°) + cos(60°) = ?", ""},
      {"锐角三角函数（特殊角）", "2 * sin(45°) * cos(45°) = ?", ""},
      {"锐角三角函数（特殊角）", "tan(60°) * tan(30°) + 1 = ?", ""},
      {"锐角三角函数（特殊角）", "sin(90°) + 1 = ?",
       "other than 30°, 45°, 60°"},
      {"锐角三角函数（特殊角）", "2 * 7 * 3 = ?", "no sine"},
      {"锐角三角函数（特殊角）", "sin(pi/6) = ?", "other than 30°, 45°, 60°"},
  });
}

TEST(CurriculumRowsTest, SeniorHigh) {
  ExpectRows({
      {"诱导公式求值", "sin(150°) + cos(-60°) = ?", ""},
      {"诱导公式求值", "tan(225°) = ?", ""},
      {"诱导公式求值", "cos(-315°) * sin(720°) + 1 = ?", "trivial step"},
      {"诱导公式求值", "sin(30°) + cos(60°) = ?", "every angle within 0°..90°"},
      {"诱导公式求值", "tan(270°) = ?", "undefined"},
      {"诱导公式求值", "sin(750°) = ?", "beyond −360°..720°"},
      {"诱导公式求值", "sin(15°) + sin(150°) = ?", "no multiple of 30° or 45°"},
      {"诱导公式求值", "sin(pi) = ?", "in radians"},
      {"弧度制求值", "sin(pi/6) + cos(2pi/3) = ?", ""},
      {"弧度制求值", "tan(-pi/4) = ?", ""},
      {"弧度制求值", "cos(-pi) = ?", ""},
      {"弧度制求值", "sin(2pi/6) = ?", "not in lowest terms"},
      {"弧度制求值", "sin(pi/12) = ?", "no kπ/6 or kπ/4"},
      {"弧度制求值", "tan(pi/2) = ?", "undefined"},
      {"弧度制求值", "sin(30°) = ?", "in degrees"},
      {"指数运算", "8^frac(2,3) = ?", ""},
      {"指数运算", "16^(-frac(1,2)) * 4 = ?", ""},
      {"指数运算", "27^frac(1,3) + 2^(-2) = ?", ""},
      {"指数运算", "2^frac(1,2) = ?", "of a perfect power"},
      {"指数运算", "2^3 = ?", "of a perfect power"},
      {"对数运算", "log(2,8) + lg(100) = ?", ""},
      {"对数运算", "lg(2) + lg(5) = ?", ""},
      {"对数运算", "log(2,3) * log(3,8) = ?", ""},
      {"对数运算", "lg(3) = ?", "no exact answer"},
      {"对数运算", "log(1,5) = ?", "undefined"},
      {"对数运算", "3 + 4 = ?", "no log"},
      {"两角和差与二倍角", "sin(15°) = ?", ""},
      {"两角和差与二倍角", "sin(75°) * cos(15°) = ?", ""},
      {"两角和差与二倍角", "tan(105°) = ?", ""},
      {"两角和差与二倍角", "cos(pi/12) = ?", ""},
      {"两角和差与二倍角", "sin(30°) = ?", "no angle of 15°"},
      {"两角和差与二倍角", "sin(135°) = ?", "no angle of 15°"},
      {"两角和差与二倍角", "sin(15°) + sin(10°) = ?", "no exact answer"},
  });
}

TEST(CurriculumRowsTest, EveryRowAsksWhatEveryUnitMust) {
  ExpectRows({
      {"表内乘法", "7 * 8 ?", "does not read"},
      {"四则混合运算（带括号）", "(12 - 12) * 5 + 3 = ?", "trivial step"},
      {"有理数乘除法", "-7 / 0 = ?", "undefined"},
      {"二次根式的乘除", "sqrt(2 + sqrt(3)) * sqrt(2) = ?", "no exact answer"},
      {"分数四则混合运算", "(frac(1,2) + frac(1,3)) + frac(1,6) * 2 = ?",
       "changes nothing"},
      {"诱导公式求值", "(sin(150°)) + 1 = ?", "changes nothing"},
      {"有理数加减法", "(-7) + 3 = ?", ""},
      {"指数运算", "(frac(4,9))^frac(3,2) = ?", ""},
  });
}

struct AnswerCase {
  std::string question;
  std::string answer;
  std::string reason;  // a part of it; "" when the answer is right
};

TEST(OracleAnswerTest, AnswerTextsAgainstTheValue) {
  const AnswerCase cases[] = {
      {"58 - 0 + 0 = ?", "58", ""},
      {"7 / 2 = ?", "7/2 = 3.50", ""},
      {"7 / 2 = ?", "7/2 = 3.49", "decimal is not the value"},
      {"7 / 2 = ?", "14/4 = 3.50", "not in lowest terms"},
      {"7 / 2 = ?", "7/2 = 3.5.0", "decimal does not read"},
      {"1 / 3 = ?", "1/3 ≈ 0.33", ""},
      {"1 / 3 = ?", "1/3 ≈ 0.34", "decimal is not the value"},
      {"1 / 8 = ?", "1/8 ≈ 0.13", ""},
      {"1 / 8 = ?", "1/8 ≈ 0.12", "decimal is not the value"},
      {"-1 / 8 = ?", "-1/8 ≈ -0.13", ""},
      {"sqrt(42) + 43 = ?", "43 + √42 ≈ 49.48", ""},
      {"sqrt(42) + 43 = ?", "43 + √41 ≈ 49.48", "the answer is 43 + √41"},
      {"frac(1,2) + frac(1,3) = ?", "5/6", ""},
      {"3.25 + 1.45 = ?", "4.7", ""},
      {"3.25 + 1.45 = ?", "4.70", "lowest form"},
      {"3.25 + 1.45 = ?", "47/10", "answered with a fraction"},
      {"3 * (x - 2) = x + 4", "x = 5", ""},
      {"3x = 5", "x = 5/3", ""},
      {"3x = 5", "5/3", "not answered x ="},
      {"17 / 5 = ?……?", "3……2", ""},
      {"17 / 5 = ?……?", "3……1", "gives 3……2"},
      {"2 / sqrt(3) = ?", "2√3/3 ≈ 1.15", ""},
      {"2 / sqrt(3) = ?", "2/√3", "not a whole number over 1"},
      {"sqrt(12) = ?", "2√3", ""},
      {"sqrt(12) = ?", "√12", "not square-free"},
      {"sqrt(12) = ?", "1√12", "not square-free"},
      {"sqrt(8) * sqrt(3) = ?", "√6 + √6", "two terms of one radicand"},
      {"sin(15°) = ?", "-√2/4 + √6/4 ≈ 0.26", ""},
      {"sin(15°) = ?", "√6/4 - √2/4 ≈ 0.26", ""},
      {"sin(15°) = ?", "(√6 - √2)/4", "a term without a number"},
      {"1 / 0 = ?", "无意义", ""},
      {"1 / 0 = ?", "0", "undefined"},
      {"□^2 = 4", "无法计算", ""},
      {"□^2 = 4", "2", "no single value"},
      {"sin(10°) = ?", "≈ 0.17", ""},
      {"sin(10°) = ?", "0.17", "an exact answer to a value not known"},
      {"2 - 2 + 5 = ?", "5", ""},
      {"5 - 5 = ?", "-0", "a zero term"},
      {"lg(2) + lg(5) = ?", "1", ""},
  };
  for (const AnswerCase& c : cases) {
    const std::string reason =
        curriculum_oracle::ReasonAnswerWrong(c.question, c.answer);
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "") << c.question << " → " << c.answer;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos)
          << c.question << " → " << c.answer << " gave \"" << reason << "\"";
    }
  }
  EXPECT_NE(curriculum_oracle::ReasonAgainstRow("表内乘法", "7 * 8 = ?", "54"),
            "");
  EXPECT_EQ(curriculum_oracle::ReasonAgainstRow("表内乘法", "7 * 8 = ?", "56"),
            "");
  EXPECT_NE(
      curriculum_oracle::ReasonAgainstRow("表内乘法", "17 * 8 = ?", "136"), "");
}

// The saved answers of papers of the first grammar, as the program gave
// them: every one agrees with the oracle, and every one changed by a digit
// does not.
TEST(OracleAnswerTest, AgreesWithTheSavedAnswersOfPapers) {
  int lines = 0;
  int changed = 0;
  for (const std::string file :
       {"paper_answers.tsv", "paper_answers_fifteen_degrees.tsv"}) {
    std::ifstream in(std::string(VARNETH_TEST_DATA_DIR) + "/" + file);
    ASSERT_TRUE(in) << file;
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos) << line;
      const std::string question = line.substr(0, tab);
      const std::string answer = line.substr(tab + 1);
      ++lines;
      EXPECT_EQ(curriculum_oracle::ReasonAnswerWrong(question, answer), "")
          << question << " → " << answer;
      // One digit of an exact answer up by one is wrong.
      const std::size_t digit = answer.find_first_of("0123456789");
      if (answer.starts_with("≈") || digit == std::string::npos) continue;
      std::string wrong = answer;
      wrong[digit] = wrong[digit] == '9' ? '8' : wrong[digit] + 1;
      ++changed;
      EXPECT_NE(curriculum_oracle::ReasonAnswerWrong(question, wrong), "")
          << question << " → " << wrong;
    }
  }
  EXPECT_GT(lines, 1000);
  EXPECT_GT(changed, 500);
}

// A second opinion: the program's answers of the whole notation, which the
// oracle reaches on its own. Where the oracle holds the value exactly the
// program's answer must be it; where the oracle cannot, the program's must
// not be an exact number either.
TEST(OracleSecondOpinionTest, AgreesWithTheProgramsAnswers) {
  for (const std::string question : {
           "3.25 + 1.45 = ?",
           "0.5 - 0.75 = ?",
           "1.5 * 2 = ?",
           "0.125 = ?",
           "1 / 3 + 0.5 = ?",
           "1 / 0.3 = ?",
           "sqrt(2) * 0.5 = ?",
           "frac(1,2) + frac(1,3) = ?",
           "frac(3,4) - frac(5,2) = ?",
           "mixed(1,1,2) + frac(1,2) = ?",
           "-frac(1,2) * 3 = ?",
           "1.25 * frac(1,5) = ?",
           "(frac(4,9))^frac(3,2) = ?",
           "sqrt(frac(8,9)) = ?",
           "frac(3,0) = ?",
           "-7 + 3 = ?",
           "3 - (-7) = ?",
           "-3^2 = ?",
           "(-2)^3 = ?",
           "2^(-3) * 2^3 = ?",
           "0^0 = ?",
           "8^frac(2,3) = ?",
           "16^(-frac(1,2)) = ?",
           "(-8)^frac(1,3) = ?",
           "sqrt(-4) = ?",
           "sqrt(sqrt(16)) = ?",
           "sqrt(2 + sqrt(3)) = ?",
           "cbrt(-8) = ?",
           "cbrt(frac(27,64)) = ?",
           "cbrt(2) = ?",
           "abs(1 - sqrt(2)) = ?",
           "abs(sqrt(2) - 1.5) = ?",
           "2sqrt(3) * 3sqrt(2) = ?",
           "sin(15°) * sin(75°) = ?",
           "tan(75°) = ?",
           "cos(135°) = ?",
           "sin(-30°) = ?",
           "tan(450°) = ?",
           "tan(100°) = ?",
           "sin(pi/12) = ?",
           "tan(2pi/3) = ?",
           "cos(7pi/4) = ?",
           "sin(100pi/3) = ?",
           "tan(3pi/2) = ?",
           "log(4,8) = ?",
           "log(frac(1,2),4) = ?",
           "lg(sqrt(10)) = ?",
           "log(sqrt(2),4) = ?",
           "lg(3) = ?",
           "log(1,5) = ?",
           "log(2,0) = ?",
           "lg(2) + lg(5) = ?",
           "2 * lg(5) + lg(4) = ?",
           "lg(8) / lg(2) = ?",
           "log(9,27) + log(8,4) = ?",
           "log(2,3) + log(2,frac(1,3)) = ?",
           "lg(2)^2 + 2 * lg(2) * lg(5) + lg(5)^2 = ?",
           "5 + cos(90°) * tan(89°) = ?",
           "□ * 2.5 = 10",
           "□ / 0.5 = 3",
           "□ + frac(1,2) = frac(3,4)",
           "□^3 = -8",
           "□^(-1) = 4",
           "2^(□) = 8",
           "lg(□) = 2",
           "log(□,8) = 3",
           "□^2 = 4",
           "sqrt(□) = -2",
           "3 * (x - 2) = x + 4",
           "3x = 5",
           "-x = 3",
           "2.5x = 6.25",
           "frac(1,2)x - 3 = frac(1,3)",
           "x * lg(3) = lg(9)",
           "(x + 1) * (x - 1) = x * x + x",
           "x - x = 1",
           "x / 0 = 3",
           "17 / 5 = ?……?",
           "53 + 45 / 23 + 54 = ?",
           "32 * sqrt(21) - 1^2 * sqrt(42) - 2^2 = ?",
       }) {
    const std::string answer = AnswerEvaluator::AnswerText(question);
    EXPECT_EQ(curriculum_oracle::ReasonAnswerWrong(question, answer), "")
        << question << " → " << answer;
  }
}

// Questions of every form drawn from a fixed seed, with values the oracle
// holds exactly or knows to be undefined: whole numbers, decimals,
// fractions, negatives, powers (rational exponents of perfect powers
// only), roots, abs, multiples of 15° and of π/12, logarithms, nested
// brackets, the box, equations and the remainder form.
class SampleQuestions {
 public:
  explicit SampleQuestions(unsigned seed) : rng_(seed) {}

  std::string Next() {
    switch (Pick(10)) {
      case 0:
        return Box();
      case 1:
        return Equation();
      case 2:
        return Whole(0, 99) + " / " + Whole(0, 12) + " = ?……?";
      default:
        return Expression(2) + " = ?";
    }
  }

 private:
  unsigned Pick(unsigned n) { return rng_() % n; }
  template <std::size_t N>
  std::string OneOf(const char* const (&choices)[N]) {
    return choices[Pick(N)];
  }
  std::string Whole(int lo, int hi) {
    return std::to_string(lo + static_cast<int>(Pick(hi - lo + 1)));
  }

  std::string Angle() {
    if (Pick(2) == 0) {
      return std::to_string(15 * (static_cast<int>(Pick(73)) - 24)) + "°";
    }
    static const char* const kMultiples[] = {"",  "2", "3",  "5",
                                             "7", "-", "-5", "11"};
    static const char* const kOver[] = {"", "/2", "/3", "/4", "/6", "/12"};
    return std::string(OneOf(kMultiples)) + "pi" + OneOf(kOver);
  }

  std::string Number() {
    static const char* const kDecimals[] = {"0.5",  "1.25", "2.5", "0.2",
                                            "3.75", "0.04", "12.5"};
    static const char* const kCubes[] = {"8",     "-27", "frac(1,8)",
                                         "0.001", "64",  "-1"};
    static const char* const kLogs[] = {
        "log(2,8)", "lg(100)",  "lg(2)",    "lg(5)",        "log(4,8)",
        "log(3,9)", "log(2,3)", "log(3,8)", "lg(sqrt(10))", "log(frac(1,2),4)"};
    static const char* const kTrig[] = {"sin", "cos", "tan"};
    switch (Pick(12)) {
      case 0:
      case 1:
      case 2:
        return Whole(0, 30);
      case 3:
        return OneOf(kDecimals);
      case 4:
        return "frac(" + Whole(0, 9) + "," + Whole(0, 9) + ")";
      case 5:
        return "mixed(" + Whole(1, 3) + "," + Whole(1, 4) + "," + Whole(2, 6) +
               ")";
      case 6:
        return "sqrt(" + Whole(0, 60) + ")";
      case 7:
        return std::string("cbrt(") + OneOf(kCubes) + ")";
      case 8:
      case 9:
        return std::string(OneOf(kTrig)) + "(" + Angle() + ")";
      case 10:
        return OneOf(kLogs);
      default:
        return Whole(2, 5) + "sqrt(" + Whole(2, 30) + ")";
    }
  }

  std::string Operand(int depth) {
    static const char* const kBases[] = {"2", "3",  "(-2)",        "frac(1,2)",
                                         "0", "10", "(-frac(2,3))"};
    static const char* const kExponents[] = {"2", "3", "0", "(-1)", "(-2)"};
    static const char* const kRational[] = {
        "4^frac(1,2)", "8^frac(2,3)", "16^(-frac(1,2))",
        "(frac(4,9))^frac(3,2)", "27^frac(1,3)"};
    switch (Pick(10)) {
      case 0:
        return depth > 0 ? "(" + Expression(depth - 1) + ")" : Number();
      case 1:
        return "(-" + Number() + ")";
      case 2:
        return std::string(OneOf(kBases)) + "^" + OneOf(kExponents);
      case 3:
        return OneOf(kRational);
      case 4:
        return "abs(" + Expression(depth > 0 ? depth - 1 : 0) + ")";
      default:
        return Number();
    }
  }

  std::string Expression(int depth) {
    static const char* const kOperators[] = {" + ", " - ", " * ", " / "};
    std::string text = Pick(10) == 0 ? "-" + Number() : Operand(depth);
    for (unsigned n = Pick(3); n > 0; --n) {
      text += std::string(OneOf(kOperators)) + Operand(depth);
    }
    return text;
  }

  std::string Box() {
    const std::string a = Whole(1, 9);
    const std::string b = Whole(0, 20);
    switch (Pick(8)) {
      case 0:
        return "□ + " + a + " = " + b;
      case 1:
        return "□ * " + a + " = " + b;
      case 2:
        return b + " - □ = " + a;
      case 3:
        return "□ / " + a + " = " + b;
      case 4:
        return "(□ - " + a + ") * " + a + " = " + b;
      case 5:
        return "□^3 = " + std::string(Pick(2) == 0 ? "-" : "") + Whole(1, 30);
      case 6:
        return "2^(□) = " + b;
      default:
        return "log(" + Whole(2, 4) + ",□) = " + Whole(0, 3);
    }
  }

  std::string Equation() {
    const std::string a = Whole(1, 9);
    const std::string b = Whole(0, 20);
    switch (Pick(5)) {
      case 0:
        return a + "x + " + b + " = " + Whole(0, 40);
      case 1:
        return a + " * (x - " + b + ") = x + " + a;
      case 2:
        return "x / " + a + " = " + Number();
      case 3:
        return b + " - x = " + a + "x";
      default:
        return "x * x - x * x + " + a + "x = " + b;
    }
  }

  std::mt19937 rng_;
};

// The same second opinion on many drawn questions: every answer the
// program gives agrees with the oracle's value, and where the oracle holds
// an exact value the program's answer is it.
TEST(OracleSecondOpinionTest, AgreesOnDrawnQuestionsOfEveryForm) {
  SampleQuestions questions(20240527);
  int read = 0;
  int exact = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string question = questions.Next();
    QuestionFacts facts;
    std::string error;
    if (!facts.Read(question, &error)) continue;  // "(-5sqrt(3))^2" and such
    ++read;
    exact += facts.answer().value.exact();
    const std::string answer = AnswerEvaluator::AnswerText(question);
    EXPECT_EQ(curriculum_oracle::ReasonAnswerWrong(question, answer), "")
        << question << " → " << answer;
  }
  EXPECT_GT(read, 2500);
  EXPECT_GT(exact, 2000);
}

}  // namespace
