#ifndef ORACLE_ANSWER_CHECK_H_
#define ORACLE_ANSWER_CHECK_H_

#include <gmpxx.h>

#include <string>
#include <string_view>

#include "oracle/facts.h"
#include "oracle/surd.h"

// Answer texts held against the tests' own value of their question. An
// answer text is one of
//   "58"  "-7/4"  "4.7"  "2√3/3"  "43 + √42"  (the exact part), then
//   perhaps " = 3.50" (its decimal, exactly) or " ≈ 0.33" (rounded)
//   "x = 5/3" (an equation)   "3……2" (the remainder form)
//   "≈ 1.41" (no exact value)  "无意义" (none)  "无法计算" (no single one)
// The exact part is read into a Surd and compared with the question's value
// exactly; it must also be the simplest form: fractions in lowest terms,
// square-free radicands, each radicand once, no radical in a denominator.
namespace oracle {

// Stores the value of an exact part ("-√2/4 + √6/4") in *value. False with
// the reason in *why when it does not read or is not in simplest form.
bool ReadExactPart(std::string_view text, Surd* value, std::string* why);

// Empty when `answer` is the answer of the question `facts` read; else a
// short reason. A value not held exactly here (kInexact) is wrong only when
// the answer writes an exact part.
std::string ReasonAnswerWrong(const QuestionFacts& facts,
                              std::string_view answer);

}  // namespace oracle

#endif  // ORACLE_ANSWER_CHECK_H_
