#include "compose/word_root_sum.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using Wide = __int128;
using UnsignedWide = unsigned __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Radicands below this have the root of their square part looked up.
constexpr std::uint32_t kTabled = 1024;

// For every n < kTabled the largest s with s * s dividing n (1 for 0): every
// such s divides it, so n / (s * s) is square-free.
constexpr std::array<std::uint16_t, kTabled> kSquareRoot = [] {
  std::array<std::uint16_t, kTabled> table{};
  table.fill(1);
  for (std::uint32_t s = 2; s * s < kTabled; ++s) {
    for (std::uint32_t m = s * s; m < kTabled; m += s * s) {
      table[m] = static_cast<std::uint16_t>(s);
    }
  }
  return table;
}();

// The largest s with s * s dividing n. REQUIRES: n > 0.
std::uint64_t SquarePartRoot(std::uint32_t n) {
  return n < kTabled ? kSquareRoot[n] : ExactValue::SquareFactorRoot(n);
}

UnsignedWide WideGcd(UnsignedWide a, UnsignedWide b) {
  while (b != 0) {
    const UnsignedWide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// Stores numerator / denominator in lowest terms into *term (its radicand
// untouched). False when either does not fit below 2^63. REQUIRES:
// denominator > 0.
bool Store(Wide numerator, Wide denominator, WordTerm* term) {
  if (numerator == 0) {
    term->numerator = 0;
    term->denominator = 1;
    return true;
  }
  const bool negative = numerator < 0;
  UnsignedWide n = negative ? -static_cast<UnsignedWide>(numerator)
                            : static_cast<UnsignedWide>(numerator);
  UnsignedWide d = static_cast<UnsignedWide>(denominator);
  if (d != 1 && n != 1) {
    if ((n >> 64) == 0 && (d >> 64) == 0) {
      const std::uint64_t g = std::gcd(static_cast<std::uint64_t>(n),
                                       static_cast<std::uint64_t>(d));
      if (g != 1) {  // most often: no division is made
        n = static_cast<std::uint64_t>(n) / g;
        d = static_cast<std::uint64_t>(d) / g;
      }
    } else {
      const UnsignedWide g = WideGcd(n, d);
      n /= g;
      d /= g;
    }
  }
  if (n > static_cast<UnsignedWide>(kMax) ||
      d > static_cast<UnsignedWide>(kMax)) {
    return false;
  }
  const auto magnitude = static_cast<std::int64_t>(n);
  term->numerator = negative ? -magnitude : magnitude;
  term->denominator = static_cast<std::int64_t>(d);
  return true;
}

// *into += term, for terms of one radicand. False when it does not fit.
bool AddCoefficient(WordTerm* into, const WordTerm& term) {
  if (into->numerator == 0) {
    // Nothing to add to: the term is in lowest terms already.
    into->numerator = term.numerator;
    into->denominator = term.denominator;
    return true;
  }
  if (into->denominator == term.denominator) {
    return Store(Wide(into->numerator) + term.numerator, into->denominator,
                 into);
  }
  // Each product is below 2^126, so the sum fits.
  return Store(Wide(into->numerator) * term.denominator +
                   Wide(term.numerator) * into->denominator,
               Wide(into->denominator) * term.denominator, into);
}

// sqrt(r) * sqrt(s) = g * sqrt((r / g) * (s / g)) with g = gcd(r, s); the
// quotients are coprime and square-free, so their product is too.
bool CombineRoots(std::uint64_t r, std::uint64_t s, std::uint64_t* g,
                  std::uint64_t* radicand) {
  if (r == 1 || s == 1) {
    *g = 1;
    *radicand = r * s;
    return true;
  }
  *g = std::gcd(r, s);
  return !__builtin_mul_overflow(r / *g, s / *g, radicand);
}

// a * b * c, false when it does not fit 128 bits.
bool Product(Wide a, Wide b, Wide c, Wide* result) {
  Wide ab;
  return !__builtin_mul_overflow(a, b, &ab) &&
         !__builtin_mul_overflow(ab, c, result);
}

// *product = x * y. REQUIRES: both nonzero.
bool MultiplyTerms(const WordTerm& x, const WordTerm& y, WordTerm* product) {
  std::uint64_t g, radicand;
  Wide numerator;
  if (!CombineRoots(x.radicand, y.radicand, &g, &radicand) ||
      !Product(x.numerator, y.numerator, static_cast<Wide>(g), &numerator)) {
    return false;
  }
  product->radicand = radicand;
  return Store(numerator, Wide(x.denominator) * y.denominator, product);
}

// *quotient = x / y: (a/b) sqrt(r) / ((c/d) sqrt(s)) is
// (a d g) / (b c s) * sqrt((r/g) (s/g)). REQUIRES: y nonzero.
bool DivideTerms(const WordTerm& x, const WordTerm& y, WordTerm* quotient) {
  std::uint64_t g, radicand;
  Wide numerator, denominator;
  // Numerators are above INT64_MIN, so they negate safely.
  const std::int64_t sign = y.numerator < 0 ? -1 : 1;
  if (!CombineRoots(x.radicand, y.radicand, &g, &radicand) ||
      !Product(sign * x.numerator, y.denominator, static_cast<Wide>(g),
               &numerator) ||
      !Product(x.denominator, sign * y.numerator, static_cast<Wide>(y.radicand),
               &denominator)) {
    return false;
  }
  quotient->radicand = radicand;
  return Store(numerator, denominator, quotient);
}

char* WriteNumber(std::uint64_t n, char* out) {
  return std::to_chars(out, out + 20, n).ptr;
}

template <std::size_t N>
char* WriteLiteral(const char (&literal)[N], char* out) {
  for (std::size_t i = 0; i + 1 < N; ++i) *out++ = literal[i];
  return out;
}

// Writes one term as ExactValue::ExactForm() writes it: its sign ("-" in
// front of a first term, " + " or " - " between terms), then p√r/q with a p
// of 1 in front of a root and a q of 1 left out.
char* WriteTerm(const WordTerm& term, bool first, char* out) {
  const bool negative = term.numerator < 0;
  if (first) {
    if (negative) *out++ = '-';
  } else {
    out = negative ? WriteLiteral(" - ", out) : WriteLiteral(" + ", out);
  }
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(term.numerator)
               : static_cast<std::uint64_t>(term.numerator);
  if (term.radicand == 1 || magnitude != 1) out = WriteNumber(magnitude, out);
  if (term.radicand != 1) {
    out = WriteLiteral("√", out);
    out = WriteNumber(term.radicand, out);
  }
  if (term.denominator != 1) {
    *out++ = '/';
    out = WriteNumber(static_cast<std::uint64_t>(term.denominator), out);
  }
  return out;
}

}  // namespace

void WordRootSum::SetReducedRational(std::int64_t numerator,
                                     std::int64_t denominator) {
  root_count_ = 0;
  // Lowest terms of numbers that fit always fit.
  Store(numerator, denominator, &rational_);
}

bool WordRootSum::Root(std::uint32_t radicand, std::int64_t numerator,
                       std::int64_t denominator, WordRootSum* root) {
  if (radicand == 0) {
    root->SetTerm(WordTerm());
    return true;
  }
  const std::uint64_t outside = SquarePartRoot(radicand);
  WordTerm term;
  term.radicand = radicand / (outside * outside);
  if (!Store(Wide(numerator) * static_cast<Wide>(outside), denominator,
             &term)) {
    return false;
  }
  root->SetTerm(term);
  return true;
}

bool WordRootSum::AddTerm(const WordTerm& term) {
  if (term.numerator == 0) return true;
  if (term.radicand == 1) return AddCoefficient(&rational_, term);
  int i = 0;
  while (i < root_count_ && roots_.terms[i].radicand < term.radicand) ++i;
  if (i < root_count_ && roots_.terms[i].radicand == term.radicand) {
    if (!AddCoefficient(&roots_.terms[i], term)) return false;
    if (roots_.terms[i].numerator == 0) {
      for (int j = i + 1; j < root_count_; ++j)
        roots_.terms[j - 1] = roots_.terms[j];
      --root_count_;
    }
    return true;
  }
  if (root_count_ == kRoots) return false;
  for (int j = root_count_; j > i; --j) roots_.terms[j] = roots_.terms[j - 1];
  roots_.terms[i] = term;
  ++root_count_;
  return true;
}

bool WordRootSum::Add(const WordRootSum& a, const WordRootSum& b, bool subtract,
                      WordRootSum* result) {
  *result = a;
  for (int i = -1; i < b.root_count_; ++i) {
    WordTerm term = b.TermAt(i);
    if (subtract) term.numerator = -term.numerator;
    if (!result->AddTerm(term)) return false;
  }
  return true;
}

bool WordRootSum::Multiply(const WordRootSum& a, const WordRootSum& b,
                           WordRootSum* result) {
  // A product of single terms is a single term: nothing to add up.
  if (a.root_count_ + (a.rational_.numerator != 0) == 1 &&
      b.root_count_ + (b.rational_.numerator != 0) == 1) {
    WordTerm product;
    if (!MultiplyTerms(a.root_count_ == 0 ? a.rational_ : a.roots_.terms[0],
                       b.root_count_ == 0 ? b.rational_ : b.roots_.terms[0],
                       &product)) {
      return false;
    }
    result->SetTerm(product);
    return true;
  }
  result->SetTerm(WordTerm());
  for (int i = -1; i < a.root_count_; ++i) {
    const WordTerm& x = a.TermAt(i);
    if (x.numerator == 0) continue;
    for (int j = -1; j < b.root_count_; ++j) {
      const WordTerm& y = b.TermAt(j);
      if (y.numerator == 0) continue;
      WordTerm product;
      if (!MultiplyTerms(x, y, &product) || !result->AddTerm(product)) {
        return false;
      }
    }
  }
  return true;
}

bool WordRootSum::Divide(const WordRootSum& a, const WordRootSum& b,
                         WordRootSum* result) {
  const WordTerm* divisor = nullptr;
  if (b.root_count_ == 0 && b.rational_.numerator != 0) {
    divisor = &b.rational_;
  } else if (b.root_count_ == 1 && b.rational_.numerator == 0) {
    divisor = &b.roots_.terms[0];
  } else {
    return false;  // zero, or a sum that needs rationalising
  }
  result->SetTerm(WordTerm());
  for (int i = -1; i < a.root_count_; ++i) {
    const WordTerm& x = a.TermAt(i);
    if (x.numerator == 0) continue;
    WordTerm quotient;
    if (!DivideTerms(x, *divisor, &quotient) || !result->AddTerm(quotient)) {
      return false;
    }
  }
  return true;
}

long double WordRootSum::Approximation() const {
  auto part = [](const WordTerm& term) {
    long double value = static_cast<long double>(term.numerator);
    if (term.radicand != 1) {
      value *= std::sqrt(static_cast<long double>(term.radicand));
    }
    return term.denominator == 1 ? value : value / term.denominator;
  };
  long double value = part(rational_);
  for (int i = 0; i < root_count_; ++i) value += part(roots_.terms[i]);
  return value;
}

ExactValue WordRootSum::ToExact() const {
  ExactValue value(mpq_class(rational_.numerator, rational_.denominator));
  for (int i = 0; i < root_count_; ++i) {
    const WordTerm& term = roots_.terms[i];
    value.Add(
        ExactValue::Term(mpq_class(term.numerator, term.denominator),
                         mpz_class(static_cast<unsigned long>(term.radicand))));
  }
  return value;
}

void WordRootSum::AppendExactForm(std::string* text) const {
  char form[kMaxFormBytes];
  text->append(form, WriteExactForm(form));
}

char* WordRootSum::WriteExactForm(char* out) const {
  if (IsZero()) {
    *out++ = '0';
    return out;
  }
  bool first = true;
  if (rational_.numerator != 0) {
    out = WriteTerm(rational_, true, out);
    first = false;
  }
  for (int i = 0; i < root_count_; ++i) {
    out = WriteTerm(roots_.terms[i], first, out);
    first = false;
  }
  return out;
}

bool operator==(const WordRootSum& a, const WordRootSum& b) {
  auto same = [](const WordTerm& x, const WordTerm& y) {
    return x.numerator == y.numerator && x.denominator == y.denominator &&
           x.radicand == y.radicand;
  };
  if (a.root_count_ != b.root_count_ || !same(a.rational_, b.rational_)) {
    return false;
  }
  for (int i = 0; i < a.root_count_; ++i) {
    if (!same(a.roots_.terms[i], b.roots_.terms[i])) return false;
  }
  return true;
}
