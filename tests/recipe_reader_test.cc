// Tests of the recipe reader: the model a recipe leaves, defaults included,
// and one row per refused recipe with its whole message.

#include "compose/recipe_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/username_text.h"
#include "os/env.h"
#include "test_support.h"

// GCC 12 reports the copy of RecipeSection's default operators, an
// initializer list, as maybe uninitialized where it inlines it (a false
// report of its own); the model is fine.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// Takes a string rather than a char because a character such as 题 is three bytes in UTF-8, which
// std::string(count, char) cannot repeat. The title row below uses 41 of them, 123 bytes, to show
// that the limit counts characters and not bytes.
std::string Repeat(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// A section with the model's defaults.
RecipeSection SectionOf(std::string heading, int count) {
  // The result range is left as the model has it. A primary recipe gets {0, 10000} from the
  // reader, so a test expecting one has to set that itself.
  RecipeSection section;
  section.heading = std::move(heading);
  section.count = count;
  return section;
}

// Fixes the two names the reader is given: "r.toml" is what messages call the file, and "r"
// becomes the title when the recipe has none. A null description means the caller does not want
// it.
bool Parse(std::string_view toml, Recipe* recipe, std::string* error,
           std::string* description = nullptr) {
  return RecipeReader::Parse(toml, "r.toml", "r", recipe, description, error);
}

TEST(RecipeReaderTest, FillsEveryDefaultAtPrimaryLevel) {
  Recipe recipe;
  std::string error;
  // Starts non-empty to prove that the reader clears the description when the recipe has none,
  // instead of leaving the caller's old text.
  std::string description = "stale";
  ASSERT_TRUE(Parse("[[section]]\ncount = 5\n", &recipe, &error, &description))
      << error;
  Recipe expected;
  expected.title = "r";
  expected.level = "primary";
  expected.layout = PaperLayout::kExam;
  expected.paper = PaperSize::kA4;
  RecipeSection section = SectionOf("计算", 5);
  // This bound comes from the level and not from the section model, which is why it is set apart
  // from SectionOf.
  section.result = IntRange{0, 10000};
  expected.sections = {section};
  EXPECT_EQ(recipe, expected);
  EXPECT_EQ(description, "");
}

// The two sections differ in form because the default heading depends on it: neither gives one,
// yet each gets a heading of its own.
TEST(RecipeReaderTest, LeavesResultsUnboundedAboveThePrimaryLevel) {
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(
      Parse("level = \"junior\"\n[[section]]\ncount = 1\n"
            "form = \"unknown\"\n[[section]]\ncount = 2\n"
            "form = \"remainder\"\n",
            &recipe, &error))
      << error;
  ASSERT_EQ(recipe.sections.size(), 2u);
  // An absent range means no bound, which differs from any pair of numbers, so the field must be
  // empty here.
  EXPECT_EQ(recipe.sections[0].result, std::nullopt);
  EXPECT_EQ(recipe.sections[0].heading, "求未知数");
  EXPECT_EQ(recipe.sections[1].heading, "有余数的除法");
}

TEST(RecipeReaderTest, ReadsEveryKey) {
  // Several values sit on the edge of what is allowed, so a limit that became too strict would
  // fail here: space is 0 and 200, steps reach 4, operands span 0 to 10000, and the counts 20 and
  // 180 add up to exactly the 200 questions a paper may have.
  const std::string toml =
      "title = \"高一 三角函数\"\n"
      "level = \"senior\"\n"
      "layout = \"drill\"\n"
      "paper = \"A3\"\n"
      "school = \"第一中学\"\n"
      "grade = \"高一\"\n"
      "minutes = 45\n"
      "description = \"特殊角的三角函数值。\"\n"
      "[[section]]\n"
      "heading = \"计算（带括号）\"\n"
      "count = 20\n"
      "points = 5\n"
      "form = \"result\"\n"
      "operators = [\"/\", \"+\", \"*\"]\n"
      "steps = [2, 4]\n"
      "operand = [0, 10000]\n"
      "divisor = [2, 9]\n"
      "result = [-50, 50]\n"
      "carry = \"all\"\n"
      "brackets = \"some\"\n"
      "trivial = true\n"
      "roots = \"perfect\"\n"
      "squares = true\n"
      "angles = \"special\"\n"
      "space = 0\n"
      "[[section]]\n"
      "count = 180\n"
      "carry = \"none\"\n"
      "brackets = \"all\"\n"
      "roots = \"any\"\n"
      "angles = \"any\"\n"
      "space = 200\n";
  Recipe recipe;
  std::string error;
  std::string description;
  ASSERT_TRUE(Parse(toml, &recipe, &error, &description)) << error;
  Recipe expected;
  expected.title = "高一 三角函数";
  expected.level = "senior";
  expected.layout = PaperLayout::kDrill;
  expected.paper = PaperSize::kA3;
  expected.school = "第一中学";
  expected.grade = "高一";
  expected.minutes = 45;
  RecipeSection first = SectionOf("计算（带括号）", 20);
  first.points = 5;
  first.form = QuestionForm::kResult;
  // The recipe lists "/", "+", "*", but the model holds them in the fixed order + * /, so the
  // order of writing does not make two recipes differ.
  first.operators = {'+', '*', '/'};
  first.steps = {2, 4};
  first.operand = {0, 10000};
  first.divisor = IntRange{2, 9};
  first.result = IntRange{-50, 50};
  first.carry = CarryRule::kAll;
  first.brackets = BracketRule::kSome;
  first.trivial = true;
  first.roots = RootRule::kPerfect;
  first.squares = true;
  first.angles = AngleRule::kSpecial;
  first.space_mm = 0;
  // The second section gives no heading, form or result, so the default heading is expected and
  // results stay unbounded at senior level. It also carries the choices the first section could
  // not hold at the same time.
  RecipeSection second = SectionOf("计算", 180);
  second.carry = CarryRule::kNone;
  second.brackets = BracketRule::kAll;
  second.roots = RootRule::kAny;
  second.angles = AngleRule::kAny;
  second.space_mm = 200;
  expected.sections = {first, second};
  EXPECT_EQ(recipe, expected);
  EXPECT_EQ(description, "特殊角的三角函数值。");
}

TEST(RecipeReaderTest, RefusesEveryMistakeNamingFileLineAndKey) {
  struct Case {
    std::string toml;
    std::string message;
  };
  const std::string at = "方案文件 r.toml 第 ";
  const std::string sec = "[[section]]\ncount = 1\n";
  const Case cases[] = {
      // The file as a whole.
      {"title = \"a\"\n", at + "1 行，section：至少需要一节：每节以 "
                               "[[section]] 开头，并给出 count"},
      {"section = []\n", at + "1 行，section：至少需要一节：每节以 [[section]] "
                              "开头，并给出 count"},
      {"title = \"a\"\n[section]\ncount = 1\n",
       at + "2 行，section：应为表数组：每节以 [[section]] 开头"},
      {"title = \n", at + "1 行：不是有效的 TOML（"},
      {"colour = \"red\"\n" + sec, at + "1 行，colour：不认识的键"},
      {sec + "colour = \"red\"\n", at + "3 行，第 1 节的 colour：不认识的键"},
      {"[[section]]\npoints = 1\n",
       at + "1 行，第 1 节的 count：缺少此键：每节须给出题目数量"},
      {sec + "[[section]]\ncount = 200\n",
       at + "4 行，第 2 节的 count：全卷题目至多 200 道，到此节已有 201 道"},
      // Types.
      {"title = 5\n" + sec, at + "1 行，title：应为用双引号括起的文字"},
      {"[[section]]\ncount = 1.0\n", at + "2 行，第 1 节的 count：应为整数"},
      {"[[section]]\ncount = \"5\"\n", at + "2 行，第 1 节的 count：应为整数"},
      {sec + "trivial = \"no\"\n",
       at + "3 行，第 1 节的 trivial：应为 true 或 false"},
      {"level = \"primary\"\n" + sec + "squares = 1\n",
       at + "4 行，第 1 节的 squares：应为 true 或 false"},
      // Choices.
      {"level = \"college\"\n" + sec,
       at + "1 行，level：应为 \"primary\"、\"junior\" 或 \"senior\"，此处为 "
            "\"college\""},
      {"level = 1\n" + sec,
       at + "1 行，level：应为 \"primary\"、\"junior\" 或 \"senior\""},
      {"layout = \"poster\"\n" + sec,
       at + "1 行，layout：应为 \"drill\" 或 \"exam\"，此处为 \"poster\""},
      {"paper = \"a4\"\n" + sec,
       at + "1 行，paper：应为 \"A4\" 或 \"A3\"，此处为 \"a4\""},
      {sec + "form = \"sum\"\n",
       at + "3 行，第 1 节的 form：应为 \"result\"、\"unknown\" 或 "
            "\"remainder\"，此处为 \"sum\""},
      {sec + "carry = \"some\"\n",
       at + "3 行，第 1 节的 carry：应为 \"any\"、\"none\" 或 \"all\"，此处为 "
            "\"some\""},
      {sec + "brackets = \"any\"\n",
       at + "3 行，第 1 节的 brackets：应为 \"none\"、\"some\" 或 "
            "\"all\"，此处为 \"any\""},
      {"level = \"junior\"\n" + sec + "roots = \"all\"\n",
       at + "4 行，第 1 节的 roots：应为 \"none\"、\"perfect\" 或 "
            "\"any\"，此处为 \"all\""},
      {"level = \"senior\"\n" + sec + "angles = \"all\"\n",
       at + "4 行，第 1 节的 angles：应为 \"none\"、\"special\"、"
            "\"special15\" 或 \"any\"，此处为 \"all\""},
      // Numbers out of range.
      {"[[section]]\ncount = 0\n",
       at + "2 行，第 1 节的 count：应为 1 到 200 之间的整数，此处为 0"},
      {"[[section]]\ncount = 201\n",
       at + "2 行，第 1 节的 count：应为 1 到 200 之间的整数，此处为 201"},
      {sec + "points = -1\n",
       at + "3 行，第 1 节的 points：应为 0 到 100 之间的整数，此处为 -1"},
      {sec + "space = 201\n",
       at + "3 行，第 1 节的 space：应为 0 到 200 之间的整数，此处为 201"},
      {"minutes = 0\n" + sec,
       at + "1 行，minutes：应为 1 到 600 之间的整数，此处为 0"},
      // Ranges.
      {sec + "steps = [1, 5]\n",
       at + "3 行，第 1 节的 steps：应为 1 到 4 之间的整数，此处为 5"},
      {sec + "steps = [0, 2]\n",
       at + "3 行，第 1 节的 steps：应为 1 到 4 之间的整数，此处为 0"},
      {sec + "steps = [3, 2]\n",
       at + "3 行，第 1 节的 steps：范围为空或颠倒：最小 3 大于最大 2"},
      {sec + "steps = 2\n",
       at + "3 行，第 1 节的 steps：应为两个整数组成的范围 [最小, 最大]"},
      {sec + "steps = [2]\n",
       at + "3 行，第 1 节的 steps：应为两个整数组成的范围 [最小, 最大]"},
      {sec + "steps = [1, 2, 3]\n",
       at + "3 行，第 1 节的 steps：应为两个整数组成的范围 [最小, 最大]"},
      {sec + "operand = [1, \"9\"]\n",
       at + "3 行，第 1 节的 operand：应为两个整数组成的范围 [最小, 最大]"},
      {sec + "operand = [-1, 9]\n",
       at + "3 行，第 1 节的 operand：应为 0 到 10000 之间的整数，此处为 -1"},
      {sec + "operand = [50, 10001]\n",
       at +
           "3 行，第 1 节的 operand：应为 0 到 10000 之间的整数，此处为 10001"},
      {sec + "divisor = [0, 9]\n",
       at + "3 行，第 1 节的 divisor：应为 1 到 10000 之间的整数，此处为 0"},
      {sec + "result = [20, 0]\n",
       at + "3 行，第 1 节的 result：范围为空或颠倒：最小 20 大于最大 0"},
      // Operators.
      {sec + "operators = []\n",
       at + "3 行，第 1 节的 operators：至少需要一个运算符"},
      {sec + "operators = \"+\"\n",
       at + "3 行，第 1 节的 operators：应为运算符的列表，如 [\"+\", "
            "\"-\"]，可用 \"+\"、\"-\"、\"*\"、\"/\""},
      {sec + "operators = [\"x\"]\n",
       at + "3 行，第 1 节的 operators：应为运算符的列表，如 [\"+\", "
            "\"-\"]，可用 \"+\"、\"-\"、\"*\"、\"/\""},
      {sec + "operators = [\"+\", \"-\", \"+\"]\n",
       at + "3 行，第 1 节的 operators：运算符重复：\"+\""},
      // A sign and its school spelling are one operator.
      {sec + "operators = [\"*\", \"×\"]\n",
       at + "3 行，第 1 节的 operators：运算符重复：\"×\""},
      {"level = \"大学\"\n" + sec,
       at + "1 行，level：应为 \"primary\"、\"junior\" 或 \"senior\"，此处为 "
            "\"大学\""},
      // What a level allows.
      {sec + "roots = \"perfect\"\n",
       at + "3 行，第 1 节的 roots：小学方案不能有平方根，roots "
            "只用于初中（junior）和高中（senior）"},
      {sec + "squares = true\n",
       at + "3 行，第 1 节的 squares：小学方案不能有平方，squares "
            "只用于初中（junior）和高中（senior）"},
      {sec + "angles = \"special\"\n",
       at + "3 行，第 1 节的 angles：只有高中（senior）方案能有三角函数"},
      {"level = \"junior\"\n" + sec + "angles = \"any\"\n",
       at + "4 行，第 1 节的 angles：只有高中（senior）方案能有三角函数"},
      // Texts.
      {"title = \"\"\n" + sec, at + "1 行，title：不能为空"},
      {"title = \"  \"\n" + sec, at + "1 行，title：不能为空"},
      {"title = \"a\\nb\"\n" + sec,
       at + "1 行，title：不能含有换行、制表符或其他控制字符"},
      {"title = \"a\\tb\"\n" + sec,
       at + "1 行，title：不能含有换行、制表符或其他控制字符"},
      {"title = \"a\\u0085b\"\n" + sec,
       at + "1 行，title：不能含有换行、制表符或其他控制字符"},
      {"title = \"a\\u2028b\"\n" + sec,
       at + "1 行，title：不能含有换行、制表符或其他控制字符"},
      {"title = \"a\\u202Eb\"\n" + sec,
       at + "1 行，title：不能含有改变文字方向的控制符或不可见的格式字符"},
      {"school = \"a\\u200Bb\"\n" + sec,
       at + "1 行，school：不能含有改变文字方向的控制符或不可见的格式字符"},
      {"title = \"a==b\"\n" + sec, at + "1 行，title：不能含有连续的等号“==”"},
      {"grade = \"" + std::string(21, 'x') + "\"\n" + sec,
       at + "1 行，grade：至多 20 个字符，此处有 21 个"},
      {"title = \"" + Repeat("题", 41) + "\"\n" + sec,
       at + "1 行，title：至多 40 个字符，此处有 41 个"},
      {sec + "heading = \"" + std::string(31, 'h') + "\"\n",
       at + "3 行，第 1 节的 heading：至多 30 个字符，此处有 31 个"},
      {sec + "heading = \"口算（每题1分，共5分）\"\n",
       at +
           "3 行，第 1 节的 "
           "heading：不能以“（每题…分，共…分）”的形式结尾，这是试卷的分值写法"},
      {sec + "heading = 3\n",
       at + "3 行，第 1 节的 heading：应为用双引号括起的文字"},
      // The first mistake in the file is the one told, whatever the order
      // of the keys.
      {sec + "zebra = 1\nalpha = 2\n",
       at + "3 行，第 1 节的 zebra：不认识的键"},
      {"[[section]]\ncount = 1\n[[section]]\ncount = 2\nsteps = [2, 1]\n",
       at + "5 行，第 2 节的 steps：范围为空或颠倒：最小 2 大于最大 1"},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(Parse(c.toml, &recipe, &error)) << c.toml;
    if (c.message.ends_with("TOML（")) {
      // The rest is the TOML library's own description.
      EXPECT_TRUE(error.starts_with(c.message)) << error;
      EXPECT_TRUE(error.ends_with("）")) << error;
    } else {
      EXPECT_EQ(error, c.message) << c.toml;
    }
  }
}

// The keys of the curriculum: kinds of number, ranges of rationals and per
// position, what every question contains, roots, powers, angles, swapped
// questions and repeats, each as the model keeps it.
TEST(RecipeReaderTest, ReadsTheCurriculumKeys) {
  const std::string toml =
      "level = \"senior\"\n"
      "repeats = \"allowed\"\n"
      "[[section]]\n"
      "count = 10\n"
      "numbers = [\"fraction\", \"integer\", \"decimal\"]\n"
      "operand = [-20, \"7/2\"]\n"
      "places = 2\n"
      "denominator = [2, 12]\n"
      "require = [\"x\", \"root\", \"*/\", \"+\"]\n"
      "roots = \"any\"\n"
      "radicand = [2, 100]\n"
      "simplify = true\n"
      "exponent = [-3, 3]\n"
      "fractional_exponents = true\n"
      "angles = \"special15\"\n"
      "angle = [-360, 720]\n"
      "unit = \"radian\"\n"
      "swapped = \"different\"\n"
      "[[section]]\n"
      "count = 10\n"
      "numbers = \"decimal\"\n"
      "operators = [\"*\"]\n"
      "operands = [[0.1, 9.9], [2, 9]]\n"
      "[[section]]\n"
      "count = 10\n"
      "numbers = \"fraction\"\n"
      "operand = [\"1/12\", \"11/12\"]\n";
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(Parse(toml, &recipe, &error)) << error;
  EXPECT_EQ(recipe.repeats, RepeatRule::kAllowed);
  ASSERT_EQ(recipe.sections.size(), 3u);
  RecipeSection first = SectionOf("计算", 10);
  first.numbers = {NumberKind::kInteger, NumberKind::kDecimal,
                   NumberKind::kFraction};
  first.operand = {Rational(-20), Rational::Of(7, 2)};
  first.places = 2;
  first.denominator = {2, 12};
  first.require = {Requirement::kAdd, Requirement::kMultiplyOrDivide,
                   Requirement::kRoot, Requirement::kX};
  first.roots = RootRule::kAny;
  first.radicand = {2, 100};
  first.simplify = true;
  first.exponent = IntRange{-3, 3};
  first.fractional_exponents = true;
  first.angles = AngleRule::kSpecial15;
  first.angle = {-360, 720};
  first.unit = AngleUnit::kRadian;
  first.swapped = SwapRule::kDifferent;
  EXPECT_EQ(recipe.sections[0], first);
  RecipeSection second = SectionOf("计算", 10);
  second.numbers = {NumberKind::kDecimal};
  second.operators = {'*'};
  second.operands = {{Rational::Of(1, 10), Rational::Of(99, 10)}, {2, 9}};
  EXPECT_EQ(recipe.sections[1], second);
  RecipeSection third = SectionOf("计算", 10);
  third.numbers = {NumberKind::kFraction};
  third.operand = {Rational::Of(1, 12), Rational::Of(11, 12)};
  EXPECT_EQ(recipe.sections[2], third);
}

// Bounds of operands as a teacher writes them: whole numbers, decimals as
// TOML numbers, fractions as strings, and negative numbers where the
// section draws them.
TEST(RecipeReaderTest, ReadsOperandBoundsOfEveryKindOfNumber) {
  struct Case {
    std::string keys;
    RationalRange operand;
  };
  const Case cases[] = {
      {"operand = [3, 30]\n", {3, 30}},
      {"numbers = \"integer\"\noperand = [-20, 20]\n", {-20, 20}},
      {"numbers = [\"integer\"]\noperand = [-10000, -1]\n", {-10000, -1}},
      {"numbers = \"decimal\"\noperand = [0.1, 9.9]\n",
       {Rational::Of(1, 10), Rational::Of(99, 10)}},
      {"numbers = \"decimal\"\noperand = [0, 99.99]\n",
       {0, Rational::Of(9999, 100)}},
      {"numbers = \"decimal\"\noperand = [1, 1.0]\n", {1, 1}},
      {"numbers = \"fraction\"\noperand = [\"1/12\", 1]\n",
       {Rational::Of(1, 12), 1}},
      {"numbers = \"fraction\"\noperand = [\"2/4\", \"9/6\"]\n",
       {Rational::Of(1, 2), Rational::Of(3, 2)}},
      {"numbers = [\"integer\", \"fraction\"]\noperand = [\"-7/2\", 0.5]\n",
       {Rational::Of(-7, 2), Rational::Of(1, 2)}},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(Parse("level = \"junior\"\n[[section]]\ncount = 1\n" + c.keys,
                      &recipe, &error))
        << c.keys << error;
    EXPECT_EQ(recipe.sections[0].operand, c.operand) << c.keys;
  }
}

// Every refusal of a curriculum key: its line, its key, what is wrong and,
// for a level or a form, which may use it.
TEST(RecipeReaderTest, RefusesMistakesOfTheCurriculumKeys) {
  struct Case {
    std::string toml;
    std::string message;
  };
  const std::string at = "方案文件 r.toml 第 ";
  const std::string sec = "[[section]]\ncount = 1\n";
  const std::string junior = "level = \"junior\"\n" + sec;
  const std::string senior = "level = \"senior\"\n" + sec;
  const std::string remainder = sec + "form = \"remainder\"\n";
  const std::string unknown = sec + "form = \"unknown\"\n";
  const Case cases[] = {
      // Kinds of number.
      {sec + "numbers = \"real\"\n",
       at + "3 行，第 1 节的 numbers：应为数的种类的列表，如 [\"whole\", "
            "\"integer\"]，可用 \"whole\"、\"integer\"、\"decimal\"、"
            "\"fraction\""},
      {sec + "numbers = []\n",
       at + "3 行，第 1 节的 numbers：至少需要一个数的种类"},
      {sec + "numbers = [\"whole\", \"whole\"]\n",
       at + "3 行，第 1 节的 numbers：数的种类重复：\"whole\""},
      {sec + "numbers = \"integer\"\n",
       at + "3 行，第 1 节的 numbers：小学方案不能有负数，\"integer\" 和 "
            "\"negative\" 只用于初中（junior）和高中（senior）"},
      // Operand bounds as the kinds of number allow them.
      {junior + "operand = [-5, 5]\n",
       at + "4 行，第 1 节的 operand：应为 0 到 10000 之间的整数，此处为 -5"},
      {junior + "operand = [0.5, 2]\n",
       at + "4 行，第 1 节的 operand：应为两个整数组成的范围 [最小, 最大]"},
      {junior + "numbers = \"integer\"\noperand = [-10001, 5]\n",
       at + "5 行，第 1 节的 operand：应为 -10000 到 10000 之间的整数，此处为 "
            "-10001"},
      {sec + "numbers = \"decimal\"\noperand = [0.5, \"x\"]\n",
       at + "4 行，第 1 节的 operand：应为两个数组成的范围 [最小, "
            "最大]，小数写作 "
            "0.5，分数写作 \"1/12\""},
      {sec + "numbers = \"decimal\"\noperand = [0.5, \"2\"]\n",
       at + "4 行，第 1 节的 operand：应为两个数组成的范围 [最小, "
            "最大]，小数写作 "
            "0.5，分数写作 \"1/12\""},
      {sec + "numbers = \"fraction\"\noperand = [\"1/0\", 1]\n",
       at + "4 行，第 1 节的 operand：应为两个数组成的范围 [最小, "
            "最大]，小数写作 "
            "0.5，分数写作 \"1/12\""},
      {sec + "numbers = \"fraction\"\noperand = [\"1/2\", 20000]\n",
       at + "4 行，第 1 节的 operand：应为 0 到 10000 之间的数，此处为 20000"},
      {sec + "numbers = \"decimal\"\noperand = [-0.5, 2]\n",
       at + "4 行，第 1 节的 operand：应为 0 到 10000 之间的数，此处为 -0.5"},
      {sec + "numbers = \"fraction\"\noperand = [\"3/4\", \"1/2\"]\n",
       at + "4 行，第 1 节的 operand：范围为空或颠倒：最小 3/4 大于最大 1/2"},
      // Ranges per position.
      {sec + "operands = [[10, 99], [2, 9], [1, 5]]\n",
       at +
           "3 行，第 1 节的 operands：给出了 3 个运算数的范围，每题就须有这么多"
           "个运算数：steps = [2, 2]"},
      {sec + "operands = []\n",
       at + "3 行，第 1 节的 operands：至少需要一个范围"},
      {sec + "operands = [1, 2]\n",
       at +
           "3 行，第 1 节的 operands：应为范围的列表，每个运算数一个，如 [[10, "
           "99], [2, 9]]"},
      {sec + "operands = [[1, 2], [1, 2], [1, 2], [1, 2], [1, 2], [1, 2]]\n",
       at + "3 行，第 1 节的 operands：至多 5 个范围，此处有 6 个"},
      {sec + "operands = [[1, 2], [3, 1]]\n",
       at + "3 行，第 1 节的 operands：范围为空或颠倒：最小 3 大于最大 1"},
      {sec + "operand = [1, 9]\noperands = [[10, 99], [2, 9]]\n",
       at + "4 行，第 1 节的 operands：已按位置给出各运算数的范围，不能再给出 "
            "operand"},
      // Numbers and ranges of the other keys.
      {sec + "places = 4\n",
       at + "3 行，第 1 节的 places：应为 1 到 3 之间的整数，此处为 4"},
      {sec + "denominator = [1, 5]\n",
       at + "3 行，第 1 节的 denominator：应为 2 到 100 之间的整数，此处为 1"},
      {senior + "exponent = [-11, 3]\n",
       at + "4 行，第 1 节的 exponent：应为 -10 到 10 之间的整数，此处为 -11"},
      {senior + "angle = [0, 1081]\n",
       at +
           "4 行，第 1 节的 angle：应为 -1080 到 1080 之间的整数，此处为 1081"},
      // Requirements and choices.
      {sec + "require = [\"cube\"]\n",
       at + "3 行，第 1 节的 require：应为要求的列表，如 [\"+\", \"-\"]，可用 "
            "\"+\"、\"-\"、\"*\"、\"/\"、\"+-\"、\"*/"
            "\"、\"mixed\"、\"bracket\"、"
            "\"root\"、\"square\"、\"power\"、\"trig\"、\"fraction\"、"
            "\"decimal\"、\"negative\"、\"log\"、\"x\""},
      {sec + "require = \"+\"\n",
       at + "3 行，第 1 节的 require：应为要求的列表，如 [\"+\", \"-\"]，可用 "
            "\"+\"、\"-\"、\"*\"、\"/\"、\"+-\"、\"*/"
            "\"、\"mixed\"、\"bracket\"、"
            "\"root\"、\"square\"、\"power\"、\"trig\"、\"fraction\"、"
            "\"decimal\"、\"negative\"、\"log\"、\"x\""},
      {sec + "require = [\"*\", \"*\"]\n",
       at + "3 行，第 1 节的 require：要求重复：\"*\""},
      {senior + "unit = \"grad\"\n",
       at + "4 行，第 1 节的 unit：应为 \"degree\" 或 \"radian\"，此处为 "
            "\"grad\""},
      {sec + "swapped = \"maybe\"\n",
       at + "3 行，第 1 节的 swapped：应为 \"same\" 或 \"different\"，此处为 "
            "\"maybe\""},
      {"repeats = \"never\"\n" + sec,
       at + "1 行，repeats：应为 \"fresh\" 或 \"allowed\"，此处为 \"never\""},
      // What a level allows.
      {sec + "require = [\"+\", \"root\"]\n",
       at + "3 行，第 1 节的 require：小学方案不能有根号，\"root\" "
            "只用于初中（junior）和高中（senior）"},
      {sec + "require = [\"square\"]\n",
       at + "3 行，第 1 节的 require：小学方案不能有平方，\"square\" "
            "只用于初中（junior）和高中（senior）"},
      {sec + "require = [\"power\"]\n",
       at + "3 行，第 1 节的 require：小学方案不能有乘方，\"power\" "
            "只用于初中（junior）和高中（senior）"},
      {sec + "require = [\"negative\"]\n",
       at + "3 行，第 1 节的 require：小学方案不能有负数，\"integer\" 和 "
            "\"negative\" 只用于初中（junior）和高中（senior）"},
      {sec + "require = [\"x\"]\n",
       at + "3 行，第 1 节的 require：小学方案的方程由 kind 出题，\"x\" "
            "只用于初中（junior）和高中（senior）"},
      {junior + "require = [\"trig\"]\n",
       at + "4 行，第 1 节的 require：只有高中（senior）方案能有三角函数"},
      {junior + "require = [\"log\"]\n",
       at + "4 行，第 1 节的 require：只有高中（senior）方案能有对数"},
      {sec + "radicand = [2, 100]\n",
       at + "3 行，第 1 节的 radicand：小学方案不能有平方根，radicand "
            "只用于初中（junior）和高中（senior）"},
      {sec + "simplify = true\n",
       at + "3 行，第 1 节的 simplify：小学方案不能有平方根，simplify "
            "只用于初中（junior）和高中（senior）"},
      {sec + "exponent = [-3, 3]\n",
       at + "3 行，第 1 节的 exponent：小学方案不能有乘方，exponent "
            "只用于初中（junior）和高中（senior）"},
      {junior + "fractional_exponents = true\n",
       at + "4 行，第 1 节的 "
            "fractional_exponents：只有高中（senior）方案能有分数"
            "指数"},
      {junior + "angles = \"special15\"\n",
       at + "4 行，第 1 节的 angles：只有高中（senior）方案能有三角函数"},
      {junior + "angle = [0, 360]\n",
       at + "4 行，第 1 节的 angle：只有高中（senior）方案能有三角函数"},
      {junior + "unit = \"radian\"\n",
       at + "4 行，第 1 节的 unit：只有高中（senior）方案能有三角函数"},
      // What a form uses.
      {remainder + "operators = [\"/\"]\n",
       at + "4 行，第 1 节的 operators：form = \"remainder\" 的题不用此键"},
      {remainder + "steps = [1, 2]\n",
       at + "4 行，第 1 节的 steps：form = \"remainder\" 的题不用此键"},
      {remainder + "brackets = \"some\"\n",
       at + "4 行，第 1 节的 brackets：form = \"remainder\" 的题不用此键"},
      {remainder + "carry = \"none\"\n",
       at + "4 行，第 1 节的 carry：form = \"remainder\" 的题不用此键"},
      {"level = \"junior\"\n" + remainder + "roots = \"any\"\n",
       at + "5 行，第 1 节的 roots：form = \"remainder\" 的题不用此键"},
      {"level = \"junior\"\n" + remainder + "squares = true\n",
       at + "5 行，第 1 节的 squares：form = \"remainder\" 的题不用此键"},
      {remainder + "swapped = \"different\"\n",
       at + "4 行，第 1 节的 swapped：form = \"remainder\" 的题不用此键"},
      {remainder + "numbers = \"decimal\"\n",
       at + "4 行，第 1 节的 numbers：form = \"remainder\" 的题不用此键"},
      {unknown + "numbers = \"decimal\"\n",
       at + "4 行，第 1 节的 numbers：form = \"unknown\" 的题不用此键"},
      {unknown + "places = 2\n",
       at + "4 行，第 1 节的 places：form = \"unknown\" 的题不用此键"},
      {"level = \"senior\"\n" + unknown + "unit = \"radian\"\n",
       at + "5 行，第 1 节的 unit：form = \"unknown\" 的题不用此键"},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(Parse(c.toml, &recipe, &error)) << c.toml;
    EXPECT_EQ(error, c.message) << c.toml;
  }
  // A form's keys at their defaults are no fault.
  Recipe recipe;
  std::string error;
  EXPECT_TRUE(Parse(remainder + "steps = [1, 1]\nswapped = \"same\"\n", &recipe,
                    &error))
      << error;
}

// 竖式 is for sections of one operator of whole numbers on an exam: what
// it takes, and every section it refuses with the line of its key.
TEST(RecipeReaderTest, ReadsVerticalWorkingOnlyWhereItCanBeWorked) {
  const std::string sec = "[[section]]\ncount = 4\n";
  const std::pair<std::string, std::vector<char>> taken[] = {
      {sec + "layout = \"vertical\"\n", {'+', '-', '*', '/'}},
      {sec + "operators = [\"+\", \"-\"]\nlayout = \"vertical\"\n", {'+', '-'}},
      {sec + "form = \"remainder\"\ndivisor = [2, 9]\nlayout = "
             "\"vertical\"\nresult = [10, 99]\n",
       {'+', '-', '*', '/'}},
      {"level = \"junior\"\n" + sec + "layout = \"vertical\"\n",
       {'+', '-', '*', '/'}},
  };
  for (const auto& [toml, operators] : taken) {
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(Parse(toml, &recipe, &error)) << toml << error;
    EXPECT_EQ(recipe.sections[0].layout, SectionLayout::kVertical) << toml;
    EXPECT_EQ(recipe.sections[0].operators, operators) << toml;
  }
  Recipe inline_recipe;
  std::string error;
  ASSERT_TRUE(Parse(sec + "layout = \"inline\"\n", &inline_recipe, &error));
  EXPECT_EQ(inline_recipe.sections[0].layout, SectionLayout::kInline);

  const std::string at = "方案文件 r.toml 第 ";
  const std::pair<std::string, std::string> refused[] = {
      {sec + "steps = [1, 2]\nlayout = \"vertical\"\n",
       at + "4 行，第 1 节的 layout：竖式计算每题只能有一个运算符：steps 须为 "
            "[1, 1]"},
      {sec + "layout = \"vertical\"\nsteps = [2, 2]\n",
       at + "3 行，第 1 节的 layout：竖式计算每题只能有一个运算符：steps 须为 "
            "[1, 1]"},
      {sec + "operators = [\"+\"]\nnumbers = \"decimal\"\nlayout = "
             "\"vertical\"\n",
       at + "5 行，第 1 节的 layout：竖式计算只用于整数（0 及以上）：numbers "
            "须为 \"whole\""},
      {sec + "numbers = [\"whole\", \"fraction\"]\nlayout = \"vertical\"\n",
       at + "4 行，第 1 节的 layout：竖式计算只用于整数（0 及以上）：numbers "
            "须为 \"whole\""},
      {"level = \"junior\"\n" + sec +
           "layout = \"vertical\"\nresult = [-50, 50]\n",
       at + "4 行，第 1 节的 layout：竖式计算的结果须为 0 "
            "及以上的整数：result 的最小值不能小于 0"},
      {"layout = \"drill\"\n" + sec + "layout = \"vertical\"\n",
       at +
           "4 行，第 1 节的 layout：口算卡不排竖式：竖式计算只用于试卷（layout "
           "= \"exam\"）"},
      {sec + "form = \"unknown\"\nlayout = \"vertical\"\n",
       at + "4 行，第 1 节的 layout：form = \"unknown\" 的题不用此键"},
      {sec + "kind = \"same_denominator\"\nlayout = \"vertical\"\n",
       at + "4 行，第 1 节的 layout：kind = \"same_denominator\" 的题不用此键"},
      {sec + "layout = \"columns\"\n",
       at + "3 行，第 1 节的 layout：应为 \"inline\" 或 \"vertical\"，"
            "此处为 \"columns\""},
  };
  for (const auto& [toml, message] : refused) {
    Recipe recipe;
    EXPECT_FALSE(Parse(toml, &recipe, &error)) << toml;
    EXPECT_EQ(error, message) << toml;
  }
}

// The fault is told as its place and what is wrong there, beside the
// message; the message the text-only reader gives is the same.
TEST(RecipeReaderTest, TellsTheFaultsLineSectionKeyAndWhat) {
  struct Case {
    std::string toml;
    long line;
    int section;
    std::string key;
    std::string what;
  };
  const std::string sec = "[[section]]\ncount = 1\n";
  const Case cases[] = {
      {"colour = \"red\"\n" + sec, 1, 0, "colour", "不认识的键"},
      {"title = \"t\"\nlevel = \"college\"\n" + sec, 2, 0, "level",
       "应为 \"primary\"、\"junior\" 或 \"senior\"，此处为 \"college\""},
      {"title = \"a\"\n", 1, 0, "section",
       "至少需要一节：每节以 [[section]] 开头，并给出 count"},
      {sec + "operand = [-1, 9]\n", 3, 1, "operand",
       "应为 0 到 10000 之间的整数，此处为 -1"},
      {sec + "heading = \"口算（每题1分，共5分）\"\n", 3, 1, "heading",
       "不能以“（每题…分，共…分）”的形式结尾，这是试卷的分值写法"},
      {sec + "[[section]]\npoints = 1\n", 3, 2, "count",
       "缺少此键：每节须给出题目数量"},
      {sec + "[[section]]\ncount = 1\nroots = \"any\"\n", 5, 2, "roots",
       "小学方案不能有平方根，roots 只用于初中（junior）和高中（senior）"},
      {sec + "[[section]]\ncount = 200\n", 4, 2, "count",
       "全卷题目至多 200 道，到此节已有 201 道"},
      {"level = \"junior\"\n" + sec + sec + "angles = \"special\"\n", 6, 2,
       "angles", "只有高中（senior）方案能有三角函数"},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    RecipeError fault;
    EXPECT_FALSE(
        RecipeReader::Parse(c.toml, "r.toml", "r", &recipe, nullptr, &fault))
        << c.toml;
    EXPECT_EQ(fault.line, c.line) << c.toml;
    EXPECT_EQ(fault.section, c.section) << c.toml;
    EXPECT_EQ(fault.key, c.key) << c.toml;
    EXPECT_EQ(fault.what, c.what) << c.toml;
    const std::string keyed =
        (c.section == 0 ? "" : "第 " + std::to_string(c.section) + " 节的 ") +
        c.key + "：" + c.what;
    EXPECT_EQ(fault.KeyAndWhat(), keyed);
    EXPECT_EQ(fault.message,
              "方案文件 r.toml 第 " + std::to_string(c.line) + " 行，" + keyed);
    std::string message;
    EXPECT_FALSE(Parse(c.toml, &recipe, &message));
    EXPECT_EQ(message, fault.message);
  }
}

// Each text holds as many characters as its limit, counted as characters
// (a Chinese one is three bytes), and is kept as written.
TEST(RecipeReaderTest, TextsOfExactlyTheirLimitAreRead) {
  struct Case {
    std::string key;
    bool in_section;
    int limit;
  };
  const Case cases[] = {
      {"title", false, 40},        {"school", false, 40}, {"grade", false, 20},
      {"description", false, 100}, {"heading", true, 30},
  };
  for (const Case& c : cases) {
    for (const std::string_view character : {"题", "a"}) {
      const std::string text = Repeat(character, c.limit);
      const std::string line = c.key + " = \"" + text + "\"\n";
      const std::string toml = c.in_section ? "[[section]]\ncount = 1\n" + line
                                            : line + "[[section]]\ncount = 1\n";
      Recipe recipe;
      std::string error;
      std::string description;
      ASSERT_TRUE(Parse(toml, &recipe, &error, &description)) << toml << error;
      const std::string kept = c.key == "title"    ? recipe.title
                               : c.key == "school" ? recipe.school
                               : c.key == "grade"  ? recipe.grade
                               : c.key == "description"
                                   ? description
                                   : recipe.sections[0].heading;
      EXPECT_EQ(kept, text) << c.key;
    }
  }
}

// A teacher may write a level by its name, as the accounts tool takes it,
// and the operators by the signs of the school; the model is the same.
TEST(RecipeReaderTest, ReadsLevelNamesAndSchoolSigns) {
  struct Case {
    std::string level;      // as written
    std::string operators;  // as written
    std::string code;       // the level the model keeps
    std::vector<char> signs;
  };
  const Case cases[] = {
      {"小学", "[\"＋\", \"－\"]", "primary", {'+', '-'}},
      {"初中", "[\"×\", \"÷\"]", "junior", {'*', '/'}},
      {"高中", "[\"÷\", \"+\", \"×\", \"－\"]", "senior", {'+', '-', '*', '/'}},
      {"junior", "[\"*\", \"÷\"]", "junior", {'*', '/'}},
  };
  for (const Case& c : cases) {
    const std::string toml =
        "level = \"" + c.level +
        "\"\n[[section]]\ncount = 1\noperators = " + c.operators + "\n";
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(Parse(toml, &recipe, &error)) << toml << error;
    EXPECT_EQ(recipe.level, c.code) << toml;
    ASSERT_EQ(recipe.sections.size(), 1u);
    EXPECT_EQ(recipe.sections[0].operators, c.signs) << toml;
  }
}

// A file the TOML library cannot read is told in Chinese with the line and
// column of the fault; none of the library's own English is shown.
TEST(RecipeReaderTest, TellsTomlSyntaxErrorsInChineseWithLineAndColumn) {
  struct Case {
    std::string toml;
    long line;
    std::string what;
  };
  const std::string sec = "[[section]]\ncount = 1\n";
  const Case cases[] = {
      {"title = \"周\x01测\"\n" + sec, 1,
       "不是有效的 TOML（第 11 列：文字中有控制字符（如换行）：文字须在同一行内"
       "用双引号括起）"},
      {"title = \"周测\n" + sec, 1,
       "不是有效的 TOML（第 12 列：文字中有控制字符（如换行）：文字须在同一行内"
       "用双引号括起）"},
      {"level = \"junior\"\nlevel = \"senior\"\n" + sec, 2,
       "不是有效的 TOML（第 9 列：重复定义：同一个键或表只能出现一次）"},
      {"title = \"a\\q\"\n" + sec, 1,
       "不是有效的 TOML（第 12 列：文字中的转义写法有误：反斜杠须写作 "
       "\\\\）"},
      {"title = \"\\u12\"\n" + sec, 1,
       "不是有效的 TOML（第 14 列：文字中的 Unicode 转义有误）"},
      {sec + "operators = [\"+\"\n", 3,
       "不是有效的 TOML（第 18 "
       "列：文件意外结束：引号、方括号或花括号没有闭合）"},
      {sec + "steps = [1 2]\n", 3,
       "不是有效的 TOML（第 12 列：列表的写法有误：元素用逗号隔开，以 ] "
       "结束）"},
      {"title \"a\"\n" + sec, 1, "不是有效的 TOML（第 7 列：键后应为等号 =）"},
      {"title = 周测\n" + sec, 1,
       "不是有效的 TOML（第 9 列：无法识别的值：文字须用双引号括起，如 "
       "\"周测\"）"},
      {sec + "points = 1 2\n", 3,
       "不是有效的 TOML（第 12 列：值后应换行或写注释（#））"},
      {sec + "points = 05\n", 3, "不是有效的 TOML（第 12 列：数的写法有误）"},
      {sec + "trivial = tru\n", 3,
       "不是有效的 TOML（第 14 列：应为 true 或 false）"},
      {"title = \"a\"\n[[section]\ncount = 1\n", 2,
       "不是有效的 TOML（第 11 列：表头的写法有误：每节以 [[section]] 开头）"},
      {"= 1\n" + sec, 1, "不是有效的 TOML（第 1 列：此处应为键名，如 title）"},
      {"title = \"\xff\"\n" + sec, 1,
       "不是有效的 TOML（第 9 列：文件不是 UTF-8 编码的文字）"},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    RecipeError fault;
    EXPECT_FALSE(
        RecipeReader::Parse(c.toml, "r.toml", "r", &recipe, nullptr, &fault))
        << c.toml;
    EXPECT_EQ(fault.line, c.line) << c.toml;
    EXPECT_EQ(fault.what, c.what) << c.toml;
    EXPECT_EQ(fault.message,
              "方案文件 r.toml 第 " + std::to_string(c.line) + " 行：" + c.what)
        << c.toml;
  }
}

TEST(RecipeReaderTest, AFileThatIsNoTomlHasALineButNoKey) {
  Recipe recipe;
  RecipeError fault;
  EXPECT_FALSE(RecipeReader::Parse("[[section]]\ncount = 1\ntitle = \n",
                                   "r.toml", "r", &recipe, nullptr, &fault));
  EXPECT_EQ(fault.line, 3);
  EXPECT_EQ(fault.section, 0);
  EXPECT_EQ(fault.key, "");
  EXPECT_TRUE(fault.what.starts_with("不是有效的 TOML（")) << fault.what;
  EXPECT_EQ(fault.KeyAndWhat(), fault.what);
  EXPECT_EQ(fault.message, "方案文件 r.toml 第 3 行：" + fault.what);
}

TEST(RecipeReaderTest, ARecipeReadClearsAnEarlierFault) {
  Recipe recipe;
  RecipeError fault;
  ASSERT_FALSE(RecipeReader::Parse("colour = 1\n", "r.toml", "r", &recipe,
                                   nullptr, &fault));
  ASSERT_TRUE(RecipeReader::Parse("[[section]]\ncount = 1\n", "r.toml", "r",
                                  &recipe, nullptr, &fault));
  EXPECT_EQ(fault.line, 0);
  EXPECT_EQ(fault.key, "");
  EXPECT_EQ(fault.what, "");
  EXPECT_EQ(fault.message, "");
}

TEST(RecipeReaderTest, ATitleTakenFromTheFileNameKeepsTheRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"周测", ""},
      {"a\nb",
       "方案文件 r.toml 第 1 行，title：未给出，而文件名不能用作标题："
       "不能含有换行、制表符或其他控制字符"},
      {std::string(30, '='),
       "方案文件 r.toml 第 1 行，title：未给出，而文件名不能用作标题："
       "不能含有连续的等号“==”"},
      {std::string(41, 'x'),
       "方案文件 r.toml 第 1 行，title：未给出，而文件名不能用作标题："
       "至多 40 个字符，此处有 41 个"},
  };
  for (const auto& [name, message] : cases) {
    Recipe recipe;
    std::string error;
    EXPECT_EQ(RecipeReader::Parse("[[section]]\ncount = 1\n", "r.toml", name,
                                  &recipe, nullptr, &error),
              message.empty())
        << name;
    EXPECT_EQ(error, message) << name;
    // A title of its own makes any file name do.
    EXPECT_TRUE(RecipeReader::Parse("title = \"t\"\n[[section]]\ncount = 1\n",
                                    "r.toml", name, &recipe, nullptr, &error))
        << error;
  }
}

// Every text of a recipe refuses what cannot be seen, as a user name does
// (U+3164 HANGUL FILLER among it), with the message for invisible
// characters; what shows, unusual blanks and marks too, is kept.
TEST(RecipeReaderTest, TextsRefuseWhatUserNamesRefuseAsInvisible) {
  const std::string invisible =
      "不能含有改变文字方向的控制符或不可见的格式字符";
  const std::string sec = "[[section]]\ncount = 1\n";
  const std::string refused[] = {"\u3164", "\u115F",    "\uFFA0", "\u200B",
                                 "\u2060", "\uFEFF",    "\uFE0F", "\u2066",
                                 "\u180E", "\U000E0001"};
  for (const std::string& c : refused) {
    std::string reason;
    EXPECT_FALSE(UsernameText::CheckCharacters("张三" + c, &reason)) << c;
    const std::string text = "期中" + c + "测验";
    const std::pair<std::string, std::string> cases[] = {
        {"title = \"" + text + "\"\n" + sec, "1 行，title："},
        {"school = \"" + text + "\"\n" + sec, "1 行，school："},
        {"grade = \"" + text + "\"\n" + sec, "1 行，grade："},
        {"description = \"" + text + "\"\n" + sec, "1 行，description："},
        {sec + "heading = \"" + text + "\"\n", "3 行，第 1 节的 heading："},
    };
    for (const auto& [toml, where] : cases) {
      Recipe recipe;
      std::string error;
      EXPECT_FALSE(Parse(toml, &recipe, &error)) << toml;
      EXPECT_EQ(error, "方案文件 r.toml 第 " + where + invisible) << toml;
    }
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(
        RecipeReader::Parse(sec, "r.toml", text, &recipe, nullptr, &error));
    EXPECT_EQ(error,
              "方案文件 r.toml 第 1 行，title：未给出，而文件名不能用作标题：" +
                  invisible);
  }
  for (const std::string text :
       {"期中\u3000测验", "期中\u00A0测验", "Cafe\u0301", "①②"}) {
    Recipe recipe;
    std::string error;
    EXPECT_TRUE(Parse("title = \"" + text + "\"\n" + sec, &recipe, &error))
        << error;
    EXPECT_EQ(recipe.title, text);
  }
}

// The name is the last part of the path without .toml. A path with no extension keeps its last
// part whole, and a name outside ASCII comes through unchanged.
TEST(RecipeReaderTest, NamesOfRecipeFiles) {
  EXPECT_EQ(RecipeReader::NameOfPath("recipes/表内乘法.toml"), "表内乘法");
  EXPECT_EQ(RecipeReader::NameOfPath("a.toml"), "a");
  EXPECT_EQ(RecipeReader::NameOfPath("/x/y/b"), "b");
}

class RecipeFileTest : public ::testing::Test {
 protected:
  // A new fixture, and with it a new directory object, is built for each TEST_F and destroyed
  // after it. The tests below write and read bare file names, which are relative to the working
  // directory.
  testing_support::ScopedTempDir dir_;
};

TEST_F(RecipeFileTest, ReadsARecipeFileTitledByItsName) {
  ASSERT_TRUE(
      testing_support::WriteFile("周测.toml", "[[section]]\ncount = 3\n"));
  Recipe recipe;
  std::string error;
  // The recipe in the file has no title, so the expected one can only come from the path. Null is
  // passed for the description, which must be accepted here as in Parse.
  ASSERT_TRUE(RecipeReader::ReadFile(Env::Default(), "周测.toml", &recipe,
                                     nullptr, &error))
      << error;
  EXPECT_EQ(recipe.title, "周测");
  EXPECT_EQ(recipe.sections.at(0).count, 3);
}

TEST_F(RecipeFileTest, RefusesWhatIsNoSmallRegularFile) {
  ASSERT_EQ(::mkdir("folder.toml", 0755), 0);
  ASSERT_EQ(::mkfifo("pipe.toml", 0644), 0);
  const std::string small = "[[section]]\ncount = 3\n";
  ASSERT_TRUE(testing_support::WriteFile(
      "large.toml", small + std::string(64 * 1024 - small.size() + 1, '#')));
  ASSERT_TRUE(testing_support::WriteFile(
      "limit.toml",
      small + "#" + std::string(64 * 1024 - small.size() - 2, 'x') + "\n"));
  const std::pair<std::string, std::string> cases[] = {
      {"missing.toml", "找不到方案文件 missing.toml"},
      {"folder.toml", "无法读取方案文件 folder.toml：这是一个目录，不是文件"},
      {"pipe.toml", "无法读取方案文件 pipe.toml：这不是普通文件"},
      {"large.toml", "无法读取方案文件 large.toml：方案文件至多 64 KiB"},
      {"limit.toml", ""},
  };
  for (const auto& [path, message] : cases) {
    Recipe recipe;
    std::string error;
    EXPECT_EQ(
        RecipeReader::ReadFile(Env::Default(), path, &recipe, nullptr, &error),
        message.empty())
        << path;
    EXPECT_EQ(error, message) << path;
    // A fault of the file itself has no line and no key.
    RecipeError fault;
    EXPECT_EQ(
        RecipeReader::ReadFile(Env::Default(), path, &recipe, nullptr, &fault),
        message.empty())
        << path;
    EXPECT_EQ(fault.message, message) << path;
    EXPECT_EQ(fault.what, message) << path;
    EXPECT_EQ(fault.line, 0) << path;
    EXPECT_EQ(fault.key, "") << path;
  }
}

}  // namespace
