#ifndef PRINT_SCHOOL_TYPOGRAPHY_H_
#define PRINT_SCHOOL_TYPOGRAPHY_H_

#include <string>
#include <string_view>
#include <vector>

#include "notation/notation_layout.h"
#include "notation/question_text.h"
#include "notation/school_notation.h"
#include "store/paper_outline.h"

// One piece of an answer as a school paper sets it: runs on the line, or a
// fraction stacked numerator over denominator.
struct AnswerPart {
  bool stacked = false;
  std::vector<NotationRun> runs;       // when not stacked
  std::vector<NotationRun> numerator;  // when stacked: "2√3" of 2√3/3
  std::string denominator;             // when stacked: "3"
  bool operator==(const AnswerPart&) const = default;
};

// One piece of a question as a pupil sees it: text in school notation, or a
// blank to fill in, with the answer that belongs in it.
struct QuestionPiece {
  enum class Kind {
    kText,
    kLineBlank,     // "= ____" after the question
    kBracketBlank,  // "（　　）" in place of □ or of a remainder's ?
  };
  Kind kind = Kind::kText;
  std::vector<NotationRun> runs;  // kText
  std::string answer;             // the blank's answer, empty when not known
  bool operator==(const QuestionPiece&) const = default;
};

// Turns questions and answers in the paper's programmer notation into the
// pieces a printed paper is set from, whatever the output format: blanks
// where the pupil writes, answers in their blanks, fractions stacked and, at
// primary level, improper fractions also as mixed numbers. Pure functions of
// their arguments; text they do not recognise passes through as written.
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

  // The pieces of `question` of `form`. `answer` (empty when not shown) is
  // the evaluator's text: a result's whole answer goes into the line blank,
  // an unknown's into its bracket, a remainder's "3……2" into its two
  // brackets. The line blank follows " = ", or only a blank when the answer
  // is a decimal alone ("≈ 0.17").
  static std::vector<QuestionPiece> Pieces(std::string_view question,
                                           QuestionForm form,
                                           std::string_view answer);

  // The terms of `answer`: every a/b stacked (a sign before it stays on the
  // line); with `mixed_numbers`, an improper fraction of whole numbers is
  // followed by " = " and its mixed number (7/2 = 3½).
  static std::vector<AnswerPart> AnswerParts(std::string_view answer,
                                             bool mixed_numbers);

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
