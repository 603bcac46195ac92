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
#include "kind_test_support.h"
#include "question_facts.h"
#include "test_support.h"

namespace {

using Outcome = QuestionComposer::Outcome;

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

// The shape of an equation of linear_equation: fractions f, numbers n,
// coefficients and bracket multipliers left out, every sign ±.
std::string EquationShape(const std::string& question) {
  std::string shape =
      std::regex_replace(question, std::regex(R"(frac\(\d+,\d+\))"), "f");
  shape = std::regex_replace(shape, std::regex(R"(\d+)"), "n");
  shape = std::regex_replace(shape, std::regex(R"(nx)"), "x");
  shape = std::regex_replace(shape, std::regex(R"(n \* \()"), "(");
  shape = std::regex_replace(shape, std::regex(R"( [+-] )"), " ± ");
  return std::regex_replace(shape, std::regex(R"((^|= )-)"), "$1");
}

// Every shape of 移项 and 去括号 (去分母 where the section draws fractions),
// x on both sides or inside brackets, one solution: whole numbers of both
// signs (and fractions among them but for 去分母), no two equations of a
// paper alike.
TEST(LinearEquationTest, EveryShapeWithWholeAndFractionSolutions) {
  const std::set<std::string> kPlainShapes = {
      "x ± n = x ± n",      "x ± n = n ± x",     "(x ± n) = n",
      "(x ± n) = x ± n",    "(x ± n) = (x ± n)", "(x ± n) ± (x ± n) = n",
      "n ± (x ± n) = x",    "x ± n = (x ± n)",   "x = (x ± n) ± n",
      "(x ± n) ± n = x ± n"};
  const std::set<std::string> kFractionShapes = {
      "fx ± n = fx ± n", "f * (x ± n) = n", "fx ± n = x ± n",
      "f * (x ± n) = x ± n"};
  for (const bool fractions : {false, true}) {
    RecipeSection s = KindSection("linear_equation");
    s.operand = {1, 20};
    if (fractions) s.numbers = {NumberKind::kInteger, NumberKind::kFraction};
    std::set<std::string> shapes;
    bool negative = false;
    bool positive = false;
    bool fraction_solution = false;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      const std::vector<std::string> paper = Compose("junior", s, 20, seed);
      EXPECT_EQ(std::set<std::string>(paper.begin(), paper.end()).size(),
                paper.size());
      for (const std::string& question : paper) {
        QuestionTree tree;
        ASSERT_TRUE(QuestionReader::Read(question, &tree)) << question;
        ASSERT_EQ(tree.form, QuestionForm::kEquation) << question;
        const std::size_t equals = question.find(" = ");
        const bool both_sides =
            question.substr(0, equals).find('x') != std::string::npos &&
            question.substr(equals).find('x') != std::string::npos;
        EXPECT_TRUE(both_sides ||
                    std::regex_search(question, std::regex(R"(\([^)]*x)")))
            << question;
        const std::string answer = AnswerEvaluator::AnswerText(question);
        Rational x;
        ASSERT_TRUE(answer.starts_with("x = ") &&
                    RecipeKeys::ReadRational(answer.substr(4), &x))
            << question << " " << answer;
        EXPECT_NE(x, Rational(0)) << question;
        if (x.IsWhole()) {
          EXPECT_LE(x.num < 0 ? -x.num : x.num, 12) << question;
        }
        negative |= x < Rational(0);
        positive |= x > Rational(0);
        fraction_solution |= !x.IsWhole();
        shapes.insert(EquationShape(question));
      }
    }
    EXPECT_EQ(shapes, fractions ? kFractionShapes : kPlainShapes);
    EXPECT_TRUE(negative && positive) << fractions;
    // 去分母 equations come out whole; the others now and then not.
    EXPECT_EQ(fraction_solution, !fractions);
  }
}

// Roots of perfect squares and cubes whose every answer is rational: every
// way the section's numbers allow appears, each question has a root (of a
// decimal or fraction in a section of them) and the section's number of
// operators; a section of squares has no cube roots.
TEST(PerfectRootsTest, EveryWayOfTheSectionsNumbersAndARationalAnswer) {
  struct Case {
    std::vector<NumberKind> numbers;
    bool squares;
    IntRange steps;
    std::vector<std::string> seen;  // each in some question
    std::string never;              // in no question ("" for none)
  };
  const Case cases[] = {
      {{NumberKind::kInteger},
       false,
       {1, 1},
       {"sqrt(", "cbrt(", "cbrt(-", "sqrt((-", "-sqrt("},
       "."},
      {{NumberKind::kInteger, NumberKind::kDecimal, NumberKind::kFraction},
       false,
       {2, 2},
       {"sqrt(0.", "cbrt(0.", "sqrt(frac(", "cbrt(frac(", "cbrt(-frac(", " / "},
       ""},
      {{NumberKind::kWhole}, true, {1, 2}, {"sqrt(", "^2"}, "cbrt("},
  };
  for (const Case& c : cases) {
    RecipeSection s = KindSection("perfect_roots");
    s.numbers = c.numbers;
    s.squares = c.squares;
    s.steps = c.steps;
    const bool uncommon = s.Draws(NumberKind::kDecimal);
    std::set<std::string> seen;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      const std::vector<std::string> paper = Compose("junior", s, 20, seed);
      EXPECT_EQ(std::set<std::string>(paper.begin(), paper.end()).size(),
                paper.size());
      for (const std::string& question : paper) {
        const std::string exact = question_facts::ExactOf(question);
        EXPECT_NE(exact, "") << question;
        EXPECT_EQ(exact.find("√"), std::string::npos) << question;
        EXPECT_TRUE(question.find("sqrt(") != std::string::npos ||
                    question.find("cbrt(") != std::string::npos)
            << question;
        if (uncommon) {
          EXPECT_TRUE(std::regex_search(
              question, std::regex(R"((sqrt|cbrt)\(-?(0\.|\d+\.|frac))")))
              << question;
        }
        // Binary operators stand between single blanks.
        const std::regex op(R"( [-+*/] )");
        const long steps = std::distance(
            std::sregex_iterator(question.begin(), question.end(), op),
            std::sregex_iterator());
        EXPECT_GE(steps, c.steps.min) << question;
        EXPECT_LE(steps, c.steps.max) << question;
        if (!c.never.empty()) {
          EXPECT_EQ(question.find(c.never), std::string::npos) << question;
        }
        for (const std::string& part : c.seen) {
          if (question.find(part) != std::string::npos) seen.insert(part);
        }
      }
    }
    EXPECT_EQ(seen, std::set<std::string>(c.seen.begin(), c.seen.end()));
  }
}

// 30 + 40, 90 - 60: whole tens of the operand range, the answer in the
// result range; every question of a small range composed, and not one
// more, with a sum and its swap one question or two.
TEST(WholeTensTest, TheWholeSpaceOfTensAndNotOneMore) {
  struct Case {
    std::vector<char> operators;
    SwapRule swapped;
    long all;
  };
  // 10 to 50: 25 sums in order, 15 with a sum and its swap the same; 10
  // differences without a - a.
  const Case cases[] = {{{'+'}, SwapRule::kDifferent, 25},
                        {{'+'}, SwapRule::kSame, 15},
                        {{'-'}, SwapRule::kDifferent, 10},
                        {{'+', '-'}, SwapRule::kDifferent, 35}};
  const std::regex shape(R"((\d+)0 ([+-]) (\d+)0 = \?)");
  for (const Case& c : cases) {
    RecipeSection s = KindSection("whole_tens");
    s.operand = {5, 54};
    s.result = IntRange{0, 100};
    s.operators = c.operators;
    s.swapped = c.swapped;
    Outcome outcome;
    const std::vector<std::string> questions =
        Compose("primary", s, static_cast<int>(c.all), 3, &outcome);
    EXPECT_EQ(outcome, Outcome::kComposed) << c.all;
    EXPECT_EQ(questions.size(), static_cast<std::size_t>(c.all));
    for (const std::string& question : questions) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(question, m, shape)) << question;
      const long a = std::stol(m[1]);
      const long b = std::stol(m[3]);
      EXPECT_TRUE(a >= 1 && a <= 5 && b >= 1 && b <= 5) << question;
      const long value = m[2] == "+" ? a + b : a - b;
      EXPECT_GT(value, 0) << question;
      EXPECT_EQ(question_facts::ExactOf(question), std::to_string(value * 10))
          << question;
    }
    long left = 0;
    Compose("primary", s, static_cast<int>(c.all) + 1, 3, &outcome, &left);
    EXPECT_EQ(outcome, Outcome::kExhausted) << c.all;
    EXPECT_EQ(left, c.all);
  }
}

// The step of the multiplication table in a question of table_mixed ("6 *
// 7", "36 / 4"), found after each bracket is replaced by its value; false
// when there is none.
bool TableStepOf(const std::string& question, long* left, char* op,
                 long* right) {
  std::string text = question.substr(0, question.find(" = "));
  static const std::regex bracket(R"(\((\d+ [+-] \d+)\))");
  std::smatch m;
  while (std::regex_search(text, m, bracket)) {
    text = m.prefix().str() + question_facts::ExactOf(m[1].str()) +
           m.suffix().str();
  }
  static const std::regex step(R"((\d+) ([*/]) (\d+))");
  if (!std::regex_search(text, m, step)) return false;
  *left = std::stol(m[1]);
  *op = m[2].str()[0];
  *right = std::stol(m[3]);
  return true;
}

// Two steps, one of the multiplication table and one + or -, in every
// shape the unit has, each bracket changing the value, every value whole
// from 0 to 100; the operators and the brackets rule say which shapes.
TEST(TableMixedTest, EveryShapeOfTheUnitWithAStepOfTheTable) {
  struct Case {
    std::vector<char> operators;
    BracketRule brackets;
    std::set<std::string> shapes;  // numbers n, + and - written ±
  };
  const Case cases[] = {
      {{'+', '-', '*', '/'},
       BracketRule::kSome,
       {"n * n ± n", "n / n ± n", "n ± n * n", "n ± n / n", "(n ± n) * n",
        "n * (n ± n)", "(n ± n) / n", "n / (n ± n)"}},
      {{'+', '-', '*', '/'},
       BracketRule::kNone,
       {"n * n ± n", "n / n ± n", "n ± n * n", "n ± n / n"}},
      {{'+', '-', '*', '/'},
       BracketRule::kAll,
       {"(n ± n) * n", "n * (n ± n)", "(n ± n) / n", "n / (n ± n)"}},
      {{'-', '/'},
       BracketRule::kSome,
       {"n / n ± n", "n ± n / n", "(n ± n) / n", "n / (n ± n)"}},
  };
  for (const Case& c : cases) {
    RecipeSection s = KindSection("table_mixed");
    s.operators = c.operators;
    s.brackets = c.brackets;
    s.result = IntRange{0, 100};
    std::set<std::string> shapes;
    std::set<char> signs;
    // Fewer papers under AddressSanitizer, where regular expressions are
    // slow.
    const std::uint64_t papers = testing_support::kAddressSanitizer ? 6 : 30;
    for (std::uint64_t seed = 1; seed <= papers; ++seed) {
      for (const std::string& question : Compose("primary", s, 20, seed)) {
        const question_facts::Facts facts = question_facts::Of(question);
        ASSERT_TRUE(facts.read) << question;
        EXPECT_EQ(facts.operators.size(), 2u) << question;
        EXPECT_TRUE(facts.pairs_change_the_value) << question;
        for (const char sign : facts.operators) signs.insert(sign);
        for (const question_facts::Operand& o : facts.operands) {
          const long n = std::stol(o.value);
          EXPECT_TRUE(n >= 2 && n <= 100) << question;
        }
        const long answer = std::stol(facts.answer);
        EXPECT_TRUE(answer >= 0 && answer <= 100) << question;
        long left = 0;
        long right = 0;
        char op = 0;
        ASSERT_TRUE(TableStepOf(question, &left, &op, &right)) << question;
        if (op == '*') {
          EXPECT_TRUE(left >= 2 && left <= 9 && right >= 2 && right <= 9)
              << question;
        } else {
          ASSERT_TRUE(right >= 2 && right <= 9) << question;
          EXPECT_EQ(left % right, 0) << question;
          EXPECT_TRUE(left / right >= 2 && left / right <= 9) << question;
        }
        static const std::regex number(R"(\d+)");
        static const std::regex sum(R"( [+-] )");
        std::string shape = std::regex_replace(
            question.substr(0, question.find(" = ")), number, "n");
        shape = std::regex_replace(shape, sum, " ± ");
        shapes.insert(shape);
      }
    }
    EXPECT_EQ(shapes, c.shapes);
    EXPECT_EQ(signs, std::set<char>(c.operators.begin(), c.operators.end()));
  }
}

// The last check holds a question to its kind's structure.
TEST(QuestionKindsTest, TheCheckRefusesWhatIsNotTheKindsStructure) {
  RecipeSection fractions = KindSection("same_denominator");
  fractions.denominator = {2, 12};
  const RecipeSection equations = KindSection("simple_equation");
  const RecipeSection angles = KindSection("compound_angles");
  RecipeSection linear = KindSection("linear_equation");
  linear.operand = {1, 20};
  RecipeSection roots = KindSection("perfect_roots");
  roots.numbers = {NumberKind::kInteger};
  RecipeSection uncommon_roots = roots;
  uncommon_roots.numbers = {NumberKind::kInteger, NumberKind::kDecimal};
  RecipeSection squares = KindSection("perfect_roots");
  squares.squares = true;
  squares.steps = {1, 2};
  RecipeSection tens = KindSection("whole_tens");
  tens.operand = {10, 90};
  tens.result = IntRange{0, 100};
  RecipeSection tens_plus = tens;
  tens_plus.operators = {'+'};
  RecipeSection table = KindSection("table_mixed");
  table.brackets = BracketRule::kSome;
  table.result = IntRange{0, 100};
  RecipeSection table_plain = table;
  table_plain.brackets = BracketRule::kNone;
  RecipeSection table_bracketed = table;
  table_bracketed.brackets = BracketRule::kAll;
  RecipeSection table_times = table;
  table_times.operators = {'+', '-', '*'};
  const Judged cases[] = {
      {"junior", linear, "3 * (x - 2) = x + 4", "x = 5", ""},
      {"junior", linear, "5x + 3 = 2x - 9", "x = -4", ""},
      {"junior", linear, "9x + 1 = 4x - 2", "x = -3/5", ""},
      {"junior", linear, "2x + 3 = 11", "x = 4", "x 既不在两边，也不在括号里"},
      {"junior", linear, "2 * (x + 1) = 2x + 2", "x = 1",
       "方程没有唯一的有理数解"},
      {"junior", linear, "frac(1,2)x + 3 = x", "x = 6", "方程里有不许用的分数"},
      {"junior", linear, "1.5x + 3 = x", "x = -6", "方程里有不许用的小数"},
      {"junior", linear, "x / 3 + 1 = x", "x = 3/2",
       "方程里有一元一次方程不用的运算"},
      {"junior", linear, "3 * (x - 25) = x", "x = 75/2", "方程里的数超出范围"},
      {"junior", linear, "3x = 2x + 4", "x = 5", "答案是 x = 4 而不是 x = 5"},
      {"junior", roots, "sqrt(16) + cbrt(-27) = ?", "1", ""},
      {"junior", roots, "-sqrt(49) / sqrt((-7)^2) = ?", "-1", ""},
      {"junior", roots, "sqrt(12) + sqrt(4) = ?", "2 + 2√3", "开不尽的根号"},
      {"junior", roots, "sqrt(16) + 3 = ?", "7", "根号外有数"},
      {"junior", roots, "sqrt(0.25) + sqrt(4) = ?", "2.5", "有不许用的小数"},
      {"junior", roots, "sqrt(16) + sqrt(9) + sqrt(4) = ?", "9",
       "运算步数超出范围"},
      {"junior", uncommon_roots, "sqrt(16) + sqrt(9) = ?", "7",
       "根号里没有小数或分数"},
      {"junior", squares, "cbrt(8) + 3^2 = ?", "11",
       "平方与平方根的题里有立方根"},
      {"junior", squares, "3^2 + 4^2 = ?", "25", "没有根号"},
      {"junior", squares, "sqrt(25) * 3^2 = ?", "45", ""},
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
      {"primary", tens, "30 + 40 = ?", "70", ""},
      {"primary", tens, "90 - 60 = ?", "30", ""},
      {"primary", tens, "34 + 5 = ?", "39", "不是两个整十数的加减"},
      {"primary", tens, "30 * 2 = ?", "60", "不是两个整十数的加减"},
      {"primary", tens, "130 - 40 = ?", "90", "整十数超出范围"},
      {"primary", tens, "80 - 80 = ?", "0", "有平凡的一步"},
      {"primary", tens_plus, "70 - 20 = ?", "50", "不许用的运算符 -"},
      {"primary", table, "6 * 7 + 25 = ?", "67", ""},
      {"primary", table, "52 - 36 / 4 = ?", "43", ""},
      {"primary", table, "(36 + 20) / 8 = ?", "7", ""},
      {"primary", table, "56 / (13 - 5) = ?", "7", ""},
      {"primary", table, "6 * (15 - 9) = ?", "36", ""},
      {"primary", table, "12 * 5 + 3 = ?", "63", "乘除不在乘法口诀之内"},
      {"primary", table, "72 / 2 - 6 = ?", "30", "乘除不在乘法口诀之内"},
      {"primary", table, "(35 + 5) * 2 = ?", "80", "乘除不在乘法口诀之内"},
      {"primary", table, "(120 - 115) * 4 = ?", "20", "有超出结果范围的值"},
      {"primary", table, "6 * 7 * 2 = ?", "84", "不是表内混合运算的形式"},
      {"primary", table, "2 * 3 + 4 * 5 = ?", "26", "不是表内混合运算的形式"},
      {"primary", table, "45 + 30 = ?", "75", "不是表内混合运算的形式"},
      {"primary", table, "(6 * 7) + 25 = ?", "67", "不是表内混合运算的形式"},
      {"primary", table, "6 * 7 - 42 = ?", "0", "有平凡的一步"},
      {"primary", table_plain, "(3 + 4) * 5 = ?", "35", "有括号"},
      {"primary", table_bracketed, "3 + 4 * 5 = ?", "23", "没有括号"},
      {"primary", table_times, "56 / 8 + 3 = ?", "10", "不许用的运算符 /"},
  };
  ExpectCheckJudges(cases);
}

// A kind sets its section's form and takes only its own keys; a kind of
// the upper levels is refused below them.
TEST(QuestionKindsTest, TheReaderHoldsSectionsToTheirKind) {
  const std::string at = "方案文件 r.toml 第 ";
  const std::pair<std::string, std::string> refused[] = {
      {"[[section]]\ncount = 1\nkind = \"fractions\"\n",
       at + "3 行，第 1 节的 kind：应为 \"same_denominator\"、"
            "\"simple_equation\"、\"linear_equation\"、\"perfect_roots\"、"
            "\"compound_angles\"、\"decimal_times_whole\"、\"easy_by_law\"、"
            "\"fraction_mixed\"、\"fraction_times_divide\"、"
            "\"unlike_denominators\"、\"whole_tens\"、\"table_mixed\"、"
            "\"simplify_radicals\"、\"like_radicals\"、\"radical_products\"、"
            "\"special_angles\"、\"reduction\"、\"rational_powers\" 或 "
            "\"log_laws\"，此处为 \"fractions\""},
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
      {"[[section]]\ncount = 1\nkind = \"linear_equation\"\n",
       at + "3 行，第 1 节的 kind：只有初中（junior）和高中（senior）方案能有"
            "一元一次方程"},
      {"level = \"junior\"\n[[section]]\ncount = 1\n"
       "kind = \"perfect_roots\"\noperand = [1, 20]\n",
       at + "5 行，第 1 节的 operand：kind = \"perfect_roots\" 的题不用此键"},
      {"[[section]]\ncount = 1\nkind = \"like_radicals\"\n",
       at + "3 行，第 1 节的 "
            "kind：小学方案不能有根号，二次根式只用于初中（junior）"
            "和高中（senior）"},
      {"level = \"junior\"\n[[section]]\ncount = 1\nkind = \"log_laws\"\n",
       at + "4 行，第 1 节的 kind：只有高中（senior）方案能有对数"},
      {"level = \"junior\"\n[[section]]\ncount = 1\nkind = \"reduction\"\n"
       "angle = [0, 360]\n",
       at + "4 行，第 1 节的 kind：只有高中（senior）方案能有诱导公式"},
      {"level = \"senior\"\n[[section]]\ncount = 1\n"
       "kind = \"rational_powers\"\nexponent = [-3, 3]\n",
       at +
           "5 行，第 1 节的 exponent：kind = \"rational_powers\" 的题不用此键"},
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
