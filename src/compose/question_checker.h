#ifndef COMPOSE_QUESTION_CHECKER_H_
#define COMPOSE_QUESTION_CHECKER_H_

#include <string>
#include <string_view>

#include "compose/question_source.h"
#include "compose/recipe.h"

// The last look at a composed question before it is handed on. It reads the
// text back with a reader of its own and evaluates it on its own, step by
// step in the order of evaluation: in machine words where every value must
// be whole, else in the answers part's exact values (ExactValue) from its
// own table of the special angles, with long double only for angles known
// only as decimals. It shares none of the composer's writing, drawing or
// arithmetic; what the rules mean it shares
// on purpose, each in one place: the trivial-step rule (TrivialSteps), what
// a section's level and rules mean for its values and operands
// (SectionPolicy), which brackets change the order of evaluation
// (QuestionShape::BracketsMatter) and which steps carry or borrow
// (StepRules::Carries, Borrows). Each question is checked against every
// rule of its section and against the answer the composer meant; the first
// rule broken is named. Immutable after construction; safe to call from any
// thread.
class QuestionChecker {
 public:
  // A check for the questions of `section` at `level` (a difficulty code);
  // `section` must outlive it.
  QuestionChecker(const std::string& level, const RecipeSection& section);

  // True when `question` obeys every rule of the section and its answer is
  // `answer`: the exact value for the result form ("58", "7/2",
  // "1 + √3/2"; empty when the value is known only as a decimal), the
  // number in the box for the unknown form, "q……r" for the remainder form.
  // Otherwise false, with *error saying what is wrong.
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
