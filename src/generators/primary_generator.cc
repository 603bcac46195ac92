#include "generators/primary_generator.h"

#include <cstddef>

namespace {

// The longest primary question: five three-digit operands, four operators
// with their blanks and the end " = ?" (31 bytes).
constexpr std::size_t kMaxQuestionBytes = 5 * 3 + 4 * 3 + 4;

}  // namespace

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
// Flattened, so that each draw (distribution and engine step) is inlined here
// and costs little more than the raw engine output it takes.
[[gnu::flatten]] std::string PrimaryGenerator::GenerateSingleQuestion() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/"};
  static_assert(kMaxOperands <= 5 && kMaxNumber <= 999);
  const int operand_count = GetRandomNumber(kMinOperands, kMaxOperands);
  std::string question(kMaxQuestionBytes, '\0');
  char* out =
      WriteNumber(question.data(), GetRandomNumber(kMinNumber, kMaxNumber));
  for (int position = 1; position < operand_count; ++position) {
    const std::string& op = GetRandomOperator(kOperators);
    const int number = GetRandomNumber(kMinNumber, kMaxNumber);
    out = WriteOperator(out, op);
    out = WriteNumber(out, number);
  }
  FinishQuestion(question, out);
  return question;
}
