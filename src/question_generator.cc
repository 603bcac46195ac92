#include "question_generator.h"

#include <cstddef>

#include "env.h"

namespace {

// The low 32 bits of the monotonic clock's count of nanoseconds.
std::uint32_t SteadyClockSeed() {
  return static_cast<std::uint32_t>(Env::Default()->MonotonicNanoseconds());
}

}  // namespace

QuestionGenerator::QuestionGenerator() : QuestionGenerator(SteadyClockSeed()) {}

QuestionGenerator::QuestionGenerator(std::uint32_t seed) : rng_(seed) {}

int QuestionGenerator::GetRandomNumber(int min, int max) {
  std::uniform_int_distribution<int> distribution(min, max);
  return distribution(rng_);
}

std::string QuestionGenerator::GetRandomOperator(
    const std::vector<std::string>& operators) {
  if (operators.empty()) return "+";
  const int last_index = static_cast<int>(operators.size()) - 1;
  return operators[static_cast<std::size_t>(GetRandomNumber(0, last_index))];
}

std::vector<std::string> QuestionGenerator::ComposeQuestions(
    int count, const std::string& username,
    const std::function<std::string()>& compose_one) {
  current_user_ = username;
  std::vector<std::string> questions;
  // A negative count lies outside the contract; reserving it would ask for
  // an absurd size, so it yields an empty list like 0.
  if (count <= 0) return questions;
  questions.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) questions.push_back(compose_one());
  return questions;
}
