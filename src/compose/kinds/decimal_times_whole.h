#ifndef COMPOSE_KINDS_DECIMAL_TIMES_WHOLE_H_
#define COMPOSE_KINDS_DECIMAL_TIMES_WHOLE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind decimal_times_whole (小数乘整数): "3.6 * 25 = ?" or "25 * 3.6 =
// ?", a decimal of the first of the section's two operand ranges, with 1
// to `places` places (its last digit not 0), times a whole number of the
// second range, 2 at least. The section draws whole numbers and decimals
// (numbers = ["whole", "decimal"]), so that its ranges may hold decimals.
// Not thread-safe.
class DecimalTimesWholeSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"numbers", "operands", "places"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit DecimalTimesWholeSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  const RecipeSection section_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_DECIMAL_TIMES_WHOLE_H_
