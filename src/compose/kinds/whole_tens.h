#ifndef COMPOSE_KINDS_WHOLE_TENS_H_
#define COMPOSE_KINDS_WHOLE_TENS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind whole_tens (整十数加减): "30 + 40 = ?", "90 - 60 = ?", two whole
// multiples of ten from the section's operand range joined by + or - of its
// operators, the answer in its result range, no trivial step unless the
// section allows them. Every question is listed once, and drawn from the
// list. Not thread-safe.
class WholeTensSource : public QuestionSource {
 public:
  // The section keys the kind takes.
  static constexpr std::string_view kKeys[] = {"operators", "operand", "result",
                                               "trivial", "swapped"};

  // The source of the kind's questions under `section`.
  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // What is wrong with `tree` as a question of the kind; empty when
  // nothing is.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit WholeTensSource(const RecipeSection& section);

  bool Feasible() override { return !questions_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // Every question, worked out once.
  std::vector<ComposedQuestion> questions_;
};

#endif  // COMPOSE_KINDS_WHOLE_TENS_H_
