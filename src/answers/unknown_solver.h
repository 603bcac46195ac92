#ifndef ANSWERS_UNKNOWN_SOLVER_H_
#define ANSWERS_UNKNOWN_SOLVER_H_

#include <cstdint>

#include "answers/exact_value.h"
#include "answers/question_grammar.h"

// Solves questions of the unknown form, "□ + 5 = 12", exactly. The box
// stands once on the left side, so the left side is (a□ + b) / (c□ + d) for
// exact a, b, c, d; setting that equal to the right side gives at most one
// value, which is checked by putting it back into the question. Holds no
// state; safe to call from any thread.
class UnknownSolver {
 public:
  enum class Outcome {
    kSolved,         // the one value is stored
    kNoSingleValue,  // as Solve's false
    kTooLarge,       // beyond machine words, or roots or angles: use Solve
  };

  // Stores in *box the one value of the box that makes the question true.
  // False when there is none or more than one (□ * 0 = 0), and when the
  // question holds tan(90°) or an angle that is not special.
  // REQUIRES: question.form is kUnknown.
  static bool Solve(const Question& question, ExactValue* box);
  // The same in machine words, for questions of whole numbers and squares:
  // the value numerator / denominator in lowest terms, denominator > 0.
  // Agrees with Solve wherever it answers kSolved or kNoSingleValue.
  // REQUIRES: question.form is kUnknown.
  static Outcome SolveInWords(const Question& question, std::int64_t* numerator,
                              std::int64_t* denominator);

 private:
  UnknownSolver() = delete;
  UnknownSolver(const UnknownSolver&) = delete;
  UnknownSolver& operator=(const UnknownSolver&) = delete;
};

#endif  // ANSWERS_UNKNOWN_SOLVER_H_
