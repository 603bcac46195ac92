// Feeds arbitrary bytes to the answer evaluator as a question text. It must
// never crash, must give one of its answer forms, and its fast paths must
// agree with its unbounded arithmetic.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "answer_evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view question(reinterpret_cast<const char*>(data), size);
  const Answer fast = AnswerEvaluator::Evaluate(question);
  const Answer unbounded = AnswerEvaluator::EvaluateUnbounded(question);
  if (fast.text != unbounded.text || fast.kind != unbounded.kind) std::abort();
  if (fast.text.empty()) std::abort();
  const bool unreadable = fast.kind == Answer::Kind::kUnreadable;
  if (unreadable != (fast.text == "无法计算")) std::abort();
  if (fast.text.find("-0.00") != std::string::npos) std::abort();
  return 0;
}
