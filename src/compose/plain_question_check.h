#ifndef COMPOSE_PLAIN_QUESTION_CHECK_H_
#define COMPOSE_PLAIN_QUESTION_CHECK_H_

#include <string_view>

#include "compose/recipe.h"

// The quick part of the last look at a composed question, for the most
// common kind: a question of the result form whose values must all be whole
// and whose operands are plain numbers, squares and roots of squares, such
// as "(3 + 5) * 2 = ?" or "sqrt(49) - 2^2 = ?".
// Reads and evaluates the text in one pass over a few small arrays and
// checks it against every rule of its section. It accepts only questions
// that obey every rule and have the answer given; it says nothing about
// the rest (an angle, a box, a fault), which the full check then decides
// and explains. Immutable after construction; safe to call from any thread.
class PlainQuestionCheck {
 public:
  // For the questions of `section`, whose values lie in `results`; squares
  // and roots only where `junior` (junior or senior level) and the section
  // allow them.
  PlainQuestionCheck(const RecipeSection& section, IntRange results,
                     bool junior);

  // True when `question` is of the kind above, obeys every rule and its
  // value is `answer`; false when it is not, or not sure to be.
  bool Accepts(std::string_view question, long answer) const;

  // The largest radicand a section may allow.
  static constexpr long kMaxRadicand = 400;

  // True when 0 <= n <= kMaxRadicand is the square of a whole number;
  // stores its root.
  static bool SquareRoot(long n, long* root);
  // True when a + b (op '+') carries, or a - b (op '-') borrows, in some
  // decimal column. REQUIRES: a, b >= 0.
  static bool CarriesOrBorrows(char op, long a, long b);

 private:
  PlainQuestionCheck(const PlainQuestionCheck&) = delete;
  PlainQuestionCheck& operator=(const PlainQuestionCheck&) = delete;

  // Accepts(), reading squares and roots only with kSpecials.
  template <bool kSpecials>
  bool Read(std::string_view question, long answer) const;
  // Reads one operand from `at` on: a number, or with kSpecials "N^2" or
  // "sqrt(N)" of whole value that the section allows; returns where it
  // ends, or null for anything else.
  template <bool kSpecials>
  const char* ReadOperand(const char* at, const char* end, long* value,
                          bool* special) const;
  // Checks the step a op b and stores its value; a side that is a single
  // square or root (`a_special`, `b_special`) is never its trivial part.
  template <bool kSpecials>
  bool Step(int op, long a, long b, bool a_special, bool b_special,
            long* value) const;

  IntRange operand_;
  IntRange divisor_;  // the operand range when the section has none
  bool has_divisor_;
  IntRange results_;
  IntRange steps_;
  unsigned allowed_;  // one bit per operator
  CarryRule carry_;
  BracketRule brackets_;
  bool trivial_;
  bool squares_;
  RootRule roots_;         // kNone where the level allows none
  bool specials_allowed_;  // squares or roots
};

#endif  // COMPOSE_PLAIN_QUESTION_CHECK_H_
