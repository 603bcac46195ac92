#ifndef COMPOSE_STEP_RULES_H_
#define COMPOSE_STEP_RULES_H_

#include <optional>

#include "compose/int_set.h"
#include "compose/recipe.h"

// The rules one step of a whole-number question obeys: the two values it
// joins and the value it gives. A "+" or "-" step obeys the carry rule
// (decided column by column in decimal; with a rule other than any both
// numbers are at least 0, and a "-" takes no more than it has); without
// trivial steps it is none of those of TrivialSteps; a division is exact,
// by a value other than zero, and by a value in the divisor range when the
// section has one; the value lies in the range of results. Holds copies of
// the section's rules only.
class StepRules {
 public:
  // Decimal digits of the largest value a step joins.
  static constexpr int kMaxDigits = 20;

  StepRules(const RecipeSection& section, IntRange results);

  // One side of a step: its value, and whether it is a single root, square
  // or angle.
  struct Side {
    long value;
    bool special = false;
  };

  // True when `op` may join `left` and `right`; stores the value in *value.
  bool Allows(char op, Side left, Side right, long* value) const;
  bool Allows(char op, long left, long right, long* value) const {
    return Allows(op, Side{left}, Side{right}, value);
  }
  // Every value `op` can give on a left value from `left` and a right value
  // from `right` that it may join; `left_special` and `right_special` hold
  // the values a side can also take as a single root, square or angle
  // (nullptr: none).
  IntSet Combine(char op, const IntSet& left, const IntSet& right,
                 const IntSet* left_special = nullptr,
                 const IntSet* right_special = nullptr) const;

  const IntRange& results() const { return results_; }
  // True when trivial steps (+ 0, * 1, a - a, ...) are allowed.
  bool trivial() const { return trivial_; }
  // The range of every divisor, when the section has one.
  const std::optional<IntRange>& divisor() const { return divisor_; }

  // True when adding a and b carries in some decimal column; REQUIRES:
  // a, b >= 0.
  static bool Carries(long a, long b);
  // True when a - b borrows in some decimal column; REQUIRES: a >= b >= 0.
  static bool Borrows(long a, long b);

 private:
  // The sides of one step as Combine takes them.
  struct Sides {
    IntSet left;
    IntSet right;
    const IntSet* left_special;
    const IntSet* right_special;
    // Removes `value` from a side unless that side can take it as a single
    // root, square or angle.
    void DropPlain(IntSet* side, long value) const;
    // True when some value both sides can take is one either can take as a
    // root, square or angle: a - a, a / a then are no trivial steps.
    bool SameValueSpecial() const;
    // Removes from the sides the plain values that make a step of `op`
    // trivial.
    void DropTrivialParts(char op);
  };
  IntSet Add(const Sides& sides) const;
  IntSet Subtract(const Sides& sides) const;
  IntSet Multiply(const Sides& sides) const;
  IntSet Divide(const Sides& sides) const;
  // The sums (op '+') or differences (op '-') under a carry rule other
  // than any. For a left value a the right values that carry in no column
  // form a box of digits (each at most 9 less a's digit for a sum, at most
  // a's digit for a difference): "none" takes those, "all" every other
  // right value at once by a shifted union.
  IntSet ColumnwiseOf(char op, const Sides& sides) const;
  IntSet Results() const { return IntSet(results_.min, results_.max); }

  CarryRule carry_;
  bool trivial_;
  std::optional<IntRange> divisor_;
  IntRange results_;
};

#endif  // COMPOSE_STEP_RULES_H_
