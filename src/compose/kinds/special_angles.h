#ifndef COMPOSE_KINDS_SPECIAL_ANGLES_H_
#define COMPOSE_KINDS_SPECIAL_ANGLES_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind special_angles (锐角三角函数（特殊角）): sines, cosines and
// tangents of 30°, 45° and 60° (those within the section's angle range),
// two or three of them (one more than the section's steps) joined by the
// section's operators, the first times 2 or 3 now and then ("2 * sin(30°)
// + tan(45°)", "sin(60°) * cos(30°) - tan(45°)"). No function of an angle
// is asked twice in one question, no value is taken away from or divided
// by itself, nothing comes to 0, and no step that comes to 1 is multiplied
// further. The questions are many: drawn, never
// listed. Not thread-safe.
class SpecialAnglesSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators", "steps", "angle"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit SpecialAnglesSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

  // True when `degrees` is 30, 45 or 60.
  static bool IsSpecialAcute(long degrees) {
    return degrees == 30 || degrees == 45 || degrees == 60;
  }

 private:
  struct Term {
    OperandKind trig;
    long degrees;
  };
  bool TryDraw(RecipeRandom* random, ComposedQuestion* question);

  IntRange steps_;
  std::vector<char> ops_;
  std::vector<Term> terms_;
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_SPECIAL_ANGLES_H_
