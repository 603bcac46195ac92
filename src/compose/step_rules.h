#ifndef COMPOSE_STEP_RULES_H_
#define COMPOSE_STEP_RULES_H_

#include "compose/int_set.h"
#include "compose/recipe.h"

// The rules one step of a whole-number question obeys: the two values it
// joins and the value it gives. A "+" or "-" step obeys the carry rule
// (decided column by column in decimal; with a rule other than any both
// numbers are at least 0, and a "-" takes no more than it has); without
// trivial steps there is no + 0, - 0, * 0, * 1, / 1, a - a, a / a, 0 / a;
// a division is exact, by a value other than zero, and by a value in the
// divisor range when the section has one; the value lies in the range of
// results. Holds copies of the section's rules only.
class StepRules {
 public:
  StepRules(const RecipeSection& section, IntRange results);

  // True when `op` may join `left` and `right`; stores the value in *value.
  bool Allows(char op, long left, long right, long* value) const;
  // Every value `op` can give on a left value from `left` and a right value
  // from `right` that it may join.
  IntSet Combine(char op, const IntSet& left, const IntSet& right) const;

  const IntRange& results() const { return results_; }

  // True when adding a and b carries in some decimal column; REQUIRES:
  // a, b >= 0.
  static bool Carries(long a, long b);
  // True when a - b borrows in some decimal column; REQUIRES: a >= b >= 0.
  static bool Borrows(long a, long b);

 private:
  IntSet Add(IntSet left, IntSet right) const;
  IntSet Subtract(IntSet left, IntSet right) const;
  IntSet Multiply(IntSet left, IntSet right) const;
  IntSet Divide(IntSet left, IntSet right) const;
  // The sums (or differences) over every pair, or only those a carry test
  // `decides` when the carry rule is not any.
  template <typename Joins>
  IntSet PairwiseOf(const IntSet& left, const IntSet& right, Joins joins) const;
  IntSet Results() const { return IntSet(results_.min, results_.max); }

  CarryRule carry_;
  bool trivial_;
  std::optional<IntRange> divisor_;
  IntRange results_;
};

#endif  // COMPOSE_STEP_RULES_H_
