#ifndef ANSWERS_SEPARATION_BOUND_H_
#define ANSWERS_SEPARATION_BOUND_H_

#include <gmpxx.h>

#include "answers/question_grammar.h"

// How close to a given number a question's value can come without being
// equal to it: the bound that lets an approximation with a proven error
// decide a tie or a zero exactly. Values are algebraic numbers of the field
// of the 360th roots of unity and the question's square roots, whose
// conjugates are bounded term by term. Terms marked in the ZeroMarks are
// left out. Holds no state; safe to call from any thread.
class SeparationBound {
 public:
  // Bits b such that the question's value v and t = twice_half / 200, when
  // they differ, differ by at least 2^-b. REQUIRES: a result-form question
  // without tan(90°) or a division by zero.
  static long FromHalfWay(const Question& question, const ZeroMarks& zero,
                          const mpz_class& twice_half);
  // Bits b such that the bracket's value, when not zero, is at least 2^-b in
  // magnitude. REQUIRES: question.has_bracket, no tan(90°) and no division
  // by a zero operand in it.
  static long OfBracket(const Question& question, const ZeroMarks& zero);

 private:
  SeparationBound() = delete;
  SeparationBound(const SeparationBound&) = delete;
  SeparationBound& operator=(const SeparationBound&) = delete;
};

#endif  // ANSWERS_SEPARATION_BOUND_H_
