#ifndef COMPOSE_KINDS_RADICAL_PRODUCTS_H_
#define COMPOSE_KINDS_RADICAL_PRODUCTS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind radical_products (二次根式的乘除): products and quotients of
// square roots whose radicands lie within the section's radicand range and
// are no perfect squares, each and the whole question keeping at most 15
// under the sign once simplified, by the section's * and /: two roots with
// coefficients whose product simplifies ("2sqrt(3) * 3sqrt(6)" = 18√2), a
// root divided by a root ("sqrt(18) / sqrt(2)" = 3, "sqrt(6) / sqrt(3)" =
// √2), a whole number divided by a root, whose answer has its denominator
// made rational ("1 / sqrt(2)" = √2/2), and, with two steps, three roots
// ("sqrt(6) * sqrt(10) / sqrt(15)"). No step divides a value by itself.
// The questions are many: drawn, never listed. Not thread-safe.
class RadicalProductsSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "steps",
                                               "radicand"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit RadicalProductsSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  enum class Shape { kTimes, kRootOverRoot, kWholeOverRoot, kThreeRoots };
  bool TryShape(Shape shape, RecipeRandom* random, ComposedQuestion* question);
  // A radicand of the range that is no perfect square, at most `most`;
  // 0 when there is none.
  long DrawRadicand(RecipeRandom* random, long most) const;

  bool times_ = false;
  bool divide_ = false;
  IntRange steps_;
  std::vector<long> radicands_;  // no perfect squares, ascending
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_RADICAL_PRODUCTS_H_
