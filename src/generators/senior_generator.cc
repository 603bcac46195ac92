#include "generators/senior_generator.h"

#include <cstddef>

namespace {

constexpr int kMinAngle = 1;
// U+00B0 in UTF-8.
constexpr char kDegreeSign[] = "\xC2\xB0";

// The longest senior question: five terms such as "tan(90°)" (9 bytes), four
// operators with their blanks and the end " = ?" (61 bytes).
constexpr std::size_t kMaxQuestionBytes = 5 * 9 + 4 * 3 + 4;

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
// Flattened, so that each draw (distribution and engine step) is inlined here
// and costs little more than the raw engine output it takes.
[[gnu::flatten]] std::string SeniorGenerator::GenerateSingleQuestion() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/"};
  static const std::vector<std::string> kTrigFunctions = {"sin", "cos", "tan"};
  static_assert(kMaxOperands <= 5 && kMaxNumber <= 999 && kMaxAngle <= 99);
  const auto write_trig_term = [this](char* out) {
    const int last_index = static_cast<int>(kTrigFunctions.size()) - 1;
    const int trig_index = GetRandomNumber(0, last_index);
    const int angle = GetRandomNumber(kMinAngle, kMaxAngle);
    out = WriteText(out, kTrigFunctions[static_cast<std::size_t>(trig_index)]);
    *out++ = '(';
    out = WriteNumber(out, angle);
    out = WriteText(out, kDegreeSign);
    return WriteText(out, ")");
  };

  const int operand_count = GetRandomNumber(kMinOperands, kMaxOperands);
  bool has_trig_function = false;
  std::string question(kMaxQuestionBytes, '\0');
  char* out = question.data();
  for (int position = 0; position < operand_count; ++position) {
    if (position > 0) out = WriteOperator(out, GetRandomOperator(kOperators));
    const bool trig_forced =
        position == 0 ? operand_count == 1 : !has_trig_function;
    if (trig_forced || GetRandomNumber(0, 1) == 1) {
      out = write_trig_term(out);
      has_trig_function = true;
    } else {
      out = WriteNumber(out, GetRandomNumber(kMinNumber, kMaxNumber));
    }
  }
  FinishQuestion(question, out);
  return question;
}
