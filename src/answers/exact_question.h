#ifndef ANSWERS_EXACT_QUESTION_H_
#define ANSWERS_EXACT_QUESTION_H_

#include <optional>

#include "answers/exact_value.h"
#include "answers/question_grammar.h"

// The exact value of parsed questions in unbounded arithmetic (GMP): whole
// numbers, squares, roots and the sine, cosine and tangent of the special
// angles are exact ExactValues, and so is every sum, product and quotient of
// them. Holds no state; safe to call from any thread.
class ExactQuestion {
 public:
  // The exact value of `operand`, or nothing for an angle that is not
  // special, a bracket or the box. REQUIRES: not tan(90°).
  static std::optional<ExactValue> OperandValue(const Operand& operand);

  // *sum += the value of `terms`, leaving out those marked in `zero` (when
  // given); `bracket` and `box` give the values of those factors. False on a
  // division by zero. REQUIRES: no angle that is not special, no tan(90°);
  // `bracket` and `box` given where `terms` hold them.
  static bool AddTerms(const Terms& terms, const ZeroTerms* zero,
                       const ExactValue* bracket, const ExactValue* box,
                       ExactValue* sum);

  // *value = the value of the question's left side, with `box` for the box.
  // False on a division by zero. REQUIRES: as for AddTerms.
  static bool Value(const Question& question, const ZeroMarks* zero,
                    const ExactValue* box, ExactValue* value);

 private:
  ExactQuestion() = delete;
  ExactQuestion(const ExactQuestion&) = delete;
  ExactQuestion& operator=(const ExactQuestion&) = delete;
};

#endif  // ANSWERS_EXACT_QUESTION_H_
