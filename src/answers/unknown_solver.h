#ifndef ANSWERS_UNKNOWN_SOLVER_H_
#define ANSWERS_UNKNOWN_SOLVER_H_

#include "answers/exact_value.h"
#include "notation/question_tree.h"

// Solves questions of the unknown form, "□ + 5 = 12", exactly. The box
// stands once on the left side, so every node from the root down to it has
// one operand that holds the box and one whose value is known: each step is
// undone in turn (12 - 5, then whatever stands above), which gives the one
// value or shows that there is none or more than one (□ * 0 = 0, abs(□) =
// 3). The value found is checked by putting it back into the question.
// Holds no state; safe to call from any thread.
class UnknownSolver {
 public:
  // Stores in *box the one exact value of the box that makes the question
  // true. False when there is none or more than one, and when the question
  // holds a part without a value or a value known only as a decimal (then
  // *box is unspecified). REQUIRES: tree.form is kUnknown.
  static bool Solve(const QuestionTree& tree, ExactValue* box);

 private:
  UnknownSolver() = delete;
  UnknownSolver(const UnknownSolver&) = delete;
  UnknownSolver& operator=(const UnknownSolver&) = delete;
};

#endif  // ANSWERS_UNKNOWN_SOLVER_H_
