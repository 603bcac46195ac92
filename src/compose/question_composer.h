#ifndef COMPOSE_QUESTION_COMPOSER_H_
#define COMPOSE_QUESTION_COMPOSER_H_

#include <string>
#include <string_view>
#include <vector>

#include "compose/question_keys.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"

// Composes the questions of one recipe section so that every one obeys every
// rule of the section by construction (draw what fits, never draw and reject
// without end), and checks each against its rules and its exact answer
// before handing it on. Questions are written in the paper's notation:
// "(3 + 5) * 2 = ?", "□ + 5 = 12", "17 / 5 = ?……?", "sqrt(49) - 3^2 = ?",
// "sin(30°) + 1 = ?". What a call composes depends on its arguments alone;
// the shapes and values worked out for a section's rules are kept for later
// calls (for a few recent sections), and calls from any thread are safe.
class QuestionComposer {
 public:
  // The keys of questions taken already (see SameQuestionKey).
  using TakenKeys = QuestionKeys;

  enum class Outcome {
    kComposed,     // all `count` questions composed
    kExhausted,    // fewer fresh questions than asked for: see *fresh_left
    kInfeasible,   // no question can meet the rules: see *error
    kInternalBug,  // a composed question failed its own check: see *error
  };

  // The key under which two questions count as the same: equal text, or
  // equal after swapping the two numbers of a one-step "+" or "*".
  static std::string SameQuestionKey(std::string_view question);
  // The key of `question` in `section`: SameQuestionKey, or one of the text
  // alone where the section counts 9 + 4 and 4 + 9 as different questions.
  static std::string QuestionKey(const RecipeSection& section,
                                 std::string_view question);
  // Adds to *taken the keys of `question` under either rule of swapped
  // questions, so that sections of both find it taken: for a question of a
  // saved paper, or one an earlier section of the paper has.
  static void TakeSaved(std::string_view question, TakenKeys* taken);

  // False, with a message in *error naming section `section_number` (from
  // 1) with its heading and the rule that cannot be met, when no question of
  // `section` can be composed at `level` (a difficulty code). Answers within
  // a second for every section the recipe reader accepts.
  static bool CheckFeasible(const std::string& level,
                            const RecipeSection& section, int section_number,
                            std::string* error);

  // Appends `count` questions of `section` to *questions, drawn from *random,
  // none of whose QuestionKey is in *taken; each key used is added to
  // *taken. kExhausted when fewer than `count` fresh questions exist, with
  // *fresh_left the number that could still be given (nothing appended).
  // The same *random state, section and *taken give the same questions.
  static Outcome ComposeSection(const std::string& level,
                                const RecipeSection& section,
                                int section_number, int count,
                                RecipeRandom* random, TakenKeys* taken,
                                std::vector<std::string>* questions,
                                long* fresh_left, std::string* error);

 private:
  QuestionComposer() = delete;
  QuestionComposer(const QuestionComposer&) = delete;
  QuestionComposer& operator=(const QuestionComposer&) = delete;
};

#endif  // COMPOSE_QUESTION_COMPOSER_H_
