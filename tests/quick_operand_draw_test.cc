#include "compose/quick_operand_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compose/operand_catalog.h"
#include "compose/question_shape.h"
#include "compose/recipe_random.h"
#include "shape_draws.h"

// GCC 12 reports the copy of RecipeSection's default operators, an
// initializer list, as maybe uninitialized where it inlines it (a false
// report of its own); the model is fine.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

using Way = QuickOperandDraw::Way;

// One shape of a section, with its quick draws and, as the yardstick, every
// question of the shape as the values each part can reach give them.
class QuickDraws {
 public:
  QuickDraws(const RecipeSection& section, IntRange results,
             QuestionShape shape, int box, IntRange answers)
      : shape_(section, results, std::move(shape), box),
        quick_(shape_.shape(), shape_.operands(), shape_.divisors(),
               shape_.rules(), box, answers),
        answers_(answers) {}

  const QuickOperandDraw& quick() const { return quick_; }
  std::string Text(const std::vector<ComposedOperand>& operands,
                   long answer) const {
    return shape_.Text(operands) + " = " + std::to_string(answer);
  }
  // A question by its operands, as one number: drawn questions are counted
  // by it, which is far quicker than by their texts.
  static std::uint64_t Code(const std::vector<ComposedOperand>& operands) {
    std::uint64_t code = 0;
    for (const ComposedOperand& operand : operands) {
      code = code * 8192 + static_cast<std::uint64_t>(operand.kind) * 1024 +
             static_cast<std::uint64_t>(operand.n);
    }
    return code;
  }
  // Every question of the shape with an answer in the range asked for, by
  // code, with its text.
  std::map<std::uint64_t, std::string> Space() const {
    std::map<std::uint64_t, std::string> space;
    for (long answer : shape_.values().answers().Members()) {
      if (answer < answers_.min || answer > answers_.max) continue;
      long budget = 1L << 30;
      shape_.values().Enumerate(
          answer, &budget,
          [&](const std::vector<ComposedOperand>& operands,
              const std::vector<long>&) {
            space.emplace(Code(operands), Text(operands, answer));
            return true;
          });
    }
    return space;
  }
  // `times` draws of `way`, counted by question; misses are not counted.
  // Every question drawn must be one of `space`.
  std::map<std::uint64_t, int> Draws(
      Way way, int times, RecipeRandom* random,
      const std::map<std::uint64_t, std::string>& space) const {
    std::map<std::uint64_t, int> drawn;
    std::vector<ComposedOperand> operands;
    std::vector<long> values;
    for (int i = 0; i < times; ++i) {
      if (!quick_.Draw(way, 64, random, &operands, &values)) continue;
      const std::uint64_t code = Code(operands);
      if (!space.count(code)) {
        ADD_FAILURE() << "not of the shape: "
                      << Text(operands, values[shape_.shape().root()]);
        return drawn;
      }
      ++drawn[code];
    }
    return drawn;
  }

 private:
  ShapeDraws shape_;
  QuickOperandDraw quick_;
  IntRange answers_;
};

constexpr IntRange kAnyAnswer{-1000000, 1000000};

struct QuickCase {
  const char* name;
  RecipeSection section;
  IntRange results;
  QuestionShape shape;
  int box;
  IntRange answers;
};

// Both ways give only questions of the shape that obey every rule, with
// their values, and in time every one of them: sums and differences,
// carry rules, products and quotients with a divisor range, brackets on
// either side of a quotient (over a single dividend or a product), roots and
// squares with negative results, and boxes that must keep one solution.
TEST(QuickOperandDrawTest, DrawsGiveEveryQuestionOfTheShapeAndNoOther) {
  const auto divisors = [](RecipeSection* s) { s->divisor = IntRange{2, 9}; };
  const QuickCase cases[] = {
      // clang-format off
      {"sums and differences", PartsSection({1, 9}), {0, 12},
       QuestionShape({'+', '-'}, -1, -1), -1, kAnyAnswer},
      {"differences up to the top", PartsSection({1, 30}), {0, 20},
       QuestionShape({'-'}, -1, -1), -1, kAnyAnswer},
      {"less a bracketed sum", PartsSection({1, 16}), {0, 12},
       QuestionShape({'-', '+'}, 1, 2), -1, kAnyAnswer},
      {"no carry",
       PartsSection({1, 40}, [](RecipeSection* s) { s->carry = CarryRule::kNone; }),
       {0, 40}, QuestionShape({'+'}, -1, -1), -1, kAnyAnswer},
      {"borrows in every step",
       PartsSection({1, 30}, [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
       {0, 30}, QuestionShape({'-', '-'}, -1, -1), -1, kAnyAnswer},
      {"products and quotients", PartsSection({1, 40}, divisors), {0, 60},
       QuestionShape({'*', '/'}, -1, -1), -1, kAnyAnswer},
      {"bracketed dividend", PartsSection({1, 20}, divisors), {0, 30},
       QuestionShape({'+', '/'}, 0, 1), -1, kAnyAnswer},
      {"bracketed divisor", PartsSection({1, 24}, divisors), {0, 40},
       QuestionShape({'/', '-'}, 1, 2), -1, kAnyAnswer},
      {"product over a bracketed divisor", PartsSection({1, 12}, divisors),
       {0, 40}, QuestionShape({'*', '/', '-'}, 2, 3), -1, kAnyAnswer},
      {"two products summed", PartsSection({1, 6}), {0, 30},
       QuestionShape({'*', '+', '*'}, -1, -1), -1, kAnyAnswer},
      {"squares and roots below zero",
       PartsSection({1, 3}, [](RecipeSection* s) {
                 s->squares = true;
                 s->roots = RootRule::kPerfect;
               }),
       {-12, 12}, QuestionShape({'-', '*'}, 0, 1), -1, kAnyAnswer},
      {"box of a product",
       PartsSection({0, 12}, [](RecipeSection* s) { s->trivial = true; }),
       {0, 40}, QuestionShape({'*', '+'}, -1, -1), 0, IntRange{0, 30}},
      {"box of a divisor",
       PartsSection({0, 24}, [](RecipeSection* s) {
                 s->trivial = true;
                 s->divisor = IntRange{1, 6};
               }),
       {0, 24}, QuestionShape({'/'}, -1, -1), 1, IntRange{0, 10}},
      // clang-format on
  };
  for (const QuickCase& c : cases) {
    const QuickDraws draws(c.section, c.results, c.shape, c.box, c.answers);
    const std::map<std::uint64_t, std::string> space = draws.Space();
    ASSERT_GT(space.size(), 5u) << c.name;
    for (Way way : {Way::kEven, Way::kBounded}) {
      const char* way_name = way == Way::kEven ? "even" : "bounded";
      // Even draws may fit too rarely to be seen in the measuring run.
      if (way == Way::kEven && draws.quick().fit_rate(way) == 0) continue;
      ASSERT_GT(draws.quick().fit_rate(way), 0) << c.name << " " << way_name;
      RecipeRandom random(17);
      const std::map<std::uint64_t, int> drawn = draws.Draws(
          way, static_cast<int>(space.size()) * 60 + 500, &random, space);
      for (const auto& [code, text] : space) {
        EXPECT_TRUE(drawn.count(code))
            << c.name << " " << way_name << ": never drawn: " << text;
      }
    }
  }
}

// Even draws give each question of the shape equally often; bounded draws
// fit far more often where few even ones do.
TEST(QuickOperandDrawTest, EvenDrawsAreEvenAndBoundedOnesFitMore) {
  const RecipeSection small = PartsSection({1, 30});
  const QuickDraws sums(small, {0, 40}, QuestionShape({'+'}, -1, -1), -1,
                        kAnyAnswer);
  const std::map<std::uint64_t, std::string> space = sums.Space();
  const int per_question = 400;
  RecipeRandom random(23);
  const std::map<std::uint64_t, int> drawn =
      sums.Draws(Way::kEven, static_cast<int>(space.size()) * per_question,
                 &random, space);
  ASSERT_EQ(drawn.size(), space.size());
  for (const auto& [code, times] : drawn) {
    EXPECT_GT(times, per_question * 7 / 10) << space.at(code);
    EXPECT_LT(times, per_question * 13 / 10) << space.at(code);
  }

  const RecipeSection wide = PartsSection({1, 99});
  const QuickDraws chain(wide, {0, 100}, QuestionShape({'+', '+', '+'}, -1, -1),
                         -1, kAnyAnswer);
  EXPECT_LT(chain.quick().fit_rate(Way::kEven), 0.1);
  EXPECT_GT(chain.quick().fit_rate(Way::kBounded), 0.8);
}

// A shape no question of which obeys the rules fits no draw of either way.
TEST(QuickOperandDrawTest, ImpossibleShapesNeverFit) {
  const RecipeSection high = PartsSection({50, 60});
  const QuickDraws impossible(high, {0, 20}, QuestionShape({'+'}, -1, -1), -1,
                              kAnyAnswer);
  RecipeRandom random(1);
  std::vector<ComposedOperand> operands;
  std::vector<long> values;
  for (Way way : {Way::kEven, Way::kBounded}) {
    EXPECT_EQ(impossible.quick().fit_rate(way), 0);
    EXPECT_FALSE(impossible.quick().Draw(way, 64, &random, &operands, &values));
  }
}

}  // namespace
