#ifndef COMPOSE_SECTION_POLICY_H_
#define COMPOSE_SECTION_POLICY_H_

#include <string>

#include "compose/recipe.h"

// What a section's level and rules mean for the values of its questions,
// decided in one place for the composer and its check: whether every value
// is a whole number, and in which range. Holds no state.
class SectionPolicy {
 public:
  // Results at least this far from zero are never composed, so that the
  // values of a question can be listed in memory.
  static constexpr long kMaxMagnitude = 1L << 20;

  // True when every intermediate result and the answer are whole numbers:
  // at primary level, whenever the section gives a result range, for the
  // unknown and remainder forms, whose answers are written as numbers, and
  // under a carry rule, which is decided on the digits of whole numbers.
  static bool WholeValues(const std::string& level,
                          const RecipeSection& section);
  // The range every intermediate result and the answer lie in when
  // WholeValues: the section's own, else 0..10000 (the numbers a question
  // can write), cut to kMaxMagnitude.
  static IntRange Results(const RecipeSection& section);

 private:
  SectionPolicy() = delete;
  SectionPolicy(const SectionPolicy&) = delete;
  SectionPolicy& operator=(const SectionPolicy&) = delete;
};

#endif  // COMPOSE_SECTION_POLICY_H_
