// The kinds of the radicals, the reduction formulas, rational exponents and
// logarithms: the variety a teacher expects on their papers (every shape
// of each kind turns up, nothing outside its shape does, every answer is
// exact, in simplest form with a rational denominator), and the last
// check's refusal of a question whose structure is not the kind's.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"
#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/question_kinds.h"
#include "kind_test_support.h"

namespace {

// A section of each kind as a teacher's recipe would give it, the
// reduction formulas once in degrees and once in radians.
struct Sections {
  RecipeSection simplify, like, products, acute, reduction, radians, powers,
      logs;
};

Sections TheSections() {
  Sections k;
  k.simplify = KindSection("simplify_radicals", {'+'});
  k.simplify.radicand = {8, 200};
  k.like = KindSection("like_radicals", {'+', '-'}, {1, 2});
  k.like.radicand = {2, 200};
  k.products = KindSection("radical_products", {'*', '/'}, {1, 2});
  k.products.radicand = {2, 200};
  k.acute = KindSection("special_angles", {'+', '-', '*', '/'}, {1, 2});
  k.acute.angle = {30, 60};
  k.reduction = KindSection("reduction", {'+', '-', '*'});
  k.reduction.angle = {-360, 720};
  k.radians = k.reduction;
  k.radians.angle = {-360, 360};
  k.radians.unit = AngleUnit::kRadian;
  k.powers = KindSection("rational_powers", {'+', '-', '*', '/'});
  k.logs = KindSection("log_laws", {'+', '-', '*'});
  return k;
}

struct Variety {
  const char* level;
  RecipeSection section;
  // Each of these matches some question of a few papers.
  std::vector<const char*> seen;
  // No question matches this.
  std::string never;
  // Every answer is rational.
  bool rational;
};

std::vector<Variety> Varieties() {
  const auto [simplify, like, products, acute, reduction, radians, powers,
              logs] = TheSections();
  const std::string squares =
      R"(sqrt\((1|4|9|16|25|36|49|64|81|100|121|144|169|196)\))";
  return {
      {"junior",
       simplify,
       {R"(^sqrt\(\d+\) = \?$)", R"(^[2-5]sqrt\(\d+\) = \?$)"},
       R"( [-+*/] |sqrt\((2|3|5|6|7|1[01345]|30|188)\)|)" + squares,
       false},
      {"junior",
       like,
       {R"(sqrt\(\d+\) \+ )", R"(sqrt\(\d+\) - )", R"(sqrt.*sqrt.*sqrt)",
        R"([23]sqrt)"},
       R"( [*/] |\^|)" + squares,
       false},
      {"junior",
       products,
       {R"(^[1-3]?sqrt\(\d+\) \* [1-3]?sqrt\(\d+\) = \?$)",
        R"(^[1-3]?sqrt\(\d+\) / sqrt\(\d+\) = \?$)",
        R"(^\d+ / sqrt\(\d+\) = \?$)", R"(sqrt.*sqrt.*sqrt)"},
       R"( [-+] |)" + squares,
       false},
      {"senior",
       acute,
       {R"(sin\()", R"(cos\()", R"(tan\()", R"(^[23] \* )", R"(\) / )",
        R"(\) \* [a-z]+\(\d+°\) [-+] )", R"([-+].*[-+])",
        R"(\(30°\).*\(45°\).*\(60°\))"},
       R"(pi|\((?!30°|45°|60°)-?\d+°\)|\b([a-z]+\(\d+°\)).*\b\1|)"
       R"(^[a-z]+\(\d+°\) = \?$)",
       false},
      {"senior",
       reduction,
       {R"(\(-\d+°\))", R"(\((3[7-9]\d|[4-7]\d\d)°\))", R"(sin\()", R"(cos\()",
        R"(tan\()", R"(^[2-4] \* )", R"(\) [-+] )"},
       R"(pi|tan\((-?270|-?90|450|630)°\))",
       false},
      {"senior",
       radians,
       {R"(\(-\d*pi/[346]\))", R"(\(\d*pi/4\))", R"(\(\d*pi/6\))",
        R"(\(-?2?pi\))", R"(^[2-4] \* )", R"(\) [-+] )"},
       R"(°|tan\(-?\d*pi/2\)|\(0\))",
       false},
      {"senior",
       powers,
       {R"(\^frac\()", R"(\^\(-frac\()", R"(\^\(-\d\))",
        R"(^frac\(\d+,\d+\)\^)", R"(\) / \d)", R"(\) - \d)"},
       R"(sqrt|\^\d)",
       true},
      {"senior",
       logs,
       {R"(lg\(\d+\) \+ lg)", R"(log\(\d+,\d+\) - log)", R"(^[23] \* (lg|log))",
        R"(log\(\d+,\d+\) \* log)", R"(frac\(1,)"},
       R"(sqrt|log\((\d+),\1\)|lg\(10\)|,1\)|lg\(1\))",
       true},
  };
}

// Several papers of each kind show every shape it promises and none it
// does not; every answer is exact, its denominator rational, and no sum or
// difference comes to 0.
TEST(RootPowerLogKindsTest, PapersShowEveryShapeOfTheKindAndNoOther) {
  for (const Variety& v : Varieties()) {
    SCOPED_TRACE(v.section.kind);
    std::vector<std::string> all;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      const std::vector<std::string> questions =
          Compose(v.level, v.section, 20, seed);
      ASSERT_EQ(
          std::set<std::string>(questions.begin(), questions.end()).size(),
          questions.size());
      all.insert(all.end(), questions.begin(), questions.end());
    }
    for (const char* pattern : v.seen) {
      const std::regex re(pattern);
      bool found = false;
      for (const std::string& q : all)
        found = found || std::regex_search(q, re);
      EXPECT_TRUE(found) << "no question like " << pattern;
    }
    const std::regex never(v.never);
    for (const std::string& q : all) {
      EXPECT_FALSE(std::regex_search(q, never)) << q;
      const Answer answer = AnswerEvaluator::Evaluate(q);
      EXPECT_TRUE(answer.kind == Answer::Kind::kExact ||
                  answer.kind == Answer::Kind::kInteger)
          << q << " → " << answer.text;
      EXPECT_EQ(answer.exact_form.find("/√"), std::string::npos) << q;
      // A sum or difference that comes to 0 asks nothing.
      if (q.find(" + ") != std::string::npos ||
          q.find(" - ") != std::string::npos) {
        EXPECT_NE(answer.exact_form, "0") << q;
      }
      if (v.rational) {
        for (const AnswerTerm& term : answer.terms) {
          EXPECT_EQ(term.radicand, "") << q << " → " << answer.text;
        }
      }
    }
  }
}

// The last check holds a question to its kind's structure.
TEST(RootPowerLogKindsTest, TheCheckRefusesWhatIsNotTheKindsStructure) {
  const auto [simplify, like, products, acute, reduction, radians, powers,
              logs] = TheSections();
  const Judged cases[] = {
      {"junior", simplify, "sqrt(72) = ?", "6√2", ""},
      {"junior", simplify, "3sqrt(8) = ?", "6√2", ""},
      {"junior", simplify, "sqrt(30) = ?", "√30",
       "被开方数没有平方因数，或化简后仍大于 15"},
      {"junior", simplify, "sqrt(188) = ?", "2√47",
       "被开方数没有平方因数，或化简后仍大于 15"},
      {"junior", simplify, "sqrt(4) = ?", "2", "被开方数超出范围"},
      {"junior", simplify, "sqrt(72) + 1 = ?", "1 + 6√2",
       "不是一个根式或带系数的根式"},
      {"junior", simplify, "6sqrt(8) = ?", "12√2",
       "不是一个根式或带系数的根式"},
      {"junior", simplify, "2sqrt(200) = ?", "20√2",
       "不是一个根式或带系数的根式"},
      {"junior", like, "sqrt(12) + sqrt(27) = ?", "5√3", ""},
      {"junior", like, "sqrt(50) - 2sqrt(2) + sqrt(18) = ?", "6√2", ""},
      {"junior", like, "sqrt(2) + sqrt(3) = ?", "√2 + √3",
       "没有化简后能合并的两个根式"},
      {"junior", like, "sqrt(3) + 2sqrt(3) = ?", "3√3",
       "没有化简后能合并的两个根式"},
      {"junior", like, "sqrt(12) + sqrt(16) = ?", "4 + 2√3",
       "被开方数是完全平方数"},
      {"junior", like, "sqrt(12) * sqrt(27) = ?", "18", "除了加减还有别的运算"},
      {"junior", like, "sqrt(8) + sqrt(2) + sqrt(18) + sqrt(32) = ?", "10√2",
       "不是两三个根式"},
      {"junior", products, "2sqrt(3) * 3sqrt(6) = ?", "18√2", ""},
      {"junior", products, "1 / sqrt(2) = ?", "√2/2", ""},
      {"junior", products, "sqrt(2) + sqrt(8) = ?", "3√2",
       "除了二次根式的乘除还有别的"},
      {"junior", products, "sqrt(4) * sqrt(2) = ?", "2√2",
       "被开方数是完全平方数"},
      {"junior", products, "6 / 3 = ?", "2", "没有根式"},
      {"senior", acute, "2 * sin(30°) + tan(45°) = ?", "2", ""},
      {"senior", acute, "sin(30°) = ?", "1/2", "没有两个特殊角的三角函数"},
      {"senior", acute, "tan(30°) * tan(60°) * tan(45°) = ?", "1",
       "有平凡的一步"},
      {"senior", acute, "sin(30°) + cos(90°) = ?", "1/2", "角超出范围"},
      {"senior", acute, "sin(150°) + cos(60°) = ?", "1", "角超出范围"},
      {"senior", acute, "sin(pi/6) + cos(pi/3) = ?", "1", "角不是用度表示的"},
      {"senior", reduction, "sin(150°) = ?", "1/2", ""},
      {"senior", reduction, "cos(-60°) * tan(225°) = ?", "1/2", ""},
      {"senior", reduction, "sin(30°) + cos(60°) = ?", "1",
       "没有 0° 到 90° 以外的角"},
      {"senior", reduction, "sin(5pi/6) = ?", "1/2", "角的单位不符"},
      {"senior", radians, "sin(5pi/6) = ?", "1/2", ""},
      {"senior", radians, "cos(-pi/3) * tan(5pi/4) = ?", "1/2", ""},
      {"senior", radians, "sin(150°) = ?", "1/2", "角的单位不符"},
      {"senior", radians, "sin(pi/6) + cos(pi/3) = ?", "1",
       "没有 0° 到 90° 以外的角"},
      {"senior", reduction, "sin(750°) = ?", "1/2", "角超出范围"},
      {"senior", reduction, "sin(105°) = ?", "√2/4 + √6/4",
       "角不是 30° 或 45° 的倍数"},
      {"senior", powers, "16^(-frac(1,2)) = ?", "1/4", ""},
      {"senior", powers, "8^frac(2,3) + 2^(-2) = ?", "17/4", ""},
      {"senior", powers, "8^2 = ?", "64", "幂的指数既不是分数也不是负数"},
      {"senior", powers, "sqrt(4) + 8^frac(1,3) = ?", "4",
       "除了指数运算还有别的"},
      {"senior", logs, "lg(2) + lg(5) = ?", "1", ""},
      {"senior", logs, "log(2,9) * log(3,8) = ?", "6", ""},
      {"senior", logs, "log(2,2) * 3 = ?", "3", "真数等于底数"},
      {"senior", logs, "lg(1) + lg(100) = ?", "2", "真数是 1"},
      {"senior", logs, "2 + 3 = ?", "5", "没有对数"},
      {"senior", logs, "log(2,sqrt(8)) = ?", "3/2", "除了对数运算还有别的"},
  };
  ExpectCheckJudges(cases);
}

}  // namespace
