#ifndef COMPOSE_KINDS_REDUCTION_H_
#define COMPOSE_KINDS_REDUCTION_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind reduction (诱导公式求值): sines, cosines and tangents of
// multiples of 30° and 45° within the section's angle range (never an
// undefined tangent), written in its unit (in radians kπ/6 and kπ/4, 0
// left out), at least one angle of every question outside 0° to 90°, so
// that a reduction formula is needed: alone ("sin(150°) = ?"), times
// a number from 2 to 4 ("2 * cos(-60°)"), or two of them joined by the
// section's +, - or * ("sin(210°) + cos(300°)"). Of two, neither is 0 and
// they do not come to 0. The questions are many: drawn, never listed.
// Not thread-safe.
class ReductionSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "angle", "unit"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit ReductionSource(const RecipeSection& section);

  bool Feasible() override { return !outside_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

  // True when `degrees` is a multiple of 30° or 45°.
  static bool IsSpecial(long degrees) {
    return degrees % 30 == 0 || degrees % 45 == 0;
  }

 private:
  struct Term {
    OperandKind trig;
    long degrees;
  };
  bool TryDraw(RecipeRandom* random, ComposedQuestion* question);

  bool radians_;               // angles written in radians
  std::vector<char> ops_;      // + - * of the section
  std::vector<Term> outside_;  // an angle outside 0°..90°
  std::vector<Term> nonzero_;  // of a value other than 0
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_REDUCTION_H_
