#ifndef COMPOSE_KINDS_SIMPLIFY_RADICALS_H_
#define COMPOSE_KINDS_SIMPLIFY_RADICALS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/mixed_value.h"
#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind simplify_radicals (二次根式的化简): one square root whose
// radicand, within the section's radicand range, has a square factor above
// 1, is no perfect square and keeps at most 15 under the sign once
// simplified, alone ("sqrt(72) = ?", answer 6√2) or, when the radicand is
// at most 100, with a coefficient from 2 to 5 ("3sqrt(8) = ?", answer
// 6√2). Every question is
// listed once and drawn from the list. Not thread-safe.
class SimplifyRadicalsSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"radicand"};
  static constexpr long kMostCoefficient = 5;
  // Coefficients go only with radicands up to this.
  static constexpr long kCoefficientRadicands = 100;

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit SimplifyRadicalsSource(const RecipeSection& section);

  bool Feasible() override { return !roots_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // The question of coefficient `coefficient` and radicand `radicand`.
  // True when the kind asks for a root of `radicand`.
  static bool Fits(long radicand);
  void Write(long coefficient, long radicand, ComposedQuestion* question);

  std::vector<long> roots_;    // the radicands that simplify, ascending
  long with_coefficient_ = 0;  // how many of them take a coefficient
  QuestionTree tree_;
  MixedValue value_;
};

#endif  // COMPOSE_KINDS_SIMPLIFY_RADICALS_H_
