#ifndef COMPOSE_QUESTION_CHECKER_H_
#define COMPOSE_QUESTION_CHECKER_H_

#include <string>
#include <string_view>

#include "compose/recipe.h"

// The last look at a composed question before it is handed on: reads the
// text back on its own (it shares no code with the composer's drawing),
// evaluates it exactly and checks it against every rule of its section and
// against the answer the composer meant. Keeps nothing from one check to
// the next but room for its values (one per thread) and a table of the
// values of roots, squares and angles made once; safe to call from any
// thread.
class QuestionChecker {
 public:
  // True when `question` obeys every rule of `section` at `level` (a
  // difficulty code) and its answer is `answer`: the exact value for the
  // result form ("58", "7/2", "1 + √3/2"; empty when the value is known only
  // as a decimal), the number in the box for the unknown form, "q……r" for
  // the remainder form. Otherwise false, with *error saying what is wrong.
  static bool Check(const std::string& level, const RecipeSection& section,
                    std::string_view question, std::string_view answer,
                    std::string* error);

 private:
  QuestionChecker() = delete;
  QuestionChecker(const QuestionChecker&) = delete;
  QuestionChecker& operator=(const QuestionChecker&) = delete;
};

#endif  // COMPOSE_QUESTION_CHECKER_H_
