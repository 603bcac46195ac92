#include "question_generator.h"

#include <chrono>

namespace {

// The low 32 bits of the steady clock's count of nanoseconds since its epoch.
std::uint32_t SteadyClockSeed() {
  const std::int64_t nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count();
  return static_cast<std::uint32_t>(nanoseconds);
}

}  // namespace

QuestionGenerator::QuestionGenerator() : QuestionGenerator(SteadyClockSeed()) {}

QuestionGenerator::QuestionGenerator(std::uint32_t seed) : rng_(seed) {}
