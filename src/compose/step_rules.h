#ifndef COMPOSE_STEP_RULES_H_
#define COMPOSE_STEP_RULES_H_

#include <limits>
#include <optional>

#include "compose/int_set.h"
#include "compose/recipe.h"

// The rules one step of a whole-number question obeys: the two values it
// joins and the value it gives. A "+" or "-" step obeys the carry rule
// (decided column by column in decimal; with a rule other than any both
// numbers are at least 0, and a "-" takes no more than it has); without
// trivial steps there is no + 0, - 0, * 0, * 1, / 1, a - a, a / a, 0 / a,
// judged on the values of the sides, where a side that is a single root,
// square or angle (sqrt(1), cos(90°)) is never the trivial part: knowing
// its value is the exercise; a division is exact, by a value other than
// zero, and by a value in the divisor range when the section has one; the
// value lies in the range of results. Holds copies of the section's rules
// only.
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
  // The same for the operator kOp, known where it is called.
  template <char kOp>
  bool Allows(Side left, Side right, long* value) const;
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
  };
  IntSet Add(Sides sides) const;
  IntSet Subtract(Sides sides) const;
  IntSet Multiply(Sides sides) const;
  IntSet Divide(Sides sides) const;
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

template <char kOp>
inline bool StepRules::Allows(Side left_side, Side right_side,
                              long* value) const {
  const long left = left_side.value;
  const long right = right_side.value;
  // The trivial parts, as plain values only.
  const bool left_zero = !left_side.special && left == 0;
  const bool right_zero = !right_side.special && right == 0;
  const bool left_one = !left_side.special && left == 1;
  const bool right_one = !right_side.special && right == 1;
  const bool same = !left_side.special && !right_side.special && left == right;
  constexpr long kLimit = std::numeric_limits<long>::max() / 4;
  if (left > kLimit || left < -kLimit || right > kLimit || right < -kLimit) {
    return false;
  }
  switch (kOp) {
    case '+':
      if (!trivial_ && (left_zero || right_zero)) return false;
      if (carry_ != CarryRule::kAny &&
          (left < 0 || right < 0 ||
           Carries(left, right) != (carry_ == CarryRule::kAll))) {
        return false;
      }
      *value = left + right;
      break;
    case '-':
      if (!trivial_ && (right_zero || same)) return false;
      if (carry_ != CarryRule::kAny &&
          (right < 0 || left < right ||
           Borrows(left, right) != (carry_ == CarryRule::kAll))) {
        return false;
      }
      *value = left - right;
      break;
    case '*':
      if (!trivial_ && (left_zero || left_one || right_zero || right_one)) {
        return false;
      }
      // Sides within kLimit multiply in 128 bits without overflow.
      {
        const __int128 product = static_cast<__int128>(left) * right;
        if (product > kLimit || product < -kLimit) return false;
        *value = static_cast<long>(product);
      }
      break;
    case '/':
      if (right == 0 || left % right != 0) return false;
      if (!trivial_ && (right_one || same || left_zero)) return false;
      if (divisor_ && (right < divisor_->min || right > divisor_->max)) {
        return false;
      }
      *value = left / right;
      break;
    default:
      return false;
  }
  return *value >= results_.min && *value <= results_.max;
}

#endif  // COMPOSE_STEP_RULES_H_
