#ifndef COMPOSE_QUESTION_CHECKER_H_
#define COMPOSE_QUESTION_CHECKER_H_

#include <optional>
#include <string>
#include <string_view>

#include "compose/angle_question_check.h"
#include "compose/field_answer.h"
#include "compose/plain_question_check.h"
#include "compose/question_source.h"
#include "compose/recipe.h"
#include "compose/word_root_sum.h"

// The last look at a composed question before it is handed on: reads the
// text back on its own (it shares no code with the composer's drawing),
// evaluates it exactly and checks it against every rule of its section and
// against the answer the composer meant. Keeps nothing from one check to
// the next but room for its values (one per thread) and a table of the
// values of roots, squares and angles made once; immutable after
// construction, and safe to call from any thread.
class QuestionChecker {
 public:
  // A check for the questions of `section` at `level` (a difficulty code),
  // with what the rules mean worked out once; both must outlive it. With
  // `quick` false every question gets the full reading, even one a quick
  // check would accept (for comparing the two).
  QuestionChecker(const std::string& level, const RecipeSection& section,
                  bool quick = true);

  // True when `question` obeys every rule of the section and its answer is
  // `answer`: the exact value for the result form ("58", "7/2",
  // "1 + √3/2"; empty when the value is known only as a decimal), the
  // number in the box for the unknown form, "q……r" for the remainder form.
  // Otherwise false, with *error saying what is wrong.
  bool Check(std::string_view question, std::string_view answer,
             std::string* error) const {
    return Check(question, Meant{answer}, error);
  }

  // The answer the composer meant: its text, a whole number (the value
  // for the result form, the number in the box for the unknown form), or,
  // where `field` or `words` is set, the exact value it points to.
  struct Meant {
    std::string_view text;
    bool whole = false;
    long number = 0;
    const FieldAnswer* field = nullptr;
    const WordRootSum* words = nullptr;
  };
  // The answer `question` means, in whichever form its source handed it.
  static Meant MeantOf(const ComposedQuestion& question) {
    return {question.answer, question.whole, question.number, nullptr,
            question.in_words ? &question.words : nullptr};
  }
  bool Check(std::string_view question, const Meant& answer,
             std::string* error) const;

  // The same, for one question.
  static bool Check(const std::string& level, const RecipeSection& section,
                    std::string_view question, std::string_view answer,
                    std::string* error) {
    return QuestionChecker(level, section).Check(question, answer, error);
  }

  // What the level and the rules of the section mean for a check.
  struct Terms {
    const RecipeSection* section;
    bool junior;  // junior or senior level
    bool senior;
    bool whole;        // every value a whole number
    unsigned allowed;  // the operators allowed, one bit each
    IntRange results;  // of every value, when whole
  };

 private:
  QuestionChecker(const QuestionChecker&) = delete;
  QuestionChecker& operator=(const QuestionChecker&) = delete;

  // Check() by the full reading alone, for an answer given as text or as
  // a whole number.
  bool ReadInFull(std::string_view question, const Meant& answer,
                  std::string* error) const;

  Terms terms_;
  // The quick checks, each for the sections of the result form it reads:
  // of whole values, and of angles at senior level otherwise. They decide
  // only the questions they accept.
  std::optional<PlainQuestionCheck> plain_;
  std::optional<AngleQuestionCheck> angles_;
};

#endif  // COMPOSE_QUESTION_CHECKER_H_
