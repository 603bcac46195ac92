#ifndef COMPOSE_KINDS_RATIONAL_POWERS_H_
#define COMPOSE_KINDS_RATIONAL_POWERS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind rational_powers (指数运算): powers of perfect powers with a
// fractional or negative exponent, rational in value: a whole base up to
// 128 or a fraction of perfect squares or cubes ("8^frac(2,3)" = 4,
// "16^(-frac(1,2))" = 1/4, "2^(-3)" = 1/8, "frac(4,9)^(-frac(3,2))" =
// 27/8), alone or two of them joined by the section's operators
// ("27^frac(1,3) * 4^(-1)" = 3/4). A negative whole exponent goes with a
// base up to 10 or a fraction; every power's numerator and denominator stay
// at most 1000, and the answer of two has a denominator up to 100 and a
// numerator up to 1000; no step takes away or divides a value by itself. The
// questions are many: drawn, never listed. Not thread-safe.
class RationalPowersSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit RationalPowersSource(const RecipeSection& section);

  bool Feasible() override { return !powers_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  // base_num/base_den ^ (sign * exp_num/exp_den) = value_num/value_den.
  struct Power {
    long base_num;
    long base_den;
    long exp_num;  // negative for a negative exponent
    long exp_den;
    long value_num;
    long value_den;
  };
  // A power of a whole base two times in three, else of a fraction.
  const Power& DrawPower(RecipeRandom* random) const;
  int Write(const Power& power);

  std::vector<char> ops_;
  std::vector<Power> powers_;  // those of whole bases first
  long wholes_ = 0;            // how many of them have whole bases
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_RATIONAL_POWERS_H_
