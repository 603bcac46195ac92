#ifndef PRINT_SCHOOL_TYPOGRAPHY_H_
#define PRINT_SCHOOL_TYPOGRAPHY_H_

#include <string_view>

#include "notation/notation_layout.h"
#include "notation/question_text.h"

// Turns questions and answers in the paper's programmer notation into the
// rows of school notation a printed paper is set from, whatever the output
// format: blanks where the pupil writes, answers in their blanks, fractions
// stacked and, at primary level, improper fractions also as mixed numbers.
// Pure functions of their arguments; text they do not recognise passes
// through as written.
class SchoolTypography {
 public:
  // The row of `question` as a pupil sees it, with a blank (a kBox or a
  // kLine item) wherever the pupil writes and `answer` (the evaluator's
  // text; empty when not shown) in its blank: a result's whole answer on
  // the line after " = " (after a blank alone when the answer is a decimal
  // alone, "≈ 0.17"), an unknown's in the bracket of its □, a remainder's
  // "3……2" in its two brackets, an equation's solution "x = 5/3" on the
  // line after "x = ", which follows the equation. A text that reads as a
  // question of the notation is set from its tree, in the form the tree
  // has; any other line from its flat runs in `form`, every □ (unknown) or
  // ? (remainder) of their text a bracket. Answers are set by
  // NotationLayout::OfAnswer, with `mixed_numbers`.
  static NotationRow Question(std::string_view question, QuestionForm form,
                              std::string_view answer, bool mixed_numbers);

  // The row of a question worked out step by step (脱式计算): a result's
  // question alone, without its " = " and blank, as the pupil copies it
  // before writing the steps under it; a question of another form as
  // Question gives it without an answer.
  static NotationRow Expression(std::string_view question, QuestionForm form);
  // The last line of such working: "= " and `answer` in a line blank ("≈ "
  // and the decimal for an answer that is a decimal alone).
  static NotationRow Result(std::string_view answer, bool mixed_numbers);

  // The form a saved question has: the form of its tree when it reads as
  // a question of the notation; else a □ makes it an unknown, a closing
  // "?……?" a remainder, anything else a result.
  static QuestionForm FormOf(std::string_view question);

 private:
  SchoolTypography() = delete;
  SchoolTypography(const SchoolTypography&) = delete;
  SchoolTypography& operator=(const SchoolTypography&) = delete;
};

#endif  // PRINT_SCHOOL_TYPOGRAPHY_H_
