#ifndef JUNIOR_GENERATOR_H_
#define JUNIOR_GENERATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "question_generator.h"

// Composes junior level questions: whole numbers, squares and square roots, 1 to 5 operands, at least one square or root term.
class JuniorGenerator : public QuestionGenerator {
 public:
  JuniorGenerator() = default;
  explicit JuniorGenerator(std::uint32_t seed);

  std::vector<std::string> GenerateQuestions(
      int count, const std::string& username) override;
  bool MeetsDifficultyRequirements(const std::string& question) override;

 private:
  static constexpr int kMinOperands = 1;
  static constexpr int kMaxOperands = 5;
  static constexpr int kMinNumber = 1;
  static constexpr int kMaxNumber = 100;

  std::string GenerateSingleQuestion();
};

#endif  // JUNIOR_GENERATOR_H_
