#include "generators/junior_generator.h"

#include <cstddef>

namespace {

constexpr int kMinSquareBase = 1;
constexpr int kMaxSquareBase = 10;

// The longest junior question: five root terms "sqrt(100)", four operators
// with their blanks and the end " = ?" (61 bytes).
constexpr std::size_t kMaxQuestionBytes = 5 * 9 + 4 * 3 + 4;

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
// Flattened, so that each draw (distribution and engine step) is inlined here
// and costs little more than the raw engine output it takes.
[[gnu::flatten]] std::string JuniorGenerator::GenerateSingleQuestion() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/"};
  static_assert(kMaxOperands <= 5 && kMaxNumber <= 999 &&
                kMaxSquareBase <= 999);
  const auto coin = [this] { return GetRandomNumber(0, 1) == 1; };
  const auto write_special = [this, &coin](char* out) {
    if (coin()) {
      out = WriteText(out, "sqrt(");
      out = WriteNumber(out, GetRandomNumber(kMinNumber, kMaxNumber));
      return WriteText(out, ")");
    }
    out = WriteNumber(out, GetRandomNumber(kMinSquareBase, kMaxSquareBase));
    return WriteText(out, "^2");
  };

  const int operand_count = GetRandomNumber(kMinOperands, kMaxOperands);
  bool has_special_operator = false;
  std::string question(kMaxQuestionBytes, '\0');
  char* out = question.data();
  for (int position = 0; position < operand_count; ++position) {
    if (position > 0) out = WriteOperator(out, GetRandomOperator(kOperators));
    const bool special_forced =
        position == 0 ? operand_count == 1 : !has_special_operator;
    if (special_forced || coin()) {
      out = write_special(out);
      has_special_operator = true;
    } else {
      out = WriteNumber(out, GetRandomNumber(kMinNumber, kMaxNumber));
    }
  }
  FinishQuestion(question, out);
  return question;
}
