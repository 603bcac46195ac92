#ifndef COMPOSE_KINDS_EASY_BY_LAW_H_
#define COMPOSE_KINDS_EASY_BY_LAW_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind easy_by_law (简便运算): whole-number questions that a law of
// arithmetic makes easy, five laws in all:
//   - a pair of factors giving 100 or 1000: 25 * 37 * 4, 125 * 8 * 7;
//   - a common factor, the other factors making a round number:
//     38 * 45 + 38 * 55, 47 * 102 - 47 * 2;
//   - a * 99 + a, a + 999 * a, a * 101 - a;
//   - a * (100 + k), (1000 - k) * a;
//   - sums and differences rounded by a pair: 367 + 245 + 133,
//     560 - 87 - 13, 467 + 238 - 67.
// Each law comes in every order a textbook writes it. Within one run of
// draws (from Restart on) the laws take turns in an order drawn at its
// start, so that any five draws in a row show every law, and a paper each
// law about equally often (a draw the composer sets aside as taken costs
// its law that question). Every value on
// the way is a whole number at least 0, and the answer lies in the
// section's result range. Not thread-safe.
class EasyByLawSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"result"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // What is wrong with `tree` as a question of the kind: empty when one of
  // the five laws makes it easy.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit EasyByLawSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  void Restart(int questions) override;
  // The questions are many: never listed.
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

  static constexpr int kLaws = 5;

 private:
  enum class Law {
    kPairProduct,
    kCommonFactor,
    kNinetyNine,
    kHundredPlusK,
    kRoundingSum,
  };
  // One try at a question of `law` into tree_; its value in *value. False
  // when the numbers drawn do not fit.
  bool TryLaw(Law law, RecipeRandom* random, long* value);
  bool PairProduct(RecipeRandom* random, long* value);
  void CommonFactor(RecipeRandom* random, long* value);
  void NinetyNine(RecipeRandom* random, long* value);
  void HundredPlusK(RecipeRandom* random, long* value);
  bool RoundingSum(RecipeRandom* random, long* value);

  static constexpr std::array<Law, kLaws> kFirstOrder = {
      Law::kPairProduct, Law::kCommonFactor, Law::kNinetyNine,
      Law::kHundredPlusK, Law::kRoundingSum};

  IntRange results_;
  // The laws in the order of this run, and the draws of the run so far.
  std::array<Law, kLaws> order_;
  long draws_ = 0;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_EASY_BY_LAW_H_
