#ifndef COMPOSE_RECIPE_RANDOM_H_
#define COMPOSE_RECIPE_RANDOM_H_

#include <cstdint>

// The random source of composed papers: xoshiro256** (Blackman and Vigna)
// with its state filled from the paper's seed by SplitMix64, and uniform
// draws computed here rather than by a standard library distribution, so
// that the same seed gives the same questions with every compiler and
// library. A paper makes one of these, so seeding costs a few nanoseconds,
// not the microseconds of a Mersenne Twister's table. Not thread-safe; never
// copied.
class RecipeRandom {
 public:
  explicit RecipeRandom(std::uint64_t seed) {
    for (std::uint64_t& word : state_) word = SplitMix(&seed);
  }

  // A uniform draw from [min, max], both ends included: the high word of a
  // 128-bit product, with the biased low products rejected (Lemire), so
  // that no division is made but for the rare rejection test.
  // REQUIRES: min <= max.
  long Uniform(long min, long max) {
    const std::uint64_t span =
        static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    if (span == UINT64_MAX) return static_cast<long>(Next());
    const std::uint64_t range = span + 1;
    unsigned __int128 product = static_cast<unsigned __int128>(Next()) * range;
    std::uint64_t low = static_cast<std::uint64_t>(product);
    if (low < range) {
      const std::uint64_t threshold = (0 - range) % range;
      while (low < threshold) {
        product = static_cast<unsigned __int128>(Next()) * range;
        low = static_cast<std::uint64_t>(product);
      }
    }
    return min + static_cast<long>(product >> 64);
  }

 private:
  RecipeRandom(const RecipeRandom&) = delete;
  RecipeRandom& operator=(const RecipeRandom&) = delete;

  static std::uint64_t SplitMix(std::uint64_t* x) {
    std::uint64_t z = (*x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  static std::uint64_t Rotate(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotate(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotate(state_[3], 45);
    return result;
  }

  std::uint64_t state_[4];
};

#endif  // COMPOSE_RECIPE_RANDOM_H_
