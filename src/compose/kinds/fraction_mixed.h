#ifndef COMPOSE_KINDS_FRACTION_MIXED_H_
#define COMPOSE_KINDS_FRACTION_MIXED_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind fraction_mixed (分数四则混合运算): a question of the section's
// rules as a plain section of fractions has them (operators, steps,
// numbers, operand, denominator, result, brackets that change the value,
// require), drawn by the general source, and kept only when a pupil of
// 六年级 can work it by hand: every value on the way and the answer at
// least 0, each a whole number or a fraction of denominator at most
// kMostDenominator, so that 1/8 / (6/7 + 5/9) = 63/712 never comes.
// Not thread-safe.
class FractionMixedSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {
      "operators",   "steps",  "numbers",  "operand",
      "denominator", "result", "brackets", "require"};
  static constexpr long kMostDenominator = 60;

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // What is wrong with `tree`: the plain section's rules first, then the
  // values on the way.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  FractionMixedSource(const std::string& level, const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  void Widen() override { plain_source_->Widen(); }
  void Restart(int questions) override { plain_source_->Restart(questions); }
  // Listed questions would not be held to the values on the way: never
  // listed.
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  std::unique_ptr<QuestionSource> plain_source_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_FRACTION_MIXED_H_
