#ifndef NOTATION_QUESTION_TEXT_H_
#define NOTATION_QUESTION_TEXT_H_

#include <string_view>

// The vocabulary of question texts as papers hold them, shared by every
// part that writes, reads, answers or prints a question.

// The form of a question: what stands right of its " = ".
enum class QuestionForm {
  kResult,   // "(3 + 5) * 2 = ?"
  kUnknown,  // "□ + 5 = 12": one operand is the box, the right side the result
  kRemainder,  // "17 / 5 = ?……?": one division with a remainder
  kEquation,   // "3 * (x - 2) = x + 4": an equation in x
};

// The words of the forms, as a question text writes them and a printed
// paper shows them.
inline constexpr std::string_view kEqualsText = " = ";
inline constexpr std::string_view kBoxText = "□";    // the unknown's place
inline constexpr std::string_view kAskedText = "?";  // each of a remainder
inline constexpr std::string_view kRemainderSeparator = "……";
inline constexpr std::string_view kUnknownText = "x";  // of an equation

#endif  // NOTATION_QUESTION_TEXT_H_
