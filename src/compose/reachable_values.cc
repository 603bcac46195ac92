#include "compose/reachable_values.h"

#include <algorithm>
#include <array>
#include <limits>

#include "compose/floor_division.h"

namespace {

// Random tries for a pair among the drivers of a wide stretch before all
// its pairs are listed.
constexpr int kPairTries = 24;
// Stretches of up to this many drivers have their pairs listed once and
// kept, each drawn in proportion to the ways its sides can be made one
// level further down, so that a part with one way to its value ("1 + 1"
// for 2) is not drawn as often as one with many. Wider ones are drawn
// uniformly by tries.
constexpr long kListedDrivers = 16;
// Nodes whose values span at most this many numbers find their entries in
// a table; wider ones in a map.
constexpr long kDenseEntries = 1L << 16;
// Choices kept per block at most (unless one entry has more).
constexpr long kBlockChoices = 4096;
// The ways of a part counted at most: beyond it a part is simply common.
constexpr long kMaxWays = 1024;

}  // namespace

ReachableValues::ReachableValues(const QuestionShape& shape,
                                 const OperandCatalog& operands,
                                 const OperandCatalog& divisors,
                                 const StepRules& rules, int box, Cache* cache)
    : shape_(shape), rules_(rules), box_(box) {
  plain_.assign(shape.operand_count(), &operands);
  divisors_.assign(shape.operand_count(), &divisors);
  ids_.assign(shape.operand_count(), 0);
  Init(cache);
}

ReachableValues::ReachableValues(const QuestionShape& shape,
                                 const PlaceCatalogs& catalogs,
                                 const StepRules& rules, int box, Cache* cache)
    : shape_(shape), rules_(rules), box_(box) {
  for (int place = 0; place < shape.operand_count(); ++place) {
    plain_.push_back(&catalogs.Of(place, false));
    divisors_.push_back(&catalogs.Of(place, true));
    ids_.push_back(catalogs.IdOf(place));
  }
  Init(cache);
}

void ReachableValues::Init(Cache* cache) {
  const QuestionShape& shape = shape_;
  const int box = box_;
  holds_box_.assign(shape.nodes().size(), false);
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    holds_box_[node] =
        n.op == 0 ? n.leaf == box : holds_box_[n.left] || holds_box_[n.right];
  }
  sets_.resize(shape.nodes().size());
  members_.resize(shape.nodes().size());
  entries_.resize(shape.nodes().size());
  Build(shape.root(), cache);
  for (int node = 0; node <= shape.root(); ++node) {
    if (shape.nodes()[node].op == 0) continue;
    std::shared_ptr<Entries>& shared = cache->entries[Key(node)];
    if (!shared) shared = std::make_shared<Entries>();
    entries_[node] = shared;
  }
  plain_only_ = true;
  for (int place = 0; place < shape.operand_count(); ++place) {
    plain_only_ = plain_only_ && plain_[place]->special_values().empty() &&
                  divisors_[place]->special_values().empty();
  }
  // The side that fixes the other in a random try: the left of a sum or a
  // difference, the divisor of a quotient. Products list their pairs.
  for (const QuestionShape::Node& n : shape.nodes()) {
    if (n.op == '/') members_[n.right] = sets_[n.right]->Members();
  }
  // The left a of a sum with b = v - a, or of a difference with b = a - v,
  // is one with a - v among the negated right values or the right values.
  partners_.resize(shape.nodes().size());
  stretches_.resize(shape.nodes().size());
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    if (n.op == '+') partners_[node] = sets_[n.right]->Negated();
    if (n.op == '-') partners_[node] = *sets_[n.right];
    if (n.op != '+' && n.op != '-') continue;
    const IntSet& left = *sets_[n.left];
    const IntSet& partners = partners_[node];
    if (left.empty() || partners.empty()) continue;
    Stretches& stretches = stretches_[node];
    stretches.left_lo = left.Min();
    stretches.left_hi = left.Max();
    stretches.partner_lo = partners.Min();
    stretches.partner_hi = partners.Max();
    stretches.whole =
        left.Size() == stretches.left_hi - stretches.left_lo + 1 &&
        partners.Size() == stretches.partner_hi - stretches.partner_lo + 1;
  }
}

const OperandCatalog& ReachableValues::CatalogOf(int node) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  return n.divisor ? *divisors_[n.leaf] : *plain_[n.leaf];
}

std::string ReachableValues::Key(int node) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  std::string mark = n.divisor ? "d" : "";
  if (n.op == 0) {
    // A place of its own catalog is told apart by its number.
    return mark + (n.leaf == box_ ? "b" : "x") +
           (ids_[n.leaf] != 0 ? std::to_string(ids_[n.leaf]) : "");
  }
  return mark + "(" + Key(n.left) + n.op + Key(n.right) + ")";
}

// Side 0 is the left child and side 1 the right one. For a product the side without the box must
// not be 0, for a quotient with the box in the divisor it is the dividend: in 0 * box = 0 every
// number would solve the box.
bool ReachableValues::NonZeroFor(int node, int side) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (!holds_box_[node] || n.op == 0) return false;
  const bool box_right = holds_box_[n.right];
  // x * 0 has every x for a solution, and so has 0 / x.
  return (n.op == '*' && side == (box_right ? 0 : 1)) ||
         (n.op == '/' && box_right && side == 0);
}

// Fills sets_ for the whole subtree, children first. Only the values of inner nodes go into the
// cache; a leaf copies its catalog's set, the box taking the plain numbers alone.
const IntSet& ReachableValues::Build(int node, Cache* cache) {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (n.op == 0) {
    sets_[node] = std::make_shared<IntSet>(
        n.leaf == box_ ? CatalogOf(node).plain_values()
                       : CatalogOf(node).whole_values());
    return *sets_[node];
  }
  const std::string key = Key(node);
  auto found = cache->values.find(key);
  if (found != cache->values.end()) {
    // The children's values are needed for drawing all the same.
    Build(n.left, cache);
    // Returning the cached set without this descent would leave the children's sets_ null, and
    // DrawNode and PairsFor read them.
    Build(n.right, cache);
    sets_[node] = found->second;
    return *sets_[node];
  }
  // Copies, because the 0 taken out below is forbidden only for this step; the child's own set
  // keeps it, and KindsFor refuses it again when pairs are judged.
  IntSet left = Build(n.left, cache);
  IntSet right = Build(n.right, cache);
  if (NonZeroFor(node, 0)) left.Erase(0);
  if (NonZeroFor(node, 1)) right.Erase(0);
  auto values = std::make_shared<IntSet>(
      rules_.Combine(n.op, left, right, SpecialOf(n.left), SpecialOf(n.right)));
  cache->values.emplace(key, values);
  sets_[node] = values;
  return *values;
}

// Null tells Combine that the side has no roots, squares or angles: an inner part is a plain value
// and the box holds only plain numbers.
const IntSet* ReachableValues::SpecialOf(int node) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  return n.op == 0 && n.leaf != box_ ? &CatalogOf(node).special_values()
                                     : nullptr;
}

// Returns a mask with one bit per combination that is allowed, 0 when the pair cannot be used. In
// a combination's number bit 0 says that the left side is special and bit 1 that the right one is,
// so a mask of 1 means both plain only, and a mask of 6 (bits 1 and 2) means exactly one side
// special, either one.
int ReachableValues::KindsFor(int node, long a, long b, long value) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (plain_only_) {
    // Both sides plain: one combination to judge.
    for (int side = 0; side < 2; ++side) {
      const int child = side == 0 ? n.left : n.right;
      const long v = side == 0 ? a : b;
      if (shape_.nodes()[child].op == 0 && !CatalogOf(child).PlainHas(v)) {
        return 0;
      }
      if (v == 0 && NonZeroFor(node, side)) return 0;
    }
    long joined = 0;
    // The joined value is compared as well, since the rules judge the step on its own and know
    // nothing of the value wanted here.
    return rules_.Allows(n.op, a, b, &joined) && joined == value ? 1 : 0;
  }
  // Whether each side can be plain (a plain number of its place, or any
  // inner part) and special (a root, square or angle of its place).
  bool can[2][2];  // [side][special]
  // The two flags of a side are independent: a value may be both a plain number and the value of a
  // root, and then both combinations are tried.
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

// Lists the pairs of child values that make `value`, for enumeration and for the entries of
// products. Work is charged to *budget; once it is negative the list may be cut short, so the
// caller must check it before taking the list as complete.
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
      // A divisor of 0 has no quotient. The limit keeps value * b from overflowing, and testing
      // value == 0 first keeps the limit's own division from dividing by 0.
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
    // Each f stands for up to four pairs. For 12, f = 3 gives (3, 4), (-3, -4), (4, 3) and (-4,
    // -3), and the loop ends at f = 4 since 16 > 12. For -12 the same f gives (3, -4), (-3, 4),
    // (4, -3) and (-4, 3).
    for (long f = 1; f * f <= magnitude; ++f) {
      --*budget;
      if (magnitude % f != 0) continue;
      consider(f, value / f);
      consider(-f, value / -f);
      // For a square such as 9 the factor 3 is its own partner, and going on would list (3, 3) and
      // (-3, -3) twice.
      if (f * f == magnitude) continue;
      consider(magnitude / f, value / (magnitude / f));
      consider(-(magnitude / f), value / -(magnitude / f));
    }
    return pairs;
  }
  if (n.op == '*') {  // a product of 0
    left.ForEachWhile([&](long a) {
      // A left 0 goes with every right value, any other left value only with a right 0. The factor
      // search above cannot do this, as 0 has no finite list of factors.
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
  // With right values from 2 to 5 and a value of 10, a sum needs a left side from 5 to 8 and a
  // difference one from 12 to 15. Gaps in the right set are caught afterwards by `consider`.
  const long hi = n.op == '+' ? value - right.Min() : value + right.Max();
  left.ForEachIn(lo, hi, [&](long a) {
    if (--*budget < 0) return;
    consider(a, n.op == '+' ? value - a : a - value);
  });
  return pairs;
}

// The plain or special choice belongs to leaves; an inner part takes kAny, and its own pairs
// decide for its leaves.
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
      // The one plain number of the value.
      if (!catalog.PlainHas(value)) return false;
      (*operands)[n.leaf] = {OperandKind::kNumber, value};
      return true;
    }
    const long count = catalog.CountWithValue(value, kinds);
    if (count == 0) return false;
    (*operands)[n.leaf] =
        catalog.NthWithValue(value, kinds, random->Uniform(0, count - 1));
    return true;
  }
  // A copy: drawing a wide entry may add entries.
  const Entry entry = EntryOf(node, value);
  Choice choice{0, 0, 0, 0};
  if (entry.listed()) {
    if (entry.count == 0) return false;
    choice = DrawChoice(entry.choices, entry.count, random);
  } else if (!DrawWide(node, value, entry, random, &choice)) {
    return false;
  }
  const int combination = static_cast<int>(choice.combination);
  return DrawNode(n.left, choice.left, KindOf(n.left, combination & 1), random,
                  operands, values) &&
         DrawNode(n.right, choice.right, KindOf(n.right, combination & 2),
                  random, operands, values);
}

// weight_end is a running total, so a choice is found by binary search. Weights 2, 1 and 3 are
// stored as ends 2, 3 and 6: picks 0 and 1 take the first choice, 2 the second, and 3 to 5 the
// third. Requires count >= 1; a single choice uses up no random number.
const ReachableValues::Choice& ReachableValues::DrawChoice(
    const Choice* choices, long count, RecipeRandom* random) {
  if (count == 1) return choices[0];
  const long total = static_cast<long>(choices[count - 1].weight_end);
  const long pick = random->Uniform(0, total - 1);
  // Every weight is at least 1: a total of `count` is weights of 1 each.
  if (total == count) return choices[pick];
  return *std::upper_bound(choices, choices + count, pick,
                           [](long p, const Choice& choice) {
                             return p < static_cast<long>(choice.weight_end);
                           });
}

// Draws a pair for a value with too many drivers to keep a list. Random drivers are tried first,
// which makes the pairs that fit equally likely; if all tries miss, every pair is listed and
// weighed for this draw alone. A false result therefore means that no pair exists, not that luck
// ran out.
bool ReachableValues::DrawWide(int node, long value, const Entry& entry,
                               RecipeRandom* random, Choice* choice) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  // Where a quotient's drivers start is found again: wide quotients are
  // rare, and their entries stay small.
  int first = 0;
  if (n.op == '/') DriversFor(node, value, &first);
  for (int attempt = 0; attempt < kPairTries; ++attempt) {
    const long d =
        DriverAt(node, value, first, random->Uniform(0, entry.pairs - 1));
    long a = 0;
    long b = 0;
    if (!PairOf(node, value, d, &a, &b)) continue;
    // For a quotient the driver only fixes the divisor; whether the dividend it calls for can be
    // reached is known only here.
    if (!sets_[n.left]->Contains(a) || !sets_[n.right]->Contains(b)) continue;
    const int kinds = KindsFor(node, a, b, value);
    // The third field, weight_end, stays 0 because a choice drawn by tries is never searched by
    // weight.
    if (kinds != 0) {
      *choice = {a, b, 0,
                 static_cast<std::uint64_t>(
                     DrawCombination(node, a, b, kinds, random))};
      return true;
    }
  }
  std::vector<Choice> choices;
  Weigh(node, ListedPairs(node, value, first, entry.pairs), &choices);
  if (choices.empty()) return false;
  *choice =
      DrawChoice(choices.data(), static_cast<long>(choices.size()), random);
  return true;
}

// Requires a mask other than 0. If the left value has one plain and two special operands and the
// right value one plain, the weights are 1 and 2: a pick of 0 gives combination 0, and picks 1 and
// 2 give combination 1. Combinations that are not allowed keep weight 0 and are stepped over.
int ReachableValues::DrawCombination(int node, long a, long b, int kinds,
                                     RecipeRandom* random) const {
  if (kinds == 1) return 0;
  const QuestionShape::Node& n = shape_.nodes()[node];
  // Which side is a root, square or angle, in proportion to the operands
  // each choice leaves.
  std::array<long, 4> weights{};
  long total = 0;
  for (int combination = 0; combination < 4; ++combination) {
    if (!(kinds & (1 << combination))) continue;
    weights[combination] = WaysOfKind(n.left, a, combination & 1) *
                           WaysOfKind(n.right, b, combination & 2);
    total += weights[combination];
  }
  long pick = random->Uniform(0, total - 1);
  int combination = 0;
  while (pick >= weights[combination]) pick -= weights[combination++];
  return combination;
}

// Finds the entry of a value, working it out on first use. A value outside the node's range goes
// to the map even when the range is small, as the table has no slot for it.
const ReachableValues::Entry& ReachableValues::EntryOf(int node,
                                                       long value) const {
  Entries& entries = *entries_[node];
  const IntSet& set = *sets_[node];
  const long span = set.hi() - set.lo() + 1;
  Entry* entry = nullptr;
  if (span <= kDenseEntries && value >= set.lo() && value <= set.hi()) {
    // The table is made only when a value is first asked for, so nodes that are never drawn cost
    // nothing. Nodes sharing it have equal sets, hence the same first value.
    if (entries.dense.empty()) {
      entries.lo = set.lo();
      entries.dense.resize(span);
    }
    entry = &entries.dense[value - entries.lo];
  } else {
    entry = &entries.sparse[value];
  }
  // Building may work out the entries of the children first; they are
  // other nodes', so *entry stays where it is.
  if (entry->count == Entry::kUnknown) *entry = BuildEntry(node, value);
  return *entry;
}

// Products have no drivers and are always listed in full, with a budget too large to run out.
// Sums, differences and quotients count their drivers first, and beyond kListedDrivers keep only
// that number, which DrawWide needs as the range of its tries.
ReachableValues::Entry ReachableValues::BuildEntry(int node, long value) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  Entry entry;
  std::vector<Pair> pairs;
  if (n.op == '*') {
    long budget = std::numeric_limits<long>::max();
    pairs = PairsFor(node, value, &budget);
  } else {
    int first = 0;
    const long drivers = DriversFor(node, value, &first);
    entry.pairs = static_cast<std::int32_t>(drivers);
    entry.count = Entry::kWide;
    if (drivers > kListedDrivers) return entry;
    pairs = ListedPairs(node, value, first, drivers);
  }
  std::vector<Choice> choices;
  Weigh(node, pairs, &choices);
  // From here on `pairs` counts the pairs that passed the rules, no longer the drivers. Ways reads
  // it as the weight of a product.
  entry.pairs = static_cast<std::int32_t>(pairs.size());
  entry.choices = Keep(choices, entries_[node].get());
  entry.count = static_cast<int>(choices.size());
  return entry;
}

// Entries point straight into the blocks, so a block is never resized or moved: when the choices
// do not fit in what is left, a new block is started and the rest of the old one stays unused.
// After a block of 32 come blocks of 96 and 224, up to kBlockChoices. All choices of one entry lie
// side by side, as DrawChoice requires.
const ReachableValues::Choice* ReachableValues::Keep(
    const std::vector<Choice>& choices, Entries* entries) {
  const long count = static_cast<long>(choices.size());
  if (count == 0) return nullptr;
  if (entries->block_used + count > entries->block_size) {
    // Blocks grow from small ones, so that subtrees drawn with few values
    // take little room.
    entries->block_size =
        std::max(count, std::min(kBlockChoices, 2 * entries->block_size + 32));
    entries->blocks.push_back(
        std::make_unique_for_overwrite<Choice[]>(entries->block_size));
    entries->block_used = 0;
  }
  Choice* kept = entries->blocks.back().get() + entries->block_used;
  std::copy(choices.begin(), choices.end(), kept);
  entries->block_used += count;
  return kept;
}

// Counts the drivers of a value, the numbers that each fix both sides of the step: the left side
// of a sum or difference, the divisor of a quotient. For a quotient *first becomes the index of
// the first one in members_; otherwise it is 0. It is an upper count, since a driver may still
// fail the rules.
long ReachableValues::DriversFor(int node, long value, int* first) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  *first = 0;
  if (n.op != '/') {
    const Stretches& s = stretches_[node];
    if (!s.whole) return sets_[n.left]->CountMatching(partners_[node], value);
    // For a left side of 1 to 9 and a right side of 1 to 5, the partners of a sum are -5 to -1. A
    // value of 8 moves them to 3 to 7, which lies within 1 to 9 and gives 5 drivers. Intervals
    // that do not meet would come out negative, hence the 0.
    return std::max(0L, std::min(s.left_hi, s.partner_hi + value) -
                            std::max(s.left_lo, s.partner_lo + value) + 1);
  }
  const std::vector<long>& drivers = members_[n.right];
  long lo = 0;
  long hi = -1;
  if (!DriverBounds(node, value, &lo, &hi) || lo > hi) return 0;
  const long begin =
      std::lower_bound(drivers.begin(), drivers.end(), lo) - drivers.begin();
  *first = static_cast<int>(begin);
  // The binary searches rely on members_ being in ascending order. A divisor of 0 inside the
  // bounds is counted too and dropped later by PairOf.
  return (std::upper_bound(drivers.begin(), drivers.end(), hi) -
          drivers.begin()) -
         begin;
}

// The driver of number `index`, counted from 0, in the order DriversFor counts them; `index` must
// be below that count, and `first` must come from the same node and value.
long ReachableValues::DriverAt(int node, long value, long first,
                               long index) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (n.op != '/') {
    const Stretches& s = stretches_[node];
    if (!s.whole) {
      return sets_[n.left]->NthMatching(partners_[node], value, index);
    }
    return std::max(s.left_lo, s.partner_lo + value) + index;
  }
  return members_[n.right][first + index];
}

// Gives the interval outside which no driver can work; values inside it may still fail. False when
// a side is empty or the step is a product.
bool ReachableValues::DriverBounds(int node, long value, long* lo,
                                   long* hi) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  const IntSet& left = *sets_[n.left];
  const IntSet& right = *sets_[n.right];
  if (left.empty() || right.empty()) return false;
  switch (n.op) {
    case '+':  // a = value - b
      *lo = value - right.Max();
      *hi = value - right.Min();
      return true;
    case '-':  // a = value + b
      *lo = value + right.Min();
      *hi = value + right.Max();
      return true;
    case '/':  // a = value * b
      // A quotient of 0 has dividend 0 whatever the divisor, so all divisors stay. Otherwise the
      // dividend's range is divided by the value and rounded inwards: dividends 10 to 20 with
      // quotient 3 leave divisors 4 to 6. A negative quotient swaps the ends: -3 leaves -6 to -4.
      if (value == 0) {
        *lo = right.Min();
        *hi = right.Max();
      } else if (value > 0) {
        *lo = CeilDiv(left.Min(), value);
        *hi = FloorDiv(left.Max(), value);
      } else {
        *lo = CeilDiv(left.Max(), value);
        *hi = FloorDiv(left.Min(), value);
      }
      return true;
  }
  return false;
}

// Turns a driver into the two sides of the step. False for a divisor of 0 and for a product, where
// no single number plays this part.
bool ReachableValues::PairOf(int node, long value, long d, long* a,
                             long* b) const {
  switch (shape_.nodes()[node].op) {
    case '+':
      *a = d;
      *b = value - d;
      return true;
    case '-':
      *a = d;
      *b = d - value;
      return true;
    case '/':
      *a = value * d;
      *b = d;
      return d != 0;
  }
  return false;
}

// Goes through every driver and keeps the pairs that the sets and the rules allow. `first` and
// `count` matter only for quotients; sums and differences find their matches from the two sets.
std::vector<ReachableValues::Pair> ReachableValues::ListedPairs(
    int node, long value, long first, long count) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  std::vector<Pair> pairs;
  auto consider = [&](long d) {
    long a = 0;
    long b = 0;
    if (!PairOf(node, value, d, &a, &b)) return;
    if (!sets_[n.left]->Contains(a) || !sets_[n.right]->Contains(b)) return;
    const int kinds = KindsFor(node, a, b, value);
    if (kinds != 0) pairs.push_back({a, b, kinds});
  };
  if (n.op != '/') {
    sets_[n.left]->ForEachMatching(partners_[node], value, consider);
    return pairs;
  }
  for (long i = first; i < first + count; ++i) consider(members_[n.right][i]);
  return pairs;
}

void ReachableValues::Weigh(int node, const std::vector<Pair>& pairs,
                            std::vector<Choice>* out) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  // Appending carries on from the last running total, so the ends keep rising across calls and
  // DrawChoice can search the whole list.
  long total = out->empty() ? 0 : static_cast<long>(out->back().weight_end);
  for (const Pair& pair : pairs) {
    for (int combination = 0; combination < 4; ++combination) {
      if (!(pair.kinds & (1 << combination))) continue;
      // Both factors are at least 1, so no allowed choice becomes impossible to draw. A left part
      // with 3 ways and a right one with 2 weigh 6.
      total += WeightOf(n.left, pair.left, combination & 1) *
               WeightOf(n.right, pair.right, combination & 2);
      out->push_back({pair.left, pair.right, static_cast<std::uint64_t>(total),
                      static_cast<std::uint64_t>(combination)});
    }
  }
}

// An estimate for weighing, not an exact count: it looks one level down and does not multiply by
// the ways of the parts below. Sums, differences and quotients count drivers untested by the
// rules, while a product reads its entry, which may build it first.
long ReachableValues::Ways(int node, long value) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  long ways = 0;
  if (n.op == 0) {
    ways = CatalogOf(node).CountWithValue(value);
  } else if (n.op == '*') {
    ways = EntryOf(node, value).pairs;
  } else {
    int first = 0;
    ways = DriversFor(node, value, &first);
  }
  return std::clamp(ways, 1L, kMaxWays);
}

long ReachableValues::WeightOf(int node, long value, bool special) const {
  if (shape_.nodes()[node].op != 0) return Ways(node, value);
  return std::max(1L, WaysOfKind(node, value, special));
}

// An inner part counts as 1 because the combination leaves nothing to choose in it;
// DrawCombination thus compares only what the leaves offer.
long ReachableValues::WaysOfKind(int node, long value, bool special) const {
  if (shape_.nodes()[node].op != 0) return 1;
  return CatalogOf(node).CountWithValue(value, KindOf(node, special));
}

// Starts at the root with kAny, so a shape that is a single leaf may take an operand of either
// kind. The vectors are resized but not cleared; on false their contents are not a question.
bool ReachableValues::Draw(long answer, RecipeRandom* random,
                           std::vector<ComposedOperand>* operands,
                           std::vector<long>* values) const {
  // A draw that succeeds sets every operand and every node's value.
  operands->resize(shape_.operand_count());
  values->resize(shape_.nodes().size());
  return DrawNode(shape_.root(), answer, OperandCatalog::Kinds::kAny, random,
                  operands, values);
}

// Calls `then` once for each way to fill the subtree, with the operands in place. The right side
// runs inside the left side's continuation, so 2 ways on the left and 3 on the right give 6 calls.
// False means stop everything, either because the budget is spent or because `then` asked for it.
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
  // PairsFor may have cut its list short, so finishing the loop is not enough to report a full
  // enumeration.
  return *budget >= 0;
}

// True only when every question with this answer was emitted. The same two vectors are overwritten
// from one question to the next, so `emit` must copy what it wants to keep; returning false from
// it ends the walk.
bool ReachableValues::Enumerate(long answer, long* budget,
                                const Emit& emit) const {
  std::vector<ComposedOperand> operands(shape_.operand_count());
  std::vector<long> values(shape_.nodes().size());
  return EnumerateNode(shape_.root(), answer, OperandCatalog::Kinds::kAny,
                       budget, &operands, &values,
                       [&] { return emit(operands, values); });
}
