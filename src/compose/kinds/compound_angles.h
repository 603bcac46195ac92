#ifndef COMPOSE_KINDS_COMPOUND_ANGLES_H_
#define COMPOSE_KINDS_COMPOUND_ANGLES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind compound_angles (两角和差与二倍角): the sine, cosine or tangent of
// a multiple of 15° that is no multiple of 30° or 45° (15°, 75°, 105°,
// 165°, ...) within the section's angle range and in its unit, alone
// ("sin(75°) = ?"), times a number ("4 * cos(15°)"), or joined with another
// such one by the section's +, - or * ("sin(15°) * cos(15°)"), so that the
// answer is exact in surds. Every question is listed once, and drawn from
// the list. Not thread-safe.
class CompoundAnglesSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "angle", "unit",
                                               "swapped"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit CompoundAnglesSource(const RecipeSection& section);

  bool Feasible() override { return !questions_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

  // True when `degrees` is a multiple of 15° but of neither 30° nor 45°.
  static bool IsCompound(long degrees) {
    return degrees % 15 == 0 && degrees % 30 != 0 && degrees % 45 != 0;
  }

 private:
  std::vector<ComposedQuestion> questions_;
};

#endif  // COMPOSE_KINDS_COMPOUND_ANGLES_H_
