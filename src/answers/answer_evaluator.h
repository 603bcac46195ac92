#ifndef ANSWERS_ANSWER_EVALUATOR_H_
#define ANSWERS_ANSWER_EVALUATOR_H_

#include <string>
#include <string_view>
#include <vector>

// One term of an exact answer, for a caller that typesets the answer itself:
// (negative ? -1 : 1) * numerator * sqrt(radicand) / denominator.
struct AnswerTerm {
  bool negative = false;
  std::string numerator;    // decimal digits, never empty; "1" is kept
  std::string denominator;  // decimal digits; "1" for a whole coefficient
  std::string radicand;     // square-free radicand > 1; empty for a rational
};

// The answer to one question, as text and in its pieces.
struct Answer {
  enum class Kind {
    kUnreadable,   // not a question of the paper grammar, or a box with no
                   // single value: "无法计算"
    kUndefined,    // a division by zero or a tan(90°): "无意义"
    kDecimalOnly,  // involves another angle's sin, cos or tan: "≈ 0.17"
    kInteger,      // a whole number: "58"
    kExact,        // any other exact value: "7/2 = 3.50", "1/8 ≈ 0.13"
    kRemainder,    // quotient and remainder: "3……2"
  };
  Kind kind = Kind::kUnreadable;
  // kInteger and kExact: the exact form ("58", "43 + √42", "-1 + √3/2") and
  // its terms in the same order (rational part first, then ascending
  // radicands; a single term "0" for zero). kRemainder: the text, no terms.
  std::string exact_form;
  std::vector<AnswerTerm> terms;
  // kDecimalOnly and kExact: the value rounded half away from zero to two
  // places, never "-0.00" ("49.48", "-0.13"); decimal_is_exact when that
  // decimal is the value itself.
  std::string decimal;
  bool decimal_is_exact = false;
  // The whole answer text, as listed above.
  std::string text;
};

// Evaluates question texts of the paper grammar (see question_grammar.h)
// exactly: whole numbers 0 to 10000, "sqrt(N)" (N 0 to 10000), "N^2" (N 1 to
// 20), "sin(N°)", "cos(N°)", "tan(N°)" (N 0 to 90), one to five operands
// joined by " + ", " - ", " * ", " / ", with * and / before + and -, left to
// right, one pair of brackets evaluated first, and an optional trailing
// " = ?". The unknown form "□ + 5 = 12" answers the box ("7"), the remainder
// form "17 / 5 = ?……?" quotient and remainder ("3……2"). Values are exact
// rationals plus rational multiples of square roots; the sine, cosine and
// tangent of 0°, 30°, 45°, 60° and 90° are exact and those of other angles
// are approximated closely enough that every printed digit is right. Holds
// no state; safe to call from any thread.
class AnswerEvaluator {
 public:
  // The answer to `question` with all its pieces. Never fails: a text that is
  // not a question gives kind kUnreadable.
  static Answer Evaluate(std::string_view question);
  // Evaluate(question).text: "无意义", "≈ 0.17", "58", "7/2 = 3.50",
  // "1/8 ≈ 0.13", "43 + √42 ≈ 49.48", "3……2" or "无法计算".
  static std::string AnswerText(std::string_view question);
  // The same answer as Evaluate, computed without its fast paths: GMP for
  // every exact value and MPFR for every approximation. Slower; for checking
  // that both ways agree.
  static Answer EvaluateUnbounded(std::string_view question);

 private:
  static Answer Evaluate(std::string_view text, bool fast);

  AnswerEvaluator() = delete;
  AnswerEvaluator(const AnswerEvaluator&) = delete;
  AnswerEvaluator& operator=(const AnswerEvaluator&) = delete;
};

#endif  // ANSWERS_ANSWER_EVALUATOR_H_
