#include "junior_generator.h"

namespace {

constexpr int kMinSquareBase = 1;
constexpr int kMaxSquareBase = 10;

}  // namespace

JuniorGenerator::JuniorGenerator(std::uint32_t seed)
    : QuestionGenerator(seed) {}

std::vector<std::string> JuniorGenerator::GenerateQuestions(
    int count, const std::string& username) {
  return ComposeQuestions(count, username,
                          [this] { return GenerateSingleQuestion(); });
}

bool JuniorGenerator::MeetsDifficultyRequirements(const std::string& question) {
  return question.find("^2") != std::string::npos ||
         question.find("sqrt") != std::string::npos;
}

// Draws, operand by operand: the operand count; for each operand after the
// first its operator; a choice coin (1: special) unless the operand must be
// special (a lone operand, or the first one after a plain first operand);
// for a special operand a kind coin (1: root, 0: square) and its radicand or
// base, for a plain one its number.
std::string JuniorGenerator::GenerateSingleQuestion() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/"};
  const auto coin = [this] { return GetRandomNumber(0, 1) == 1; };
  const auto compose_special = [this, &coin]() -> std::string {
    if (coin()) {
      return "sqrt(" + std::to_string(GetRandomNumber(kMinNumber, kMaxNumber)) +
             ")";
    }
    return std::to_string(GetRandomNumber(kMinSquareBase, kMaxSquareBase)) +
           "^2";
  };

  const int operand_count = GetRandomNumber(kMinOperands, kMaxOperands);
  bool has_special_operator = false;
  std::string question;
  for (int position = 0; position < operand_count; ++position) {
    if (position > 0) {
      const std::string op = GetRandomOperator(kOperators);
      question += " " + op + " ";
    }
    const bool special_forced =
        position == 0 ? operand_count == 1 : !has_special_operator;
    if (special_forced || coin()) {
      question += compose_special();
      has_special_operator = true;
    } else {
      question += std::to_string(GetRandomNumber(kMinNumber, kMaxNumber));
    }
  }
  question += " = ?";
  return question;
}
