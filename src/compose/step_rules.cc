#include "compose/step_rules.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "compose/floor_division.h"

namespace {

IntSet NonNegative(const IntSet& set) {
  IntSet kept(std::max(set.lo(), 0L), set.hi());
  set.ForEachIn(0, set.hi(), [&](long value) { kept.Insert(value); });
  return kept;
}

// values |= { a + b : a in left, b in right }: by runs of consecutive
// members where they are few (a run of sums for each two runs), else by a
// shifted union for each left member.
void AddSums(const IntSet& left, const IntSet& right, IntSet* values) {
  const std::vector<std::pair<long, long>> left_runs = left.Runs();
  const std::vector<std::pair<long, long>> right_runs = right.Runs();
  if (static_cast<long>(left_runs.size() * right_runs.size()) > left.Size()) {
    left.ForEach([&](long a) { values->UnionShifted(right, a); });
    return;
  }
  for (const auto& [a_first, a_last] : left_runs) {
    for (const auto& [b_first, b_last] : right_runs) {
      values->InsertRange(a_first + b_first, a_last + b_last);
    }
  }
}

int DigitCount(long n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Calls visit(b) for every b in [0, max] below 10^digits whose decimal
// digit i is at most caps[i] (i from the ones up), in ascending order.
template <typename Visit>
void BoxFrom(const std::array<int, StepRules::kMaxDigits>& caps, int digit,
             long prefix, long scale, long max, Visit& visit) {
  if (digit < 0) {
    visit(prefix);
    return;
  }
  for (int d = 0; d <= caps[digit] && prefix + d * scale <= max; ++d) {
    BoxFrom(caps, digit - 1, prefix + d * scale, scale / 10, max, visit);
  }
}

template <typename Visit>
void ForEachInBox(const std::array<int, StepRules::kMaxDigits>& caps,
                  int digits, long max, Visit visit) {
  long scale = 1;
  for (int i = 1; i < digits; ++i) scale *= 10;
  if (max >= 0) BoxFrom(caps, digits - 1, 0, scale, max, visit);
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

bool StepRules::Allows(char op, Side left, Side right, long* value) const {
  switch (op) {
    case '+':
      return Allows<'+'>(left, right, value);
    case '-':
      return Allows<'-'>(left, right, value);
    case '*':
      return Allows<'*'>(left, right, value);
    case '/':
      return Allows<'/'>(left, right, value);
  }
  return false;
}

IntSet StepRules::Combine(char op, const IntSet& left, const IntSet& right,
                          const IntSet* left_special,
                          const IntSet* right_special) const {
  if (left.empty() || right.empty()) return Results();
  Sides sides{left, right, left_special, right_special};
  switch (op) {
    case '+':
      return Add(std::move(sides));
    case '-':
      return Subtract(std::move(sides));
    case '*':
      return Multiply(std::move(sides));
    case '/':
      return Divide(std::move(sides));
  }
  return Results();
}

void StepRules::Sides::DropPlain(IntSet* side, long value) const {
  const IntSet* special = side == &left ? left_special : right_special;
  if (special == nullptr || !special->Contains(value)) side->Erase(value);
}

bool StepRules::Sides::SameValueSpecial() const {
  bool found = false;
  for (const IntSet* special : {left_special, right_special}) {
    if (special == nullptr) continue;
    special->ForEach(
        [&](long v) { found |= left.Contains(v) && right.Contains(v); });
  }
  return found;
}

IntSet StepRules::ColumnwiseOf(char op, const Sides& sides) const {
  const IntSet lefts = NonNegative(sides.left);
  const IntSet rights = NonNegative(sides.right);
  // a - a is trivial unless a side can be a root, square or angle.
  auto special = [&](long v) {
    return (sides.left_special && sides.left_special->Contains(v)) ||
           (sides.right_special && sides.right_special->Contains(v));
  };
  IntSet values = Results();
  if (lefts.empty() || rights.empty()) return values;
  const int digits = DigitCount(rights.Max());
  const bool all = carry_ == CarryRule::kAll;
  // For "all": the right values still in play, as they are added (negated
  // for a difference), and the differences, which never fall below 0.
  IntSet rest = op == '+' ? rights : rights.Negated();
  IntSet differences(std::max(results_.min, 0L), results_.max);
  std::vector<long> boxed;
  lefts.ForEach([&](long a) {
    std::array<int, kMaxDigits> caps{};
    long rest_of_a = a;
    for (int i = 0; i < digits; ++i, rest_of_a /= 10) {
      caps[i] =
          static_cast<int>(op == '+' ? 9 - rest_of_a % 10 : rest_of_a % 10);
    }
    // Only right values that keep the value within the results count.
    const long max_b =
        op == '+' ? results_.max - a : a - std::max(results_.min, 0L);
    boxed.clear();
    ForEachInBox(caps, digits, max_b, [&](long b) {
      if (rights.Contains(b)) boxed.push_back(b);
    });
    if (!all) {
      // The box holds no carry, and a - a, the one trivial difference left,
      // gives 0.
      for (long b : boxed) {
        const long value = op == '+' ? a + b : a - b;
        if (op == '-' && value == 0 && !trivial_ && !special(a)) continue;
        values.Insert(value);
      }
      return;
    }
    for (long b : boxed) rest.Erase(op == '+' ? b : -b);
    (op == '+' ? values : differences).UnionShifted(rest, a);
    for (long b : boxed) rest.Insert(op == '+' ? b : -b);
  });
  if (op == '-' && all) {
    differences.ForEach([&](long value) { values.Insert(value); });
  }
  return values;
}

IntSet StepRules::Add(Sides sides) const {
  if (!trivial_) {
    sides.DropPlain(&sides.left, 0);
    sides.DropPlain(&sides.right, 0);
  }
  if (carry_ != CarryRule::kAny) return ColumnwiseOf('+', sides);
  IntSet values = Results();
  AddSums(sides.left, sides.right, &values);
  return values;
}

IntSet StepRules::Subtract(Sides sides) const {
  if (!trivial_) sides.DropPlain(&sides.right, 0);
  if (carry_ != CarryRule::kAny) return ColumnwiseOf('-', sides);
  IntSet values = Results();
  AddSums(sides.left, sides.right.Negated(), &values);
  // a - b is 0 only for a == b: trivial unless a side is a root, square or
  // angle.
  if (!trivial_ && !sides.SameValueSpecial()) values.Erase(0);
  return values;
}

IntSet StepRules::Multiply(Sides sides) const {
  if (!trivial_) {
    for (long unit : {0L, 1L}) {
      sides.DropPlain(&sides.left, unit);
      sides.DropPlain(&sides.right, unit);
    }
  }
  const IntSet& right = sides.right;
  IntSet values = Results();
  if (right.empty()) return values;
  sides.left.ForEach([&](long a) {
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

IntSet StepRules::Divide(Sides sides) const {
  sides.right.Erase(0);
  if (divisor_) sides.right.KeepWithin(divisor_->min, divisor_->max);
  if (!trivial_) {
    sides.DropPlain(&sides.right, 1);
    sides.DropPlain(&sides.left, 0);
  }
  const IntSet& left = sides.left;
  IntSet values = Results();
  if (left.empty()) return values;
  const long left_min = left.Min();
  const long left_max = left.Max();
  sides.right.ForEach([&](long b) {
    long lo = std::max(b > 0 ? CeilDiv(left_min, b) : CeilDiv(left_max, b),
                       results_.min);
    long hi = std::min(b > 0 ? FloorDiv(left_max, b) : FloorDiv(left_min, b),
                       results_.max);
    for (long q = lo; q <= hi; ++q) {
      if (left.Contains(q * b)) values.Insert(q);
    }
  });
  // a / a is the only way to 1: trivial unless a side is a root, square or
  // angle.
  if (!trivial_ && !sides.SameValueSpecial()) values.Erase(1);
  return values;
}
