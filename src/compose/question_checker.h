#ifndef COMPOSE_QUESTION_CHECKER_H_
#define COMPOSE_QUESTION_CHECKER_H_

#include <string>
#include <string_view>

#include "compose/question_source.h"
#include "compose/recipe.h"

// The last look at a composed question before it is handed on. It reads the
// text with the notation's one reader (QuestionReader), takes the value of
// every node from the answers part's TreeEvaluator and the answer from its
// AnswerEvaluator, and holds the tree to every rule of its section: the
// notation the section writes; its operators and steps; each operand's
// kind (whole, negative, decimal, fraction, power, root, angle, logarithm)
// and range, per place; decimal places and denominators; radicands and
// simplified roots; exponents; angles and their unit; what every question
// must contain; brackets (none, some or all, at most two pairs, each
// changing the order and the value: the question read again without that
// pair has another tree and another value); carry rules; trivial steps;
// divisors; the whole values and the range of every step where the section
// asks for them; no undefined value; a named kind's own structure; and the
// answer the composer meant.
//
// It shares no drawing and no writing with the composer. What the rules
// mean it shares on purpose, each defined in one place: the trivial-step
// rule (TrivialSteps), what a section's level and rules allow of its values
// and operands (SectionPolicy), which steps carry or borrow
// (StepRules::Carries, Borrows), and each kind's check of its structure
// (QuestionKinds). Each question is checked against every rule of its
// section; the first rule broken is named. Immutable after construction;
// safe to call from any thread.
class QuestionChecker {
 public:
  // A check for the questions of `section` at `level` (a difficulty code);
  // `section` must outlive it.
  QuestionChecker(const std::string& level, const RecipeSection& section);

  // True when `question` obeys every rule of the section and its answer is
  // `answer`: the exact value for the result form ("58", "7/2",
  // "1 + √3/2"; empty when the value is known only as a decimal), the
  // number in the box for the unknown form, "q……r" for the remainder form,
  // "x = 5" for an equation. Otherwise false, with *error saying what is
  // wrong.
  bool Check(std::string_view question, std::string_view answer,
             std::string* error) const {
    return Check(question, Meant{answer}, error);
  }

  // The answer the composer meant: its text, or, where `whole` is set, a
  // whole number (the value for the result form, the number in the box for
  // the unknown form).
  struct Meant {
    std::string_view text;
    bool whole = false;
    long number = 0;
  };
  // The answer `question` means, in whichever form its source handed it.
  static Meant MeantOf(const ComposedQuestion& question) {
    return {question.answer, question.whole, question.number};
  }
  bool Check(std::string_view question, const Meant& answer,
             std::string* error) const;

  // The same, for one question.
  static bool Check(const std::string& level, const RecipeSection& section,
                    std::string_view question, std::string_view answer,
                    std::string* error) {
    return QuestionChecker(level, section).Check(question, answer, error);
  }

 private:
  QuestionChecker(const QuestionChecker&) = delete;
  QuestionChecker& operator=(const QuestionChecker&) = delete;

  const std::string level_;
  const RecipeSection& section_;
};

#endif  // COMPOSE_QUESTION_CHECKER_H_
