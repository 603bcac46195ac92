#ifndef COMPOSE_KINDS_LIKE_RADICALS_H_
#define COMPOSE_KINDS_LIKE_RADICALS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind like_radicals (二次根式的加减): two or three square roots (one
// more than the section's steps) joined by the section's + and -, their
// radicands within the radicand range, no perfect squares and at most 15
// under the sign once simplified (√2 to √15), coefficients
// 1 to 3 on radicands up to 50; two of them alike once simplified and at
// least one of those with a square factor to take out ("sqrt(12) +
// sqrt(27)" = 5√3, "sqrt(50) - 2sqrt(2) + sqrt(18)" = 6√2). No step takes
// away a value from itself, and no answer is 0. The questions are many:
// drawn, never listed. Not thread-safe.
class LikeRadicalsSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "steps",
                                               "radicand"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit LikeRadicalsSource(const RecipeSection& section);

  bool Feasible() override { return !groups_.empty() && !ops_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  struct Term {
    long coefficient;
    long radicand;
  };
  // One try; false when the terms drawn make a step or answer trivial.
  bool TryDraw(RecipeRandom* random, ComposedQuestion* question);
  Term DrawFrom(const std::vector<Term>& group, RecipeRandom* random) const;

  IntRange steps_;
  std::vector<char> ops_;                  // + and - of the section
  std::vector<std::vector<Term>> groups_;  // alike terms, two or more each
  std::vector<Term> reducible_;            // terms with a square factor
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_LIKE_RADICALS_H_
