#ifndef COMPOSE_FIELD_ANSWER_H_
#define COMPOSE_FIELD_ANSWER_H_

#include <string>

#include "compose/word_root_sum.h"

// An exact answer of the form a + b√2 + c√3 + d√6, as the quick check of
// angles takes it, rather than as text, which spares writing the answer
// out only to read it back: the coefficient of 1, √2, √3 and √6 in turn,
// each p[i] / q[i] in lowest terms with q[i] > 0, and 0 / 1 for a term
// that is absent. Writes itself as exact answers are written. A value
// type.
struct FieldAnswer {
  // The radicands of the four coefficients.
  static constexpr long kRadicands[4] = {1, 2, 3, 6};
  // The most bytes Write() writes: per term a sign of three bytes, two
  // numbers of 20 digits, "√" (three bytes) with its radicand, and "/".
  static constexpr int kMaxText = 4 * (3 + 2 * 20 + 4 + 1);

  long p[4] = {0, 0, 0, 0};
  long q[4] = {1, 1, 1, 1};

  // Writes the answer from `out` on as exact answers are written ("0",
  // "-7/2", "1/2 - 3√2/2", "2√3/3") and returns the end. REQUIRES: room for
  // kMaxText bytes.
  char* Write(char* out) const;
  // The same as a string.
  std::string Text() const;

  // True when `words` is of the form a + b√2 + c√3 + d√6; stores its
  // coefficients in *answer.
  static bool Of(const WordRootSum& words, FieldAnswer* answer);

  // Writes term `i` of coefficient p / q (in lowest terms, p != 0, q > 0):
  // "-" before a first term below zero, " + " or " - " before any other, a
  // p of 1 left out before a root, a q of 1 left out. Returns the end.
  static char* WriteTerm(int i, long p, long q, bool first, char* out);
};

#endif  // COMPOSE_FIELD_ANSWER_H_
