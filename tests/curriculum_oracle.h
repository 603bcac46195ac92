#ifndef CURRICULUM_ORACLE_H_
#define CURRICULUM_ORACLE_H_

#include <string>
#include <vector>

// The tests' independent judge of composed questions: every question is
// read by a reader of its own (tests/oracle/expression.h, a Pratt parser),
// worked out in exact arithmetic of its own (GMP rationals, a field of
// square roots, logarithms as quotients of polynomials in the logarithms of
// primes) and held against the row of its school unit, as a teacher of that
// grade reads the row. It uses no part of the program: not its reader of
// questions, not its answers, not its composer.
//
// Every row also asks what every question of every unit must be: it reads,
// every value is defined and the answer exact, no step is trivial (+ 0,
// - 0, × 1, × 0, ÷ 1, a - a, a ÷ a, 0 ÷ a, judged on values; a root, power,
// angle, log or abs standing alone is never the trivial part), and every
// bracket is needed: it changes the value, or the text does not read
// without it, or it holds a negative number or the base or exponent of a
// power.
namespace curriculum_oracle {

// The names of the built-in recipes, one per school unit, from 一年级 to
// 高一, exactly as the recipes are named.
const std::vector<std::string>& RowNames();

// Empty when `question_text` fits the row `recipe_name`; otherwise a short
// reason ("b = 12 is not in 2–9"). A name that is no row's is a reason too.
std::string ReasonQuestionAgainstRow(const std::string& recipe_name,
                                     const std::string& question_text);

// Empty when `answer_text` ("58", "7/2 = 3.50", "2√3/3", "x = 5/3",
// "3……2", "无意义") is the answer of `question_text`, its exact part in
// simplest form and equal to the question's value exactly, its decimal that
// value (" = ") or the value rounded half away from zero (" ≈ "); otherwise
// a short reason. Of a value the oracle cannot hold exactly (sin 10°) it
// judges only that the answer claims no exact value.
std::string ReasonAnswerWrong(const std::string& question_text,
                              const std::string& answer_text);

// Both of the above: empty when the question fits its row and the answer
// is its answer.
std::string ReasonAgainstRow(const std::string& recipe_name,
                             const std::string& question_text,
                             const std::string& answer_text);

}  // namespace curriculum_oracle

#endif  // CURRICULUM_ORACLE_H_
