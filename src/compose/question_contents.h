#ifndef COMPOSE_QUESTION_CONTENTS_H_
#define COMPOSE_QUESTION_CONTENTS_H_

#include <vector>

#include "compose/recipe.h"

// What a question contains, as far as a section's "require" asks: the
// operators of its steps, a pair of brackets, and the kinds of operand it
// writes. The composer's sources fill it from what they draw and the last
// check from the tree it reads; what each requirement means is decided here
// alone. A value type.
struct QuestionContents {
  bool add = false;
  bool subtract = false;
  bool multiply = false;
  bool divide = false;
  bool bracket = false;   // a pair that changes the value
  bool root = false;      // sqrt or cbrt
  bool square = false;    // a power of 2
  bool power = false;     // any power
  bool trig = false;      // sin, cos or tan
  bool fraction = false;  // a fraction or mixed number
  bool decimal = false;   // a number with a decimal point
  bool negative = false;  // a negative number
  bool log = false;       // log or lg
  bool x = false;         // the unknown of an equation

  // The contents of steps `ops` (any of "+-*/"), with brackets or not.
  static QuestionContents OfSteps(const std::vector<char>& ops, bool brackets);
  // Notes the step of operator `op`.
  void AddStep(char op);

  // True when the question holds what `requirement` asks for: "+-" a + or
  // a -, "*/" a * or a /, "mixed" two different operators.
  bool Meets(Requirement requirement) const;
  // True when it holds all of `requirements`; otherwise stores the first it
  // lacks in *missing (unless null).
  bool MeetsAll(const std::vector<Requirement>& requirements,
                Requirement* missing = nullptr) const;
};

#endif  // COMPOSE_QUESTION_CONTENTS_H_
