#ifndef COMPOSE_KINDS_UNLIKE_DENOMINATORS_H_
#define COMPOSE_KINDS_UNLIKE_DENOMINATORS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind unlike_denominators (异分母分数加减): "frac(1,2) + frac(1,3) = ?",
// two or three proper fractions in lowest terms (one more than the
// section's steps) joined from the left by + or - of its operators, their
// denominators from the section's denominator range and not all equal, no
// fraction twice, their common denominator at most kMostCommon (what a
// pupil finds by heart or by a short search). Every value on the way is at
// least 0 and the answer, above 0, lies in the result range when the
// section has one. Not thread-safe.
class UnlikeDenominatorsSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "steps",
                                               "denominator", "result"};
  static constexpr long kMostCommon = 60;

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit UnlikeDenominatorsSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  // The questions of three fractions are many: never listed.
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  const RecipeSection section_;
  // The + and - of the section's operators.
  std::vector<char> signs_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_UNLIKE_DENOMINATORS_H_
