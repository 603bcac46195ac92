// The last check's verdict on each rule of the curriculum's keys, broken
// once: kinds of number, decimal places, denominators, ranges per place,
// negative numbers, powers and their exponents, angles in their range and
// unit, logarithms, simplified roots and what every question contains, with
// a good question of each beside.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/question_checker.h"
#include "compose/recipe.h"

namespace {

RecipeSection Decimals() {
  RecipeSection s;
  s.numbers = {NumberKind::kWhole, NumberKind::kDecimal};
  s.places = 2;
  s.operand = {0, 100};
  s.result = IntRange{0, 1000};
  return s;
}

RecipeSection DecimalsOnly() {
  RecipeSection s = Decimals();
  s.numbers = {NumberKind::kDecimal};
  s.places = 1;
  return s;
}

RecipeSection Fractions() {
  RecipeSection s;
  s.numbers = {NumberKind::kFraction};
  s.operand = {0, 1};
  s.denominator = {2, 12};
  s.operators = {'+', '-'};
  return s;
}

RecipeSection Negatives() {
  RecipeSection s;
  s.numbers = {NumberKind::kInteger};
  s.operand = {-20, 20};
  s.require = {Requirement::kNegative};
  return s;
}

RecipeSection PerPlace() {
  RecipeSection s;
  s.operators = {'*'};
  s.operands = {{10, 99}, {2, 9}};
  s.result = IntRange{0, 10000};
  return s;
}

RecipeSection Powers() {
  RecipeSection s;
  s.numbers = {NumberKind::kWhole, NumberKind::kFraction};
  s.operand = {1, 10};
  s.exponent = IntRange{-3, 3};
  s.require = {Requirement::kPower};
  return s;
}

RecipeSection NegativePowers() {
  RecipeSection s = Powers();
  s.numbers = {NumberKind::kInteger};
  s.operand = {-10, 10};
  return s;
}

RecipeSection FractionalExponents() {
  RecipeSection s = Powers();
  s.fractional_exponents = true;
  return s;
}

RecipeSection Angles(AngleRule rule, AngleUnit unit) {
  RecipeSection s;
  s.operand = {1, 10};
  s.angles = rule;
  s.angle = {-360, 720};
  s.unit = unit;
  return s;
}

RecipeSection Logs() {
  RecipeSection s;
  s.operand = {1, 10};
  s.require = {Requirement::kLog};
  return s;
}

RecipeSection SimplifiedRoots() {
  RecipeSection s;
  s.operand = {1, 10};
  s.roots = RootRule::kAny;
  s.radicand = {2, 100};
  s.simplify = true;
  return s;
}

RecipeSection Required() {
  RecipeSection s;
  s.steps = {2, 2};
  s.operand = {1, 20};
  s.result = IntRange{0, 100};
  s.brackets = BracketRule::kSome;
  s.require = {Requirement::kMultiplyOrDivide, Requirement::kMixed,
               Requirement::kBracket};
  return s;
}

struct Verdict {
  const char* level;
  RecipeSection section;
  std::string question;
  std::string answer;
  std::string why;  // empty: accepted
};

TEST(QuestionCheckerRulesTest, EachRuleOfTheCurriculumHasItsVerdict) {
  const Verdict cases[] = {
      // Decimals and their places.
      {"primary", Decimals(), "3.25 + 1.5 = ?", "19/4", ""},
      {"primary", Decimals(), "3.25 + 1.5 = ?", "4.75",
       "答案是 19/4 而不是 4.75"},
      {"primary", Decimals(), "3.255 + 1 = ?", "17/4", "小数位数多于 2 位"},
      {"primary", Decimals(), "3.5 + 1.5 = ?", "5", "没有 2 位小数的运算数"},
      {"primary", Decimals(), "frac(1,2) + 1.25 = ?", "7/4", "不许用的分数"},
      {"primary", Decimals(), "100.25 + 1 = ?", "405/4",
       "运算数 100.25 超出范围"},
      {"primary", Decimals(), "0.25 - 1.5 = ?", "-5/4", "中间结果超出结果范围"},
      {"primary", Decimals(), "-0.25 + 1 = ?", "3/4", "读不懂左边"},
      {"primary", Decimals(), "1.25 / 5 = ?", "1/4", ""},
      {"primary", Decimals(), "1.25 / 4 = ?", "5/16", "商不是至多三位的小数"},
      {"primary", Decimals(), "1.25 / 3 = ?", "5/12", "商不是至多三位的小数"},
      {"primary", DecimalsOnly(), "3 + 1.5 = ?", "9/2", "不许用的整数"},
      // Fractions and their denominators.
      {"primary", Fractions(), "frac(1,4) + frac(1,2) = ?", "3/4", ""},
      {"primary", Fractions(), "frac(2,4) + frac(1,3) = ?", "5/6",
       "分数 frac(2,4) 不是最简分数"},
      {"primary", Fractions(), "frac(1,13) + frac(1,2) = ?", "15/26",
       "分母 13 超出范围"},
      {"primary", Fractions(), "frac(5,4) - frac(1,2) = ?", "3/4",
       "运算数 frac(5,4) 超出范围"},
      {"primary", Fractions(), "0.5 + frac(1,2) = ?", "1", "不许用的小数"},
      // Negative numbers, what every question contains.
      {"junior", Negatives(), "-3 + (-5) = ?", "-8", ""},
      {"junior", Negatives(), "abs(-3) + 5 = ?", "8", ""},
      {"junior", Negatives(), "3 + 5 = ?", "8",
       "缺少 require 所要的 \"negative\""},
      {"junior", Negatives(), "-30 + 5 = ?", "-25", "运算数 -30 超出范围"},
      // A range per place.
      {"primary", PerPlace(), "23 * 4 = ?", "92", ""},
      {"primary", PerPlace(), "4 * 23 = ?", "92", "运算数 4 超出范围"},
      {"primary", PerPlace(), "23 * 14 = ?", "322", "运算数 14 超出范围"},
      // Powers.
      {"junior", Powers(), "2^(-3) + 1 = ?", "9/8", ""},
      {"junior", Powers(), "frac(1,2)^2 + 1 = ?", "5/4", ""},
      {"junior", Powers(), "2^5 + 1 = ?", "33", "指数超出范围"},
      {"junior", Powers(), "2^1 + 1 = ?", "3", "不许用的乘方"},
      {"junior", Powers(), "21^2 + 1 = ?", "442", "底数超出范围"},
      {"junior", Powers(), "8^frac(2,3) + 1 = ?", "5", "不许用的分数指数"},
      {"junior", Powers(), "2 + 1 = ?", "3", "缺少 require 所要的 \"power\""},
      {"junior", Powers(), "(-2)^3 + 1 = ?", "-7", "读不懂左边"},
      {"junior", NegativePowers(), "(-2)^3 + 1 = ?", "-7", ""},
      {"junior", NegativePowers(), "-3^2 + 1 = ?", "-8", ""},
      {"senior", FractionalExponents(), "8^frac(2,3) + 1 = ?", "5", ""},
      {"senior", FractionalExponents(), "16^(-frac(1,2)) * 8 = ?", "2", ""},
      {"senior", FractionalExponents(), "2^frac(1,2) + 1 = ?", "1 + √2",
       "分数指数的值不是有理数"},
      // Angles in their range and unit.
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "sin(150°) + 1 = ?", "3/2", ""},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "cos(-60°) * 2 = ?", "1", ""},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "sin(810°) + 1 = ?", "2", "不许用的角"},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "sin(15°) + 1 = ?", "1 - √2/4 + √6/4", "不许用的角"},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "tan(270°) + 1 = ?", "", "tan 270° 无意义"},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "sin(pi/6) + 1 = ?", "3/2", "不许用的角"},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kRadian),
       "sin(pi/6) + 1 = ?", "3/2", ""},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kRadian),
       "cos(2pi/3) * 2 = ?", "-1", ""},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kRadian),
       "sin(30°) + 1 = ?", "3/2", "不许用的角"},
      {"senior", Angles(AngleRule::kSpecial15, AngleUnit::kDegree),
       "sin(15°) * 4 = ?", "-√2 + √6", ""},
      {"junior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "sin(30°) + 1 = ?", "3/2", "不许用的角"},
      // Logarithms.
      {"senior", Logs(), "log(2,8) + lg(100) = ?", "5", ""},
      {"senior", Logs(), "lg(2) + 1 = ?", "", "对数的值不是有理数"},
      {"senior", Angles(AngleRule::kSpecial, AngleUnit::kDegree),
       "lg(100) + 1 = ?", "3", "不许用的对数"},
      {"junior", Logs(), "lg(100) + 1 = ?", "3", "不许用的对数"},
      // Roots in their range, simplified or combining.
      {"junior", SimplifiedRoots(), "sqrt(12) + sqrt(27) = ?", "5√3", ""},
      {"junior", SimplifiedRoots(), "sqrt(3) + sqrt(12) = ?", "3√3", ""},
      {"junior", SimplifiedRoots(), "sqrt(7) + 1 = ?", "1 + √7",
       "根式 sqrt(7) 不能化简也不能合并"},
      {"junior", SimplifiedRoots(), "sqrt(200) + 1 = ?", "1 + 10√2",
       "不许用的根号"},
      // What every question contains, in the order the list is kept.
      {"primary", Required(), "(2 + 3) * 4 = ?", "20", ""},
      {"primary", Required(), "2 + 3 + 4 = ?", "9",
       "缺少 require 所要的 \"*/\""},
      {"primary", Required(), "2 * 3 * 4 = ?", "24",
       "缺少 require 所要的 \"mixed\""},
      {"primary", Required(), "2 * 3 + 4 = ?", "10",
       "缺少 require 所要的 \"bracket\""},
  };
  for (const Verdict& c : cases) {
    std::string error;
    const bool kept = QuestionChecker::Check(c.level, c.section, c.question,
                                             c.answer, &error);
    if (c.why.empty()) {
      EXPECT_TRUE(kept) << c.question << " " << error;
    } else {
      EXPECT_FALSE(kept) << c.question;
      EXPECT_EQ(error, "「" + c.question + "」: " + c.why);
    }
  }
}

}  // namespace
