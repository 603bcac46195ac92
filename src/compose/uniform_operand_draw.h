#ifndef COMPOSE_UNIFORM_OPERAND_DRAW_H_
#define COMPOSE_UNIFORM_OPERAND_DRAW_H_

#include <vector>

#include "compose/operand_catalog.h"
#include "compose/question_shape.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"

// For whole-number questions of one shape: draws each place's operand
// evenly among the whole-valued operands the place may hold (the box of an
// unknown among the plain numbers), and keeps a draw only when every step
// obeys its rules, the answer lies in the range asked for and the box has
// one solution. Every question of the
// shape is then equally likely. This is quick where most draws fit and slow
// where few do, so how often they fit is measured once, on a fixed run of
// draws, for the caller to choose. The shape and the rules must outlive
// this object; immutable after construction.
class UniformOperandDraw {
 public:
  // `box`: the operand that is the box of an unknown (-1: none); `answers`:
  // the values the whole question may have.
  UniformOperandDraw(const QuestionShape& shape, const OperandCatalog& operands,
                     const OperandCatalog& divisors, const StepRules& rules,
                     int box, IntRange answers);

  // The share of the fixed run of draws that fitted, from 0 to 1.
  double fit_rate() const { return fit_rate_; }

  // Makes up to `tries` draws and stores the operands (one per place) and
  // the value of every node of the first that fits in *operands and
  // *values; false when none fits.
  bool Draw(int tries, RecipeRandom* random,
            std::vector<ComposedOperand>* operands,
            std::vector<long>* values) const;

 private:
  // One operand a place may hold, with its value.
  struct Choice {
    ComposedOperand operand;
    long value;
  };
  // The operands of a place: the plain numbers of one range, drawn without
  // a table, then the roots, squares and angles of whole value.
  struct Place {
    long plain_lo = 0;
    long plain_count = 0;
    std::vector<Choice> special;
    long size() const {
      return plain_count + static_cast<long>(special.size());
    }
  };
  static Place PlaceOf(const OperandCatalog& catalog, bool plain_only);
  // A single draw into operands and values (sized for the shape); false
  // as soon as a step breaks its rules.
  bool TryOnce(RecipeRandom* random, ComposedOperand* operands,
               long* values) const;

  const QuestionShape& shape_;
  const StepRules& rules_;
  IntRange answers_;
  // The operands of places, of divisors, and of the box in either.
  Place plain_;
  Place divisor_;
  Place box_plain_;
  Place box_divisor_;
  // Per node: the place of a leaf; nullptr for an inner node.
  std::vector<const Place*> places_;
  // Per inner node: the side (0 left, 1 right) that must not be 0 for the
  // box to have one solution; -1 for none.
  std::vector<int> non_zero_side_;
  double fit_rate_ = 0;
};

#endif  // COMPOSE_UNIFORM_OPERAND_DRAW_H_
