#include "answers/word_exact_sum.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

using Wide = __int128;

Wide Gcd(Wide a, Wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const Wide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// a * b * c, false on overflow of 128 bits.
bool Product(Wide a, Wide b, Wide c, Wide* result) {
  Wide ab;
  return !__builtin_mul_overflow(a, b, &ab) &&
         !__builtin_mul_overflow(ab, c, result);
}

// Stores numerator / denominator in lowest terms with a positive
// denominator. False when either does not fit 64 bits. REQUIRES: denominator
// != 0.
bool Store(Wide numerator, Wide denominator, WordTerm* term) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  const Wide g = Gcd(numerator, denominator);
  if (g > 1) {
    numerator /= g;
    denominator /= g;
  }
  if (numerator == 0) denominator = 1;
  constexpr Wide kMax = std::numeric_limits<std::int64_t>::max();
  if (numerator > kMax || numerator < -kMax || denominator > kMax) {
    return false;
  }
  term->numerator = static_cast<std::int64_t>(numerator);
  term->denominator = static_cast<std::int64_t>(denominator);
  return true;
}

// sqrt(r) * sqrt(s) = g * sqrt(radicand): stores g and the radicand.
bool CombineRoots(std::uint64_t r, std::uint64_t s, Wide* g,
                  std::uint64_t* radicand) {
  const std::uint64_t common = std::gcd(r, s);
  *g = common;
  return !__builtin_mul_overflow(r / common, s / common, radicand);
}

}  // namespace

bool WordExactSum::Multiply(WordTerm* term, const WordTerm& factor) {
  Wide g, numerator;
  std::uint64_t radicand;
  if (!CombineRoots(term->radicand, factor.radicand, &g, &radicand) ||
      !Product(term->numerator, factor.numerator, g, &numerator)) {
    return false;
  }
  term->radicand = numerator == 0 ? 1 : radicand;
  return Store(numerator, Wide(term->denominator) * factor.denominator, term);
}

bool WordExactSum::Divide(WordTerm* term, const WordTerm& divisor) {
  // (a/b) sqrt(r) / ((c/d) sqrt(s)) = (a d g) / (b c s) * sqrt((r/g)(s/g)).
  Wide g, numerator, denominator;
  std::uint64_t radicand;
  if (!CombineRoots(term->radicand, divisor.radicand, &g, &radicand) ||
      !Product(term->numerator, divisor.denominator, g, &numerator) ||
      !Product(term->denominator, divisor.numerator,
               static_cast<Wide>(divisor.radicand), &denominator)) {
    return false;
  }
  term->radicand = numerator == 0 ? 1 : radicand;
  return Store(numerator, denominator, term);
}

bool WordExactSum::Add(const WordTerm& term, bool negative) {
  if (term.numerator == 0) return true;
  const Wide sign = negative ? -1 : 1;
  for (WordTerm& existing : terms_) {
    if (existing.radicand != term.radicand) continue;
    // a/b + c/d = (a d + c b) / (b d); each product fits 127 bits.
    const Wide numerator = Wide(existing.numerator) * term.denominator +
                           sign * term.numerator * existing.denominator;
    return Store(numerator, Wide(existing.denominator) * term.denominator,
                 &existing);
  }
  terms_.push_back(term);
  if (negative) terms_.back().numerator = -terms_.back().numerator;
  return true;
}

std::vector<WordTerm> WordExactSum::Terms() const {
  std::vector<WordTerm> terms;
  for (const WordTerm& term : terms_) {
    if (term.numerator != 0) terms.push_back(term);
  }
  std::sort(terms.begin(), terms.end(),
            [](const WordTerm& a, const WordTerm& b) {
              return a.radicand < b.radicand;
            });
  return terms;
}
