#include "compose/quick_operand_draw.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "compose/floor_division.h"

namespace {

// The fixed run of draws that measures how often they fit.
constexpr int kTrialDraws = 512;
constexpr std::uint64_t kTrialSeed = 0x5eed'0f'd4a3;
// The most operands a shape has.
constexpr int kMaxPlaces = 16;
// Divisor places of at most this many numbers are searched for the
// divisors of a dividend; larger ones are drawn evenly and left to the
// check of the step.
constexpr long kMaxDivisorSearch = 64;
// Dividends up to this are looked up in a table of the divisors that divide
// them (8 bytes each); larger ones are searched.
constexpr long kMaxTabledDividend = 4095;
// Values outside this bound are never narrowed to; a step's rules refuse
// them all the same.
constexpr long kBound = std::numeric_limits<long>::max() / 4;

// The x with v * x in [lo, hi], as [*x_lo, *x_hi]; every x when v is 0
// and 0 lies in [lo, hi].
inline void ProductBounds(long v, long lo, long hi, long* x_lo, long* x_hi) {
  if (v == 0) {
    *x_lo = lo <= 0 && hi >= 0 ? -kBound : 1;
    *x_hi = lo <= 0 && hi >= 0 ? kBound : 0;
  } else if (v > 0) {
    *x_lo = CeilDiv(lo, v);
    *x_hi = FloorDiv(hi, v);
  } else {
    *x_lo = CeilDiv(hi, v);
    *x_hi = FloorDiv(lo, v);
  }
}

long Clamp(long v) { return std::clamp(v, -kBound, kBound); }

}  // namespace

QuickOperandDraw::QuickOperandDraw(const QuestionShape& shape,
                                   const OperandCatalog& operands,
                                   const OperandCatalog& divisors,
                                   const StepRules& rules, int box,
                                   IntRange answers)
    : shape_(shape),
      rules_(rules),
      answers_(answers),
      plain_(OperandPlace::Of(operands, false)),
      divisor_(OperandPlace::Of(divisors, false)),
      box_plain_(OperandPlace::Of(operands, true)),
      box_divisor_(OperandPlace::Of(divisors, true)) {
  const std::vector<QuestionShape::Node>& nodes = shape.nodes();
  places_.assign(nodes.size(), nullptr);
  // Per inner node: the child that must not be 0 for the box to have one
  // solution; -1 for none.
  std::vector<int> non_zero(nodes.size(), -1);
  std::vector<bool> holds_box(nodes.size(), false);
  bool empty_place = false;
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = nodes[node];
    if (n.op == 0) {
      holds_box[node] = n.leaf == box;
      places_[node] = n.leaf == box ? (n.divisor ? &box_divisor_ : &box_plain_)
                      : n.divisor   ? &divisor_
                                    : &plain_;
      empty_place |= places_[node]->size() == 0;
      continue;
    }
    holds_box[node] = holds_box[n.left] || holds_box[n.right];
    if (!holds_box[node]) continue;
    // x * 0 has every x for a solution, and so has 0 / x.
    const bool box_right = holds_box[n.right];
    if (n.op == '*') non_zero[node] = box_right ? n.left : n.right;
    if (n.op == '/' && box_right) non_zero[node] = n.left;
  }
  if (empty_place || shape.operand_count() > kMaxPlaces) return;
  FindBounds();
  MakePlan(non_zero);
  TabulateDivisors();
  even_fit_ = Measure(Way::kEven);
  bounded_fit_ = Measure(Way::kBounded);
}

void QuickOperandDraw::FindBounds() {
  const std::vector<QuestionShape::Node>& nodes = shape_.nodes();
  const IntRange& results = rules_.results();
  bounds_.assign(nodes.size(), Bounds{-kBound, kBound});
  // Per node: the least plain number that is not the trivial part of the
  // step above it (0 where any is).
  std::vector<long> least(nodes.size(), 0);
  if (!rules_.trivial()) {
    for (int node = 0; node <= shape_.root(); ++node) {
      const QuestionShape::Node& n = nodes[node];
      if (n.op == 0) continue;
      // No + 0, - 0, * 0, * 1, / 1 and 0 / a.
      least[n.left] = n.op == '*' ? 2 : n.op == '-' ? 0 : 1;
      least[n.right] = n.op == '*' || n.op == '/' ? 2 : 1;
    }
  }
  for (int node = 0; node <= shape_.root(); ++node) {
    const QuestionShape::Node& n = nodes[node];
    Bounds& b = bounds_[node];
    if (n.op == 0) {
      const OperandPlace& place = *places_[node];
      b = {kBound, -kBound};
      if (place.plain_count > 0) {
        b = {place.plain_lo, place.plain_lo + place.plain_count - 1};
      }
      // Plain numbers that would be the trivial part of the step are left
      // out, but for the box, which keeps every number of its place; a
      // root, square or angle is never the trivial part, and widens the
      // bounds again to its value.
      const bool box = &place == &box_plain_ || &place == &box_divisor_;
      if (!box) b.lo = std::max(b.lo, least[node]);
      for (const OperandPlace::Special& special : place.special) {
        b.lo = std::min(b.lo, special.value);
        b.hi = std::max(b.hi, special.value);
      }
      continue;
    }
    const Bounds& l = bounds_[n.left];
    const Bounds& r = bounds_[n.right];
    switch (n.op) {
      case '+':
        b = {Clamp(l.lo + r.lo), Clamp(l.hi + r.hi)};
        break;
      case '-':
        b = {Clamp(l.lo - r.hi), Clamp(l.hi - r.lo)};
        break;
      case '*': {
        // Corners of bounds within 10^8 of 0 multiply without overflow.
        const long corners[] = {Clamp(l.lo * r.lo), Clamp(l.lo * r.hi),
                                Clamp(l.hi * r.lo), Clamp(l.hi * r.hi)};
        b = {*std::min_element(std::begin(corners), std::end(corners)),
             *std::max_element(std::begin(corners), std::end(corners))};
        break;
      }
      default:
        // A quotient is no larger in size than its dividend.
        b = {-std::max(std::abs(l.lo), std::abs(l.hi)),
             std::max(std::abs(l.lo), std::abs(l.hi))};
        break;
    }
    b.lo = std::max(b.lo, results.min);
    b.hi = std::min(b.hi, results.max);
  }
}

void QuickOperandDraw::MakePlan(const std::vector<int>& non_zero) {
  const std::vector<QuestionShape::Node>& nodes = shape_.nodes();
  plan_.assign(nodes.size(), NodePlan());
  for (int node = 0; node <= shape_.root(); ++node) {
    const QuestionShape::Node& n = nodes[node];
    NodePlan& p = plan_[node];
    p.bounds = bounds_[node];
    p.op = n.op;
    if (n.op == 0) {
      p.place = places_[node];
      p.leaf = n.leaf;
      continue;
    }
    const bool left_leaf = nodes[n.left].op == 0;
    const bool right_leaf = nodes[n.right].op == 0;
    // The right side second, unless only it is a subtree.
    p.right_second = right_leaf || !left_leaf;
    p.first = p.right_second ? n.left : n.right;
    p.second = p.right_second ? n.right : n.left;
    p.second_leaf = nodes[p.second].op == 0;
    p.second_bounds = bounds_[p.second];
    p.non_zero = non_zero[node];
  }
}

void QuickOperandDraw::TabulateDivisors() {
  if (divisor_.plain_count == 0 || divisor_.plain_count > 64) return;
  long largest = -1;  // the largest dividend a single divisor meets
  for (const QuestionShape::Node& n : shape_.nodes()) {
    if (n.op == '/' && shape_.nodes()[n.right].op == 0) {
      largest = std::max(largest, bounds_[n.left].hi);
    }
  }
  largest = std::min(largest, kMaxTabledDividend);
  if (largest < 0) return;
  divides_.assign(largest + 1, 0);
  for (long i = 0; i < divisor_.plain_count; ++i) {
    const long d = divisor_.plain_lo + i;
    if (d <= 0) continue;  // a divisor at most 0 never fits a dividend >= 0
    for (long m = 0; m <= largest; m += d) divides_[m] |= std::uint64_t{1} << i;
  }
}

double QuickOperandDraw::Measure(Way way) const {
  RecipeRandom trial(kTrialSeed);
  ComposedOperand operands[kMaxPlaces];
  long values[2 * kMaxPlaces];
  bool special[2 * kMaxPlaces];
  const Room room{operands, values, special};
  int fitted = 0;
  for (int i = 0; i < kTrialDraws; ++i) {
    fitted += TryOnce(way, &trial, room) ? 1 : 0;
  }
  return static_cast<double>(fitted) / kTrialDraws;
}

bool QuickOperandDraw::TryEven(RecipeRandom* random, const Room& room) const {
  const std::vector<QuestionShape::Node>& nodes = shape_.nodes();
  for (int node = 0; node <= shape_.root(); ++node) {
    const QuestionShape::Node& n = nodes[node];
    if (n.op == 0) {
      const OperandPlace& place = *places_[node];
      place.At(random->Uniform(0, place.size() - 1), &room.operands[n.leaf],
               &room.values[node], &room.special[node]);
    } else if (!Join(node, room)) {
      return false;
    }
  }
  return true;
}

bool QuickOperandDraw::TryOnce(Way way, RecipeRandom* random,
                               const Room& room) const {
  const IntRange& results = rules_.results();
  const bool drawn =
      way == Way::kEven
          ? TryEven(random, room)
          : DrawBounded(shape_.root(), std::max(results.min, answers_.min),
                        std::min(results.max, answers_.max), random, room);
  if (!drawn) return false;
  const long answer = room.values[shape_.root()];
  return answer >= answers_.min && answer <= answers_.max;
}

bool QuickOperandDraw::DrawLeaf(int node, long lo, long hi,
                                RecipeRandom* random, const Room& room) const {
  const NodePlan& p = plan_[node];
  const OperandPlace& place = *p.place;
  const long plain_lo = std::max(lo, place.plain_lo);
  const long plain_hi = std::min(hi, place.plain_lo + place.plain_count - 1);
  const long plain = std::max(0L, plain_hi - plain_lo + 1);
  if (place.special.empty()) {
    // Plain numbers only, drawn as below.
    if (plain == 0) return false;
    const long number = plain_lo + random->Uniform(0, plain - 1);
    room.operands[p.leaf] = {ComposedOperand::Kind::kNumber, number};
    room.values[node] = number;
    room.special[node] = false;
    return true;
  }
  const auto by_value = [](const OperandPlace::Special& s, long v) {
    return s.value < v;
  };
  const auto first = std::lower_bound(place.special.begin(),
                                      place.special.end(), lo, by_value);
  const auto last =
      std::lower_bound(first, place.special.end(), hi + 1, by_value);
  const long special = last - first;
  if (plain + special == 0) return false;
  const long pick = random->Uniform(0, plain + special - 1);
  const int leaf = p.leaf;
  if (pick < plain) {
    room.operands[leaf] = {ComposedOperand::Kind::kNumber, plain_lo + pick};
    room.values[node] = plain_lo + pick;
    room.special[node] = false;
  } else {
    const OperandPlace::Special& s = first[pick - plain];
    room.operands[leaf] = s.operand;
    room.values[node] = s.value;
    room.special[node] = true;
  }
  return true;
}

bool QuickOperandDraw::DrawDivisorOf(int node, long dividend, long lo, long hi,
                                     RecipeRandom* random,
                                     const Room& room) const {
  const OperandPlace& place = *plan_[node].place;
  if (place.size() > kMaxDivisorSearch) {
    place.At(random->Uniform(0, place.size() - 1),
             &room.operands[plan_[node].leaf], &room.values[node],
             &room.special[node]);
    return true;
  }
  const auto fits = [&](long d) {
    if (d == 0) return false;
    // Most dividends fit 32 bits, where dividing is quicker.
    const bool narrow = dividend >= INT32_MIN && dividend <= INT32_MAX &&
                        d >= INT32_MIN && d <= INT32_MAX;
    const long rest = narrow ? static_cast<std::int32_t>(dividend) %
                                   static_cast<std::int32_t>(d)
                             : dividend % d;
    if (rest != 0) return false;
    const long quotient = dividend / d;
    return quotient >= lo && quotient <= hi;
  };
  const bool tabled = dividend >= 0 &&
                      dividend < static_cast<long>(divides_.size()) &&
                      place.plain_lo == divisor_.plain_lo &&
                      place.plain_count == divisor_.plain_count;
  if (tabled) {
    // The plain divisors from the table, cut to those of a quotient in
    // [lo, hi]; the same divisors in the same order as the search below.
    std::uint64_t plain = divides_[dividend];
    if (dividend == 0 && (lo > 0 || hi < 0)) plain = 0;
    if (dividend > 0) {
      // d fits when dividend / hi <= d <= dividend / lo, for d > 0.
      const long d_lo = hi <= 0 ? kBound : CeilDiv(dividend, hi);
      const long d_hi = lo <= 0 ? kBound : FloorDiv(dividend, lo);
      const long i_lo = std::max(0L, d_lo - place.plain_lo);
      const long i_hi = std::min(place.plain_count - 1, d_hi - place.plain_lo);
      if (i_lo > i_hi) {
        plain = 0;
      } else {
        const int width = static_cast<int>(i_hi - i_lo + 1);
        const std::uint64_t window =
            width == 64 ? ~std::uint64_t{0}
                        : ((std::uint64_t{1} << width) - 1) << i_lo;
        plain &= window;
      }
    }
    const long plain_fits = std::popcount(plain);
    long special_fits = 0;
    for (const OperandPlace::Special& s : place.special) {
      special_fits += fits(s.value) ? 1 : 0;
    }
    if (plain_fits + special_fits == 0) return false;
    long pick = random->Uniform(0, plain_fits + special_fits - 1);
    long index = 0;
    if (pick < plain_fits) {
      for (; pick > 0; --pick) plain &= plain - 1;
      index = std::countr_zero(plain);
    } else {
      pick -= plain_fits;
      for (std::size_t i = 0;; ++i) {
        if (fits(place.special[i].value) && pick-- == 0) {
          index = place.plain_count + static_cast<long>(i);
          break;
        }
      }
    }
    place.At(index, &room.operands[plan_[node].leaf], &room.values[node],
             &room.special[node]);
    return true;
  }
  long fitting[kMaxDivisorSearch];
  long count = 0;
  for (long i = 0; i < place.plain_count; ++i) {
    if (fits(place.plain_lo + i)) fitting[count++] = i;
  }
  for (std::size_t i = 0; i < place.special.size(); ++i) {
    if (fits(place.special[i].value)) {
      fitting[count++] = place.plain_count + static_cast<long>(i);
    }
  }
  if (count == 0) return false;
  place.At(fitting[random->Uniform(0, count - 1)],
           &room.operands[plan_[node].leaf], &room.values[node],
           &room.special[node]);
  return true;
}

bool QuickOperandDraw::DrawMultipleOf(int node, long divisor, long lo, long hi,
                                      RecipeRandom* random,
                                      const Room& room) const {
  const OperandPlace& place = *plan_[node].place;
  long q_lo = 1;
  long q_hi = 0;
  if (divisor != 0) {
    // The quotients q in [lo, hi] with q * divisor among the plain numbers.
    long m_lo = 0;
    long m_hi = 0;
    ProductBounds(divisor, place.plain_lo,
                  place.plain_lo + place.plain_count - 1, &m_lo, &m_hi);
    q_lo = std::max(lo, m_lo);
    q_hi = std::min(hi, m_hi);
  }
  const long multiples = std::max(0L, q_hi - q_lo + 1);
  const long special = static_cast<long>(place.special.size());
  if (multiples + special == 0) return false;
  const long pick = random->Uniform(0, multiples + special - 1);
  if (pick >= multiples) {
    place.At(place.plain_count + pick - multiples,
             &room.operands[plan_[node].leaf], &room.values[node],
             &room.special[node]);
    return true;
  }
  const long number = (q_lo + pick) * divisor;
  room.operands[plan_[node].leaf] = {ComposedOperand::Kind::kNumber, number};
  room.values[node] = number;
  room.special[node] = false;
  return true;
}

bool QuickOperandDraw::DrawBounded(int node, long lo, long hi,
                                   RecipeRandom* random,
                                   const Room& room) const {
  const NodePlan& p = plan_[node];
  lo = std::max(lo, p.bounds.lo);
  hi = std::min(hi, p.bounds.hi);
  if (lo > hi) return false;
  // One branch on the operator per node; the step's own work is made for
  // its operator.
  switch (p.op) {
    case 0:
      return DrawLeaf(node, lo, hi, random, room);
    case '+':
      return DrawStep<'+'>(node, lo, hi, random, room);
    case '-':
      return DrawStep<'-'>(node, lo, hi, random, room);
    case '*':
      return DrawStep<'*'>(node, lo, hi, random, room);
    case '/':
      return DrawStep<'/'>(node, lo, hi, random, room);
  }
  return false;
}

template <char kOp>
inline void QuickOperandDraw::FirstBounds(bool right_second, Bounds second,
                                          long lo, long hi, long* first_lo,
                                          long* first_hi) {
  switch (kOp) {
    case '+':
      *first_lo = Clamp(lo - second.hi);
      *first_hi = Clamp(hi - second.lo);
      return;
    case '-':
      // a - b in [lo, hi]: a is first when the right side comes second.
      *first_lo = Clamp(right_second ? lo + second.lo : second.lo - hi);
      *first_hi = Clamp(right_second ? hi + second.hi : second.hi - lo);
      return;
    case '*':
      if (second.lo > 0 && lo >= 0) {
        *first_lo = CeilDiv(lo, second.hi);
        *first_hi = FloorDiv(hi, second.lo);
      }
      return;
    default:
      if (second.lo < 0 || lo < 0) return;
      if (right_second) {
        // The dividend first: q * b with q in [lo, hi], b in the divisor's.
        *first_lo = Clamp(lo * second.lo);
        *first_hi = Clamp(hi * second.hi);
      } else if (lo >= 1) {
        // The divisor first: at most the largest dividend over lo.
        *first_lo = 1;
        *first_hi = FloorDiv(second.hi, lo);
      }
      return;
  }
}

template <char kOp>
bool QuickOperandDraw::JoinStep(int node, const Room& room) const {
  const NodePlan& p = plan_[node];
  room.special[node] = false;
  if (p.non_zero >= 0 && room.values[p.non_zero] == 0) return false;
  const int left = p.right_second ? p.first : p.second;
  const int right = p.right_second ? p.second : p.first;
  return rules_.Allows<kOp>(
      StepRules::Side{room.values[left], room.special[left]},
      StepRules::Side{room.values[right], room.special[right]},
      &room.values[node]);
}

bool QuickOperandDraw::Join(int node, const Room& room) const {
  switch (plan_[node].op) {
    case '+':
      return JoinStep<'+'>(node, room);
    case '-':
      return JoinStep<'-'>(node, room);
    case '*':
      return JoinStep<'*'>(node, room);
    case '/':
      return JoinStep<'/'>(node, room);
  }
  return false;
}

template <char kOp>
bool QuickOperandDraw::DrawStep(int node, long lo, long hi,
                                RecipeRandom* random, const Room& room) const {
  const NodePlan& p = plan_[node];
  const bool right_second = p.right_second;
  // The first side within what lets the second still bring the step into
  // [lo, hi]; a subtree keeps its own value among the results besides.
  long first_lo = -kBound;
  long first_hi = kBound;
  FirstBounds<kOp>(right_second, p.second_bounds, lo, hi, &first_lo, &first_hi);
  // A divisor that is a whole subtree lies in the divisor range.
  const std::optional<IntRange>& divisors = rules_.divisor();
  if (kOp == '/' && !right_second && divisors) {
    first_lo = std::max(first_lo, divisors->min);
    first_hi = std::min(first_hi, divisors->max);
  }
  if (!DrawBounded(p.first, first_lo, first_hi, random, room)) return false;
  const long v = room.values[p.first];
  long x_lo = -kBound;
  long x_hi = kBound;
  if constexpr (kOp == '+') {
    x_lo = Clamp(lo - v);
    x_hi = Clamp(hi - v);
  } else if constexpr (kOp == '-') {
    x_lo = Clamp(right_second ? v - hi : lo + v);
    x_hi = Clamp(right_second ? v - lo : hi + v);
  } else if constexpr (kOp == '*') {
    ProductBounds(v, lo, hi, &x_lo, &x_hi);
  } else {
    if (right_second && p.second_leaf) {
      if (!DrawDivisorOf(p.second, v, lo, hi, random, room)) return false;
      return JoinStep<kOp>(node, room);
    }
    if (!right_second) {
      if (!DrawMultipleOf(p.second, v, lo, hi, random, room)) return false;
      return JoinStep<kOp>(node, room);
    }
    if (divisors) {
      // A subtree divisor of a dividend drawn first: one of the divisors
      // of the dividend that gives a quotient in [lo, hi], as the value
      // to draw the subtree to, where there are few to search.
      x_lo = divisors->min;
      x_hi = divisors->max;
      if (v > 0 && hi >= 1) {
        const long d_lo = std::max({x_lo, 1L, CeilDiv(v, hi)});
        const long d_hi = lo >= 1 ? std::min(x_hi, FloorDiv(v, lo)) : x_hi;
        if (d_hi - d_lo < kMaxDivisorSearch) {
          long fitting[kMaxDivisorSearch];
          long count = 0;
          for (long d = d_lo; d <= d_hi; ++d) {
            if (v % d == 0) fitting[count++] = d;
          }
          if (count == 0) return false;
          x_lo = x_hi = fitting[random->Uniform(0, count - 1)];
        }
      }
    }
  }
  if (!DrawBounded(p.second, x_lo, x_hi, random, room)) return false;
  return JoinStep<kOp>(node, room);
}

bool QuickOperandDraw::Draw(Way way, int tries, RecipeRandom* random,
                            std::vector<ComposedOperand>* operands,
                            std::vector<long>* values) const {
  if (fit_rate(way) == 0) return false;
  operands->resize(shape_.operand_count());
  values->resize(shape_.nodes().size());
  bool special[2 * kMaxPlaces];
  const Room room{operands->data(), values->data(), special};
  for (int i = 0; i < tries; ++i) {
    if (TryOnce(way, random, room)) return true;
  }
  return false;
}
