#ifndef ANSWERS_QUESTION_GRAMMAR_H_
#define ANSWERS_QUESTION_GRAMMAR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "notation/question_text.h"

// The grammar of question texts as the generators and the composer write
// them. Operands: whole numbers 0 to 10000, "sqrt(N)" (N 0 to 10000), "N^2"
// (N 1 to 20), "sin(N°)", "cos(N°)", "tan(N°)" (N 0 to 90) and, in the
// unknown form, one "□". One to five operands are joined by " + ", " - ",
// " * " and " / "; one pair of brackets may hold two or more of them, "("
// directly before its first operand and ")" directly after its last. Three
// forms:
//   result     "(3 + 5) * 2 = ?"   (the trailing " = ?" may be left out)
//   unknown    "□ + 5 = 12"        (one box, a whole number on the right)
//   remainder  "17 / 5 = ?……?"     (two whole numbers, one division)
// A parsed question is a list of terms, each a product and quotient of
// factors, since * and / bind before + and -, left to right; the bracket is
// one factor of its own whose terms are kept beside. Holds no state; no heap
// is used.

inline constexpr std::size_t kMaxQuestionOperands = 5;

// One operand, or the factor that stands for the bracket (kBracket).
struct Operand {
  OperandKind kind = OperandKind::kNumber;
  unsigned n = 0;  // the number, base, radicand or angle
};

struct Factor {
  bool divide = false;  // false for a term's first factor and after " * "
  Operand operand;
};

// Up to kMaxQuestionOperands items, kept in place. The places past `count`
// are left uninitialised, so that a fresh list costs nothing to make.
template <typename T>
struct SmallList {
  union Places {
    Places() {}
    T items[kMaxQuestionOperands];
  } places;
  std::size_t count = 0;

  // False when full.
  bool Append(const T& item) {
    if (count == kMaxQuestionOperands) return false;
    places.items[count++] = item;
    return true;
  }
  T& back() { return places.items[count - 1]; }
  std::size_t size() const { return count; }
  const T& operator[](std::size_t i) const { return places.items[i]; }
  const T* begin() const { return places.items; }
  const T* end() const { return places.items + count; }
};

// A product or quotient, added (negative false) or subtracted.
struct Term {
  bool negative = false;
  SmallList<Factor> factors;
};

using Terms = SmallList<Term>;
// Per term of a question: true when the term is exactly zero.
using ZeroTerms = std::array<bool, kMaxQuestionOperands>;

// One parsed question.
struct Question {
  QuestionForm form = QuestionForm::kResult;
  Terms terms;    // the left side
  Terms bracket;  // the bracket's terms, when a factor of `terms` is one
  bool has_bracket = false;
  std::int64_t right_side = 0;  // kUnknown form: the given result
};

// Which terms of a question, and of its bracket, are exactly zero.
struct ZeroMarks {
  ZeroTerms terms{};
  ZeroTerms bracket{};
};

class QuestionGrammar {
 public:
  // Stores the parsed `text` in *question. False when `text` is not of the
  // grammar (then *question is unspecified). REQUIRES: *question is fresh.
  static bool Parse(std::string_view text, Question* question);

  static bool IsTrig(OperandKind kind) {
    return kind == OperandKind::kSin || kind == OperandKind::kCos ||
           kind == OperandKind::kTan;
  }
  // True for tan(90°), which has no value.
  static bool IsUndefined(const Operand& operand) {
    return operand.kind == OperandKind::kTan && operand.n == 90;
  }
  // True for the operands that are exactly zero: 0, sqrt(0), sin(0°),
  // tan(0°) and cos(90°).
  static bool IsZero(const Operand& operand) {
    switch (operand.kind) {
      case OperandKind::kNumber:
      case OperandKind::kRoot:
      case OperandKind::kSin:
      case OperandKind::kTan:
        return operand.n == 0;
      case OperandKind::kCos:
        return operand.n == 90;
      default:
        return false;
    }
  }
  // The index in question.terms of the term that holds the bracket, and the
  // bracket's factor there. REQUIRES: question.has_bracket.
  static std::size_t BracketTerm(const Question& question,
                                 const Factor** factor);
  // True when the question's bracket is needed for its value: it has one,
  // and its term is not marked zero.
  static bool NeedsBracket(const Question& question, const ZeroMarks* zero) {
    const Factor* factor = nullptr;
    return question.has_bracket &&
           (zero == nullptr || !zero->terms[BracketTerm(question, &factor)]);
  }
  // True for a sine, cosine or tangent of an angle that is not special.
  static bool IsOtherAngle(const Operand& operand) {
    return IsTrig(operand.kind) && !IsSpecialAngle(operand.n);
  }

 private:
  QuestionGrammar() = delete;
  QuestionGrammar(const QuestionGrammar&) = delete;
  QuestionGrammar& operator=(const QuestionGrammar&) = delete;
};

#endif  // ANSWERS_QUESTION_GRAMMAR_H_
