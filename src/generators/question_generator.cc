#include "generators/question_generator.h"

#include <cstddef>

#include "os/env.h"

namespace {

// The low 32 bits of the monotonic clock's count of nanoseconds.
std::uint32_t SteadyClockSeed() {
  return static_cast<std::uint32_t>(Env::Default()->MonotonicNanoseconds());
}

}  // namespace

QuestionGenerator::QuestionGenerator() : QuestionGenerator(SteadyClockSeed()) {}

QuestionGenerator::QuestionGenerator(std::uint32_t seed) : rng_(seed) {}
