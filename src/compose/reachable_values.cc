#include "compose/reachable_values.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Random tries for a pair before all pairs are listed.
constexpr int kPairTries = 24;
// Listed pairs up to this many are drawn in proportion to the ways each
// side can be made one level further down, so that a part with one way to
// its value ("1 + 1" for 2) is not drawn as often as one with many.
constexpr std::size_t kWeighedPairs = 32;
// Work spent at most on counting the ways of one side.
constexpr long kWaysBudget = 128;

}  // namespace

ReachableValues::ReachableValues(const QuestionShape& shape,
                                 const OperandCatalog& operands,
                                 const OperandCatalog& divisors,
                                 const StepRules& rules, int box, Cache* cache)
    : shape_(shape),
      operands_(operands),
      divisors_(divisors),
      rules_(rules),
      box_(box) {
  holds_box_.assign(shape.nodes().size(), false);
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    holds_box_[node] =
        n.op == 0 ? n.leaf == box : holds_box_[n.left] || holds_box_[n.right];
  }
  sets_.resize(shape.nodes().size());
  members_.resize(shape.nodes().size());
  ways_.resize(shape.nodes().size());
  Build(shape.root(), cache);
  // The side that fixes the other in a random try: the left of a sum or a
  // difference, the divisor of a quotient. Products list their pairs.
  for (const QuestionShape::Node& n : shape.nodes()) {
    if (n.op == '+' || n.op == '-') members_[n.left] = sets_[n.left]->Members();
    if (n.op == '/') members_[n.right] = sets_[n.right]->Members();
  }
}

const OperandCatalog& ReachableValues::CatalogOf(int node) const {
  return shape_.nodes()[node].divisor ? divisors_ : operands_;
}

std::string ReachableValues::Key(int node) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  std::string mark = n.divisor ? "d" : "";
  if (n.op == 0) return mark + (n.leaf == box_ ? "b" : "x");
  return mark + "(" + Key(n.left) + n.op + Key(n.right) + ")";
}

bool ReachableValues::NonZeroFor(int node, int side) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (!holds_box_[node] || n.op == 0) return false;
  const bool box_right = holds_box_[n.right];
  // x * 0 has every x for a solution, and so has 0 / x.
  return (n.op == '*' && side == (box_right ? 0 : 1)) ||
         (n.op == '/' && box_right && side == 0);
}

const IntSet& ReachableValues::Build(int node, Cache* cache) {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (n.op == 0) {
    sets_[node] = std::make_shared<IntSet>(
        n.leaf == box_ ? CatalogOf(node).plain_values()
                       : CatalogOf(node).whole_values());
    return *sets_[node];
  }
  const std::string key = Key(node);
  auto found = cache->find(key);
  if (found != cache->end()) {
    // The children's values are needed for drawing all the same.
    Build(n.left, cache);
    Build(n.right, cache);
    sets_[node] = found->second;
    return *sets_[node];
  }
  IntSet left = Build(n.left, cache);
  IntSet right = Build(n.right, cache);
  if (NonZeroFor(node, 0)) left.Erase(0);
  if (NonZeroFor(node, 1)) right.Erase(0);
  auto values = std::make_shared<IntSet>(
      rules_.Combine(n.op, left, right, SpecialOf(n.left), SpecialOf(n.right)));
  cache->emplace(key, values);
  sets_[node] = values;
  return *values;
}

const IntSet* ReachableValues::SpecialOf(int node) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  return n.op == 0 && n.leaf != box_ ? &CatalogOf(node).special_values()
                                     : nullptr;
}

int ReachableValues::KindsFor(int node, long a, long b, long value) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  // Whether each side can be plain (a plain number of its place, or any
  // inner part) and special (a root, square or angle of its place).
  bool can[2][2];  // [side][special]
  for (int side = 0; side < 2; ++side) {
    const int child = side == 0 ? n.left : n.right;
    const long v = side == 0 ? a : b;
    const bool leaf = shape_.nodes()[child].op == 0;
    can[side][0] = !leaf || CatalogOf(child).PlainHas(v);
    can[side][1] = leaf && shape_.nodes()[child].leaf != box_ &&
                   CatalogOf(child).special_values().Contains(v);
    if (v == 0 && NonZeroFor(node, side)) return 0;
  }
  int kinds = 0;
  for (int combination = 0; combination < 4; ++combination) {
    const bool left_special = combination & 1;
    const bool right_special = combination & 2;
    long joined = 0;
    if (can[0][left_special] && can[1][right_special] &&
        rules_.Allows(n.op, {a, left_special}, {b, right_special}, &joined) &&
        joined == value) {
      kinds |= 1 << combination;
    }
  }
  return kinds;
}

std::vector<ReachableValues::Pair> ReachableValues::PairsFor(
    int node, long value, long* budget) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  const IntSet& left = *sets_[n.left];
  const IntSet& right = *sets_[n.right];
  std::vector<Pair> pairs;
  auto consider = [&](long a, long b) {
    if (*budget < 0 || !right.Contains(b) || !left.Contains(a)) return;
    const int kinds = KindsFor(node, a, b, value);
    if (kinds != 0) pairs.push_back({a, b, kinds});
  };
  constexpr long kLimit = std::numeric_limits<long>::max() / 4;
  if (n.op == '/') {
    right.ForEachWhile([&](long b) {
      if (b != 0 && (value == 0 || std::abs(b) <= kLimit / std::abs(value))) {
        consider(value * b, b);
      }
      return --*budget >= 0;
    });
    return pairs;
  }
  if (n.op == '*' && value != 0) {
    // The factors of the value, found up to its square root.
    const long magnitude = std::abs(value);
    for (long f = 1; f * f <= magnitude; ++f) {
      --*budget;
      if (magnitude % f != 0) continue;
      consider(f, value / f);
      consider(-f, value / -f);
      if (f * f == magnitude) continue;
      consider(magnitude / f, value / (magnitude / f));
      consider(-(magnitude / f), value / -(magnitude / f));
    }
    return pairs;
  }
  if (n.op == '*') {  // a product of 0
    left.ForEachWhile([&](long a) {
      if (a == 0) {
        right.ForEach([&](long b) { consider(a, b); });
      } else {
        consider(a, 0);
      }
      return --*budget >= 0;
    });
    return pairs;
  }
  if (right.empty()) return pairs;
  // Only left values whose partner can lie among the right ones.
  const long lo = n.op == '+' ? value - right.Max() : value + right.Min();
  const long hi = n.op == '+' ? value - right.Min() : value + right.Max();
  left.ForEachIn(lo, hi, [&](long a) {
    if (--*budget < 0) return;
    consider(a, n.op == '+' ? value - a : a - value);
  });
  return pairs;
}

long ReachableValues::Ways(int node, long value) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (n.op == 0) return CatalogOf(node).CountWithValue(value);
  auto [known, fresh] = ways_[node].try_emplace(value, 0);
  if (fresh) {
    long budget = kWaysBudget;
    known->second = std::max<long>(1, PairsFor(node, value, &budget).size());
  }
  return known->second;
}

long ReachableValues::DrawPair(int node, const std::vector<Pair>& pairs,
                               RecipeRandom* random) const {
  if (pairs.size() > kWeighedPairs) return random->Uniform(0, pairs.size() - 1);
  const QuestionShape::Node& n = shape_.nodes()[node];
  std::vector<long> weights;
  long total = 0;
  for (const Pair& pair : pairs) {
    weights.push_back(Ways(n.left, pair.left) * Ways(n.right, pair.right));
    total += weights.back();
  }
  long pick = random->Uniform(0, total - 1);
  long index = 0;
  while (pick >= weights[index]) pick -= weights[index++];
  return index;
}

OperandCatalog::Kinds ReachableValues::KindOf(int node, bool special) const {
  if (shape_.nodes()[node].op != 0) return OperandCatalog::Kinds::kAny;
  return special ? OperandCatalog::Kinds::kSpecial
                 : OperandCatalog::Kinds::kPlain;
}

bool ReachableValues::DrawNode(int node, long value,
                               OperandCatalog::Kinds kinds,
                               RecipeRandom* random,
                               std::vector<ComposedOperand>* operands,
                               std::vector<long>* values) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  (*values)[node] = value;
  if (n.op == 0) {
    const OperandCatalog& catalog = CatalogOf(node);
    if (kinds == OperandCatalog::Kinds::kPlain) {
      // The one plain number of the value, drawn as from a list of one.
      if (!catalog.PlainHas(value)) return false;
      random->Uniform(0, 0);
      (*operands)[n.leaf] = {ComposedOperand::Kind::kNumber, value};
      return true;
    }
    const std::vector<ComposedOperand> choices =
        catalog.WithValue(value, kinds);
    if (choices.empty()) return false;
    (*operands)[n.leaf] = choices[random->Uniform(0, choices.size() - 1)];
    return true;
  }
  Pair pair{0, 0, 0};
  // A few random tries from the side that fixes the other, then all pairs.
  const std::vector<long>& drivers = members_[n.op == '/' ? n.right : n.left];
  const int tries = n.op == '*' ? 0 : kPairTries;
  for (int attempt = 0; attempt < tries && !drivers.empty(); ++attempt) {
    const long d = drivers[random->Uniform(0, drivers.size() - 1)];
    if (n.op == '/' && d == 0) continue;
    const long a = n.op == '/' ? value * d : d;
    const long b = n.op == '+' ? value - d : n.op == '-' ? d - value : d;
    if (!sets_[n.left]->Contains(a) || !sets_[n.right]->Contains(b)) continue;
    const int found = KindsFor(node, a, b, value);
    if (found != 0) {
      pair = {a, b, found};
      break;
    }
  }
  if (pair.kinds == 0) {
    long budget = std::numeric_limits<long>::max();
    const std::vector<Pair> pairs = PairsFor(node, value, &budget);
    if (pairs.empty()) return false;
    pair = pairs[DrawPair(node, pairs, random)];
  }
  // Which side is a root, square or angle, in proportion to the operands
  // each choice leaves.
  std::array<long, 4> weights{};
  long total = 0;
  for (int combination = 0; combination < 4; ++combination) {
    if (!(pair.kinds & (1 << combination))) continue;
    weights[combination] = WaysOfKind(n.left, pair.left, combination & 1) *
                           WaysOfKind(n.right, pair.right, combination & 2);
    total += weights[combination];
  }
  long pick = random->Uniform(0, total - 1);
  int combination = 0;
  while (pick >= weights[combination]) pick -= weights[combination++];
  return DrawNode(n.left, pair.left, KindOf(n.left, combination & 1), random,
                  operands, values) &&
         DrawNode(n.right, pair.right, KindOf(n.right, combination & 2), random,
                  operands, values);
}

long ReachableValues::WaysOfKind(int node, long value, bool special) const {
  if (shape_.nodes()[node].op != 0) return 1;
  return CatalogOf(node).CountWithValue(value, KindOf(node, special));
}

bool ReachableValues::Draw(long answer, RecipeRandom* random,
                           std::vector<ComposedOperand>* operands,
                           std::vector<long>* values) const {
  operands->assign(shape_.operand_count(), ComposedOperand{});
  values->assign(shape_.nodes().size(), 0);
  return DrawNode(shape_.root(), answer, OperandCatalog::Kinds::kAny, random,
                  operands, values);
}

bool ReachableValues::EnumerateNode(int node, long value,
                                    OperandCatalog::Kinds kinds, long* budget,
                                    std::vector<ComposedOperand>* operands,
                                    std::vector<long>* values,
                                    const std::function<bool()>& then) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  (*values)[node] = value;
  if (n.op == 0) {
    for (const ComposedOperand& choice :
         CatalogOf(node).WithValue(value, kinds)) {
      if (--*budget < 0) return false;
      (*operands)[n.leaf] = choice;
      if (!then()) return false;
    }
    return true;
  }
  for (const Pair& pair : PairsFor(node, value, budget)) {
    // Each allowed choice of which side is a root, square or angle gives
    // questions of its own.
    for (int combination = 0; combination < 4; ++combination) {
      if (!(pair.kinds & (1 << combination))) continue;
      if (*budget < 0) return false;
      const bool go_on =
          EnumerateNode(n.left, pair.left, KindOf(n.left, combination & 1),
                        budget, operands, values, [&] {
                          return EnumerateNode(n.right, pair.right,
                                               KindOf(n.right, combination & 2),
                                               budget, operands, values, then);
                        });
      if (!go_on) return false;
    }
  }
  return *budget >= 0;
}

bool ReachableValues::Enumerate(long answer, long* budget,
                                const Emit& emit) const {
  std::vector<ComposedOperand> operands(shape_.operand_count());
  std::vector<long> values(shape_.nodes().size());
  return EnumerateNode(shape_.root(), answer, OperandCatalog::Kinds::kAny,
                       budget, &operands, &values,
                       [&] { return emit(operands, values); });
}
