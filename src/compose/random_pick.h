#ifndef COMPOSE_RANDOM_PICK_H_
#define COMPOSE_RANDOM_PICK_H_

#include <cstdint>
#include <limits>

#include "compose/recipe_random.h"

// Uniform picks among a few things for the draws of whole-number questions,
// made from full 64-bit draws of a RecipeRandom by one multiplication
// instead of two divisions: each pick is exactly uniform (the rare draws
// that would favour some picks are drawn again) and the same on every
// compiler and library. Holds no state.
class RandomPick {
 public:
  // A uniform pick from [0, count). REQUIRES: count >= 1.
  static long Below(long count, RecipeRandom* random) {
    const std::uint64_t range = static_cast<std::uint64_t>(count);
    Wide product = static_cast<Wide>(Bits(random)) * range;
    if (static_cast<std::uint64_t>(product) < range) {
      // 2^64 mod range draws of the low part would give some picks once
      // more than the others; they are drawn again.
      const std::uint64_t threshold = (0 - range) % range;
      while (static_cast<std::uint64_t>(product) < threshold) {
        product = static_cast<Wide>(Bits(random)) * range;
      }
    }
    return static_cast<long>(product >> 64);
  }

 private:
  using Wide = unsigned __int128;

  RandomPick() = delete;

  // One full draw of the engine: the whole range of long takes it as is.
  static std::uint64_t Bits(RecipeRandom* random) {
    return static_cast<std::uint64_t>(random->Uniform(
        std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
  }
};

#endif  // COMPOSE_RANDOM_PICK_H_
