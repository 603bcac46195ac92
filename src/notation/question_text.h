#ifndef NOTATION_QUESTION_TEXT_H_
#define NOTATION_QUESTION_TEXT_H_

#include <string_view>

// The vocabulary of question texts as papers hold them, shared by every
// part that writes, reads, answers or prints a question: the composer and
// its check, the grammar of the answers, the printer.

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

// The kind of one operand of a question, with the number it holds.
enum class OperandKind {
  kNumber,  // "17": a whole number
  kSquare,  // "5^2": the base
  kRoot,    // "sqrt(49)": the radicand
  kSin,     // "sin(30°)": the angle in degrees
  kCos,     // "cos(30°)"
  kTan,     // "tan(30°)"
  kBox,     // "□": the unknown of the unknown form
  // Not written as an operand: in a question as the grammar parses it, the
  // factor that stands for the question's bracket.
  kBracket,
};

// How an operand is written around its number: "sqrt(" 49 ")". The box is
// written as its `before` alone, without a number; a bracket is not written
// as an operand.
struct OperandSpelling {
  std::string_view before;
  std::string_view after;
};
constexpr OperandSpelling SpellingOf(OperandKind kind) {
  switch (kind) {
    case OperandKind::kNumber:
    case OperandKind::kBracket:
      return {"", ""};
    case OperandKind::kSquare:
      return {"", "^2"};
    case OperandKind::kRoot:
      return {"sqrt(", ")"};
    case OperandKind::kSin:
      return {"sin(", "°)"};
    case OperandKind::kCos:
      return {"cos(", "°)"};
    case OperandKind::kTan:
      return {"tan(", "°)"};
    case OperandKind::kBox:
      return {kBoxText, ""};
  }
  return {"", ""};
}

// True for the angles whose sine, cosine and tangent are exact: 0°, 30°,
// 45°, 60° and 90°.
constexpr bool IsSpecialAngle(long degrees) {
  return degrees == 0 || degrees == 30 || degrees == 45 || degrees == 60 ||
         degrees == 90;
}

#endif  // NOTATION_QUESTION_TEXT_H_
