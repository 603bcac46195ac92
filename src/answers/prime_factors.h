#ifndef ANSWERS_PRIME_FACTORS_H_
#define ANSWERS_PRIME_FACTORS_H_

#include <gmpxx.h>

#include <cstdint>
#include <vector>

// The prime factors of whole numbers, as exact answers need them: the
// square-free part of a radicand and the primes whose logarithms a
// logarithm is made of. Numbers are split by trial division up to
// kTrialLimit, and what is left, when it fits 64 bits, by Pollard's rho
// method with a deterministic primality test, so every number of up to 19
// digits factors completely and quickly; a larger remainder without small
// factors is refused rather than guessed at. Holds no state; safe to call
// from any thread.
class PrimeFactors {
 public:
  struct Power {
    std::uint64_t prime = 0;
    int exponent = 0;
  };
  static constexpr std::uint64_t kTrialLimit = 1000;

  // Stores the prime factorisation of |n| in *factors, primes ascending (none
  // for 0 and 1). False when a part of n beyond 64 bits has no prime factor
  // up to kTrialLimit (then *factors is unspecified).
  static bool Factor(const mpz_class& n, std::vector<Power>* factors);

  // True when n (< 2^64) is prime, decided exactly.
  static bool IsPrime(std::uint64_t n);

 private:
  PrimeFactors() = delete;
  PrimeFactors(const PrimeFactors&) = delete;
  PrimeFactors& operator=(const PrimeFactors&) = delete;
};

#endif  // ANSWERS_PRIME_FACTORS_H_
