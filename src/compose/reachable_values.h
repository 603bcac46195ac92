#ifndef COMPOSE_REACHABLE_VALUES_H_
#define COMPOSE_REACHABLE_VALUES_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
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
// values through a cache, which must outlive this object. Not thread-safe.
class ReachableValues {
 public:
  // The values of equal subtrees, shared between the shapes of a section.
  using Cache = std::map<std::string, std::shared_ptr<const IntSet>>;

  ReachableValues(const QuestionShape& shape, const OperandCatalog& operands,
                  const OperandCatalog& divisors, const StepRules& rules,
                  Cache* cache);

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
  struct Pair {
    long left;
    long right;
  };
  const IntSet& Build(int node, Cache* cache);
  // The pairs of child values node `node` joins into `value`.
  std::vector<Pair> PairsFor(int node, long value, long* budget) const;
  bool DrawNode(int node, long value, RecipeRandom* random,
                std::vector<ComposedOperand>* operands,
                std::vector<long>* values) const;
  bool EnumerateNode(int node, long value, long* budget,
                     std::vector<ComposedOperand>* operands,
                     std::vector<long>* values,
                     const std::function<bool()>& then) const;
  const OperandCatalog& CatalogOf(int node) const;

  const QuestionShape& shape_;
  const OperandCatalog& operands_;
  const OperandCatalog& divisors_;
  const StepRules& rules_;
  std::vector<std::shared_ptr<const IntSet>> sets_;
  std::vector<std::vector<long>> members_;
};

#endif  // COMPOSE_REACHABLE_VALUES_H_
