#ifndef GENERATORS_JUNIOR_GENERATOR_H_
#define GENERATORS_JUNIOR_GENERATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "generators/question_generator.h"

// Composes junior level questions: 1 to 5 operands among whole numbers from 1
// to 100, root terms "sqrt(n)" and square terms "b^2", with at least one root
// or square term in every question. With a fixed seed every text is fixed.
class JuniorGenerator : public QuestionGenerator {
 public:
  // Seeded from the steady clock.
  JuniorGenerator() = default;
  // Seeded with `seed`: the same seed gives the same questions.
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

#endif  // GENERATORS_JUNIOR_GENERATOR_H_
