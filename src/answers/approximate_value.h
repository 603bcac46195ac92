#ifndef ANSWERS_APPROXIMATE_VALUE_H_
#define ANSWERS_APPROXIMATE_VALUE_H_

#include <gmpxx.h>

#include <optional>

#include "answers/question_grammar.h"

// Rounds to hundredths the values that are given only as decimals: those
// with the sine, cosine or tangent of an angle other than 0°, 30°, 45°, 60°
// and 90°. Every rounding is right: an approximation carries a proven bound
// on its error and decides only when that keeps it clear of a half-way
// point; a value that may be a tie is settled past a bound on how close two
// distinct such values can be. The same bound tells a bracket that is
// exactly zero from one that is merely small. Holds no state; safe to call
// from any thread.
//
// Terms marked in the ZeroMarks count as exactly 0, and so does nothing
// else: every function REQUIRES a result-form question without tan(90°) and
// without a division by zero, except where said.
class ApproximateValue {
 public:
  // 100 times the question's value rounded half away from zero, decided in
  // long double when the error bound allows; nothing otherwise.
  static std::optional<__int128> QuickHundredths(const Question& question,
                                                 const ZeroMarks& zero);
  // The same, always decided, with MPFR; slower.
  static mpz_class Hundredths(const Question& question, const ZeroMarks& zero);
  // True when the question's bracket is exactly zero; a division by it is
  // allowed here. `quick` first tries long double, which can only show that
  // the bracket is not zero. REQUIRES: question.has_bracket.
  static bool BracketIsZero(const Question& question, const ZeroMarks& zero,
                            bool quick);
  // The true value of `scaled` rounded half away from zero to a whole number
  // when `scaled` is a long double sum, times 100, of terms of total
  // magnitude `magnitudes`, each with at most 9 roundings; nothing when that
  // does not decide it.
  static std::optional<__int128> Decide(long double scaled,
                                        long double magnitudes);

 private:
  ApproximateValue() = delete;
  ApproximateValue(const ApproximateValue&) = delete;
  ApproximateValue& operator=(const ApproximateValue&) = delete;
};

#endif  // ANSWERS_APPROXIMATE_VALUE_H_
