#include "answers/prime_factors.h"

#include <algorithm>
#include <numeric>

namespace {

using Wide = unsigned __int128;

std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>(Wide(a) * b % m);
}

std::uint64_t PowMod(std::uint64_t base, std::uint64_t exponent,
                     std::uint64_t m) {
  std::uint64_t result = 1 % m;
  base %= m;
  while (exponent != 0) {
    if (exponent & 1) result = MulMod(result, base, m);
    base = MulMod(base, base, m);
    exponent >>= 1;
  }
  return result;
}

// A factor of n strictly between 1 and n, by Brent's variant of Pollard's
// rho. REQUIRES: n odd, composite, without a prime factor up to the trial
// limit.
std::uint64_t SomeFactor(std::uint64_t n) {
  for (std::uint64_t c = 1;; ++c) {
    auto step = [&](std::uint64_t x) { return (MulMod(x, x, n) + c) % n; };
    std::uint64_t x = 2, y = 2, g = 1, q = 1, saved = 2;
    std::uint64_t r = 1;
    while (g == 1) {
      x = y;
      for (std::uint64_t i = 0; i < r; ++i) y = step(y);
      for (std::uint64_t k = 0; k < r && g == 1; k += 64) {
        saved = y;
        for (std::uint64_t i = 0; i < 64 && i < r - k; ++i) {
          y = step(y);
          q = MulMod(q, x > y ? x - y : y - x, n);
        }
        g = std::gcd(q, n);
      }
      r *= 2;
    }
    if (g == n) {
      // The batch overshot: walk it again one step at a time.
      do {
        saved = step(saved);
        g = std::gcd(x > saved ? x - saved : saved - x, n);
      } while (g == 1);
    }
    if (g != n) return g;
  }
}

// Appends the prime factors of n (> 1, no factor up to the trial limit),
// with repetition.
void SplitWord(std::uint64_t n, std::vector<std::uint64_t>* primes) {
  if (PrimeFactors::IsPrime(n)) {
    primes->push_back(n);
    return;
  }
  const std::uint64_t d = SomeFactor(n);
  SplitWord(d, primes);
  SplitWord(n / d, primes);
}

}  // namespace

bool PrimeFactors::IsPrime(std::uint64_t n) {
  if (n < 2) return false;
  for (std::uint64_t p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
    if (n % p == 0) return n == p;
  }
  // Miller-Rabin with the first twelve primes as bases is exact below
  // 3.3 * 10^24, so for every 64-bit n.
  std::uint64_t d = n - 1;
  int s = 0;
  while ((d & 1) == 0) {
    d >>= 1;
    ++s;
  }
  for (std::uint64_t a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
    std::uint64_t x = PowMod(a, d, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int i = 1; i < s && composite; ++i) {
      x = MulMod(x, x, n);
      composite = x != n - 1;
    }
    if (composite) return false;
  }
  return true;
}

namespace {

// Appends the primes of n (> 1, no factor up to the trial limit) to
// *factors, ascending, with their exponents.
void AppendWord(std::uint64_t n, std::vector<PrimeFactors::Power>* factors) {
  std::vector<std::uint64_t> primes;
  SplitWord(n, &primes);
  std::sort(primes.begin(), primes.end());
  for (std::uint64_t p : primes) {
    if (!factors->empty() && factors->back().prime == p) {
      ++factors->back().exponent;
    } else {
      factors->push_back({p, 1});
    }
  }
}

// Trial division of a number within 64 bits, then the rest by SplitWord.
void FactorWord(std::uint64_t rest, std::vector<PrimeFactors::Power>* factors) {
  for (std::uint64_t p = 2; p <= PrimeFactors::kTrialLimit && p * p <= rest;
       p += p == 2 ? 1 : 2) {
    if (rest % p != 0) continue;
    PrimeFactors::Power power{p, 0};
    while (rest % p == 0) {
      rest /= p;
      ++power.exponent;
    }
    factors->push_back(power);
  }
  if (rest > 1) AppendWord(rest, factors);
}

}  // namespace

bool PrimeFactors::Factor(const mpz_class& n, std::vector<Power>* factors) {
  factors->clear();
  mpz_class rest = abs(n);
  if (rest <= 1) return true;
  if (rest.fits_ulong_p()) {
    FactorWord(rest.get_ui(), factors);
    return true;
  }
  for (std::uint64_t p = 2; p <= kTrialLimit; p += p == 2 ? 1 : 2) {
    if (mpz_divisible_ui_p(rest.get_mpz_t(), p) == 0) continue;
    Power power{p, 0};
    while (mpz_divisible_ui_p(rest.get_mpz_t(), p) != 0) {
      mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), p);
      ++power.exponent;
    }
    factors->push_back(power);
    if (rest.fits_ulong_p()) {
      // The rest has no factor below p.
      FactorWord(rest.get_ui(), factors);
      return true;
    }
  }
  if (!rest.fits_ulong_p()) return false;
  AppendWord(rest.get_ui(), factors);
  return true;
}
