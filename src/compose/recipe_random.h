#ifndef COMPOSE_RECIPE_RANDOM_H_
#define COMPOSE_RECIPE_RANDOM_H_

#include <cstdint>
#include <random>

// The random source of composed papers: a 64-bit Mersenne Twister seeded with
// the paper's seed, and uniform draws computed here rather than by a standard
// library distribution, so that the same seed gives the same questions with
// every compiler and library. Not thread-safe; never copied.
class RecipeRandom {
 public:
  explicit RecipeRandom(std::uint64_t seed) : engine_(seed) {}

  // A uniform draw from [min, max], both ends included (rejection of the
  // biased top of the engine's range). REQUIRES: min <= max.
  long Uniform(long min, long max) {
    const std::uint64_t span =
        static_cast<std::uint64_t>(max) - static_cast<std::uint64_t>(min);
    if (span == UINT64_MAX) return static_cast<long>(engine_());
    const std::uint64_t range = span + 1;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t draw;
    do {
      draw = engine_();
    } while (draw >= limit);
    return min + static_cast<long>(draw % range);
  }

 private:
  RecipeRandom(const RecipeRandom&) = delete;
  RecipeRandom& operator=(const RecipeRandom&) = delete;

  std::mt19937_64 engine_;
};

#endif  // COMPOSE_RECIPE_RANDOM_H_
