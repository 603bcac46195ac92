#ifndef COMPOSE_WORD_ROOT_SUM_H_
#define COMPOSE_WORD_ROOT_SUM_H_

#include <cstdint>
#include <string>

#include "answers/exact_value.h"
#include "answers/word_term.h"

// An exact real number q + c1*sqrt(r1) + ... + ck*sqrt(rk) held in machine
// words, for the values of composed questions: a rational part and at most
// kRoots root terms (p/q)*sqrt(r), each with 64-bit p and q in lowest terms,
// q > 0, |p| < 2^63, r > 1 square-free, no coefficient zero and the
// radicands ascending. That is the unique form ExactValue keeps, so two
// values are equal exactly when their words are, and AppendExactForm()
// writes ExactValue's text.
//
// Arithmetic uses 128-bit intermediates and checks every step. An operation
// whose result does not fit 64 bits, needs more root terms than fit, or
// divides by a sum of several terms (which would need rationalising) says so
// instead of rounding, so that the caller can redo it with ExactValue and
// the result is exact either way. Nothing is allocated. A value type.
class WordRootSum {
 public:
  // Root terms a value holds at most.
  static constexpr int kRoots = 4;

  // Zero, with the unused terms left unwritten (a defaulted constructor
  // would have a value made in place cleared byte by byte).
  WordRootSum() {}
  // Copies only the terms that are set.
  WordRootSum(const WordRootSum& other) { *this = other; }
  WordRootSum& operator=(const WordRootSum& other) {
    rational_ = other.rational_;
    root_count_ = other.root_count_;
    for (int i = 0; i < root_count_; ++i)
      roots_.terms[i] = other.roots_.terms[i];
    return *this;
  }

  // numerator / denominator. REQUIRES: denominator > 0, numerator > INT64_MIN.
  static WordRootSum Rational(std::int64_t numerator,
                              std::int64_t denominator) {
    WordRootSum value;
    value.SetRational(numerator, denominator);
    return value;
  }
  // *this = numerator / denominator, as Rational() makes it.
  void SetRational(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 1) {
      SetTerm({numerator, 1, 1});
    } else {
      SetReducedRational(numerator, denominator);
    }
  }
  // *this = the one term `term`, taken as it is. REQUIRES: its coefficient
  // in lowest terms, above INT64_MIN, its radicand square-free.
  void SetTerm(const WordTerm& term) {
    rational_ = WordTerm();
    root_count_ = 0;
    if (term.numerator == 0) return;
    if (term.radicand == 1) {
      rational_ = term;
    } else {
      roots_.terms[0] = term;
      root_count_ = 1;
    }
  }
  // *root = (numerator / denominator) * sqrt(radicand), with the square
  // factors of the radicand taken out: Root(12, 1, 1) is 2*sqrt(3),
  // Root(49, 1, 2) is 7/2. False when the coefficient does not fit.
  // REQUIRES: denominator > 0, numerator > INT64_MIN.
  static bool Root(std::uint32_t radicand, std::int64_t numerator,
                   std::int64_t denominator, WordRootSum* root);

  // *result = a + b, or a - b when `subtract`. False, with *result
  // unspecified, when the result does not fit. REQUIRES (here and for the
  // other operations): result is neither a nor b.
  static bool Add(const WordRootSum& a, const WordRootSum& b, bool subtract,
                  WordRootSum* result);
  // *result = a * b. False, with *result unspecified, when the result (or a
  // partial sum of its terms) does not fit.
  static bool Multiply(const WordRootSum& a, const WordRootSum& b,
                       WordRootSum* result);
  // *result = a / b. False, with *result unspecified, when b is zero, when
  // b has more than one term, or when the result does not fit.
  static bool Divide(const WordRootSum& a, const WordRootSum& b,
                     WordRootSum* result);

  bool IsZero() const { return rational_.numerator == 0 && root_count_ == 0; }
  // True when the value is a whole number.
  bool IsInteger() const {
    return root_count_ == 0 && rational_.denominator == 1;
  }
  // The rational part (radicand 1; 0/1 when it is zero).
  const WordTerm& rational() const { return rational_; }
  int root_count() const { return root_count_; }
  // Root term `i`, in ascending order of radicand. REQUIRES: i < root_count().
  const WordTerm& root(int i) const { return roots_.terms[i]; }

  // The value as a long double, rounded along the way.
  long double Approximation() const;
  // The same value as an ExactValue.
  ExactValue ToExact() const;
  // The most bytes WriteExactForm() writes: per term a sign of three, a
  // numerator of 19 digits, "√" (three bytes), a radicand of 20 digits, "/"
  // and a denominator of 19 digits.
  static constexpr int kMaxFormBytes = (kRoots + 1) * 65;
  // Appends ExactValue::ExactForm()'s text of this value to *text: "0",
  // "-7/2", "43 + √42", "-1 + √3/2", "2√3/3", "1/2 - 45√3".
  void AppendExactForm(std::string* text) const;
  // Writes the same text from `out` on and returns the end of what it
  // wrote. REQUIRES: room for kMaxFormBytes bytes.
  char* WriteExactForm(char* out) const;

  friend bool operator==(const WordRootSum& a, const WordRootSum& b);

 private:
  void SetReducedRational(std::int64_t numerator, std::int64_t denominator);
  // Adds `term` (any radicand, 1 for a rational one; a coefficient in
  // lowest terms). False when the sum does not fit.
  bool AddTerm(const WordTerm& term);
  // The rational part for -1, root term i for 0 <= i < root_count_.
  const WordTerm& TermAt(int i) const {
    return i < 0 ? rational_ : roots_.terms[i];
  }

  // The root terms, of which only the first root_count_ are set: a value
  // is made without writing the others.
  union Roots {
    Roots() {}
    WordTerm terms[kRoots];
  };

  WordTerm rational_;
  int root_count_ = 0;
  Roots roots_;
};

#endif  // COMPOSE_WORD_ROOT_SUM_H_
