#ifndef APPROXIMATE_VALUE_H_
#define APPROXIMATE_VALUE_H_

#include <gmpxx.h>

#include <optional>

#include "question_grammar.h"

// Rounds to hundredths the values that are given only as decimals: those
// with the sine, cosine or tangent of an angle other than 30°, 45°, 60° and
// 90°. Every rounding is right: an approximation decides it only when its
// proven error bound keeps it clear of a half-way point, and a value that
// may be a tie is settled past a bound on how close two distinct such values
// can be. Holds no state; safe to call from any thread.
class ApproximateValue {
 public:
  // 100 times the question's value rounded half away from zero, decided in
  // long double when the error bound allows; nothing otherwise. Terms marked
  // in `zero` count as exactly 0.
  // REQUIRES: no zero divisor, no tan(90°).
  static std::optional<__int128> QuickHundredths(const Terms& terms,
                                                 const ZeroTerms& zero);
  // The same, always decided, with MPFR; slower.
  static mpz_class Hundredths(const Terms& terms, const ZeroTerms& zero);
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

#endif  // APPROXIMATE_VALUE_H_
