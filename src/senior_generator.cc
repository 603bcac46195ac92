#include "senior_generator.h"

#include <cstddef>

namespace {

constexpr int kMinAngle = 1;
// U+00B0 in UTF-8.
constexpr char kDegreeSign[] = "\xC2\xB0";

}  // namespace

SeniorGenerator::SeniorGenerator(std::uint32_t seed)
    : QuestionGenerator(seed) {}

std::vector<std::string> SeniorGenerator::GenerateQuestions(
    int count, const std::string& username) {
  return ComposeQuestions(count, username,
                          [this] { return GenerateSingleQuestion(); });
}

bool SeniorGenerator::MeetsDifficultyRequirements(const std::string& question) {
  return question.find("sin") != std::string::npos ||
         question.find("cos") != std::string::npos ||
         question.find("tan") != std::string::npos;
}

// Draws, operand by operand: the operand count; for each operand after the
// first its operator; a choice coin (1: trigonometric) unless the operand must
// be a trigonometric term (a lone operand, or the first one after a plain
// first operand); for a trigonometric term the function index and the angle,
// for a plain operand its number.
std::string SeniorGenerator::GenerateSingleQuestion() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/"};
  static const std::vector<std::string> kTrigFunctions = {"sin", "cos", "tan"};
  const auto compose_trig_term = [this]() -> std::string {
    const int last_index = static_cast<int>(kTrigFunctions.size()) - 1;
    const int trig_index = GetRandomNumber(0, last_index);
    const int angle = GetRandomNumber(kMinAngle, kMaxAngle);
    return kTrigFunctions[static_cast<std::size_t>(trig_index)] + "(" +
           std::to_string(angle) + kDegreeSign + ")";
  };

  const int operand_count = GetRandomNumber(kMinOperands, kMaxOperands);
  bool has_trig_function = false;
  std::string question;
  for (int position = 0; position < operand_count; ++position) {
    if (position > 0) {
      const std::string op = GetRandomOperator(kOperators);
      question += " " + op + " ";
    }
    const bool trig_forced =
        position == 0 ? operand_count == 1 : !has_trig_function;
    if (trig_forced || GetRandomNumber(0, 1) == 1) {
      question += compose_trig_term();
      has_trig_function = true;
    } else {
      question += std::to_string(GetRandomNumber(kMinNumber, kMaxNumber));
    }
  }
  question += " = ?";
  return question;
}
