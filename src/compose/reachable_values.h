#ifndef COMPOSE_REACHABLE_VALUES_H_
#define COMPOSE_REACHABLE_VALUES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compose/int_set.h"
#include "compose/operand_catalog.h"
#include "compose/place_catalogs.h"
#include "compose/question_shape.h"
#include "compose/recipe_random.h"
#include "compose/step_rules.h"

// For whole-number questions of one shape: the values each part of the
// shape can take while every step obeys its rules, found exactly by
// building them up from the operands, and questions drawn top-down from
// them, so that every draw fits. Parts with the same signature share their
// values through a cache, which must outlive this object. Not thread-safe:
// drawing keeps what it works out for each part and value, so that later
// draws of them cost a lookup and a few random numbers.
class ReachableValues {
 public:
  // What the draws of a subtree work out per value, kept for later draws.
  struct Entries;
  // The values of equal subtrees and what their draws work out, shared
  // between the shapes of a section.
  struct Cache {
    std::map<std::string, std::shared_ptr<const IntSet>> values;
    std::map<std::string, std::shared_ptr<Entries>> entries;
  };

  // `box`: the operand that is the box of an unknown (-1: none). It is a
  // plain number, and no step on its way to the answer multiplies it by 0
  // or divides 0 by it, so that its value is the one solution.
  ReachableValues(const QuestionShape& shape, const OperandCatalog& operands,
                  const OperandCatalog& divisors, const StepRules& rules,
                  int box, Cache* cache);
  // The same with the catalogs of each place: a section's range per place.
  ReachableValues(const QuestionShape& shape, const PlaceCatalogs& catalogs,
                  const StepRules& rules, int box, Cache* cache);

  // The values of the whole question; empty when no question of the shape
  // obeys the rules.
  const IntSet& answers() const { return *sets_[shape_.root()]; }

  // Draws operands for every place, giving the question the value `answer`
  // (a member of answers()), and stores them in *operands (one per place)
  // and the value of every node in *values. False only when the values
  // found and the rules disagree, which is a bug.
  bool Draw(long answer, RecipeRandom* random,
            std::vector<ComposedOperand>* operands,
            std::vector<long>* values) const;

  // Calls emit(operands, values) for every question of the shape whose
  // answer is `answer`, until emit returns false or `*budget` steps of
  // work are spent (each step lowers it). False when stopped early.
  using Emit = std::function<bool(const std::vector<ComposedOperand>&,
                                  const std::vector<long>&)>;
  bool Enumerate(long answer, long* budget, const Emit& emit) const;

 private:
  // Two child values a node joins, with the choices of which side is a
  // single root, square or angle that the rules allow: bit (l + 2 r) for
  // l, r in {0: plain, 1: special}.
  struct Pair {
    long left;
    long right;
    int kinds;
  };
  // Works out the values of every part once the catalogs are known.
  void Init(Cache* cache);
  const IntSet& Build(int node, Cache* cache);
  // The cache key of the subtree at `node`: its shape, divisors and box.
  std::string Key(int node) const;
  // True when the box, on node `node`'s way to the answer, must not meet a
  // value of 0 on side `side` (0 left, 1 right).
  bool NonZeroFor(int node, int side) const;
  // The pairs of child values node `node` joins into `value`.
  std::vector<Pair> PairsFor(int node, long value, long* budget) const;

  // One way a node joins two child values into its value: the pair, which
  // sides are special (a combination as in Pair), and the running total of
  // the weights of the choices up to and including this one.
  struct Choice {
    long left;
    long right;
    std::uint64_t weight_end : 62;
    std::uint64_t combination : 2;
  };
  // What drawing one node with one value needs, worked out on its first
  // draw and kept: every choice when the pairs are few ("listed"), else the
  // drivers: the left values of a sum or difference whose partner is among
  // the right ones, the divisors of a quotient whose dividend lies within
  // the left side's bounds.
  // Entries take 16 bytes, so that more of a draw's tables stay in cache;
  // the pairs and drivers of a value fit 32 bits, as every value a rule
  // allows lies within 10^8 of 0.
  struct Entry {
    static constexpr std::int32_t kWide = -1;
    static constexpr std::int32_t kUnknown = -2;  // not worked out yet
    const Choice* choices = nullptr;              // listed: `count` choices
    std::int32_t pairs = 0;  // listed: the pairs; else the drivers
    // The choices when listed; else kWide, kUnknown.
    std::int32_t count = kUnknown;
    bool listed() const { return count >= 0; }
  };
  // Keeps `choices` in *entries for as long as they live; nullptr for
  // none.
  static const Choice* Keep(const std::vector<Choice>& choices,
                            Entries* entries);
  // The entry of node `node` (an inner node) for `value`, worked out on
  // first use.
  const Entry& EntryOf(int node, long value) const;
  Entry BuildEntry(int node, long value) const;
  // How many drivers node `node` (not a product) has for `value`, and for
  // a quotient where they start; driver `index` of them.
  long DriversFor(int node, long value, int* first) const;
  long DriverAt(int node, long value, long first, long index) const;
  // The bounds of the drivers of node `node` for `value`; false when none
  // can be.
  bool DriverBounds(int node, long value, long* lo, long* hi) const;
  // The pair of node `node` for `value` that driver value `d` fixes;
  // false when the driver cannot give one.
  bool PairOf(int node, long value, long d, long* a, long* b) const;
  // Appends the weighed choices of node `node` joining `pairs` into *out.
  void Weigh(int node, const std::vector<Pair>& pairs,
             std::vector<Choice>* out) const;
  // The pairs of node `node` for `value` among its `count` drivers.
  std::vector<Pair> ListedPairs(int node, long value, long first,
                                long count) const;
  // A choice of choices[0, count), drawn in proportion to the weights.
  static const Choice& DrawChoice(const Choice* choices, long count,
                                  RecipeRandom* random);
  // A few random tries among the drivers of a wide entry, then every pair.
  bool DrawWide(int node, long value, const Entry& entry, RecipeRandom* random,
                Choice* choice) const;
  // The ways node `node` can take `value` one level down, at least 1 and
  // at most kMaxWays: the operands of a leaf, the pairs of a product, the
  // drivers of any other inner node.
  long Ways(int node, long value) const;
  // The weight of a side: the operands of the kind of a leaf, the ways of
  // an inner node.
  long WeightOf(int node, long value, bool special) const;
  // A combination of the allowed `kinds` of pair (a, b), in proportion to
  // the operands each leaves.
  int DrawCombination(int node, long a, long b, int kinds,
                      RecipeRandom* random) const;
  // The values a leaf can take as a root, square or angle; nullptr for an
  // inner node.
  const IntSet* SpecialOf(int node) const;
  // The allowed choices of special sides (as in Pair) for node `node`
  // joining a and b into `value`; 0 when the rules allow none.
  int KindsFor(int node, long a, long b, long value) const;
  // What a leaf must be when chosen plain or special; any for inner nodes.
  OperandCatalog::Kinds KindOf(int node, bool special) const;
  // The operands of that kind a leaf has for `value`; 1 for inner nodes.
  long WaysOfKind(int node, long value, bool special) const;
  bool DrawNode(int node, long value, OperandCatalog::Kinds kinds,
                RecipeRandom* random, std::vector<ComposedOperand>* operands,
                std::vector<long>* values) const;
  bool EnumerateNode(int node, long value, OperandCatalog::Kinds kinds,
                     long* budget, std::vector<ComposedOperand>* operands,
                     std::vector<long>* values,
                     const std::function<bool()>& then) const;
  const OperandCatalog& CatalogOf(int node) const;

  const QuestionShape& shape_;
  // Per place: its catalog as a plain place and as a divisor, and the
  // number that names them in cache keys.
  std::vector<const OperandCatalog*> plain_;
  std::vector<const OperandCatalog*> divisors_;
  std::vector<int> ids_;
  const StepRules& rules_;
  const int box_;
  std::vector<bool> holds_box_;  // per node: the box lies in its subtree
  std::vector<std::shared_ptr<const IntSet>> sets_;
  std::vector<std::vector<long>> members_;  // of divisors
  std::vector<IntSet> partners_;            // per sum or difference
  // Per sum or difference: the bounds of its left values and partners, and
  // whether both fill them, so that the drivers for a value are the
  // numbers of one stretch.
  struct Stretches {
    bool whole = false;
    long left_lo = 0;
    long left_hi = -1;
    long partner_lo = 0;
    long partner_hi = -1;
  };
  std::vector<Stretches> stretches_;
  // True when no leaf can be a root, square or angle.
  bool plain_only_ = true;
  // Per inner node, the entries worked out so far, shared with the equal
  // subtrees of other shapes.
  std::vector<std::shared_ptr<Entries>> entries_;
};

// The entries of one subtree, found by value: in a table for narrow ranges;
// and the choices of the listed ones, in blocks that never move.
struct ReachableValues::Entries {
  long lo = 0;
  std::vector<Entry> dense;
  std::map<long, Entry> sparse;
  std::vector<std::unique_ptr<Choice[]>> blocks;
  long block_used = 0;
  long block_size = 0;
};

#endif  // COMPOSE_REACHABLE_VALUES_H_
