// The named kinds of question: the table the recipe keys offer, each kind's
// questions over many seeds (composed, so through the last check, then read
// back and answered by the answer evaluator), the last check's refusal of a
// question whose structure is not the kind's, and the reader's refusals.

#include "compose/question_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"
#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/recipe_keys.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "question_facts.h"

namespace {

using Outcome = QuestionComposer::Outcome;

RecipeSection KindSection(const char* kind) {
  RecipeSection s;
  s.heading = "计算";
  s.count = 20;
  s.kind = kind;
  s.form = QuestionKinds::Find(kind)->form;
  return s;
}

// The questions of `count` of `section` composed with `seed`.
std::vector<std::string> Compose(const std::string& level,
                                 const RecipeSection& section, int count,
                                 std::uint64_t seed, Outcome* outcome = nullptr,
                                 long* fresh_left = nullptr) {
  RecipeRandom random(seed);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long left = 0;
  std::string error;
  const Outcome got = QuestionComposer::ComposeSection(
      level, section, 1, count, &random, &taken, &questions, &left, &error);
  if (outcome != nullptr) {
    *outcome = got;
  } else {
    EXPECT_EQ(got, Outcome::kComposed) << error;
  }
  if (fresh_left != nullptr) *fresh_left = left;
  return questions;
}

TEST(QuestionKindsTest, EveryKindIsFoundByItsNameAndChosenByTheKey) {
  const RecipeKey* key = RecipeKeys::Find(RecipeKeyScope::kSection, "kind");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->choices.size(), QuestionKinds::All().size());
  for (const QuestionKind& kind : QuestionKinds::All()) {
    EXPECT_EQ(QuestionKinds::Find(kind.name), &kind);
    const RecipeChoice* choice = RecipeKeys::ChoiceOfSpelling(*key, kind.name);
    ASSERT_NE(choice, nullptr) << kind.name;
    EXPECT_EQ(choice->label, kind.label);
  }
  EXPECT_EQ(QuestionKinds::Find("no_such_kind"), nullptr);
}

// frac(a,n) ± frac(b,n): proper fractions in lowest terms of one
// denominator in range, the answer in the result range.
TEST(SameDenominatorTest, QuestionsAreSumsOfFractionsOfOneDenominator) {
  RecipeSection s = KindSection("same_denominator");
  s.denominator = {2, 12};
  s.result = IntRange{0, 1};
  const std::regex shape(
      R"(frac\((\d+),(\d+)\) ([+-]) frac\((\d+),(\d+)\) = \?)");
  std::set<std::string> seen;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    for (const std::string& question : Compose("primary", s, 20, seed)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(question, m, shape)) << question;
      const long a = std::stol(m[1]);
      const long n = std::stol(m[2]);
      const long b = std::stol(m[4]);
      EXPECT_EQ(std::stol(m[5]), n) << question;
      EXPECT_GE(n, 2);
      EXPECT_LE(n, 12);
      EXPECT_LT(a, n);
      EXPECT_LT(b, n);
      const long top = m[3] == "+" ? a + b : a - b;
      EXPECT_GE(top, 0) << question;
      EXPECT_LE(top, n) << question;
      Rational answer;
      ASSERT_TRUE(
          RecipeKeys::ReadRational(question_facts::ExactOf(question), &answer))
          << question;
      EXPECT_EQ(answer, Rational::Of(top, n)) << question;
      seen.insert(question);
    }
  }
  EXPECT_GT(seen.size(), 100u);
}

// With one denominator the questions are few: every one can be composed,
// and not one more; swapped sums are one question or two.
TEST(SameDenominatorTest, TheWholeSpaceAndNotOneMore) {
  RecipeSection s = KindSection("same_denominator");
  s.denominator = {5, 5};
  s.operators = {'+'};
  // 1/5 to 4/5 twice: 16 in order, 10 with a sum and its swap the same.
  for (const auto& [swapped, all] : {std::pair{SwapRule::kSame, 10L},
                                     std::pair{SwapRule::kDifferent, 16L}}) {
    s.swapped = swapped;
    Outcome outcome;
    long left = 0;
    EXPECT_EQ(Compose("primary", s, static_cast<int>(all), 3, &outcome).size(),
              static_cast<std::size_t>(all));
    EXPECT_EQ(outcome, Outcome::kComposed);
    Compose("primary", s, static_cast<int>(all) + 1, 3, &outcome, &left);
    EXPECT_EQ(outcome, Outcome::kExhausted);
    EXPECT_EQ(left, all);
  }
}

// x + a = b, a - x = b, ax = b, x / a = b, ax + b = c, ...: the solution at
// least 0 and within the result range, whole or (where the section draws
// decimals) a decimal the question writes as one.
TEST(SimpleEquationTest, SolutionsAreWholeOrDecimalsAtLeastZero) {
  for (const bool decimals : {false, true}) {
    RecipeSection s = KindSection("simple_equation");
    s.operand = {1, 50};
    s.result = IntRange{0, 60};
    if (decimals) s.numbers = {NumberKind::kWhole, NumberKind::kDecimal};
    std::set<std::string> shapes;
    bool decimal_solution = false;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      for (const std::string& question : Compose("primary", s, 20, seed)) {
        QuestionTree tree;
        ASSERT_TRUE(QuestionReader::Read(question, &tree)) << question;
        EXPECT_EQ(tree.form, QuestionForm::kEquation) << question;
        const std::string answer = AnswerEvaluator::AnswerText(question);
        ASSERT_TRUE(answer.starts_with("x = ")) << question << " " << answer;
        Rational x;
        ASSERT_TRUE(RecipeKeys::ReadRational(answer.substr(4), &x))
            << question << " " << answer;
        EXPECT_GE(x, Rational(0)) << question;
        EXPECT_LE(x, Rational(60)) << question;
        EXPECT_TRUE(x.IsWhole() || decimals) << question;
        decimal_solution |= !x.IsWhole();
        // The left side without its numbers is the shape.
        shapes.insert(
            std::regex_replace(question.substr(0, question.find(" = ")),
                               std::regex(R"([0-9.]+)"), "n"));
      }
    }
    EXPECT_EQ(decimal_solution, decimals);
    EXPECT_EQ(shapes,
              (std::set<std::string>{"x + n", "x - n", "n + x", "n - x", "nx",
                                     "x / n", "nx + n", "nx - n"}));
  }
}

// Sines, cosines and tangents of 15°, 75°, 105°, ... with answers exact in
// surds, in the section's range and unit.
TEST(CompoundAnglesTest, EveryQuestionHasAnAngleOfFifteenDegreesExactly) {
  for (const AngleUnit unit : {AngleUnit::kDegree, AngleUnit::kRadian}) {
    RecipeSection s = KindSection("compound_angles");
    s.angle = {-180, 360};
    s.unit = unit;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      for (const std::string& question : Compose("senior", s, 20, seed)) {
        QuestionTree tree;
        ASSERT_TRUE(QuestionReader::Read(question, &tree)) << question;
        bool compound = false;
        for (const QuestionNode& node : tree.nodes) {
          if (node.kind != NodeKind::kAngle) continue;
          EXPECT_EQ(node.radians, unit == AngleUnit::kRadian) << question;
          // k pi / m or d°: the degrees, 180 k / m.
          const long k =
              node.radians
                  ? (node.digits[0].empty() ? 1 : std::stol(node.digits[0]))
                  : std::stol(node.digits[0]);
          const long m = node.radians && !node.digits[1].empty()
                             ? std::stol(node.digits[1])
                             : 1;
          long degrees = node.radians ? 180 * k / m : k;
          if (node.negative) degrees = -degrees;
          EXPECT_GE(degrees, -180) << question;
          EXPECT_LE(degrees, 360) << question;
          compound |=
              degrees % 15 == 0 && degrees % 30 != 0 && degrees % 45 != 0;
        }
        EXPECT_TRUE(compound) << question;
        EXPECT_NE(question_facts::ExactOf(question), "") << question;
      }
    }
  }
}

struct Refused {
  const char* level;
  RecipeSection section;
  std::string question;
  std::string answer;
  std::string why;  // empty: accepted
};

// The last check holds a question to its kind's structure.
TEST(QuestionKindsTest, TheCheckRefusesWhatIsNotTheKindsStructure) {
  RecipeSection fractions = KindSection("same_denominator");
  fractions.denominator = {2, 12};
  const RecipeSection equations = KindSection("simple_equation");
  const RecipeSection angles = KindSection("compound_angles");
  const Refused cases[] = {
      {"primary", fractions, "frac(1,5) + frac(2,5) = ?", "3/5", ""},
      {"primary", fractions, "frac(1,5) + frac(2,7) = ?", "17/35", "分母不同"},
      {"primary", fractions, "frac(2,4) + frac(1,4) = ?", "3/4",
       "不是两个最简真分数的加减"},
      {"primary", fractions, "frac(1,13) + frac(2,13) = ?", "3/13",
       "分母 13 超出范围"},
      {"primary", fractions, "1 + frac(1,2) = ?", "3/2",
       "不是两个最简真分数的加减"},
      {"primary", fractions, "frac(1,5) * frac(2,5) = ?", "2/25",
       "不是两个分数的加减"},
      {"primary", fractions, "frac(1,5) + frac(2,5) = ?", "2/5",
       "答案是 3/5 而不是 2/5"},
      {"primary", equations, "3x + 4 = 19", "x = 5", ""},
      {"primary", equations, "x / 4 = 2", "x = 8", ""},
      {"primary", equations, "3x + 4 = 19", "x = 6",
       "答案是 x = 5 而不是 x = 6"},
      {"primary", equations, "x + 5 = 2", "x = -3",
       "方程的解不是非负的整数或有限小数"},
      {"primary", equations, "3x = 10", "x = 10/3",
       "方程的解不是非负的整数或有限小数"},
      {"primary", equations, "12x = 24", "x = 2", "x 的系数不在 2 到 9 之间"},
      {"primary", equations, "x + x = 4", "x = 2", "不是简易方程的形式"},
      {"primary", equations, "3 + 4 = ?", "7", "读不懂题目"},
      {"senior", angles, "sin(75°) = ?", "√2/4 + √6/4", ""},
      {"senior", angles, "sin(15°) * cos(15°) = ?", "1/4", ""},
      {"senior", angles, "sin(30°) + 1 = ?", "3/2",
       "没有 15°、75° 这样的角（15° 的倍数而非 30° 或 45° 的倍数）"},
      {"senior", angles, "sin(105°) = ?", "√2/4 + √6/4", "角超出范围"},
      {"senior", angles, "sin(5pi/12) = ?", "√2/4 + √6/4", "角的单位不符"},
  };
  for (const Refused& c : cases) {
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

// A kind sets its section's form and takes only its own keys; a kind of
// the upper levels is refused below them.
TEST(QuestionKindsTest, TheReaderHoldsSectionsToTheirKind) {
  const std::string at = "方案文件 r.toml 第 ";
  const std::pair<std::string, std::string> refused[] = {
      {"[[section]]\ncount = 1\nkind = \"fractions\"\n",
       at + "3 行，第 1 节的 kind：应为 \"same_denominator\"、"
            "\"simple_equation\"、\"compound_angles\"、"
            "\"decimal_times_whole\"、\"easy_by_law\"、"
            "\"fraction_mixed\"、\"fraction_times_divide\" 或 "
            "\"unlike_denominators\"，此处为 \"fractions\""},
      {"[[section]]\ncount = 1\nkind = \"same_denominator\"\nsteps = [1, 2]\n",
       at + "4 行，第 1 节的 steps：kind = \"same_denominator\" 的题不用此键"},
      {"[[section]]\ncount = 1\nkind = \"simple_equation\"\n"
       "form = \"result\"\n",
       at + "4 行，第 1 节的 form：kind = \"simple_equation\" 的题不用此键"},
      {"[[section]]\ncount = 1\nform = \"unknown\"\n"
       "kind = \"same_denominator\"\n",
       at + "4 行，第 1 节的 kind：form = \"unknown\" 的题不用此键"},
      {"level = \"junior\"\n[[section]]\ncount = 1\n"
       "kind = \"compound_angles\"\n",
       at + "4 行，第 1 节的 kind：只有高中（senior）方案能有两角和差与二倍角"},
  };
  for (const auto& [toml, message] : refused) {
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(
        RecipeReader::Parse(toml, "r.toml", "r", &recipe, nullptr, &error))
        << toml;
    EXPECT_EQ(error, message) << toml;
  }
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(RecipeReader::Parse(
      "[[section]]\ncount = 5\nkind = \"simple_equation\"\n"
      "operand = [1, 20]\nresult = [0, 50]\n[[section]]\ncount = 5\n"
      "kind = \"same_denominator\"\ndenominator = [2, 12]\nresult = [0, 1]\n"
      "trivial = false\n",
      "r.toml", "r", &recipe, nullptr, &error))
      << error;
  EXPECT_EQ(recipe.sections[0].form, QuestionForm::kEquation);
  EXPECT_EQ(recipe.sections[0].heading, "解方程");
  EXPECT_EQ(recipe.sections[1].form, QuestionForm::kResult);
  EXPECT_EQ(recipe.sections[1].kind, "same_denominator");
}

}  // namespace
