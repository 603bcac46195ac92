#ifndef COMPOSE_WHOLE_QUESTION_SOURCE_H_
#define COMPOSE_WHOLE_QUESTION_SOURCE_H_

#include <memory>
#include <string>
#include <vector>

#include "compose/operand_catalog.h"
#include "compose/question_shape.h"
#include "compose/question_source.h"
#include "compose/reachable_values.h"
#include "compose/recipe.h"
#include "compose/step_rules.h"

// The questions of a section whose every value is a whole number, in the
// result or the unknown form: a shape is drawn among those that can meet
// the rules (found exactly from the values each part can reach), then an
// answer among the values the shape reaches, then the operands top-down.
// The values of a shape are worked out the first time it is drawn.
class WholeQuestionSource : public QuestionSource {
 public:
  WholeQuestionSource(const RecipeSection& section, IntRange results);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // The values of shape `index`, worked out on first use.
  const ReachableValues& ValuesOf(int index);
  // The answers the shape may have: for the unknown form, only those
  // the right side can write.
  const std::vector<long>& AnswersOf(int index);
  // Draws one shape that can meet the rules from `candidates`, dropping
  // those found unable to; -1 when none is left.
  int DrawShape(std::vector<int>* candidates, RecipeRandom* random);
  // The question of shape `index` with `operands` and node values
  // `values`; with the box in place `box` for the unknown form (-1: none).
  ComposedQuestion Compose(int index, std::vector<ComposedOperand> operands,
                           const std::vector<long>& values, int box) const;
  // The plain-number places of shape `index` the box may take.
  std::vector<int> BoxPlaces(int index,
                             const std::vector<ComposedOperand>& operands,
                             const std::vector<long>& values) const;

  const RecipeSection section_;
  OperandCatalog operands_;
  OperandCatalog divisors_;
  StepRules rules_;
  std::vector<QuestionShape> shapes_;
  // Shapes without and with brackets, by index into shapes_.
  std::vector<int> plain_;
  std::vector<int> bracketed_;
  std::vector<std::unique_ptr<ReachableValues>> values_;
  std::vector<std::vector<long>> answers_;
  ReachableValues::Cache cache_;
};

#endif  // COMPOSE_WHOLE_QUESTION_SOURCE_H_
