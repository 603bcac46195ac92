#ifndef CURRICULUM_ORACLE_H_
#define CURRICULUM_ORACLE_H_

#include <string>

// The tests' independent judge of composed questions: every question is
// read by a reader of its own (tests/oracle/expression.h, a Pratt parser)
// and worked out in exact arithmetic of its own (GMP rationals, a field of
// square roots, logarithms as quotients of polynomials in the logarithms of
// primes). It uses no part of the program: not its reader of questions,
// not its answers, not its composer.
namespace curriculum_oracle {

// Empty when `answer_text` ("58", "7/2 = 3.50", "2√3/3", "x = 5/3",
// "3……2", "无意义") is the answer of `question_text`, its exact part in
// simplest form and equal to the question's value exactly, its decimal that
// value (" = ") or the value rounded half away from zero (" ≈ "); otherwise
// a short reason. Of a value the oracle cannot hold exactly (sin 10°) it
// judges only that the answer claims no exact value.
std::string ReasonAnswerWrong(const std::string& question_text,
                              const std::string& answer_text);

}  // namespace curriculum_oracle

#endif  // CURRICULUM_ORACLE_H_
