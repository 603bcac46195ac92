#include "compose/step_rules.h"

#include <algorithm>
#include <limits>

namespace {

// Floor and ceiling of a / b for b != 0.
long FloorDiv(long a, long b) {
  long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
long CeilDiv(long a, long b) { return -FloorDiv(-a, b); }

// Sets that leave out zero, one or both.
IntSet Without(IntSet set, long value) {
  set.Erase(value);
  return set;
}
IntSet NonNegative(const IntSet& set) {
  IntSet kept(std::max(set.lo(), 0L), set.hi());
  set.ForEachIn(0, set.hi(), [&](long value) { kept.Insert(value); });
  return kept;
}

}  // namespace

StepRules::StepRules(const RecipeSection& section, IntRange results)
    : carry_(section.carry),
      trivial_(section.trivial),
      divisor_(section.divisor),
      results_(results) {}

bool StepRules::Carries(long a, long b) {
  for (; a > 0 || b > 0; a /= 10, b /= 10) {
    if (a % 10 + b % 10 >= 10) return true;
  }
  return false;
}

bool StepRules::Borrows(long a, long b) {
  for (; b > 0; a /= 10, b /= 10) {
    if (a % 10 < b % 10) return true;
  }
  return false;
}

bool StepRules::Allows(char op, long left, long right, long* value) const {
  constexpr long kLimit = std::numeric_limits<long>::max() / 4;
  if (left > kLimit || left < -kLimit || right > kLimit || right < -kLimit) {
    return false;
  }
  switch (op) {
    case '+':
      if (!trivial_ && (left == 0 || right == 0)) return false;
      if (carry_ != CarryRule::kAny &&
          (left < 0 || right < 0 ||
           Carries(left, right) != (carry_ == CarryRule::kAll))) {
        return false;
      }
      *value = left + right;
      break;
    case '-':
      if (!trivial_ && (right == 0 || left == right)) return false;
      if (carry_ != CarryRule::kAny &&
          (right < 0 || left < right ||
           Borrows(left, right) != (carry_ == CarryRule::kAll))) {
        return false;
      }
      *value = left - right;
      break;
    case '*':
      if (!trivial_ && (left == 0 || left == 1 || right == 0 || right == 1)) {
        return false;
      }
      if (left != 0 && std::abs(right) > kLimit / std::abs(left)) return false;
      *value = left * right;
      break;
    case '/':
      if (right == 0 || left % right != 0) return false;
      if (!trivial_ && (right == 1 || left == right || left == 0)) {
        return false;
      }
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

IntSet StepRules::Combine(char op, const IntSet& left,
                          const IntSet& right) const {
  if (left.empty() || right.empty()) return Results();
  switch (op) {
    case '+':
      return Add(left, right);
    case '-':
      return Subtract(left, right);
    case '*':
      return Multiply(left, right);
    case '/':
      return Divide(left, right);
  }
  return Results();
}

template <typename Joins>
IntSet StepRules::PairwiseOf(const IntSet& left, const IntSet& right,
                             Joins joins) const {
  IntSet values = Results();
  left.ForEach([&](long a) {
    right.ForEach([&](long b) {
      long value = 0;
      if (joins(a, b, &value)) values.Insert(value);
    });
  });
  return values;
}

IntSet StepRules::Add(IntSet left, IntSet right) const {
  if (!trivial_) {
    left.Erase(0);
    right.Erase(0);
  }
  if (carry_ != CarryRule::kAny) {
    return PairwiseOf(
        NonNegative(left), NonNegative(right),
        [&](long a, long b, long* value) { return Allows('+', a, b, value); });
  }
  IntSet values = Results();
  left.ForEach([&](long a) { values.UnionShifted(right, a); });
  return values;
}

IntSet StepRules::Subtract(IntSet left, IntSet right) const {
  if (!trivial_) right.Erase(0);
  if (carry_ != CarryRule::kAny) {
    return PairwiseOf(
        NonNegative(left), NonNegative(right),
        [&](long a, long b, long* value) { return Allows('-', a, b, value); });
  }
  IntSet values = Results();
  const IntSet negated = right.Negated();
  left.ForEach([&](long a) { values.UnionShifted(negated, a); });
  // a - b is 0 only for a == b: trivial.
  return trivial_ ? values : Without(values, 0);
}

IntSet StepRules::Multiply(IntSet left, IntSet right) const {
  if (!trivial_) {
    for (long unit : {0L, 1L}) {
      left.Erase(unit);
      right.Erase(unit);
    }
  }
  IntSet values = Results();
  if (right.empty()) return values;
  left.ForEach([&](long a) {
    if (a == 0) {
      values.Insert(0);
      return;
    }
    const long lo = a > 0 ? CeilDiv(results_.min, a) : CeilDiv(results_.max, a);
    const long hi =
        a > 0 ? FloorDiv(results_.max, a) : FloorDiv(results_.min, a);
    right.ForEachIn(lo, hi, [&](long b) { values.Insert(a * b); });
  });
  return values;
}

IntSet StepRules::Divide(IntSet left, IntSet right) const {
  right.Erase(0);
  if (divisor_) right.KeepWithin(divisor_->min, divisor_->max);
  if (!trivial_) {
    right.Erase(1);
    left.Erase(0);
  }
  IntSet values = Results();
  if (left.empty()) return values;
  const long left_min = left.Min();
  const long left_max = left.Max();
  right.ForEach([&](long b) {
    long lo = std::max(b > 0 ? CeilDiv(left_min, b) : CeilDiv(left_max, b),
                       results_.min);
    long hi = std::min(b > 0 ? FloorDiv(left_max, b) : FloorDiv(left_min, b),
                       results_.max);
    for (long q = lo; q <= hi; ++q) {
      if (left.Contains(q * b)) values.Insert(q);
    }
  });
  // a / a is the only way to 1.
  return trivial_ ? values : Without(values, 1);
}
