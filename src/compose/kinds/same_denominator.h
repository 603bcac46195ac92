#ifndef COMPOSE_KINDS_SAME_DENOMINATOR_H_
#define COMPOSE_KINDS_SAME_DENOMINATOR_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind same_denominator (同分母分数加减): "frac(1,5) + frac(2,5) = ?",
// two proper fractions in lowest terms of one denominator from the
// section's denominator range, joined by + or - of its operators, the
// answer in its result range. Every question is listed once, and drawn
// from the list. Not thread-safe.
class SameDenominatorSource : public QuestionSource {
 public:
  // The section keys the kind takes.
  static constexpr std::string_view kKeys[] = {"operators", "denominator",
                                               "result", "trivial", "swapped"};

  // The source of the kind's questions under `section`.
  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // What is wrong with `tree` as a question of the kind; empty when
  // nothing is.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit SameDenominatorSource(const RecipeSection& section);

  bool Feasible() override { return !questions_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // Every question, worked out once.
  std::vector<ComposedQuestion> questions_;
};

#endif  // COMPOSE_KINDS_SAME_DENOMINATOR_H_
