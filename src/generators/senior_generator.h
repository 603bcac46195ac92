#ifndef GENERATORS_SENIOR_GENERATOR_H_
#define GENERATORS_SENIOR_GENERATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "generators/question_generator.h"

// Composes senior level questions: 1 to 5 operands among whole numbers from 1
// to 100 and sin, cos, tan of 1 to 90 degrees, with at least one
// trigonometric term in every question. With a fixed seed every text is fixed.
class SeniorGenerator : public QuestionGenerator {
 public:
  // Seeded from the steady clock.
  SeniorGenerator() = default;
  // Seeded with `seed`: the same seed gives the same questions.
  explicit SeniorGenerator(std::uint32_t seed);

  std::vector<std::string> GenerateQuestions(
      int count, const std::string& username) override;
  bool MeetsDifficultyRequirements(const std::string& question) override;

 private:
  static constexpr int kMinOperands = 1;
  static constexpr int kMaxOperands = 5;
  static constexpr int kMinNumber = 1;
  static constexpr int kMaxNumber = 100;
  static constexpr int kMaxAngle = 90;

  std::string GenerateSingleQuestion();
};

#endif  // GENERATORS_SENIOR_GENERATOR_H_
