#ifndef COMPOSE_QUICK_OPERAND_DRAW_H_
#define COMPOSE_QUICK_OPERAND_DRAW_H_

#include <cstdint>
#include <vector>

#include "compose/operand_catalog.h"
#include "compose/operand_place.h"
#include "compose/question_shape.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"

// Two quick ways to draw the operands of one whole-number shape, each
// keeping a draw only when every step obeys its rules, the answer lies in
// the range asked for and the box of an unknown has one solution:
// - even: each place's operand is drawn evenly among the whole-valued
//   operands it may hold (the box among the plain numbers), so that every
//   question of the shape is equally likely;
// - bounded: the parts of each step are drawn one after the other, the
//   second among the operands that bring the step's value into the range
//   of results (for a quotient, among the divisors of the dividend), so
//   that far more draws fit; every question of the shape can still come,
//   though not all equally often.
// Either is quick where most of its draws fit and slow where few do, so how
// often they fit is measured once, on a fixed run of draws, for the caller
// to choose. The shape and the rules must outlive this object; immutable
// after construction.
class QuickOperandDraw {
 public:
  enum class Way { kEven, kBounded };

  // `box`: the operand that is the box of an unknown (-1: none); `answers`:
  // the values the whole question may have.
  QuickOperandDraw(const QuestionShape& shape, const OperandCatalog& operands,
                   const OperandCatalog& divisors, const StepRules& rules,
                   int box, IntRange answers);

  // The share of the fixed run of draws of `way` that fitted, from 0 to 1.
  double fit_rate(Way way) const {
    return way == Way::kEven ? even_fit_ : bounded_fit_;
  }

  // Makes up to `tries` draws of `way` and stores the operands (one per
  // place) and the value of every node of the first that fits in *operands
  // and *values; false when none fits.
  bool Draw(Way way, int tries, RecipeRandom* random,
            std::vector<ComposedOperand>* operands,
            std::vector<long>* values) const;

 private:
  // Where one draw writes: per place its operand; per node its value and
  // whether it is a single root, square or angle.
  struct Room {
    ComposedOperand* operands;
    long* values;
    bool* special;
  };
  // A range holding every value a node can take.
  struct Bounds {
    long lo;
    long hi;
  };
  // What a bounded draw needs of one node, gathered once, so that it reads
  // one entry per node: the node's bounds; for a leaf its place and
  // operand; for a step its operator, its sides in the order they are
  // drawn with the bounds of the second, and the side that must not be 0
  // for the box to have one solution.
  struct NodePlan {
    Bounds bounds{0, 0};
    char op = 0;  // 0 for a leaf
    const OperandPlace* place = nullptr;
    int leaf = -1;
    bool right_second = true;
    bool second_leaf = false;
    int first = -1;
    int second = -1;
    int non_zero = -1;  // a child node, or -1
    Bounds second_bounds{0, 0};
  };
  // A single draw of `way`; false as soon as a step breaks its rules.
  bool TryOnce(Way way, RecipeRandom* random, const Room& room) const;
  bool TryEven(RecipeRandom* random, const Room& room) const;
  // Draws the subtree at `node` with its value in [lo, hi]; false when it
  // misses.
  bool DrawBounded(int node, long lo, long hi, RecipeRandom* random,
                   const Room& room) const;
  // DrawBounded for a step of operator kOp at inner node `node`.
  template <char kOp>
  bool DrawStep(int node, long lo, long hi, RecipeRandom* random,
                const Room& room) const;
  // Join for a step of operator kOp, from the node's plan.
  template <char kOp>
  bool JoinStep(int node, const Room& room) const;
  // Draws leaf `node` evenly among its operands of value in [lo, hi].
  bool DrawLeaf(int node, long lo, long hi, RecipeRandom* random,
                const Room& room) const;
  // Draws leaf `node` as a divisor of `dividend` giving a quotient in
  // [lo, hi], evenly among those its place holds.
  bool DrawDivisorOf(int node, long dividend, long lo, long hi,
                     RecipeRandom* random, const Room& room) const;
  // Draws leaf `node` as a multiple of `divisor` giving a quotient in
  // [lo, hi], evenly among the multiples, or now and then as one of its
  // roots, squares or angles, which then must divide exactly.
  bool DrawMultipleOf(int node, long divisor, long lo, long hi,
                      RecipeRandom* random, const Room& room) const;
  // Finds bounds_ from the places and the range of results.
  void FindBounds();
  // Fills plan_ from the shape, the places, bounds_ and `non_zero` (per
  // inner node, the child that must not be 0, or -1).
  void MakePlan(const std::vector<int>& non_zero);
  // Fills divides_ for the dividends a quotient of a single divisor can
  // meet, when the divisors' numbers are few enough for one word.
  void TabulateDivisors();
  // The bounds of the side of a step of operator kOp drawn first, so that
  // the side drawn second (the right one when `right_second`), within
  // `second`, can still bring the step's value into [lo, hi]; left as they
  // are where no bound is found.
  template <char kOp>
  static void FirstBounds(bool right_second, Bounds second, long lo, long hi,
                          long* first_lo, long* first_hi);
  // Checks the step at inner node `node` on its children's values and
  // stores its value.
  bool Join(int node, const Room& room) const;
  double Measure(Way way) const;

  const QuestionShape& shape_;
  const StepRules& rules_;
  IntRange answers_;
  // The operands of places, of divisors, and of the box in either.
  OperandPlace plain_;
  OperandPlace divisor_;
  OperandPlace box_plain_;
  OperandPlace box_divisor_;
  // Per node: the place of a leaf; nullptr for an inner node.
  std::vector<const OperandPlace*> places_;
  std::vector<Bounds> bounds_;  // per node
  std::vector<NodePlan> plan_;  // per node
  // Per dividend from 0: bit i set when the plain number i of the divisors'
  // stretch divides it (0 divides nothing). Empty when not worth keeping.
  std::vector<std::uint64_t> divides_;
  double even_fit_ = 0;
  double bounded_fit_ = 0;
};

#endif  // COMPOSE_QUICK_OPERAND_DRAW_H_
