#ifndef ORACLE_SURD_H_
#define ORACLE_SURD_H_

#include <gmpxx.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The tests' own exact numbers with square roots: rational combinations of
// square roots of square-free whole numbers, the field that holds every
// answer of the curriculum short of logarithms (roots, and the sine, cosine
// and tangent of multiples of 15°). It shares nothing with the program's
// answers: the arithmetic is written here from the definitions, so that the
// tests can hold the program's answers against it.
//
// The promise: a Surd is kept in one form only (square-free radicands, no
// zero coefficient), so two Surds are equal exactly when their values are;
// the sign is decided exactly, never from a decimal. A value type.
namespace oracle {

// The prime factors of n >= 1 with their powers, ascending. False when n is
// too large to be factored by trial division up to a million and a
// primality test of what remains.
bool FactorWhole(const mpz_class& n,
                 std::vector<std::pair<mpz_class, int>>* factors);

class Surd {
 public:
  Surd() = default;
  explicit Surd(const mpq_class& rational);
  explicit Surd(long whole) : Surd(mpq_class(whole)) {}

  // coefficient * sqrt(radicand). REQUIRES: radicand >= 1 and square-free.
  static Surd Term(const mpq_class& coefficient, const mpz_class& radicand);
  // Stores the square root of `r` >= 0 in *root. False when r < 0 or when
  // r's numerator times denominator cannot be factored.
  static bool SquareRoot(const mpq_class& r, Surd* root);

  bool IsZero() const { return terms_.empty(); }
  bool IsRational() const;
  // The rational part: the whole value when IsRational().
  mpq_class RationalPart() const;
  // One term c * sqrt(n) (or a nonzero rational).
  bool IsSingleTerm() const { return terms_.size() == 1; }
  // Radicand (1 for the rational part) to nonzero coefficient.
  const std::map<mpz_class, mpq_class>& terms() const { return terms_; }

  Surd operator-() const;
  friend Surd operator+(const Surd& a, const Surd& b);
  friend Surd operator-(const Surd& a, const Surd& b);
  friend Surd operator*(const Surd& a, const Surd& b);
  friend bool operator==(const Surd& a, const Surd& b) {
    return a.terms_ == b.terms_;
  }

  // Stores 1 / *this in *inverse, rationalised by conjugates. False when
  // the value is zero or a radicand cannot be factored.
  bool Inverse(Surd* inverse) const;
  // Stores the sign (-1, 0, 1) in *sign, decided exactly. False when a
  // radicand cannot be factored.
  bool Sign(int* sign) const;
  // Stores *this to the power n (any sign) in *power. False for 0 to a
  // power <= 0, and when the result would exceed `max_bits` bits per
  // coefficient or cannot be inverted.
  bool Power(long n, Surd* power, long max_bits = 1L << 16) const;

  // The simplest radical form as answers write it: the rational part
  // first, then ascending radicands: "2√3/3", "-√2/4 + √6/4", "43 + √42",
  // "0".
  std::string Text() const;
  // The value to `bits` bits of precision.
  mpf_class Approximate(unsigned long bits) const;

 private:
  // Adds c * sqrt(r) to the terms. REQUIRES: r square-free.
  void AddTerm(const mpz_class& r, const mpq_class& c);
  // A prime dividing one of the radicands > 1; false when none can be
  // found.
  bool SomeRadicandPrime(mpz_class* prime) const;
  // *this as a + b * sqrt(p): `a` the terms whose radicand p does not
  // divide, `b` the others with p taken out.
  void Split(const mpz_class& p, Surd* a, Surd* b) const;

  std::map<mpz_class, mpq_class> terms_;
};

}  // namespace oracle

#endif  // ORACLE_SURD_H_
