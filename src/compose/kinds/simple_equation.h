#ifndef COMPOSE_KINDS_SIMPLE_EQUATION_H_
#define COMPOSE_KINDS_SIMPLE_EQUATION_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind simple_equation (简易方程): an equation in x of one of the
// shapes x + a = b, x - a = b, a + x = b, a - x = b, ax = b, x / a = b,
// ax + b = c and ax - b = c, its numbers from the section's operand range
// (decimals of its places where it draws decimals; coefficients of x from
// 2 to 9), its solution at least 0 and within the result range (0 to 100
// without one): a whole number, or a decimal of the section's places where
// the question writes decimals. The answer is "x = 5". Not thread-safe.
class SimpleEquationSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operand", "result", "numbers",
                                               "places"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit SimpleEquationSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  // The equations are many: never listed.
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  enum class Shape {
    kXPlusA,
    kXMinusA,
    kAPlusX,
    kAMinusX,
    kATimesX,
    kXOverA,
    kATimesXPlusB,
    kATimesXMinusB,
  };
  // One try at an equation of `shape`; false when the numbers drawn do
  // not fit.
  bool TryShape(Shape shape, RecipeRandom* random, ComposedQuestion* question);
  // A number of the operand range: whole, or a decimal where the section
  // draws decimals.
  Rational DrawNumber(RecipeRandom* random) const;
  Rational DrawSolution(RecipeRandom* random) const;
  // True when `n` is a number the question may write.
  bool Writable(const Rational& n) const;

  const RecipeSection section_;
  const bool decimals_;
  IntRange solutions_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_SIMPLE_EQUATION_H_
