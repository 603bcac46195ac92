/*
 * Turns an answer's four coefficients into text and fills them from a WordRootSum. Write skips
 * zero coefficients and hands the others to WriteTerm, with `first` deciding how the sign is
 * written; Text wraps the result in a string. The writers add no terminating null, so the returned
 * end is what marks the length.
 */
#include "compose/field_answer.h"

#include <charconv>
#include <cstring>

char* FieldAnswer::WriteTerm(int i, long p, long q, bool first, char* out) {
  if (first) {
    if (p < 0) *out++ = '-';
  } else {
    std::memcpy(out, p < 0 ? " - " : " + ", 3);
    out += 3;
  }
  // The magnitude unsigned, so that the least long has one too.
  const unsigned long magnitude = p < 0 ? 0UL - static_cast<unsigned long>(p)
                                        : static_cast<unsigned long>(p);
  // A magnitude of 1 shows only where no root follows: with radicand 1 it gives "1", with radicand
  // 2 just "√2".
  if (kRadicands[i] == 1 || magnitude != 1) {
    out = std::to_chars(out, out + 20, magnitude).ptr;
  }
  if (kRadicands[i] != 1) {
    constexpr char kRoot[] = "√";
    std::memcpy(out, kRoot, sizeof kRoot - 1);
    out += sizeof kRoot - 1;
    *out++ = static_cast<char>('0' + kRadicands[i]);
  }
  if (q != 1) {
    *out++ = '/';
    out = std::to_chars(out, out + 20, q).ptr;
  }
  return out;
}

char* FieldAnswer::Write(char* out) const {
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) continue;
    out = WriteTerm(i, p[i], q[i], first, out);
    first = false;
  }
  if (first) *out++ = '0';
  return out;
}

std::string FieldAnswer::Text() const {
  char text[kMaxText];
  return std::string(text, Write(text));
}

bool FieldAnswer::Of(const WordRootSum& words, FieldAnswer* answer) {
  *answer = FieldAnswer();
  // Words in lowest terms, each coefficient as it stands.
  answer->p[0] = words.rational().numerator;
  answer->q[0] = words.rational().denominator;
  for (int i = 0; i < words.root_count(); ++i) {
    const WordTerm& term = words.root(i);
    const int at = term.radicand == 2   ? 1
                   : term.radicand == 3 ? 2
                   : term.radicand == 6 ? 3
                                        : -1;
    // Another radicand, such as 5, has no place here; *answer may by then hold the terms already
    // copied.
    if (at < 0) return false;
    answer->p[at] = term.numerator;
    answer->q[at] = term.denominator;
  }
  return true;
}
