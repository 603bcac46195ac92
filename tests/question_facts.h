#ifndef QUESTION_FACTS_H_
#define QUESTION_FACTS_H_

#include <string>
#include <vector>

#include "notation/question_tree.h"

// What a composed question holds, told for tests from its text alone: read
// with the notation's reader, every value from the answer evaluator's text
// of a question made of the part. Shares nothing with the composer's
// sources or its check.
namespace question_facts {

// One operand as written, left to right: its text ("23", "(-7)",
// "frac(1,2)", "sqrt(12)", "2^(-3)", "sin(30°)") and its exact value as
// the answer evaluator writes it ("23", "-7", "1/2").
struct Operand {
  std::string text;
  std::string value;
  double decimal = 0;    // the value as a decimal; NaN where there is none
  bool divisor = false;  // alone the right side of a "/"
};

struct Facts {
  bool read = false;  // the text is a question of the notation
  QuestionTree tree;
  std::vector<Operand> operands;
  std::string operators;  // the signs of the steps, left to right
  // The value of every step, as the answer evaluator's decimal, left to
  // right with the operators; NaN where it gives none (beyond its bounds).
  std::vector<double> step_values;
  int pairs = 0;  // pairs of brackets around a part
  // True when leaving out any one pair gives another exact answer.
  bool pairs_change_the_value = true;
  std::string answer;  // the answer evaluator's exact form ("" if none)
};

// The facts of `question`.
Facts Of(const std::string& question);

// The exact form the answer evaluator gives `question`'s value; "" when it
// has none (known only as a decimal, undefined, unreadable).
std::string ExactOf(const std::string& question);

// True when `question` multiplies or divides by a bracketed difference of
// two numbers that keeps less than a tenth of the number it is taken from
// ("(85 - 83) * 12", "150 / ((118 - 116) * 15)"): padding no textbook
// writes.
bool HasSmallDifferenceJoined(const std::string& question);
// True when the left side of `question` writes one number three times or
// more ("(10 + 10 + 10) * 4").
bool HasNumberThrice(const std::string& question);

}  // namespace question_facts

#endif  // QUESTION_FACTS_H_
