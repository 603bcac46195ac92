#ifndef ANSWERS_LOG_VALUE_H_
#define ANSWERS_LOG_VALUE_H_

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// An exact value made of logarithms of rationals: a quotient N / D of
// polynomials with rational coefficients in the natural logarithms ln p of
// primes p. The logarithms of distinct primes are linearly independent over
// the rationals, so log(2, 8) = 3 ln 2 / ln 2, lg(2) + lg(5) and
// log(2, 3) * log(3, 8) are found rational by testing N = k * D for one
// rational k, with no normal form needed. A value held here that is not
// rational is known only as a decimal. Sizes are bounded: an operation whose
// result would exceed kMaxTerms terms or kMaxDegree in a polynomial refuses.
// A value type; not thread-safe while changed.
class LogValue {
 public:
  static constexpr std::size_t kMaxTerms = 64;
  static constexpr int kMaxDegree = 16;

  // One product of powers of ln p, primes ascending: {{2, 1}, {5, 2}} is
  // ln 2 * (ln 5)^2; empty for the constant 1.
  using Monomial = std::vector<std::pair<std::uint64_t, int>>;
  using Polynomial = std::map<Monomial, mpq_class>;

  // The rational `value`.
  explicit LogValue(const mpq_class& value);
  // Stores ln(x) in *value. False when x is too large to factor
  // (PrimeFactors::Factor). REQUIRES: x > 0.
  static bool Ln(const mpq_class& x, LogValue* value);

  // this += other, -= other, *= other. False when the result is too large
  // (then this value is unspecified).
  bool Add(const LogValue& other);
  bool Subtract(const LogValue& other);
  bool MultiplyBy(const LogValue& other);
  // this /= divisor. False when the divisor is zero or the result too large.
  bool DivideBy(const LogValue& divisor);

  // True when the value is zero.
  bool IsZero() const { return numerator_.empty(); }
  // Stores the value in *value and returns true when it is rational.
  bool IsRational(mpq_class* value) const;

  const Polynomial& numerator() const { return numerator_; }
  const Polynomial& denominator() const { return denominator_; }

 private:
  LogValue() = default;

  Polynomial numerator_;    // no zero coefficient kept
  Polynomial denominator_;  // never empty
};

#endif  // ANSWERS_LOG_VALUE_H_
