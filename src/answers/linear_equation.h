#ifndef ANSWERS_LINEAR_EQUATION_H_
#define ANSWERS_LINEAR_EQUATION_H_

#include "answers/exact_value.h"
#include "notation/question_tree.h"

// Solves equations in x, "3 * (x - 2) = x + 4", exactly. Each side is
// expanded into a polynomial in x whose coefficients are exact values (of
// numbers, roots, angles and logarithms); x may stand under +, -, *, a
// division by a value without x and a whole power, nowhere else. After
// expanding, the equation must be linear, a x + b = 0 with a != 0, and its
// one solution -b / a exact. Holds no state; safe to call from any thread.
class LinearEquation {
 public:
  enum class Outcome {
    kSolved,       // the one solution is stored
    kUndefined,    // a part of the equation has no value (a division by 0)
    kNotSolvable,  // not linear, no single solution, or none exact
  };

  // Solves the equation of `tree`, storing the solution in *x on kSolved.
  // REQUIRES: tree.form is kEquation.
  static Outcome Solve(const QuestionTree& tree, ExactValue* x);

 private:
  LinearEquation() = delete;
  LinearEquation(const LinearEquation&) = delete;
  LinearEquation& operator=(const LinearEquation&) = delete;
};

#endif  // ANSWERS_LINEAR_EQUATION_H_
