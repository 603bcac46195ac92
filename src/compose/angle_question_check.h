#ifndef COMPOSE_ANGLE_QUESTION_CHECK_H_
#define COMPOSE_ANGLE_QUESTION_CHECK_H_

#include <string_view>

#include "compose/field_answer.h"
#include "compose/recipe.h"

// The quick part of the last look at a composed question for senior
// sections whose values need not be whole: a question of the result form
// whose operands are plain numbers and the sines, cosines and tangents of
// 0°, 30°, 45°, 60° and 90°, such as "sin(30°) + 2 * cos(45°) = ?". Their
// values lie in Q(√2, √3), and are worked out exactly as four rational
// coefficients (of 1, √2, √3 and √6) in machine words, checked against
// every rule of the section, and compared with the answer given: written as
// answers are written ("1/2 + √2") against its text, or crosswise against
// its coefficients when it is given as numbers. Accepts only questions that
// obey every rule and whose answer is the one given; says nothing about the
// rest (a root, a square, another angle, a division by a value with roots, an
// overflow, a fault), which the full check then decides and explains. Immutable
// after construction; safe to call from any thread.
class AngleQuestionCheck {
 public:
  // For the questions of `section` at senior level.
  explicit AngleQuestionCheck(const RecipeSection& section);

  // True when `question` is of the kind above, obeys every rule and its
  // exact value is written `answer`; false when it is not, or not sure to
  // be.
  bool Accepts(std::string_view question, std::string_view answer) const;
  // The same for an answer given as numbers: true when the exact value is
  // `answer`.
  bool Accepts(std::string_view question, const FieldAnswer& answer) const;

  // Where the value of a question lies: (n[0] + n[1]√2 + n[2]√3 + n[3]√6) /
  // den, den > 0, in lowest terms.
  struct Value {
    long n[4];
    long den;
  };

 private:
  AngleQuestionCheck(const AngleQuestionCheck&) = delete;
  AngleQuestionCheck& operator=(const AngleQuestionCheck&) = delete;

  // True when `question` is of the kind above and obeys every rule; stores
  // its value.
  bool Evaluates(std::string_view question, Value* value) const;
  // Reads one operand from `at` on: a number or the sine, cosine or tangent
  // of a special angle that the section allows; returns where it ends, or
  // null for anything else.
  const char* ReadOperand(const char* at, const char* end, Value* value,
                          bool* special) const;
  // Checks the step a op b and stores its value; a side that is a single
  // angle (`a_special`, `b_special`) is never its trivial part.
  bool Step(int op, const Value& a, bool a_special, const Value& b,
            bool b_special, Value* value) const;

  IntRange operand_;
  IntRange divisor_;  // the operand range when the section has none
  bool has_divisor_;
  IntRange steps_;
  unsigned allowed_;  // one bit per operator
  BracketRule brackets_;
  bool trivial_;
};

#endif  // COMPOSE_ANGLE_QUESTION_CHECK_H_
