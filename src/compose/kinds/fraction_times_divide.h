#ifndef COMPOSE_KINDS_FRACTION_TIMES_DIVIDE_H_
#define COMPOSE_KINDS_FRACTION_TIMES_DIVIDE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind fraction_times_divide (分数乘除法): one * or / of the section's
// operators with a fraction: a fraction and a whole number in either
// order ("frac(3,4) * 8", "12 / frac(3,4)"), two fractions, or a mixed
// number (whole part 1 to 3) and a fraction in either order. Fractions are
// proper and in lowest terms, of a denominator in the section's
// denominator range; whole numbers come from its operand range, 2 at
// least. Every question has something to cancel before multiplying (a
// numerator and a denominator with a common factor, the divisor taken
// upside down), and its answer, above 0 and never 1, has a denominator of
// at most kMostDenominator. Not thread-safe.
class FractionTimesDivideSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "operand",
                                               "denominator"};
  static constexpr long kMostDenominator = 60;

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit FractionTimesDivideSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  // The questions are many: never listed.
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  const RecipeSection section_;
  // The * and / of the section's operators.
  std::vector<char> signs_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_FRACTION_TIMES_DIVIDE_H_
