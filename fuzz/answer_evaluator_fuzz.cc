// Feeds the answer evaluator two questions per input: the bytes themselves,
// and a question of the notation built from them (operands of every kind:
// decimals, fractions, powers, roots, logarithms, angles in degrees and
// radians; one bracket; the unknown, remainder and equation forms), so that
// the deep paths are reached at once. It must never crash, must give one of
// its answer forms, and must give the same answer twice; a box it solves
// with a whole number must give back the right side when that number is put
// in its place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "answers/answer_evaluator.h"

namespace {

// Reads the input a byte at a time; zeros once it is used up.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
  // A number from 0 to `high`, from one or two bytes.
  unsigned Below(unsigned high) {
    const unsigned value = high < 256 ? Next() : Next() << 8 | Next();
    return value % (high + 1);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string Operand(ByteSource& bytes) {
  static const char* const kTrig[] = {"sin(", "cos(", "tan("};
  static const char* const kFunctions[] = {"sqrt(", "cbrt(", "abs(", "lg("};
  switch (bytes.Below(11)) {
    case 0:
      return std::to_string(bytes.Below(20)) + "^2";
    case 1:
      return "sqrt(" + std::to_string(bytes.Below(10000)) + ")";
    case 2:
      return kTrig[bytes.Below(2)] + std::to_string(bytes.Below(90)) + "°)";
    case 3:
      return std::to_string(bytes.Below(12));
    case 4:
      return std::to_string(bytes.Below(99)) + "." +
             std::to_string(1 + bytes.Below(8));
    case 5:
      return "frac(" + std::to_string(bytes.Below(20)) + "," +
             std::to_string(bytes.Below(20)) + ")";
    case 6:
      return std::to_string(bytes.Below(9)) + "^(-" +
             std::to_string(bytes.Below(4)) + ")";
    case 7:
      return std::to_string(bytes.Below(64)) + "^frac(" +
             std::to_string(1 + bytes.Below(3)) + "," +
             std::to_string(1 + bytes.Below(3)) + ")";
    case 8:
      return "log(" + std::to_string(bytes.Below(9)) + "," +
             std::to_string(bytes.Below(100)) + ")";
    case 9:
      return kTrig[bytes.Below(2)] + std::string(bytes.Below(1) ? "-" : "") +
             std::to_string(1 + bytes.Below(12)) + "pi/" +
             std::to_string(2 + bytes.Below(10)) + ")";
    case 10:
      return kFunctions[bytes.Below(3)] + std::to_string(bytes.Below(200)) +
             " - " + std::to_string(bytes.Below(200)) + ")";
    default:
      return std::to_string(bytes.Below(10000));
  }
}

// A question of the composed notation; each form and bracket from the bytes.
std::string BuildQuestion(ByteSource& bytes) {
  const unsigned form = bytes.Below(4);
  if (form == 3) {
    return std::to_string(1 + bytes.Below(9)) + " * (x - " + Operand(bytes) +
           ") = x + " + Operand(bytes);
  }
  if (form == 0) {
    return std::to_string(bytes.Below(10000)) + " / " +
           std::to_string(bytes.Below(10000)) + " = ?……?";
  }
  static const char* const kOperators[] = {" + ", " - ", " * ", " / "};
  const unsigned count = 1 + bytes.Below(4);
  const unsigned open = bytes.Below(count), close = bytes.Below(count);
  const unsigned box = form == 1 ? bytes.Below(count - 1) : count;
  std::string text;
  for (unsigned i = 0; i < count; ++i) {
    if (i != 0) text += kOperators[bytes.Below(3)];
    if (i == open && close > open) text += '(';
    text += i == box ? "□" : Operand(bytes);
    if (i == close && close > open) text += ')';
  }
  if (form != 1) return text + " = ?";
  const unsigned right = bytes.Below(20000);
  const unsigned magnitude = right % 10001;
  return text + " = " + (right > 10000 && magnitude != 0 ? "-" : "") +
         std::to_string(magnitude);
}

void Check(std::string_view question) {
  const Answer answer = AnswerEvaluator::Evaluate(question);
  const Answer again = AnswerEvaluator::Evaluate(question);
  if (answer.text != again.text || answer.kind != again.kind) std::abort();
  if (answer.text.empty()) std::abort();
  const bool unreadable = answer.kind == Answer::Kind::kUnreadable;
  if (unreadable != (answer.text == "无法计算")) std::abort();
  // A rounded decimal is never "-0.00" (an exact one may start so).
  if (answer.decimal == "-0.00" || answer.text.ends_with("-0.00")) std::abort();
  const bool exact = answer.kind == Answer::Kind::kInteger ||
                     answer.kind == Answer::Kind::kExact;
  if (exact && answer.terms.empty()) std::abort();
}

// For a solved box: the question with the answer in its place gives the
// right side.
void CheckBox(const std::string& question) {
  const std::size_t box = question.find("□");
  const std::size_t equals = question.rfind(" = ");
  if (box == std::string::npos || equals == std::string::npos) return;
  const Answer answer = AnswerEvaluator::Evaluate(question);
  if (answer.kind != Answer::Kind::kInteger || answer.text[0] == '-' ||
      answer.text.size() > 5 || std::stoul(answer.text) > 10000) {
    return;
  }
  std::string filled = question.substr(0, equals) + " = ?";
  filled.replace(box, std::string_view("□").size(), answer.text);
  if (AnswerEvaluator::AnswerText(filled) != question.substr(equals + 3)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Check(std::string_view(reinterpret_cast<const char*>(data), size));
  ByteSource bytes(data, size);
  const std::string built = BuildQuestion(bytes);
  Check(built);
  CheckBox(built);
  return 0;
}
