#include "curriculum_oracle.h"

#include <string>

#include "oracle/answer_check.h"
#include "oracle/facts.h"

namespace curriculum_oracle {

std::string ReasonAnswerWrong(const std::string& question_text,
                              const std::string& answer_text) {
  oracle::QuestionFacts facts;
  std::string error;
  if (!facts.Read(question_text, &error)) return "does not read: " + error;
  return oracle::ReasonAnswerWrong(facts, answer_text);
}

}  // namespace curriculum_oracle
