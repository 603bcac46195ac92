/*
 * Decides whether a section's values must be whole numbers and bounds the range they lie in.
 */
#include "compose/section_policy.h"

#include <algorithm>

bool SectionPolicy::WholeValues(const std::string& level,
                                const RecipeSection& section) {
  return level == "primary" || section.result.has_value() ||
         section.form != QuestionForm::kResult ||
         section.carry != CarryRule::kAny;
}

IntRange SectionPolicy::Results(const RecipeSection& section) {
  IntRange results = section.result.value_or(IntRange{0, 10000});
  // A range of -5..2000000 becomes -5..1048576; one wholly above the limit comes out empty, with
  // min above max.
  results.min = std::max(results.min, -kMaxMagnitude);
  results.max = std::min(results.max, kMaxMagnitude);
  return results;
}
