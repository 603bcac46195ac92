#ifndef COMPOSE_QUESTION_SOURCE_H_
#define COMPOSE_QUESTION_SOURCE_H_

#include <string>
#include <vector>

#include "compose/recipe_random.h"

// A composed question and the answer the composer meant: the exact value
// ("58", "7/2"; empty when it is known only as a decimal), the number in
// the box of an unknown, or "q……r" for a division with a remainder. A
// whole-number answer may instead be given as `number`, with `whole` set
// and `answer` empty.
struct ComposedQuestion {
  std::string text;
  std::string answer;
  bool whole = false;
  long number = 0;
};

// Where the questions of one section come from: draws that obey the
// section's rules by construction, a decision whether any question can, and
// a listing of all of them where there are few. Not thread-safe.
class QuestionSource {
 public:
  virtual ~QuestionSource() = default;

  // True when some question obeys the rules.
  virtual bool Feasible() = 0;
  // Draws one question from *random into *question. False, with *error,
  // when none can be drawn. REQUIRES: Feasible().
  virtual bool Draw(RecipeRandom* random, ComposedQuestion* question,
                    std::string* error) = 0;
  // Called when draws keep meeting questions already taken and the
  // questions are too many to list: lets later draws range over more of
  // the questions, at some cost. Does nothing unless a source narrows its
  // draws to save time.
  virtual void Widen() {}
  // Begins a new run of draws for `questions` questions: what later draws
  // do depends on the random source and on nothing drawn before, exactly as
  // for a new source, while values worked out before are kept.
  virtual void Restart(int questions) { static_cast<void>(questions); }
  // Appends every question to *questions, in a fixed order. False when they
  // are more than about `budget` (then *questions is unspecified).
  virtual bool ListAll(long budget,
                       std::vector<ComposedQuestion>* questions) = 0;

 protected:
  QuestionSource() = default;

 private:
  QuestionSource(const QuestionSource&) = delete;
  QuestionSource& operator=(const QuestionSource&) = delete;
};

#endif  // COMPOSE_QUESTION_SOURCE_H_
