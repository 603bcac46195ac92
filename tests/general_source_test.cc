// The general source over many seeds, on sections of the curriculum's kinds
// of number and operand: decimals, fractions and mixed numbers, negative
// numbers, powers and fractional exponents, simplified roots, angles of any
// range in degrees and radians, logarithms. Every question is composed (and
// so passes the last check), then read back with the notation's reader and
// answered by the answer evaluator (question_facts), and held to its
// section's rules from its text.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "compose/question_composer.h"
#include "compose/recipe_keys.h"
#include "compose/recipe_random.h"
#include "compose/section_policy.h"
#include "question_facts.h"
#include "test_support.h"

namespace {

using Outcome = QuestionComposer::Outcome;
using question_facts::Facts;

struct Case {
  const char* name;
  const char* level;
  RecipeSection section;
  // What else every question of the section holds; empty when it does.
  std::function<std::string(const std::string&, const Facts&)> holds;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

RecipeSection Section(std::vector<char> operators, IntRange steps) {
  RecipeSection s;
  s.heading = "计算";
  s.count = 20;
  s.operators = std::move(operators);
  s.steps = steps;
  return s;
}

template <typename Change>
RecipeSection With(RecipeSection s, Change change) {
  change(&s);
  return s;
}

// The rational the answer evaluator's exact form "p/q" or "p" writes; false
// for any other form.
bool RationalOf(const std::string& exact, Rational* value) {
  return RecipeKeys::ReadRational(exact, value);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The decimal places of every decimal the question writes, its most and
// whether one has `places` places.
void Places(const std::string& question, int* most, bool* exact, int places) {
  *most = 0;
  *exact = false;
  for (std::size_t i = 0; i < question.size(); ++i) {
    if (question[i] != '.') continue;
    int count = 0;
    while (i + 1 + count < question.size() && question[i + 1 + count] >= '0' &&
           question[i + 1 + count] <= '9') {
      ++count;
    }
    *most = std::max(*most, count);
    *exact |= count == places;
  }
}

std::string NoMore(const std::string&, const Facts&) { return ""; }

std::vector<Case> Cases() {
  return {
      {"one decimal place", "primary",
       With(Section({'+', '-'}, {1, 1}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kWhole, NumberKind::kDecimal};
              s->places = 1;
              s->operand = {0, Rational::Of(999, 10)};
              s->result = IntRange{0, 10000};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         int most = 0;
         bool exact = false;
         Places(q, &most, &exact, 1);
         if (most > 1 || !exact) return "places";
         Rational answer;
         if (!RationalOf(f.answer, &answer) || answer < Rational(0)) {
           return "answer below 0";
         }
         return "";
       }},
      {"two places, some of them", "primary",
       With(Section({'+', '-', '*'}, {1, 2}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kWhole, NumberKind::kDecimal};
              s->places = 2;
              s->operand = {0, 100};
              s->result = IntRange{0, 10000};
            }),
       [](const std::string& q, const Facts&) -> std::string {
         int most = 0;
         bool exact = false;
         Places(q, &most, &exact, 2);
         return most <= 2 && exact ? "" : "places";
       }},
      {"decimal division", "primary",
       With(Section({'/'}, {1, 1}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kWhole, NumberKind::kDecimal};
              s->places = 2;
              s->operand = {Rational::Of(1, 10), 100};
              s->result = IntRange{0, 10000};
            }),
       [](const std::string&, const Facts& f) -> std::string {
         Rational answer;
         if (!RationalOf(f.answer, &answer)) return "no rational answer";
         const int places = answer.DecimalPlaces();
         return places >= 0 && places <= 3 ? "" : "quotient of many places";
       }},
      {"fractions of unlike denominators", "primary",
       With(Section({'+', '-'}, {1, 2}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kFraction};
              s->operand = {0, 1};
              s->denominator = {2, 12};
              s->result = IntRange{0, 10000};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         for (const question_facts::Operand& o : f.operands) {
           if (!Has(o.text, "frac(")) return "not a fraction: " + o.text;
         }
         Rational answer;
         if (!RationalOf(f.answer, &answer) || answer < Rational(0)) {
           return "answer below 0";
         }
         return Has(q, "mixed(") ? "mixed" : "";
       }},
      {"mixed numbers at primary level", "primary",
       With(Section({'*', '/'}, {1, 1}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kWhole, NumberKind::kFraction};
              s->operand = {1, 5};
              s->denominator = {2, 9};
              s->require = {Requirement::kFraction};
            }),
       [](const std::string& q, const Facts&) -> std::string {
         return Has(q, "frac(") || Has(q, "mixed(") ? "" : "no fraction";
       }},
      {"rational numbers, sums", "junior",
       With(Section({'+', '-'}, {1, 3}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kInteger};
              s->operand = {-20, 20};
              s->require = {Requirement::kNegative};
            }),
       [](const std::string& q, const Facts&) -> std::string {
         return Has(q, "(-") || q.starts_with("-") ? "" : "no negative number";
       }},
      {"rational numbers with powers", "junior",
       With(Section({'+', '-', '*', '/'}, {2, 4}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kInteger, NumberKind::kFraction};
              s->operand = {-10, 10};
              s->denominator = {2, 6};
              s->exponent = IntRange{2, 3};
              s->brackets = BracketRule::kSome;
              s->require = {Requirement::kNegative, Requirement::kPower};
            }),
       [](const std::string& q, const Facts&) -> std::string {
         return Has(q, "^") ? "" : "no power";
       }},
      {"whole values of negative numbers", "junior",
       With(Section({'+', '-', '*', '/'}, {1, 2}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kInteger};
              s->operand = {-12, 12};
              s->result = IntRange{-100, 100};
              s->require = {Requirement::kNegative,
                            Requirement::kMultiplyOrDivide};
            }),
       [](const std::string&, const Facts& f) -> std::string {
         Rational answer;
         if (!RationalOf(f.answer, &answer) || !answer.IsWhole() ||
             answer < Rational(-100) || answer > Rational(100)) {
           return "answer no whole number in range";
         }
         return "";
       }},
      {"negative exponents", "junior",
       With(Section({'+', '-', '*'}, {1, 2}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kWhole, NumberKind::kFraction};
              s->operand = {1, 10};
              s->denominator = {2, 5};
              s->exponent = IntRange{-3, 0};
              s->require = {Requirement::kPower};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         Rational answer;
         if (!RationalOf(f.answer, &answer)) return "no rational answer";
         return Has(q, "^(-") || Has(q, "^0") ? "" : "no exponent of 0 or less";
       }},
      {"fractional exponents", "senior",
       With(Section({'+', '-', '*'}, {1, 2}),
            [](RecipeSection* s) {
              s->operand = {1, 10};
              s->exponent = IntRange{-3, 3};
              s->fractional_exponents = true;
              s->require = {Requirement::kPower};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         Rational answer;
         if (!RationalOf(f.answer, &answer)) return "no rational answer";
         return Has(q, "^") ? "" : "no power";
       }},
      {"simplified roots", "junior",
       With(Section({'+', '-', '*', '/'}, {1, 2}),
            [](RecipeSection* s) {
              s->operand = {1, 10};
              s->roots = RootRule::kAny;
              s->radicand = {2, 200};
              s->simplify = true;
              s->require = {Requirement::kRoot};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         if (!Has(q, "sqrt(")) return "no root";
         return f.answer.empty() ? "no exact answer" : "";
       }},
      {"any angle of special values", "senior",
       With(Section({'+', '-', '*'}, {1, 2}),
            [](RecipeSection* s) {
              s->operand = {1, 5};
              s->angles = AngleRule::kSpecial;
              s->angle = {-360, 720};
              s->require = {Requirement::kTrig};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         if (!Has(q, "sin(") && !Has(q, "cos(") && !Has(q, "tan(")) {
           return "no trigonometry";
         }
         return f.answer.empty() ? "no exact answer" : "";
       }},
      {"radians", "senior",
       With(Section({'+', '*'}, {1, 1}),
            [](RecipeSection* s) {
              s->operand = {1, 5};
              s->angles = AngleRule::kSpecial;
              s->angle = {-360, 360};
              s->unit = AngleUnit::kRadian;
              s->require = {Requirement::kTrig};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         if (!Has(q, "pi") || Has(q, "°")) return "not in radians";
         return f.answer.empty() ? "no exact answer" : "";
       }},
      {"logarithms", "senior",
       With(Section({'+', '-', '*'}, {1, 2}),
            [](RecipeSection* s) {
              s->operand = {1, 10};
              s->require = {Requirement::kLog};
            }),
       [](const std::string& q, const Facts& f) -> std::string {
         if (!Has(q, "log(") && !Has(q, "lg(")) return "no logarithm";
         Rational answer;
         return RationalOf(f.answer, &answer) ? "" : "no rational answer";
       }},
      {"roots and angles of any value", "senior",
       With(Section({'+', '-', '*', '/'}, {1, 3}),
            [](RecipeSection* s) {
              s->operand = {1, 12};
              s->roots = RootRule::kAny;
              s->squares = true;
              s->angles = AngleRule::kAny;
              s->brackets = BracketRule::kSome;
              s->divisor = IntRange{2, 6};
            }),
       NoMore},
      {"large operands and squares without a result range", "junior",
       With(Section({'+', '-', '*', '/'}, {2, 4}),
            [](RecipeSection* s) {
              s->operand = {1, 10000};
              s->squares = true;
              s->brackets = BracketRule::kSome;
            }),
       NoMore},
      {"large powers of negative numbers", "senior",
       With(Section({'+', '-', '*'}, {1, 3}),
            [](RecipeSection* s) {
              s->numbers = {NumberKind::kInteger};
              s->operand = {-10000, 10000};
              s->exponent = IntRange{2, 10};
              s->require = {Requirement::kPower};
            }),
       NoMore},
  };
}

class GeneralSourceTest : public testing::TestWithParam<Case> {};

TEST_P(GeneralSourceTest, EveryDrawKeepsItsSectionsRules) {
  const Case& c = GetParam();
  const RecipeSection& s = c.section;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    RecipeRandom random(seed);
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long fresh_left = 0;
    std::string error;
    ASSERT_EQ(QuestionComposer::ComposeSection(c.level, s, 1, s.count, &random,
                                               &taken, &questions, &fresh_left,
                                               &error),
              Outcome::kComposed)
        << error;
    for (const std::string& question : questions) {
      const Facts facts = question_facts::Of(question);
      ASSERT_TRUE(facts.read) << question;
      const long steps = static_cast<long>(facts.operators.size());
      EXPECT_GE(steps, s.steps.min) << question;
      EXPECT_LE(steps, s.steps.max) << question;
      EXPECT_TRUE(facts.pairs_change_the_value) << question;
      EXPECT_LE(facts.pairs, 2) << question;
      // No value beyond the bound of every section, a result range or not.
      for (const double value : facts.step_values) {
        EXPECT_TRUE(std::abs(value) <= SectionPolicy::kMaxMagnitude)
            << question << " has a step of " << value;
      }
      for (const question_facts::Operand& operand : facts.operands) {
        EXPECT_TRUE(std::abs(operand.decimal) <= SectionPolicy::kMaxMagnitude)
            << question << " has an operand of " << operand.decimal;
      }
      // Plain numbers within the range of their place.
      for (std::size_t i = 0; i < facts.operands.size(); ++i) {
        Rational value;
        const std::string& text = facts.operands[i].text;
        const bool plain =
            text.find_first_of("^(sqrtlogcsinabs") == std::string::npos ||
            text.starts_with("(-") || text.starts_with("frac") ||
            text.starts_with("mixed");
        if (!plain || text.find('^') != std::string::npos ||
            !RationalOf(facts.operands[i].value, &value)) {
          continue;
        }
        const RationalRange range = facts.operands[i].divisor && s.divisor
                                        ? RationalRange(*s.divisor)
                                        : s.OperandAt(static_cast<int>(i));
        EXPECT_TRUE(range.Contains(value)) << question << " #" << i;
      }
      EXPECT_EQ(c.holds(question, facts), "") << question;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, GeneralSourceTest,
                         testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return testing_support::TestNameOf(info.param.name);
                         });

}  // namespace
