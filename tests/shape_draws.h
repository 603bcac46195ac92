#ifndef SHAPE_DRAWS_H_
#define SHAPE_DRAWS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "compose/operand_catalog.h"
#include "compose/question_shape.h"
#include "compose/reachable_values.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"

// A section whose every setting is the default but its operand range, and
// what `change` (when given) makes of it.
RecipeSection PartsSection(IntRange operand,
                           void (*change)(RecipeSection*) = nullptr);

// One shape of a section with what drawing from it needs, for tests of the
// whole-number draws: the section's catalogs and step rules, the shape,
// and the values each of its parts can reach. Keeps its parts in place:
// neither copied nor moved.
class ShapeDraws {
 public:
  ShapeDraws(const RecipeSection& section, IntRange results,
             QuestionShape shape, int box = -1);

  const OperandCatalog& operands() const { return operands_; }
  const OperandCatalog& divisors() const { return divisors_; }
  const StepRules& rules() const { return rules_; }
  const QuestionShape& shape() const { return shape_; }
  int box() const { return box_; }
  const ReachableValues& values() const { return values_; }
  // The text of a question the operands write, the box written as "□".
  std::string Text(std::vector<ComposedOperand> operands) const;
  // Every question of answer `answer`.
  std::set<std::string> Space(long answer) const;
  // `times` draws of answer `answer`, counted by question.
  std::map<std::string, int> Draws(long answer, int times,
                                   RecipeRandom* random) const;

 private:
  ShapeDraws(const ShapeDraws&) = delete;
  ShapeDraws& operator=(const ShapeDraws&) = delete;

  OperandCatalog operands_;
  OperandCatalog divisors_;
  StepRules rules_;
  QuestionShape shape_;
  ReachableValues::Cache cache_;
  ReachableValues values_;
  int box_;
};

#endif  // SHAPE_DRAWS_H_
