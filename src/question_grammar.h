#ifndef QUESTION_GRAMMAR_H_
#define QUESTION_GRAMMAR_H_

#include <array>
#include <cstddef>
#include <string_view>

// The grammar of question texts as the generators write them: whole numbers
// 1 to 100, "sqrt(N)" (N 1 to 100), "N^2" (N 1 to 10), "sin(N°)",
// "cos(N°)", "tan(N°)" (N 1 to 90), one to five operands joined by " + ",
// " - ", " * " and " / ", and an optional trailing " = ?". A parsed question
// is a list of terms, each a product and quotient of operands, since * and /
// bind before + and -, left to right. Holds no state; no heap is used.

inline constexpr std::size_t kMaxQuestionOperands = 5;

enum class OperandKind { kNumber, kSquare, kRoot, kSin, kCos, kTan };

struct Operand {
  OperandKind kind = OperandKind::kNumber;
  unsigned n = 0;  // the number, base, radicand or angle
};

struct Factor {
  bool divide = false;  // false for a term's first factor and after " * "
  Operand operand;
};

// Up to kMaxQuestionOperands items, kept in place.
template <typename T>
struct SmallList {
  T items[kMaxQuestionOperands];
  std::size_t count = 0;

  // False when full.
  bool Append(const T& item) {
    if (count == kMaxQuestionOperands) return false;
    items[count++] = item;
    return true;
  }
  T& back() { return items[count - 1]; }
  std::size_t size() const { return count; }
  const T& operator[](std::size_t i) const { return items[i]; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
};

// A product or quotient, added (negative false) or subtracted.
struct Term {
  bool negative = false;
  SmallList<Factor> factors;
};

using Terms = SmallList<Term>;
// Per term of a question: true when the term is exactly zero.
using ZeroTerms = std::array<bool, kMaxQuestionOperands>;

class QuestionGrammar {
 public:
  // Stores the terms of `text` in *terms. False when `text` is not of the
  // grammar (then *terms is unspecified). REQUIRES: *terms empty.
  static bool Parse(std::string_view text, Terms* terms);

  static bool IsTrig(OperandKind kind) {
    return kind == OperandKind::kSin || kind == OperandKind::kCos ||
           kind == OperandKind::kTan;
  }
  // True for tan(90°), which has no value.
  static bool IsUndefined(const Operand& operand) {
    return operand.kind == OperandKind::kTan && operand.n == 90;
  }
  // True for cos(90°), the one operand that is exactly zero.
  static bool IsZero(const Operand& operand) {
    return operand.kind == OperandKind::kCos && operand.n == 90;
  }
  // True for the angles whose sine, cosine and tangent are exact: 30°, 45°,
  // 60° and 90°.
  static bool IsSpecialAngle(unsigned angle) {
    return angle == 30 || angle == 45 || angle == 60 || angle == 90;
  }

 private:
  QuestionGrammar() = delete;
  QuestionGrammar(const QuestionGrammar&) = delete;
  QuestionGrammar& operator=(const QuestionGrammar&) = delete;
};

#endif  // QUESTION_GRAMMAR_H_
