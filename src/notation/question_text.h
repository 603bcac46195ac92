#ifndef NOTATION_QUESTION_TEXT_H_
#define NOTATION_QUESTION_TEXT_H_

// The vocabulary of question texts as papers hold them, shared by every
// part that writes, reads, answers or prints a question.

// The form of a question: what stands right of its " = ".
enum class QuestionForm {
  kResult,   // "(3 + 5) * 2 = ?"
  kUnknown,  // "□ + 5 = 12": one operand is the box, the right side the result
  kRemainder,  // "17 / 5 = ?……?": one division with a remainder
  kEquation,   // "3 * (x - 2) = x + 4": an equation in x
};

#endif  // NOTATION_QUESTION_TEXT_H_
