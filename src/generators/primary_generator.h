#ifndef GENERATORS_PRIMARY_GENERATOR_H_
#define GENERATORS_PRIMARY_GENERATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "generators/question_generator.h"

// Composes primary level questions: 2 to 5 whole numbers from 1 to 100 joined
// by the four operators. With a fixed seed every question text is fixed.
class PrimaryGenerator : public QuestionGenerator {
 public:
  // Seeded from the steady clock.
  PrimaryGenerator() = default;
  // Seeded with `seed`: the same seed gives the same questions.
  explicit PrimaryGenerator(std::uint32_t seed);

  std::vector<std::string> GenerateQuestions(
      int count, const std::string& username) override;
  bool MeetsDifficultyRequirements(const std::string& question) override;

 private:
  static constexpr int kMinOperands = 2;
  static constexpr int kMaxOperands = 5;
  static constexpr int kMinNumber = 1;
  static constexpr int kMaxNumber = 100;

  std::string GenerateSingleQuestion();
};

#endif  // GENERATORS_PRIMARY_GENERATOR_H_
