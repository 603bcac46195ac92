#ifndef ANSWERS_EXACT_VALUE_H_
#define ANSWERS_EXACT_VALUE_H_

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An exact real number of the form q + c1*sqrt(r1) + ... + ck*sqrt(rk): a
// rational part q and rational coefficients ci of square roots of distinct
// square-free integers ri > 1. Square roots of distinct square-free integers
// are linearly independent over the rationals, so this form is unique: two
// values are equal exactly when their parts are, and a value is zero exactly
// when every part is. No coefficient kept is zero.
//
// Arithmetic is exact (GMP rationals and integers); nothing is ever rounded
// except by the explicit rounding operation. Values can be moved but not
// copied implicitly; Clone() makes a copy where one is meant. Not
// thread-safe: a value must not be changed while another thread reads it.
class ExactValue {
 public:
  // Zero.
  ExactValue() = default;
  // The rational `value`.
  explicit ExactValue(const mpq_class& value);
  ExactValue(ExactValue&&) = default;
  ExactValue& operator=(ExactValue&&) = default;

  // sqrt(n), with square factors taken out: Root(8) is 2*sqrt(2), Root(49)
  // is 7, Root(0) is 0.
  static ExactValue Root(std::uint32_t n);
  // The largest s with s * s dividing n (1 for n = 0): what Root takes out
  // of the radicand.
  static std::uint64_t SquareFactorRoot(std::uint32_t n);

  // coefficient * sqrt(radicand). REQUIRES: radicand square-free, positive.
  static ExactValue Term(const mpq_class& coefficient,
                         const mpz_class& radicand);
  // Stores sqrt(x) in *root, square factors taken out of numerator and
  // denominator: sqrt(8/9) is 2*sqrt(2)/3. False when a part of x is too
  // large to factor (PrimeFactors::Factor). REQUIRES: x >= 0.
  static bool RootOf(const mpq_class& x, ExactValue* root);

  // A copy of this value.
  ExactValue Clone() const;

  // this += other, this -= other, this *= other.
  void Add(const ExactValue& other);
  void Subtract(const ExactValue& other);
  void MultiplyBy(const ExactValue& other);
  // this /= divisor. False, leaving this value unchanged, when `divisor` is
  // zero. A divisor with roots is rationalised by its conjugates.
  bool DivideBy(const ExactValue& divisor);

  bool IsZero() const { return rational_ == 0 && roots_.empty(); }
  // -1, 0 or 1 as the value is negative, zero or positive, decided exactly.
  int Sign() const;
  // True when this value and `other` are equal.
  bool Equals(const ExactValue& other) const;
  // The number of bits of all numerators, denominators and radicands
  // together: what the value takes to hold, for bounding hostile sizes.
  std::size_t Bits() const;
  // The number of root terms.
  std::size_t RootCount() const { return roots_.size(); }
  // True when the value has no root part.
  bool IsRational() const { return roots_.empty(); }
  // True when the value is a whole number.
  bool IsInteger() const { return roots_.empty() && rational_.get_den() == 1; }

  // The rational part q (in lowest terms).
  const mpq_class& rational() const { return rational_; }
  // The root part: square-free radicand r > 1 to its coefficient, never
  // zero, in ascending order of radicand.
  const std::map<mpz_class, mpq_class>& roots() const { return roots_; }

  // The exact form in text: the rational part (left out when zero and there
  // are roots), then one term per radicand in ascending order, written
  // p√r/q with a p of 1 and a q of 1 left out, joined by " + " or " - "; a
  // negative first term starts with "-". Examples: "0", "-7/2",
  // "43 + √42", "-1 + √3/2", "2√3/3", "1/2 - 45√3". The one text of each
  // value: equal values have equal forms, so that values are compared as
  // text.
  std::string ExactForm() const;
  // The form a school writes the value in: where ExactForm() begins with a
  // negative term, its positive terms first and then its negative ones,
  // each in the order of ExactForm() ("√205 - 2√42" for "-2√42 + √205",
  // "√3/2 - 1" for "-1 + √3/2", "√2 + √3 - 1" for "-1 + √2 + √3"); else
  // ExactForm() itself ("43 + √42", "-7/2", "1/2 - 45√3").
  std::string SchoolForm() const;
  // One term of the value, as its text writes it: a rational part has
  // radicand 0.
  struct Summand {
    mpq_class coefficient;
    mpz_class radicand;
  };
  // The terms in the order SchoolForm() writes them; zero is one term.
  std::vector<Summand> SchoolSummands() const;

  // Stores in *hundredths the value times 100 rounded to a whole number,
  // half away from zero (0.125 gives 13, -0.125 gives -13), decided exactly.
  // Returns true when no rounding took place (the value times 100 is whole).
  bool RoundToHundredths(mpz_class* hundredths) const;

 private:
  ExactValue(const ExactValue&) = delete;
  ExactValue& operator=(const ExactValue&) = delete;

  // Adds coefficient * sqrt(radicand); a radicand of 1 goes to the rational
  // part. REQUIRES: radicand square-free and positive.
  void AddTerm(const mpz_class& radicand, const mpq_class& coefficient);
  // this *= -1 on the terms whose radicand `prime` divides.
  void NegateMultiplesOf(const mpz_class& prime);
  // Removes coefficients that became zero.
  void DropZeroTerms();
  // The terms in the order ExactForm() writes them: the rational part
  // (left out when zero and there are roots), then the roots.
  std::vector<Summand> Summands() const;
  // `terms` written as ExactForm() writes them, in their order.
  static std::string TextOf(const std::vector<Summand>& terms);

  mpq_class rational_;
  std::map<mpz_class, mpq_class> roots_;
};

#endif  // ANSWERS_EXACT_VALUE_H_
