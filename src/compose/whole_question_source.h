#ifndef COMPOSE_WHOLE_QUESTION_SOURCE_H_
#define COMPOSE_WHOLE_QUESTION_SOURCE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/operand_catalog.h"
#include "compose/place_catalogs.h"
#include "compose/question_shape.h"
#include "compose/question_source.h"
#include "compose/reachable_values.h"
#include "compose/recipe.h"
#include "compose/step_rules.h"

// The questions of a section whose every value is a whole number, in the
// result or the unknown form, of whole operands from 0 up (a range per place
// where the section gives one), with the operators and brackets every
// question must contain: a shape (for unknowns, a shape and the place
// of the box) is drawn among those that can meet the rules (found exactly
// from the values each part can reach), then an answer among the values the
// shape reaches, then the operands top-down, so that every draw fits. Draws
// prefer questions without padding (a tiny difference multiplied or
// divided, one number written three times) but take one when they find no
// other, so that no section that can be composed is refused. The values of
// a shape are worked out the first time it is drawn and kept for later
// runs of draws.
class WholeQuestionSource : public QuestionSource {
 public:
  // `questions`: how many questions the caller means to draw, which bounds
  // the shapes worked out for them.
  WholeQuestionSource(const RecipeSection& section, IntRange results,
                      int questions);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;
  // Lifts the budget of shapes worked out.
  void Widen() override;
  // Draws as a new source would; the values of shapes are kept.
  void Restart(int questions) override;

 private:
  // Shape `index`, built on first use.
  const QuestionShape& ShapeOf(int index);
  // The values of shape `index`, worked out on first use.
  const ReachableValues& ValuesOf(int index);
  // The answers the shape may have: for the unknown form, only those
  // the right side can write.
  const std::vector<long>& AnswersOf(int index);
  // Shapes of one kind (with or without brackets), by index into plans_:
  // those not found unable to meet the rules, and those found able to.
  struct Shapes {
    std::vector<int> untried;
    std::vector<int> fitting;
  };
  // Draws one shape that can meet the rules from *shapes, dropping those
  // found unable to; -1 when none is left.
  int DrawShape(Shapes* shapes, RecipeRandom* random);
  // Every question, listed the first time draws find none (empty when they
  // are too many to list).
  const std::vector<ComposedQuestion>& Pool();
  // True when every pair of brackets of candidate `index` changes the value
  // of the question of node values `node_values`.
  bool PairsChangeTheValue(int index, const std::vector<long>& node_values);
  // True when the question of candidate `index` and node values
  // `node_values` is padded as no textbook writes it: a difference that is
  // then multiplied or divided keeps less than a tenth of the number it is
  // taken from ("(85 - 83) * 12", "150 / ((118 - 116) * 15)"), or one
  // number is written three times or more ("(10 + 10 + 10) * 4"). Draws
  // prefer questions that are not; one is taken only when draws find no
  // other, so no section that can be composed is refused.
  bool Padded(int index, const std::vector<long>& node_values);
  // Writes into *question the question of candidate `index` with
  // *operands and node values `values`, putting the box in its place for
  // the unknown form.
  void Compose(int index, std::vector<ComposedOperand>* operands,
               const std::vector<long>& values, ComposedQuestion* question);

  const RecipeSection section_;
  PlaceCatalogs catalogs_;
  StepRules rules_;
  // The candidates: shapes, for unknowns once per place of the box.
  std::vector<QuestionShape::Plan> plans_;
  std::vector<int> boxes_;  // the box's place per candidate; -1: none
  // The shapes of plans_, built the first time they are drawn.
  std::vector<std::optional<QuestionShape>> shapes_;
  // The shapes of each kind before any draw, and in the current run.
  Shapes all_plain_;
  Shapes all_bracketed_;
  Shapes plain_;
  Shapes bracketed_;
  // Per candidate: its values were asked for in the current run.
  std::vector<bool> asked_;
  int worked_out_ = 0;  // shapes whose values DrawShape first asked for
  int shape_budget_;    // shapes DrawShape works out at most
  std::vector<std::unique_ptr<ReachableValues>> values_;
  // Per candidate: its shape without each of its pairs, made on first use.
  std::vector<std::vector<QuestionShape>> without_;
  std::optional<std::vector<ComposedQuestion>> pool_;
  std::vector<std::vector<long>> answers_;
  ReachableValues::Cache cache_;
  // The operands and node values of the latest draw.
  std::vector<ComposedOperand> drawn_operands_;
  std::vector<long> drawn_values_;
};

#endif  // COMPOSE_WHOLE_QUESTION_SOURCE_H_
