// The kinds of the upper primary units: 简便运算 (easy_by_law), 小数乘整数
// (decimal_times_whole), 异分母分数加减 (unlike_denominators), 分数乘除
// (fraction_times_divide) and 分数四则混合运算 (fraction_mixed). Their
// questions over many seeds, composed through the last check and read back as
// texts: the variety a teacher expects (every law in every paper, both orders,
// every shape), the promises of each kind held by arithmetic of the test's own;
// and the last check refusing what is not of the kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/question_kinds.h"
#include "compose/recipe_keys.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "kind_test_support.h"
#include "question_facts.h"

namespace {

// The question with every number written as n: its shape.
std::string ShapeOf(const std::string& question) {
  return std::regex_replace(question, std::regex(R"(\d+)"), "n");
}

std::vector<long> NumbersOf(const std::string& question) {
  std::vector<long> numbers;
  const std::regex number(R"(\d+)");
  for (auto it = std::sregex_iterator(question.begin(), question.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stol(it->str()));
  }
  return numbers;
}

bool IsPowerOfTen(long n) {
  if (n < 10) return false;
  while (n % 10 == 0) n /= 10;
  return n == 1;
}

// The law a question of easy_by_law shows, read off its text by the test's
// own arithmetic; empty when none does.
std::string LawOf(const std::string& question) {
  const std::string shape = ShapeOf(question);
  const std::vector<long> n = NumbersOf(question);
  if (shape == "n * n * n = ?") {
    const auto round = [](long p) { return p == 100 || p == 1000; };
    // The pair must not stand first, where no law is needed.
    if (!round(n[0] * n[1]) && (round(n[0] * n[2]) || round(n[1] * n[2]))) {
      return "pair";
    }
  } else if (shape == "n * n + n * n = ?" || shape == "n * n - n * n = ?") {
    const bool add = shape[6] == '+';
    for (int i = 0; i < 2; ++i) {
      for (int j = 2; j < 4; ++j) {
        if (n[i] != n[j]) continue;
        const long rest = add ? n[1 - i] + n[5 - j] : n[1 - i] - n[5 - j];
        if (rest > 0 && rest % 10 == 0) return "common";
      }
    }
  } else if (shape == "n * n + n = ?" || shape == "n * n - n = ?" ||
             shape == "n + n * n = ?") {
    const bool add = shape != "n * n - n = ?";
    const long a = shape == "n + n * n = ?" ? n[0] : n[2];
    const long p = shape == "n + n * n = ?" ? n[1] : n[0];
    const long q = shape == "n + n * n = ?" ? n[2] : n[1];
    for (const auto& [same, other] : {std::pair(p, q), std::pair(q, p)}) {
      if (same == a && IsPowerOfTen(add ? other + 1 : other - 1)) {
        return "near";
      }
    }
  } else if (shape == "n * (n + n) = ?" || shape == "n * (n - n) = ?" ||
             shape == "(n + n) * n = ?" || shape == "(n - n) * n = ?") {
    const bool alone_first = shape[0] == 'n';
    const long round = alone_first ? n[1] : n[0];
    const long k = alone_first ? n[2] : n[1];
    if ((round == 100 || round == 1000) && k >= 1 && k < round / 10) {
      return "split";
    }
  } else if (std::regex_match(shape, std::regex(R"(n [+-] n [+-] n = \?)"))) {
    const long sb = shape[2] == '+' ? n[1] : -n[1];
    const long sc = shape[6] == '+' ? n[2] : -n[2];
    for (const long pair : {n[0] + sb, n[0] + sc, sb + sc, -sb - sc}) {
      if (pair > 0 && pair % 100 == 0) return "rounding";
    }
  }
  return "";
}

// Every question shows a law; every paper shows the five laws about
// equally often, in every order a textbook writes them; no value is below
// 0.
TEST(EasyByLawTest, EveryPaperShowsEveryLawInEveryOrder) {
  RecipeSection s = KindSection("easy_by_law");
  s.result = IntRange{0, 100000};
  std::set<std::string> shapes;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    const std::vector<std::string> questions = Compose("primary", s, 20, seed);
    ASSERT_EQ(questions.size(), 20u);
    std::vector<std::string> laws;
    for (const std::string& question : questions) {
      laws.push_back(LawOf(question));
      EXPECT_NE(laws.back(), "") << question;
      shapes.insert(ShapeOf(question));
      const std::vector<long> n = NumbersOf(question);
      // Differences stay at least 0 from the left.
      if (ShapeOf(question) == "n - n - n = ?") {
        EXPECT_GE(n[0], n[1] + n[2]) << question;
      }
      if (ShapeOf(question) == "n - n + n = ?") {
        EXPECT_GE(n[0], n[1]) << question;
      }
    }
    // The laws take turns: each about a fifth of the paper (a draw the
    // composer sets aside as taken costs its law one question).
    for (const char* law : {"pair", "common", "near", "split", "rounding"}) {
      const long times = std::count(laws.begin(), laws.end(), law);
      EXPECT_GE(times, 3) << law << " in paper " << seed;
      EXPECT_LE(times, 5) << law << " in paper " << seed;
    }
  }
  EXPECT_EQ(shapes, (std::set<std::string>{
                        "n * n * n = ?", "n * n + n * n = ?",
                        "n * n - n * n = ?", "n * n + n = ?", "n * n - n = ?",
                        "n + n * n = ?", "n * (n + n) = ?", "n * (n - n) = ?",
                        "(n + n) * n = ?", "(n - n) * n = ?", "n + n + n = ?",
                        "n - n - n = ?", "n - n + n = ?", "n + n - n = ?"}));
}

// A result range the laws cannot all meet is refused at once.
TEST(EasyByLawTest, AResultRangeNoLawCanMeetIsRefused) {
  RecipeSection s = KindSection("easy_by_law");
  s.result = IntRange{0, 50};
  QuestionComposer::Outcome outcome;
  EXPECT_TRUE(Compose("primary", s, 5, 1, &outcome).empty());
  EXPECT_NE(outcome, QuestionComposer::Outcome::kComposed);
}

struct Fraction {
  long num;
  long den;
};

// The fractions of a question: frac(a,b) and mixed(w,a,b) as w*b+a over b.
std::vector<Fraction> FractionsOf(const std::string& question) {
  std::vector<Fraction> fractions;
  const std::regex part(R"(frac\((\d+),(\d+)\)|mixed\((\d+),(\d+),(\d+)\))");
  for (auto it = std::sregex_iterator(question.begin(), question.end(), part);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      fractions.push_back({std::stol(m[1]), std::stol(m[2])});
    } else {
      const long den = std::stol(m[5]);
      fractions.push_back({std::stol(m[3]) * den + std::stol(m[4]), den});
    }
  }
  return fractions;
}

// 2 or 3 proper fractions in lowest terms, denominators in range and not
// all equal, no fraction twice, a small common denominator, every value
// from the left at least 0 and the answer above 0; both + and -, both two
// and three fractions.
TEST(UnlikeDenominatorsTest, FractionsOfUnlikeDenominatorsAddedFromTheLeft) {
  RecipeSection s = KindSection("unlike_denominators");
  s.operators = {'+', '-'};
  s.steps = {1, 2};
  s.denominator = {2, 12};
  std::set<std::string> shapes;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    for (const std::string& question : Compose("primary", s, 20, seed)) {
      const std::string shape = ShapeOf(question);
      ASSERT_TRUE(std::regex_match(
          shape, std::regex(R"(frac\(n,n\)( [+-] frac\(n,n\)){1,2} = \?)")))
          << question;
      shapes.insert(shape);
      const std::vector<Fraction> f = FractionsOf(question);
      long common = 1;
      bool unlike = false;
      std::set<std::pair<long, long>> seen;
      for (const Fraction& x : f) {
        EXPECT_GE(x.den, 2) << question;
        EXPECT_LE(x.den, 12) << question;
        EXPECT_LT(x.num, x.den) << question;
        EXPECT_EQ(std::gcd(x.num, x.den), 1) << question;
        EXPECT_TRUE(seen.insert({x.num, x.den}).second) << question;
        unlike |= x.den != f[0].den;
        common = std::lcm(common, x.den);
      }
      EXPECT_TRUE(unlike) << question;
      EXPECT_LE(common, 60) << question;
      // Values from the left, over the common denominator.
      long value = f[0].num * (common / f[0].den);
      std::size_t sign = question.find(") ");
      for (std::size_t i = 1; i < f.size(); ++i) {
        const long term = f[i].num * (common / f[i].den);
        value += question[sign + 2] == '+' ? term : -term;
        EXPECT_GE(value, 0) << question;
        sign = question.find(") ", sign + 2);
      }
      EXPECT_GT(value, 0) << question;
      Rational answer;
      ASSERT_TRUE(
          RecipeKeys::ReadRational(question_facts::ExactOf(question), &answer))
          << question;
      EXPECT_EQ(answer, Rational::Of(value, common)) << question;
    }
  }
  EXPECT_EQ(shapes.size(), 6u);
}

// One * or / with a fraction in each of the five shapes (fraction and
// whole number either way, two fractions, a mixed number either side);
// something to cancel in every one; the answer above 0, not 1, with a
// small denominator.
TEST(FractionTimesDivideTest, EveryShapeAndSomethingToCancel) {
  for (const char op : {'*', '/'}) {
    RecipeSection s = KindSection("fraction_times_divide");
    s.operators = {op};
    s.operand = {2, 30};
    s.denominator = {2, 12};
    std::set<std::string> shapes;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      for (const std::string& question : Compose("primary", s, 20, seed)) {
        const std::smatch m = [&] {
          std::smatch match;
          std::regex_match(question, match,
                           std::regex(R"((\S+) ([*/]) (\S+) = \?)"));
          return match;
        }();
        ASSERT_FALSE(m.empty()) << question;
        EXPECT_EQ(m[2].str()[0], op) << question;
        shapes.insert(ShapeOf(question));
        const auto part = [](const std::string& text) {
          if (text.find('(') == std::string::npos) {
            return Fraction{std::stol(text), 1};
          }
          return FractionsOf(text)[0];
        };
        const Fraction a = part(m[1]);
        Fraction b = part(m[3]);
        EXPECT_TRUE(a.den > 1 || b.den > 1) << question;
        for (const Fraction& x : {a, b}) {
          if (x.den == 1) {
            EXPECT_GE(x.num, 2) << question;
            EXPECT_LE(x.num, 30) << question;
          }
        }
        if (op == '/') std::swap(b.num, b.den);
        EXPECT_TRUE(std::gcd(a.num, b.den) > 1 || std::gcd(b.num, a.den) > 1)
            << question << ": nothing to cancel";
        const Rational value = Rational::Of(a.num * b.num, a.den * b.den);
        EXPECT_GT(value, Rational(0)) << question;
        EXPECT_NE(value, Rational(1)) << question;
        EXPECT_LE(value.den, 60) << question;
        Rational answer;
        ASSERT_TRUE(RecipeKeys::ReadRational(question_facts::ExactOf(question),
                                             &answer))
            << question;
        EXPECT_EQ(answer, value) << question;
      }
    }
    const std::string o(1, op);
    EXPECT_EQ(shapes,
              (std::set<std::string>{"frac(n,n) " + o + " n = ?",
                                     "n " + o + " frac(n,n) = ?",
                                     "frac(n,n) " + o + " frac(n,n) = ?",
                                     "mixed(n,n,n) " + o + " frac(n,n) = ?",
                                     "frac(n,n) " + o + " mixed(n,n,n) = ?"}))
        << op;
  }
}

// A decimal of the first range with 1 or 2 places times a whole number of
// the second, either first; the answer its exact product.
TEST(DecimalTimesWholeTest, DecimalsOfTheFirstRangeTimesWholesOfTheSecond) {
  RecipeSection s = KindSection("decimal_times_whole");
  s.numbers = {NumberKind::kWhole, NumberKind::kDecimal};
  s.places = 2;
  s.operands = {{Rational::Of(1, 100), Rational::Of(299, 10)}, {2, 50}};
  std::set<std::string> shapes;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    for (const std::string& question : Compose("primary", s, 20, seed)) {
      std::smatch m;
      ASSERT_TRUE(
          std::regex_match(question, m,
                           std::regex(R"((\d+)\.(\d+) \* (\d+) = \?)")) ||
          std::regex_match(question, m,
                           std::regex(R"((\d+) \* (\d+)\.(\d+) = \?)")))
          << question;
      const bool decimal_first = question.find('.') < question.find('*');
      shapes.insert(decimal_first ? "d * n" : "n * d");
      const std::string ones = decimal_first ? m[1] : m[2];
      const std::string tenths = decimal_first ? m[2] : m[3];
      const long whole = std::stol(decimal_first ? m[3] : m[1]);
      EXPECT_LE(tenths.size(), 2u) << question;
      EXPECT_NE(tenths.back(), '0') << question;
      EXPECT_GE(whole, 2) << question;
      EXPECT_LE(whole, 50) << question;
      const long scale = tenths.size() == 1 ? 10 : 100;
      const long scaled = std::stol(ones) * scale + std::stol(tenths);
      EXPECT_GE(scaled * 100, scale) << question;
      EXPECT_LE(scaled * 10, 299 * scale) << question;
      Rational answer;
      ASSERT_TRUE(
          RecipeKeys::ReadRational(question_facts::ExactOf(question), &answer))
          << question;
      EXPECT_EQ(answer, Rational::Of(scaled * whole, scale)) << question;
    }
  }
  EXPECT_EQ(shapes, (std::set<std::string>{"d * n", "n * d"}));
}

// The last check holds each question to its kind.
TEST(SchoolKindsTest, TheCheckRefusesWhatIsNotTheKind) {
  RecipeSection laws = KindSection("easy_by_law");
  laws.result = IntRange{0, 100000};
  RecipeSection unlike = KindSection("unlike_denominators");
  unlike.operators = {'+', '-'};
  unlike.steps = {1, 2};
  unlike.denominator = {2, 12};
  RecipeSection times = KindSection("fraction_times_divide");
  times.operators = {'*', '/'};
  times.operand = {2, 20};
  times.denominator = {2, 12};
  RecipeSection mixed = KindSection("fraction_mixed");
  mixed.steps = {2, 2};
  mixed.numbers = {NumberKind::kFraction};
  mixed.operand = {Rational::Of(1, 12), Rational::Of(11, 12)};
  mixed.denominator = {2, 12};
  mixed.brackets = BracketRule::kSome;
  mixed.require = {Requirement::kAddOrSubtract, Requirement::kMultiplyOrDivide};
  mixed.result = IntRange{0, 10};
  RecipeSection decimals = KindSection("decimal_times_whole");
  decimals.numbers = {NumberKind::kWhole, NumberKind::kDecimal};
  decimals.places = 2;
  decimals.operands = {{Rational::Of(1, 100), Rational::Of(299, 10)}, {2, 50}};
  const std::string no_law = "没有能使计算简便的运算定律";
  const Judged cases[] = {
      {"primary", laws, "25 * 37 * 4 = ?", "3700", ""},
      {"primary", laws, "37 * 125 * 8 = ?", "37000", ""},
      {"primary", laws, "25 * 4 * 37 = ?", "3700", no_law},
      {"primary", laws, "25 * 37 * 3 = ?", "2775", no_law},
      {"primary", laws, "38 * 45 + 38 * 55 = ?", "3800", ""},
      {"primary", laws, "47 * 102 - 2 * 47 = ?", "4700", ""},
      {"primary", laws, "38 * 45 + 38 * 56 = ?", "3838", no_law},
      {"primary", laws, "48 * 99 + 48 = ?", "4800", ""},
      {"primary", laws, "48 + 999 * 48 = ?", "48000", ""},
      {"primary", laws, "48 * 101 - 48 = ?", "4800", ""},
      {"primary", laws, "48 * 98 + 48 = ?", "4752", no_law},
      {"primary", laws, "56 * (100 + 7) = ?", "5992", ""},
      {"primary", laws, "(1000 - 75) * 48 = ?", "44400", ""},
      {"primary", laws, "56 * (100 + 17) = ?", "6552", no_law},
      {"primary", laws, "367 + 245 + 133 = ?", "745", ""},
      {"primary", laws, "560 - 87 - 13 = ?", "460", ""},
      {"primary", laws, "467 + 238 - 67 = ?", "638", ""},
      {"primary", laws, "367 + 245 + 134 = ?", "746", no_law},
      {"primary", laws, "45 - 145 + 155 = ?", "55", "有一步不是非负整数"},
      {"primary", laws, "25 * 37 * 4 = ?", "3701", "答案是 3700 而不是 3701"},
      {"primary", decimals, "3.6 * 25 = ?", "90", ""},
      {"primary", decimals, "25 * 0.72 = ?", "18", ""},
      {"primary", decimals, "2.5 * 0.4 = ?", "1", "不是小数乘整数"},
      {"primary", decimals, "12 * 8 = ?", "96", "不是小数乘整数"},
      {"primary", decimals, "2.5 + 4 = ?", "13/2", "不是小数乘整数"},
      {"primary", decimals, "2.5 * 60 = ?", "150", "整数不在范围内"},
      {"primary", decimals, "2.555 * 4 = ?", "511/50", "小数不在范围内"},
      {"primary", decimals, "32.5 * 4 = ?", "130", "小数不在范围内"},
      {"primary", unlike, "frac(1,2) + frac(1,3) = ?", "5/6", ""},
      {"primary", unlike, "frac(3,4) - frac(1,6) + frac(1,3) = ?", "11/12", ""},
      {"primary", unlike, "frac(1,5) + frac(2,5) = ?", "3/5", "分母都相同"},
      {"primary", unlike, "frac(1,7) + frac(1,11) = ?", "18/77", "公分母太大"},
      {"primary", unlike, "frac(1,4) - frac(1,2) + frac(3,4) = ?", "1/2",
       "有一步小于 0"},
      {"primary", unlike, "frac(1,2) + frac(1,3) + frac(1,2) = ?", "4/3",
       "同一个分数出现两次"},
      {"primary", unlike, "frac(1,2) - frac(1,3) - frac(1,6) = ?", "0",
       "有平凡的一步"},
      {"primary", unlike, "frac(2,4) + frac(1,3) = ?", "5/6",
       "不是最简真分数的加减"},
      {"primary", unlike, "frac(1,2) * frac(1,3) = ?", "1/6", "不是分数的加减"},
      {"primary", unlike, "frac(1,13) + frac(1,2) = ?", "15/26",
       "分母 13 超出范围"},
      {"primary", times, "frac(3,4) * 8 = ?", "6", ""},
      {"primary", times, "12 / frac(3,4) = ?", "16", ""},
      {"primary", times, "mixed(1,1,2) * frac(2,9) = ?", "1/3", ""},
      {"primary", times, "frac(3,4) * 7 = ?", "21/4", "没有可以约分的数"},
      {"primary", times, "frac(1,2) * 2 = ?", "1", "答案是 0 或 1"},
      {"primary", times, "frac(2,11) * frac(7,12) = ?", "7/66",
       "答案的分母太大"},
      {"primary", times, "mixed(4,1,2) * frac(2,3) = ?", "3", "带分数太大"},
      {"primary", times, "24 * frac(3,4) = ?", "18", "整数 24 超出范围"},
      {"primary", times, "5 * 4 = ?", "20", "没有分数"},
      {"primary", times, "frac(4,3) * frac(3,8) = ?", "1/2",
       "不是分数、带分数或整数的乘除"},
      {"primary", times, "frac(1,2) + frac(1,3) = ?", "5/6", "不是分数的乘除"},
      {"primary", mixed, "(frac(1,2) + frac(1,4)) * frac(2,3) = ?", "1/2", ""},
      {"primary", mixed, "frac(1,8) / (frac(6,7) + frac(5,9)) = ?", "63/712",
       "有一步小于 0，或分母大于 60"},
      {"primary", mixed, "(frac(1,2) * frac(1,4)) + frac(2,3) = ?", "19/24",
       "括号不改变运算顺序"},
  };
  ExpectCheckJudges(cases);
}

// Each kind takes its own keys and refuses the others, naming the line.
TEST(SchoolKindsTest, TheReaderHoldsEachKindToItsKeys) {
  const std::string at = "方案文件 r.toml 第 4 行，第 1 节的 ";
  const std::pair<std::string, std::string> refused[] = {
      {"easy_by_law", "operators = [\"+\"]"},
      {"unlike_denominators", "numbers = \"fraction\""},
      {"fraction_times_divide", "steps = [1, 2]"},
      {"fraction_mixed", "carry = \"none\""},
  };
  for (const auto& [kind, line] : refused) {
    const std::string toml =
        "[[section]]\ncount = 5\nkind = \"" + kind + "\"\n" + line + "\n";
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(
        RecipeReader::Parse(toml, "r.toml", "r", &recipe, nullptr, &error))
        << toml;
    EXPECT_EQ(error, at + line.substr(0, line.find(' ')) + "：kind = \"" +
                         kind + "\" 的题不用此键")
        << toml;
  }
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(RecipeReader::Parse(
      "[[section]]\ncount = 5\nkind = \"easy_by_law\"\n"
      "result = [0, 100000]\n"
      "[[section]]\ncount = 5\nkind = \"unlike_denominators\"\n"
      "operators = [\"+\", \"-\"]\nsteps = [1, 2]\ndenominator = [2, 12]\n"
      "[[section]]\ncount = 5\nkind = \"fraction_times_divide\"\n"
      "operators = [\"*\"]\noperand = [2, 30]\n"
      "[[section]]\ncount = 5\nkind = \"fraction_mixed\"\n"
      "steps = [2, 2]\nnumbers = \"fraction\"\nbrackets = \"some\"\n"
      "require = [\"+-\", \"*/\"]\n",
      "r.toml", "r", &recipe, nullptr, &error))
      << error;
  ASSERT_EQ(recipe.sections.size(), 4u);
  for (const RecipeSection& section : recipe.sections) {
    EXPECT_EQ(section.form, QuestionForm::kResult) << section.kind;
  }
  EXPECT_EQ(recipe.sections[3].brackets, BracketRule::kSome);
}

}  // namespace
