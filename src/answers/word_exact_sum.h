#ifndef ANSWERS_WORD_EXACT_SUM_H_
#define ANSWERS_WORD_EXACT_SUM_H_

#include <cstdint>
#include <vector>

// One exact term (numerator / denominator) * sqrt(radicand) in machine words:
// denominator > 0 and coprime to the numerator, radicand square-free and
// positive (1 for a rational term).
struct WordTerm {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  std::uint64_t radicand = 1;
};

// The fast form of exact answers: a sum of terms (p/q) * sqrt(r), the like
// radicands added, in 64-bit words with 128-bit intermediates. Every
// operation checks for overflow and reports it instead of rounding, so a
// caller can redo the question with unbounded (GMP) arithmetic and the
// result is exact either way. Products and quotients stay single terms
// because sqrt(r) * sqrt(s) = g * sqrt((r / g) * (s / g)) with g = gcd(r, s).
// Not thread-safe; never copied.
class WordExactSum {
 public:
  WordExactSum() = default;

  // *term *= factor. False on overflow, leaving *term unspecified.
  static bool Multiply(WordTerm* term, const WordTerm& factor);
  // *term /= divisor. False on overflow, leaving *term unspecified.
  // REQUIRES: divisor.numerator != 0.
  static bool Divide(WordTerm* term, const WordTerm& divisor);

  // Adds `term`, or subtracts it when `negative`. False on overflow, leaving
  // the sum unspecified.
  bool Add(const WordTerm& term, bool negative);

  // The nonzero terms: the rational one first, then ascending radicands.
  std::vector<WordTerm> Terms() const;

 private:
  WordExactSum(const WordExactSum&) = delete;
  WordExactSum& operator=(const WordExactSum&) = delete;

  std::vector<WordTerm> terms_;  // one per radicand, in order of arrival
};

#endif  // ANSWERS_WORD_EXACT_SUM_H_
