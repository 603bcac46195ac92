#ifndef COMPOSE_KINDS_PERFECT_ROOTS_H_
#define COMPOSE_KINDS_PERFECT_ROOTS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind perfect_roots (平方根与立方根): square roots of perfect squares
// and cube roots of perfect cubes joined by the section's operators, as
// many as its steps say, every one a rational number: √144, ∛125, and by
// the section's kinds of number √0.36 and ∛0.027 (decimals), √(16/25) and
// ∛(8/27) (fractions), ∛(−27), ∛(−8/27), −√49 first and √((−3)²)
// (integers); with `squares` the section drills squares and square roots:
// squares n² of 2 to 12 beside square roots, no cube roots. Every
// question has a root, and in a section of decimals or fractions one whose
// number under the root is one. No step is trivial: no side 0, nothing
// times or divided by 1, no a − a or a ÷ a, counting the values of the
// roots. Not thread-safe.
class PerfectRootsSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"steps", "operators", "numbers",
                                               "squares"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // Refuses a question that is not of the kind: no root, a root of no
  // perfect square or cube, a number outside every root but a square's
  // base, a number the section does not draw, an operator or a count of
  // them the section does not give.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit PerfectRootsSource(const RecipeSection& section);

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
  // The ways to write a term, those the section's numbers allow.
  enum class Way {
    kSquareRoot,
    kCubeRoot,
    kDecimalSquareRoot,
    kDecimalCubeRoot,
    kFractionSquareRoot,
    kFractionCubeRoot,
    kRootOfSquare,  // √((−3)²)
    kSquare,        // 7²
  };
  struct Term {
    int node = -1;
    Rational value;
    bool root = false;
    bool uncommon = false;  // a decimal or fraction under the root
  };
  // Appends a term drawn the way `way` to tree_; `first` when it begins the
  // question (where a root may be negated).
  Term DrawTerm(Way way, bool first, RecipeRandom* random);
  // One try at a question; false when the terms drawn do not fit.
  bool TryQuestion(RecipeRandom* random, ComposedQuestion* question);

  const RecipeSection section_;
  const bool negatives_;
  const bool uncommon_;  // the section draws decimals or fractions
  std::vector<Way> ways_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_PERFECT_ROOTS_H_
