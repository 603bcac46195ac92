// The tests' own judge of the curriculum, tested: its exact numbers, its
// reading and values of every form of the notation, the facts a teacher
// sees in a question, and answer texts held against the values.

#include "curriculum_oracle.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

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

}  // namespace
