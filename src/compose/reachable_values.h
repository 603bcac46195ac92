#ifndef COMPOSE_REACHABLE_VALUES_H_
#define COMPOSE_REACHABLE_VALUES_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compose/int_set.h"
#include "compose/operand_catalog.h"
#include "compose/question_shape.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"

// For whole-number questions of one shape: the values each part of the
// shape can take while every step obeys its rules, found exactly by
// building them up from the operands, and questions drawn top-down from
// them, so that every draw fits. Parts with the same signature share their
// values through a cache, which must outlive this object. Not thread-safe:
// drawing remembers the ways of the values it weighs.
class ReachableValues {
 public:
  // The values of equal subtrees, shared between the shapes of a section.
  using Cache = std::map<std::string, std::shared_ptr<const IntSet>>;

  // `box`: the operand that is the box of an unknown (-1: none). It is a
  // plain number, and no step on its way to the answer multiplies it by 0
  // or divides 0 by it, so that its value is the one solution.
  ReachableValues(const QuestionShape& shape, const OperandCatalog& operands,
                  const OperandCatalog& divisors, const StepRules& rules,
                  int box, Cache* cache);

  // The values of the whole question; empty when no question of the shape
  // obeys the rules.
  const IntSet& answers() const { return *sets_[shape_.root()]; }

  // Draws operands for every place, giving the question the value `answer`
  // (a member of answers()), and stores them in *operands (one per place)
  // and the value of every node in *values. False only when the values
  // found and the rules disagree, which is a bug.
  bool Draw(long answer, RecipeRandom* random,
            std::vector<ComposedOperand>* operands,
            std::vector<long>* values) const;

  // Calls emit(operands, values) for every question of the shape whose
  // answer is `answer`, until emit returns false or `*budget` steps of
  // work are spent (each step lowers it). False when stopped early.
  using Emit = std::function<bool(const std::vector<ComposedOperand>&,
                                  const std::vector<long>&)>;
  bool Enumerate(long answer, long* budget, const Emit& emit) const;

 private:
  // Two child values a node joins, with the choices of which side is a
  // single root, square or angle that the rules allow: bit (l + 2 r) for
  // l, r in {0: plain, 1: special}.
  struct Pair {
    long left;
    long right;
    int kinds;
  };
  const IntSet& Build(int node, Cache* cache);
  // The cache key of the subtree at `node`: its shape, divisors and box.
  std::string Key(int node) const;
  // True when the box, on node `node`'s way to the answer, must not meet a
  // value of 0 on side `side` (0 left, 1 right).
  bool NonZeroFor(int node, int side) const;
  // The pairs of child values node `node` joins into `value`.
  std::vector<Pair> PairsFor(int node, long value, long* budget) const;
  // The ways node `node` can take `value` one level down: the operands of
  // a leaf, the pairs of an inner node (at least 1; counted within a budget).
  long Ways(int node, long value) const;
  // The index of a pair of `pairs` (those of node `node`), drawn in
  // proportion to the ways of their sides when they are few.
  long DrawPair(int node, const std::vector<Pair>& pairs,
                RecipeRandom* random) const;
  // The values a leaf can take as a root, square or angle; nullptr for an
  // inner node.
  const IntSet* SpecialOf(int node) const;
  // The allowed choices of special sides (as in Pair) for node `node`
  // joining a and b into `value`; 0 when the rules allow none.
  int KindsFor(int node, long a, long b, long value) const;
  // What a leaf must be when chosen plain or special; any for inner nodes.
  OperandCatalog::Kinds KindOf(int node, bool special) const;
  // The operands of that kind a leaf has for `value`; 1 for inner nodes.
  long WaysOfKind(int node, long value, bool special) const;
  bool DrawNode(int node, long value, OperandCatalog::Kinds kinds,
                RecipeRandom* random, std::vector<ComposedOperand>* operands,
                std::vector<long>* values) const;
  bool EnumerateNode(int node, long value, OperandCatalog::Kinds kinds,
                     long* budget, std::vector<ComposedOperand>* operands,
                     std::vector<long>* values,
                     const std::function<bool()>& then) const;
  const OperandCatalog& CatalogOf(int node) const;

  const QuestionShape& shape_;
  const OperandCatalog& operands_;
  const OperandCatalog& divisors_;
  const StepRules& rules_;
  const int box_;
  std::vector<bool> holds_box_;  // per node: the box lies in its subtree
  std::vector<std::shared_ptr<const IntSet>> sets_;
  std::vector<std::vector<long>> members_;
  // Per node, Ways of the values counted so far.
  mutable std::vector<std::unordered_map<long, long>> ways_;
};

#endif  // COMPOSE_REACHABLE_VALUES_H_
