#ifndef ORACLE_VALUE_H_
#define ORACLE_VALUE_H_

#include <gmpxx.h>

#include <map>
#include <utility>
#include <vector>

#include "oracle/surd.h"

// The tests' exact values with logarithms: a quotient of two polynomials in
// the natural logarithms of primes (ln 2, ln 3, ln 5, ...) with Surd
// coefficients. A logarithm log_b(a) of a = c * sqrt(n) is the quotient of
// two linear forms, sum e_p ln p over the prime powers of a and of b, so
// that lg 2 + lg 5, log_2 3 * log_3 8 and lg² 2 + 2 lg 2 lg 5 + lg² 5 all come
// out as the numbers they are.
//
// The promise: a value that is a Surd is always held as one (IsSurd), so
// rational and surd results are recognised whatever logarithms they went
// through. Distinct polynomials are taken for distinct values: the
// logarithms of primes are independent over the algebraic numbers for
// linear forms (Baker), and taken to be so for the products a question can
// write. A value type; arithmetic reports sizes beyond its bounds.
namespace oracle {

// Primes with their powers, ascending by prime: ln 2 * ln 5^2 is
// {{2, 1}, {5, 2}}; the constant monomial is empty.
using Monomial = std::vector<std::pair<mpz_class, int>>;
using Polynomial = std::map<Monomial, Surd>;

class Value {
 public:
  Value() : Value(Surd()) {}
  explicit Value(const Surd& s);
  explicit Value(const mpq_class& r) : Value(Surd(r)) {}

  // Stores log_base(argument) in *log. REQUIRES: both single-term Surds
  // (c * sqrt(n)) greater than 0, base not 1. False when a number cannot
  // be factored.
  static bool Logarithm(const Surd& base, const Surd& argument, Value* log);

  bool IsSurd() const { return surd_; }
  // The value as a Surd. REQUIRES: IsSurd().
  Surd AsSurd() const;
  bool IsZero() const { return surd_ && AsSurd().IsZero(); }
  bool IsRational() const { return surd_ && AsSurd().IsRational(); }

  Value operator-() const;
  // Each stores the result in *out; false when it would exceed the size
  // bounds (and Divide, when `b` is zero).
  static bool Add(const Value& a, const Value& b, Value* out);
  static bool Subtract(const Value& a, const Value& b, Value* out);
  static bool Multiply(const Value& a, const Value& b, Value* out);
  static bool Divide(const Value& a, const Value& b, Value* out);
  // Stores *this to the power n in *out; false for 0 to a power <= 0 and
  // beyond the bounds.
  bool Power(long n, Value* out) const;

  // Stores the sign (-1, 0, 1) in *sign. False where it is not decided
  // here: a quotient of logarithms is decided when both of its parts are
  // linear forms with rational coefficients (lg 2 - lg 5), by comparing
  // products of prime powers exactly.
  bool Sign(int* sign) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  // Brings the quotient to its one form: a Surd as a Surd over 1. False
  // when the denominator cannot be inverted (a radicand too large).
  bool Normalize();

  Polynomial numerator_;
  Polynomial denominator_;
  bool surd_ = true;
};

}  // namespace oracle

#endif  // ORACLE_VALUE_H_
