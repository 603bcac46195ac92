#include "oracle/surd.h"

namespace oracle {
namespace {

constexpr unsigned long kTrialLimit = 1000000;

// The bits of the larger of a rational's numerator and denominator.
long BitsOf(const mpq_class& q) {
  const long num = static_cast<long>(mpz_sizeinbase(q.get_num_mpz_t(), 2));
  const long den = static_cast<long>(mpz_sizeinbase(q.get_den_mpz_t(), 2));
  return num > den ? num : den;
}

long BitsOf(const Surd& s) {
  long bits = 0;
  for (const auto& [radicand, coefficient] : s.terms()) {
    const long b = BitsOf(coefficient) +
                   static_cast<long>(mpz_sizeinbase(radicand.get_mpz_t(), 2));
    if (b > bits) bits = b;
  }
  return bits;
}

}  // namespace

bool FactorWhole(const mpz_class& n,
                 std::vector<std::pair<mpz_class, int>>* factors) {
  factors->clear();
  if (n < 1) return false;
  mpz_class rest = n;
  for (unsigned long d = 2; d <= kTrialLimit; d += (d == 2 ? 1 : 2)) {
    if (rest == 1) return true;
    if (mpz_class(d) * d > rest) break;
    int power = 0;
    while (mpz_divisible_ui_p(rest.get_mpz_t(), d)) {
      mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), d);
      ++power;
    }
    if (power > 0) factors->emplace_back(mpz_class(d), power);
  }
  if (rest == 1) return true;
  const mpz_class limit(kTrialLimit);
  // What is left has no factor up to the limit: a prime when it is below
  // the limit's square or passes the primality test.
  if (rest < limit * limit || mpz_probab_prime_p(rest.get_mpz_t(), 40) > 0) {
    factors->emplace_back(rest, 1);
    return true;
  }
  return false;
}

Surd::Surd(const mpq_class& rational) {
  if (rational != 0) terms_.emplace(mpz_class(1), rational);
}

Surd Surd::Term(const mpq_class& coefficient, const mpz_class& radicand) {
  Surd s;
  s.AddTerm(radicand, coefficient);
  return s;
}

bool Surd::SquareRoot(const mpq_class& r, Surd* root) {
  if (r < 0) return false;
  if (r == 0) {
    *root = Surd();
    return true;
  }
  // sqrt(p/q) = sqrt(p*q) / q.
  const mpz_class product = r.get_num() * r.get_den();
  std::vector<std::pair<mpz_class, int>> factors;
  if (!FactorWhole(product, &factors)) return false;
  mpz_class outside = 1;
  mpz_class inside = 1;
  for (const auto& [prime, power] : factors) {
    mpz_class p_half;
    mpz_pow_ui(p_half.get_mpz_t(), prime.get_mpz_t(), power / 2);
    outside *= p_half;
    if (power % 2 == 1) inside *= prime;
  }
  *root = Term(mpq_class(outside, r.get_den()), inside);
  return true;
}

bool Surd::IsRational() const {
  return terms_.empty() || (terms_.size() == 1 && terms_.begin()->first == 1);
}

mpq_class Surd::RationalPart() const {
  const auto it = terms_.find(mpz_class(1));
  return it == terms_.end() ? mpq_class(0) : it->second;
}

void Surd::AddTerm(const mpz_class& r, const mpq_class& c) {
  mpq_class canonical = c;
  canonical.canonicalize();
  if (canonical == 0) return;
  auto [it, added] = terms_.emplace(r, canonical);
  if (added) return;
  it->second += canonical;
  if (it->second == 0) terms_.erase(it);
}

Surd Surd::operator-() const {
  Surd s = *this;
  for (auto& [radicand, coefficient] : s.terms_) coefficient = -coefficient;
  return s;
}

Surd operator+(const Surd& a, const Surd& b) {
  Surd s = a;
  for (const auto& [radicand, coefficient] : b.terms_) {
    s.AddTerm(radicand, coefficient);
  }
  return s;
}

Surd operator-(const Surd& a, const Surd& b) { return a + (-b); }

Surd operator*(const Surd& a, const Surd& b) {
  Surd s;
  for (const auto& [ra, ca] : a.terms_) {
    for (const auto& [rb, cb] : b.terms_) {
      // sqrt(ra) * sqrt(rb) = g * sqrt((ra/g) * (rb/g)), g = gcd: both
      // square-free, so the quotients are coprime and their product is
      // square-free.
      mpz_class g;
      mpz_gcd(g.get_mpz_t(), ra.get_mpz_t(), rb.get_mpz_t());
      const mpz_class radicand = (ra / g) * (rb / g);
      s.AddTerm(radicand, ca * cb * mpq_class(g));
    }
  }
  return s;
}

bool Surd::SomeRadicandPrime(mpz_class* prime) const {
  for (const auto& [radicand, coefficient] : terms_) {
    if (radicand == 1) continue;
    std::vector<std::pair<mpz_class, int>> factors;
    if (!FactorWhole(radicand, &factors) || factors.empty()) return false;
    *prime = factors.front().first;
    return true;
  }
  return false;
}

void Surd::Split(const mpz_class& p, Surd* a, Surd* b) const {
  *a = Surd();
  *b = Surd();
  for (const auto& [radicand, coefficient] : terms_) {
    if (mpz_divisible_p(radicand.get_mpz_t(), p.get_mpz_t())) {
      b->AddTerm(radicand / p, coefficient);
    } else {
      a->AddTerm(radicand, coefficient);
    }
  }
}

bool Surd::Inverse(Surd* inverse) const {
  if (IsZero()) return false;
  if (IsRational()) {
    *inverse = Surd(1 / RationalPart());
    return true;
  }
  // 1 / (a + b sqrt p) = (a - b sqrt p) / (a^2 - p b^2), where the
  // denominator has one prime fewer among its radicands.
  mpz_class p;
  if (!SomeRadicandPrime(&p)) return false;
  Surd a;
  Surd b;
  Split(p, &a, &b);
  const Surd conjugate = a - b * Term(1, p);
  const Surd denominator = a * a - b * b * Surd(mpq_class(p));
  Surd inverse_denominator;
  if (!denominator.Inverse(&inverse_denominator)) return false;
  *inverse = conjugate * inverse_denominator;
  return true;
}

bool Surd::Sign(int* sign) const {
  if (IsRational()) {
    *sign = sgn(RationalPart());
    return true;
  }
  mpz_class p;
  if (!SomeRadicandPrime(&p)) return false;
  Surd a;
  Surd b;
  Split(p, &a, &b);
  int sa = 0;
  int sb = 0;
  if (!a.Sign(&sa) || !b.Sign(&sb)) return false;
  if (sb == 0 || sa == sb) {
    *sign = sa != 0 ? sa : sb;
    return true;
  }
  if (sa == 0) {
    *sign = sb;
    return true;
  }
  // a and b sqrt p of opposite signs: the larger square decides.
  int sd = 0;
  if (!(a * a - b * b * Surd(mpq_class(p))).Sign(&sd)) return false;
  *sign = sa * sd;
  return true;
}

bool Surd::Power(long n, Surd* power, long max_bits) const {
  if (IsZero()) {
    if (n <= 0) return false;
    *power = Surd();
    return true;
  }
  Surd base = *this;
  if (n < 0) {
    if (!Inverse(&base)) return false;
  }
  unsigned long e = static_cast<unsigned long>(n < 0 ? -n : n);
  if (static_cast<double>(BitsOf(base)) * static_cast<double>(e) >
      2.0 * static_cast<double>(max_bits)) {
    return false;
  }
  Surd result(1);
  while (e > 0) {
    if (e & 1) result = result * base;
    e >>= 1;
    if (e > 0) base = base * base;
    if (BitsOf(result) > max_bits || BitsOf(base) > max_bits) return false;
  }
  *power = result;
  return true;
}

std::string Surd::Text() const {
  if (IsZero()) return "0";
  std::string text;
  bool first = true;
  for (const auto& [radicand, coefficient] : terms_) {
    const bool negative = coefficient < 0;
    if (first) {
      if (negative) text += "-";
    } else {
      text += negative ? " - " : " + ";
    }
    first = false;
    const mpz_class numerator = abs(coefficient.get_num());
    if (radicand == 1 || numerator != 1) text += numerator.get_str();
    if (radicand != 1) text += "√" + radicand.get_str();
    if (coefficient.get_den() != 1)
      text += "/" + coefficient.get_den().get_str();
  }
  return text;
}

mpf_class Surd::Approximate(unsigned long bits) const {
  mpf_class sum(0, bits);
  for (const auto& [radicand, coefficient] : terms_) {
    mpf_class root(radicand, bits);
    root = sqrt(root);
    mpf_class c(coefficient, bits);
    sum += c * root;
  }
  return sum;
}

}  // namespace oracle
