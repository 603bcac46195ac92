#ifndef COMPOSE_FREE_QUESTION_SOURCE_H_
#define COMPOSE_FREE_QUESTION_SOURCE_H_

#include <optional>
#include <string>
#include <vector>

#include "compose/mixed_value.h"
#include "compose/operand_catalog.h"
#include "compose/question_shape.h"
#include "compose/question_source.h"
#include "compose/recipe.h"

// The questions of a junior or senior section whose values need not be
// whole (no result range, the result form): any shape, each operand of a
// kind drawn first (number, square, root, angle) and then within the kind;
// a draw is kept when no divisor is zero, no step is trivial (where that is
// asked) and every divisor lies in the divisor range. Values are exact
// where they can be and decimal approximations otherwise; a value within
// 1e-9 of a forbidden one counts as forbidden. A draw allocates nothing
// but the question's own texts.
class FreeQuestionSource : public QuestionSource {
 public:
  explicit FreeQuestionSource(const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // One operand a place may hold, with its text and value worked out once.
  struct Entry {
    ComposedOperand operand;
    std::string text;
    MixedValue value;
    bool special;  // a root, square or angle
  };
  // The operands of one place grouped by kind, non-empty groups only.
  using Groups = std::vector<std::vector<Entry>>;
  // The operands of a question, one per place.
  using Drawn = std::vector<const Entry*>;
  static Groups GroupByKind(const std::vector<ComposedOperand>& operands);
  // True when node `node` of `shape` is a single root, square or angle.
  static bool Special(const QuestionShape& shape, const Drawn& operands,
                      int node);
  // True, with the question in *question, when `operands` in shape
  // `index` obey the rules.
  bool Accept(int index, const Drawn& operands, ComposedQuestion* question);
  // True when every pair of brackets of shape `index` changes the value
  // Accept worked out for `operands`.
  bool PairsChangeTheValue(int index, const Drawn& operands);

  // Feasible(), worked out (once: the answer depends on the section alone).
  bool DecideFeasible();
  // Every operand each place of `shape` may hold.
  std::vector<Drawn> PlacesOf(const QuestionShape& shape) const;

  const RecipeSection section_;
  std::vector<QuestionShape> shapes_;
  // Shapes without and with brackets, by index into shapes_.
  std::vector<int> plain_;
  std::vector<int> bracketed_;
  Groups operands_;
  Groups divisors_;
  // Kept from draw to draw so that their memory is reused: the operands of
  // the draw, the value of each step node of its shape, and where the value
  // of each node is (a step's in values_, an operand's in its entry).
  Drawn drawn_;
  std::vector<MixedValue> values_;
  std::vector<const MixedValue*> node_values_;
  // Per shape, the shape without each of its pairs, and the values of one
  // of them.
  std::vector<std::vector<QuestionShape>> without_;
  std::vector<MixedValue> other_values_;
  std::vector<const MixedValue*> other_nodes_;
  std::optional<bool> feasible_;  // once decided
};

#endif  // COMPOSE_FREE_QUESTION_SOURCE_H_
