#ifndef COMPOSE_TRIVIAL_STEPS_H_
#define COMPOSE_TRIVIAL_STEPS_H_

// The trivial-step rule, written once for every part that draws or checks
// a step: unless a section allows trivial steps (trivial = true), no step is
// + 0, - 0, * 0, * 1, / 1, a - a, a / a or 0 / a, and no division with a
// remainder has a quotient of 0 ("3 / 5 = ?……?"). It is judged on the values
// of the two sides, computed ones included ("(5 - 4) * 7" is * 1), but a side
// that is a single root, square or angle ("sqrt(1)", "cos(90°)") is never the
// trivial part: knowing its value is the exercise. The whole-number steps,
// the sets of values a part of a shape can reach, the general draws and the
// last check all read this table. Holds no state.
class TrivialSteps {
 public:
  // Which parts make a step of operator `op` trivial.
  struct Parts {
    char op;
    bool zero_left;   // 0 op b
    bool zero_right;  // a op 0
    bool one_left;    // 1 op b
    bool one_right;   // a op 1
    // a op a, which gives `same_value`; no step of unequal sides gives it.
    bool same_sides;
    long same_value;
  };
  static constexpr Parts kTable[] = {
      {'+', true, true, false, false, false, 0},
      {'-', false, true, false, false, true, 0},
      {'*', true, true, true, true, false, 0},
      {'/', true, false, false, true, true, 1},
  };

  // The parts of `op`; none for any other byte.
  static constexpr Parts Of(char op) {
    for (const Parts& parts : kTable) {
      if (parts.op == op) return parts;
    }
    return {op, false, false, false, false, false, 0};
  }

  // One side of a step as the rule sees it.
  struct Side {
    bool zero;
    bool one;
    bool special;  // a single root, square or angle
  };

  // True when joining `left` and `right` by `op` is a trivial step; `same`
  // tells whether the two sides are equal.
  static constexpr bool IsTrivial(char op, Side left, Side right, bool same) {
    const Parts parts = Of(op);
    const bool plain_left = !left.special;
    const bool plain_right = !right.special;
    return (parts.zero_left && plain_left && left.zero) ||
           (parts.zero_right && plain_right && right.zero) ||
           (parts.one_left && plain_left && left.one) ||
           (parts.one_right && plain_right && right.one) ||
           (parts.same_sides && plain_left && plain_right && same);
  }

  // The least quotient of a division with a remainder that is not trivial:
  // a quotient of 0 is.
  static constexpr long kLeastRemainderQuotient = 1;

  // How near a value known only as a decimal (the sine of 17°) must come to
  // 0, to 1 or to another value (relative to its size beyond 1) to count as
  // it, for this rule and for division by zero, so that a rule that forbids
  // a value errs on the safe side.
  static constexpr long double kNear = 1e-9L;

 private:
  TrivialSteps() = delete;
  TrivialSteps(const TrivialSteps&) = delete;
  TrivialSteps& operator=(const TrivialSteps&) = delete;
};

#endif  // COMPOSE_TRIVIAL_STEPS_H_
