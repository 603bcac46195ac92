// Feeds the answer evaluator two questions per input: the bytes themselves,
// and a question of the composed notation built from them (operands of every
// kind, one bracket, the unknown and the remainder forms), so that the deep
// paths are reached at once. It must never crash, must give one of its
// answer forms, and its fast paths must agree with its unbounded arithmetic;
// a box it solves with a whole number must give back the right side when
// that number is put in its place.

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
  switch (bytes.Below(5)) {
    case 0:
      return std::to_string(bytes.Below(20)) + "^2";
    case 1:
      return "sqrt(" + std::to_string(bytes.Below(10000)) + ")";
    case 2:
      return kTrig[bytes.Below(2)] + std::to_string(bytes.Below(90)) + "°)";
    case 3:
      return std::to_string(bytes.Below(12));
    default:
      return std::to_string(bytes.Below(10000));
  }
}

// A question of the composed notation; each form and bracket from the bytes.
std::string BuildQuestion(ByteSource& bytes) {
  const unsigned form = bytes.Below(3);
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
  return text + " = " + (right > 10000 ? "-" : "") +
         std::to_string(right % 10001);
}

void Check(std::string_view question) {
  const Answer fast = AnswerEvaluator::Evaluate(question);
  const Answer unbounded = AnswerEvaluator::EvaluateUnbounded(question);
  if (fast.text != unbounded.text || fast.kind != unbounded.kind) std::abort();
  if (fast.text.empty()) std::abort();
  const bool unreadable = fast.kind == Answer::Kind::kUnreadable;
  if (unreadable != (fast.text == "无法计算")) std::abort();
  if (fast.text.find("-0.00") != std::string::npos) std::abort();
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
