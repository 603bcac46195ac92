#include "primary_generator.h"

PrimaryGenerator::PrimaryGenerator(std::uint32_t seed)
    : QuestionGenerator(seed) {}

std::vector<std::string> PrimaryGenerator::GenerateQuestions(
    int count, const std::string& username) {
  return ComposeQuestions(count, username,
                          [this] { return GenerateSingleQuestion(); });
}

bool PrimaryGenerator::MeetsDifficultyRequirements(
    const std::string& question) {
  return question.find_first_of("+-*/") != std::string::npos;
}

// Draws: the operand count, the first number, then for each further operand
// its operator and its number.
std::string PrimaryGenerator::GenerateSingleQuestion() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/"};
  const int operand_count = GetRandomNumber(kMinOperands, kMaxOperands);
  std::string question =
      std::to_string(GetRandomNumber(kMinNumber, kMaxNumber));
  for (int position = 1; position < operand_count; ++position) {
    const std::string op = GetRandomOperator(kOperators);
    const int number = GetRandomNumber(kMinNumber, kMaxNumber);
    question += " " + op + " " + std::to_string(number);
  }
  question += " = ?";
  return question;
}
