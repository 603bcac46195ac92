#ifndef COMPOSE_KINDS_LINEAR_EQUATION_H_
#define COMPOSE_KINDS_LINEAR_EQUATION_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind linear_equation (一元一次方程): an equation in x with x on both
// sides or inside brackets, in one of the shapes a school book sets for
// 移项 and 去括号: 5x + 3 = 2x - 9, 4x - 7 = 11 - 2x, 3(x - 2) = 12,
// 3(x - 2) = x + 4, 2(3x - 1) = 5(x + 2), 2(x + 1) - 3(x - 2) = 5,
// 10 - 2(x + 3) = x, 3x - 1 = 2(x + 4), 5x = 3(x - 2) + 10; or, in every
// question of a section that draws fractions, a 去分母 shape with a
// fraction before x or a bracket: ½x + 3 = ⅓x - 1, ⅔(x - 3) = 4. Every
// number written is a whole number of the operand range's magnitudes or a
// coefficient (of x or of a bracket, 2 to 9, or a proper fraction of a
// denominator from 2 to 6); the one solution is a non-zero whole number
// from -12 to 12, or, but for 去分母, now and then a fraction (x = 5/3),
// its denominator dividing the coefficient of x after 移项. The answer is the
// answers term's ("x = 5/3"). Not thread-safe.
class LinearEquationSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operand", "numbers"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  // Refuses an equation that is not of the kind: no x on one side and none
  // inside a bracket, an operation or number the kind never writes, a
  // fraction where the section draws none, a number beyond the operand
  // range, or no single rational solution.
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit LinearEquationSource(const RecipeSection& section);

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
  // A term of one side: c·x, a constant, or k(a·x ± b).
  struct Term {
    // The letter of the shape: 'X' or 'F' (a fraction c), 'C', 'B' or 'G'
    // (a fraction k); 'c' and 'b': its constant is worked out.
    char type = 'X';
    bool minus = false;  // joined to the term before it by " - "
    Rational k;          // coefficient of x (X, F) or of the bracket (B, G)
    long a = 1;          // coefficient of x inside the bracket
    long b = 0;          // the constant (C) or the bracket's, signed
  };
  // One try at the equation of shape `shape` ("XC=Xc"); false when the
  // numbers drawn do not fit.
  bool TryShape(std::string_view shape, RecipeRandom* random,
                ComposedQuestion* question);
  // A coefficient of x or of a bracket: 2 to 9, or with `fraction` a proper
  // fraction of a denominator from 2 to 6.
  Rational DrawCoefficient(bool fraction, RecipeRandom* random) const;
  // A constant of the operand range, signed at random.
  long DrawConstant(RecipeRandom* random) const;
  // Appends the node of `term` (without its sign) to tree_.
  int TermNode(const Term& term);

  const RecipeSection section_;
  const bool fractions_;
  IntRange constants_;
  QuestionTree tree_;
  std::vector<Term> terms_;
};

#endif  // COMPOSE_KINDS_LINEAR_EQUATION_H_
