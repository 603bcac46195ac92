#include "compose/step_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "compose/floor_division.h"
#include "compose/trivial_steps.h"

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

// Calls visit(p) for every multiple p of 100 in [0, max] below 10^digits
// whose decimal digits i from the hundreds up are each at most caps[i] (i
// from the ones up), in ascending order: where the stretches of a box of
// digits start, its two lowest digits left to kLowBoxes.
template <typename Visit>
void HundredsFrom(const std::array<int, StepRules::kMaxDigits>& caps, int digit,
                  long prefix, long scale, long max, Visit& visit) {
  if (digit < 2) {
    visit(prefix);
    return;
  }
  for (int d = 0; d <= caps[digit] && prefix + d * scale <= max; ++d) {
    HundredsFrom(caps, digit - 1, prefix + d * scale, scale / 10, max, visit);
  }
}

template <typename Visit>
void ForEachHundredInBox(const std::array<int, StepRules::kMaxDigits>& caps,
                         int digits, long max, Visit visit) {
  long scale = 1;
  for (int i = 1; i < digits; ++i) scale *= 10;
  if (max >= 0) HundredsFrom(caps, digits - 1, 0, scale, max, visit);
}

// The numbers k below 100 whose ones digit is at most c0 and whose tens
// digit is at most c1, as bits of two words: `up` has bit k, `down` bit
// 99 - k (the same numbers negated, read from -99). Row 10 * c1 + c0.
struct LowBox {
  std::uint64_t up[2];
  std::uint64_t down[2];
};
constexpr auto kLowBoxes = [] {
  std::array<LowBox, 100> boxes{};
  for (int c = 0; c < 100; ++c) {
    for (int k = 0; k < 100; ++k) {
      if (k % 10 <= c % 10 && k / 10 <= c / 10) {
        boxes[c].up[k / 64] |= std::uint64_t{1} << (k % 64);
        boxes[c].down[(99 - k) / 64] |= std::uint64_t{1} << ((99 - k) % 64);
      }
    }
  }
  return boxes;
}();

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
  const long a = left.value;
  const long b = right.value;
  if (!trivial_ &&
      TrivialSteps::IsTrivial(op, {a == 0, a == 1, left.special},
                              {b == 0, b == 1, right.special}, a == b)) {
    return false;
  }
  // Sides within kLimit add, subtract and multiply in 128 bits without
  // overflow.
  constexpr long kLimit = std::numeric_limits<long>::max() / 4;
  if (a > kLimit || a < -kLimit || b > kLimit || b < -kLimit) return false;
  __int128 joined = 0;
  switch (op) {
    case '+':
    case '-':
      if (carry_ != CarryRule::kAny &&
          (a < 0 || b < 0 || (op == '-' && a < b) ||
           (op == '+' ? Carries(a, b) : Borrows(a, b)) !=
               (carry_ == CarryRule::kAll))) {
        return false;
      }
      joined = op == '+' ? static_cast<__int128>(a) + b
                         : static_cast<__int128>(a) - b;
      break;
    case '*':
      joined = static_cast<__int128>(a) * b;
      break;
    case '/':
      if (b == 0 || a % b != 0) return false;
      if (divisor_ && (b < divisor_->min || b > divisor_->max)) return false;
      joined = a / b;
      break;
    default:
      return false;
  }
  if (joined < results_.min || joined > results_.max) return false;
  *value = static_cast<long>(joined);
  return true;
}

IntSet StepRules::Combine(char op, const IntSet& left, const IntSet& right,
                          const IntSet* left_special,
                          const IntSet* right_special) const {
  if (left.empty() || right.empty()) return Results();
  Sides sides{left, right, left_special, right_special};
  if (!trivial_) sides.DropTrivialParts(op);
  IntSet values;
  switch (op) {
    case '+':
      values = Add(sides);
      break;
    case '-':
      values = Subtract(sides);
      break;
    case '*':
      values = Multiply(sides);
      break;
    case '/':
      values = Divide(sides);
      break;
    default:
      return Results();
  }
  // Only a step of equal sides gives its same value: a trivial one unless
  // a side can take that value as a root, square or angle.
  const TrivialSteps::Parts parts = TrivialSteps::Of(op);
  if (!trivial_ && parts.same_sides && !sides.SameValueSpecial()) {
    values.Erase(parts.same_value);
  }
  return values;
}

void StepRules::Sides::DropPlain(IntSet* side, long value) const {
  const IntSet* special = side == &left ? left_special : right_special;
  if (special == nullptr || !special->Contains(value)) side->Erase(value);
}

void StepRules::Sides::DropTrivialParts(char op) {
  const TrivialSteps::Parts parts = TrivialSteps::Of(op);
  if (parts.zero_left) DropPlain(&left, 0);
  if (parts.zero_right) DropPlain(&right, 0);
  if (parts.one_left) DropPlain(&left, 1);
  if (parts.one_right) DropPlain(&right, 1);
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
  IntSet values = Results();
  if (lefts.empty() || rights.empty()) return values;
  const int digits = std::max(DigitCount(rights.Max()), 2);
  const bool all = carry_ == CarryRule::kAll;
  // The right values as they are added (negated for a difference); for
  // "all", those still in play, and the differences, which never fall
  // below 0.
  const IntSet added = op == '+' ? rights : rights.Negated();
  IntSet rest = all ? added : IntSet();
  IntSet differences(std::max(results_.min, 0L), results_.max);
  // Where the stretches of 100 numbers of a's box start in `added`. A
  // stretch may hold right values beyond those that keep the value within
  // the results; their values fall outside and are clipped.
  std::vector<long> starts;
  lefts.ForEach([&](long a) {
    std::array<int, kMaxDigits> caps{};
    long rest_of_a = a;
    for (int i = 0; i < digits; ++i, rest_of_a /= 10) {
      caps[i] =
          static_cast<int>(op == '+' ? 9 - rest_of_a % 10 : rest_of_a % 10);
    }
    const LowBox& low = kLowBoxes[10 * caps[1] + caps[0]];
    const std::uint64_t* mask = op == '+' ? low.up : low.down;
    // Only right values that keep the value within the results count.
    const long max_b =
        op == '+' ? results_.max - a : a - std::max(results_.min, 0L);
    starts.clear();
    ForEachHundredInBox(caps, digits, max_b, [&](long p) {
      starts.push_back(op == '+' ? p : -p - 99);
    });
    if (!all) {
      // The box holds no carry.
      for (const long q : starts) {
        for (int w = 0; w < 2; ++w) {
          values.InsertBits(q + 64 * w + a,
                            added.BitsFrom(q + 64 * w) & mask[w]);
        }
      }
      return;
    }
    for (const long q : starts) {
      for (int w = 0; w < 2; ++w) rest.EraseBits(q + 64 * w, mask[w]);
    }
    (op == '+' ? values : differences).UnionShifted(rest, a);
    for (const long q : starts) {
      for (int w = 0; w < 2; ++w) {
        rest.InsertBits(q + 64 * w, added.BitsFrom(q + 64 * w) & mask[w]);
      }
    }
  });
  if (op == '-' && all) {
    differences.ForEach([&](long value) { values.Insert(value); });
  }
  return values;
}

IntSet StepRules::Add(const Sides& sides) const {
  if (carry_ != CarryRule::kAny) return ColumnwiseOf('+', sides);
  IntSet values = Results();
  AddSums(sides.left, sides.right, &values);
  return values;
}

IntSet StepRules::Subtract(const Sides& sides) const {
  if (carry_ != CarryRule::kAny) return ColumnwiseOf('-', sides);
  IntSet values = Results();
  AddSums(sides.left, sides.right.Negated(), &values);
  return values;
}

IntSet StepRules::Multiply(const Sides& sides) const {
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

IntSet StepRules::Divide(const Sides& sides) const {
  IntSet right = sides.right;
  right.Erase(0);
  if (divisor_) right.KeepWithin(divisor_->min, divisor_->max);
  const IntSet& left = sides.left;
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
  return values;
}
