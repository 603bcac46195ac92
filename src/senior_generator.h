#ifndef SENIOR_GENERATOR_H_
#define SENIOR_GENERATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "question_generator.h"

// Composes senior level questions: whole numbers and sin, cos, tan of degrees, 1 to 5 operands, at least one trigonometric term.
class SeniorGenerator : public QuestionGenerator {
 public:
  SeniorGenerator() = default;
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

#endif  // SENIOR_GENERATOR_H_
