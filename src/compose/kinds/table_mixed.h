#ifndef COMPOSE_KINDS_TABLE_MIXED_H_
#define COMPOSE_KINDS_TABLE_MIXED_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind table_mixed (表内混合运算): two steps, one of the multiplication
// table (a × b with both factors 2 to 9, or a ÷ b with divisor and quotient
// 2 to 9) and one + or -, in the shapes "6 × 7 + 25", "52 - 36 ÷ 4",
// "(3 + 4) × 5", "8 × (15 - 9)", "(36 + 20) ÷ 8" and "56 ÷ (13 - 5)": the
// bracket holds the sum or difference that is the factor, dividend or
// divisor, so that it always changes the value. Every number is from 2 up;
// every number, every value on the way and the answer are whole and within
// the result range (0 to 100 without one), and no step is trivial. The
// section's operators say which of × ÷ and + - appear; its brackets rule which
// shapes: "none" the two without brackets, "all" the four with them, "some" all
// six. Drawn by construction, shape first; never listed. Not thread-safe.
class TableMixedSource : public QuestionSource {
 public:
  // The section keys the kind takes.
  static constexpr std::string_view kKeys[] = {"operators", "result",
                                               "brackets"};

  // The source of the kind's questions under `section`.
  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // What is wrong with `tree` as a question of the kind; empty when
  // nothing is.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit TableMixedSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  // The questions are thousands: never listed.
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  enum class Shape {
    kTableFirst,    // a × b ± c, a ÷ b ± c
    kTableSecond,   // c ± a × b, c ± a ÷ b
    kBracketTimes,  // (a ± b) × c
    kTimesBracket,  // c × (a ± b)
    kBracketOver,   // (a ± b) ÷ c
    kOverBracket,   // c ÷ (a ± b)
  };
  // One try at a question of `shape`; false when the numbers drawn do not
  // fit the result range.
  bool TryShape(Shape shape, RecipeRandom* random, ComposedQuestion* question);
  // The node of a + b or a - b of value `value`, both parts from 2, drawn;
  // false when none fits the result range.
  bool DrawSum(long value, RecipeRandom* random, int* node);
  char DrawOf(const std::vector<char>& ops, RecipeRandom* random) const;
  bool InRange(long value) const {
    return value >= results_.min && value <= results_.max;
  }

  const IntRange results_;
  std::vector<char> table_ops_;  // of '*', '/'
  std::vector<char> sum_ops_;    // of '+', '-'
  std::vector<Shape> shapes_;    // those the operators and brackets allow
  std::optional<bool> feasible_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_TABLE_MIXED_H_
