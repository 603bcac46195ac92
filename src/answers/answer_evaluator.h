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
    kUnreadable,   // not a question of the notation, a box or an x without
                   // one exact value, or beyond the bounds: "无法计算"
    kUndefined,    // a division by zero, a tan(90°), a sqrt(-1): "无意义"
    kDecimalOnly,  // known only as a decimal: "≈ 0.17"
    kInteger,      // a whole number: "58"
    kExact,        // any other exact value: "7/2 = 3.50", "1/8 ≈ 0.13"
    kRemainder,    // quotient and remainder: "3……2"
  };
  Kind kind = Kind::kUnreadable;
  // kInteger and kExact: the exact form ExactValue::ExactForm() gives, the
  // one text of the value ("58", "43 + √42", "-1 + √3/2"), and its terms in
  // the order the answer text writes them, a positive term first
  // (ExactValue::SchoolSummands(): "√3/2", "-1"; a single term "0" for
  // zero). kRemainder: the text, no terms.
  std::string exact_form;
  std::vector<AnswerTerm> terms;
  // kDecimalOnly and kExact: the value rounded half away from zero to two
  // places, never "-0.00" ("49.48", "-0.13"); decimal_is_exact when that
  // decimal is the value itself.
  std::string decimal;
  bool decimal_is_exact = false;
  // The whole answer text: as listed above, an exact value in the order a
  // school writes it (ExactValue::SchoolForm(): "√3/2 - 1 ≈ -0.13", not
  // "-1 + √3/2"); for a question that writes a fraction or mixed number, a
  // rational value as that fraction alone in lowest terms ("5/6", "-7/4");
  // for one that writes a decimal and no fraction, a value that is a finite
  // decimal as that decimal ("4.7", "-0.25"); for an equation "x = " and its
  // value, a rational one without its decimal ("x = 5/3", "x = 2.5").
  std::string text;
};

// Evaluates question texts of the whole notation (see
// notation/question_tree.h) from their trees, exactly where the value is
// exact: rationals plus rational multiples of square roots, with the sine,
// cosine and tangent of multiples of 15° exact and logarithms exact where
// they are rational. Values known only as decimals are rounded to
// hundredths with proven bounds, so that every printed digit is right. The
// unknown form "□ + 5 = 12" answers the box ("7"), the remainder form
// "17 / 5 = ?……?" quotient and remainder ("3……2"), an equation in x its
// solution ("x = 5"). Holds no state; safe to call from any thread.
class AnswerEvaluator {
 public:
  // The answer to `question` with all its pieces. Never fails: a text that is
  // not a question gives kind kUnreadable.
  static Answer Evaluate(std::string_view question);
  // Evaluate(question).text: "无意义", "≈ 0.17", "58", "7/2 = 3.50",
  // "1/8 ≈ 0.13", "43 + √42 ≈ 49.48", "3……2", "x = 5" or "无法计算".
  static std::string AnswerText(std::string_view question);

 private:
  AnswerEvaluator() = delete;
  AnswerEvaluator(const AnswerEvaluator&) = delete;
  AnswerEvaluator& operator=(const AnswerEvaluator&) = delete;
};

#endif  // ANSWERS_ANSWER_EVALUATOR_H_
