#ifndef ANSWERS_WORD_TERM_H_
#define ANSWERS_WORD_TERM_H_

#include <cstdint>

// One exact term (numerator / denominator) * sqrt(radicand) in machine words:
// denominator > 0 and coprime to the numerator, radicand square-free and
// positive (1 for a rational term). The form in which the composer hands
// exact values over in machine words; ExactValue holds the same terms
// unbounded.
struct WordTerm {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
  std::uint64_t radicand = 1;
};

#endif  // ANSWERS_WORD_TERM_H_
