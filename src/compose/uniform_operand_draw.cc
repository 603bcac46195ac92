/*
 * Rejection sampling over a shape's nodes. The constructor turns two catalogs into four pools,
 * gives every leaf its pool and notes which sides must not be 0, then runs TryOnce on a private
 * generator to set fit_rate_. Draw later repeats TryOnce with the caller's generator until one try
 * passes. Both walks go up by node index to the root, so a node's sides must come before it.
 */
#include "compose/uniform_operand_draw.h"

#include <cstdint>

namespace {

// The fixed run of draws that measures how often they fit.
constexpr int kTrialDraws = 512;
constexpr std::uint64_t kTrialSeed = 0x5eed'0f'd4a3;
// The most operands a shape has.
constexpr int kMaxPlaces = 16;

}  // namespace

UniformOperandDraw::UniformOperandDraw(const QuestionShape& shape,
                                       const OperandCatalog& operands,
                                       const OperandCatalog& divisors,
                                       const StepRules& rules, int box,
                                       IntRange answers)
    : shape_(shape), rules_(rules), answers_(answers) {
  plain_ = PlaceOf(operands, false);
  divisor_ = PlaceOf(divisors, false);
  box_plain_ = PlaceOf(operands, true);
  box_divisor_ = PlaceOf(divisors, true);
  const std::vector<QuestionShape::Node>& nodes = shape.nodes();
  places_.assign(nodes.size(), nullptr);
  non_zero_side_.assign(nodes.size(), -1);
  std::vector<bool> holds_box(nodes.size(), false);
  bool empty_place = false;
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = nodes[node];
    if (n.op == 0) {
      holds_box[node] = n.leaf == box;
      // These point at the four pools above, which must be filled first and stay where they are.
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
    // Only the side without the box is marked: in 3 * x it is side 0, in x * 3 side 1. A box in
    // the dividend needs no mark, since x / 3 = 2 has only x = 6.
    if (n.op == '*') non_zero_side_[node] = box_right ? 0 : 1;
    if (n.op == '/' && box_right) non_zero_side_[node] = 0;
  }
  // Leaving here keeps fit_rate_ at 0, so Draw never picks from an empty pool or overruns the
  // fixed arrays: 16 operands joined in pairs make 31 nodes, and TryOnce has room for 32.
  if (empty_place || shape.operand_count() > kMaxPlaces) return;
  RecipeRandom trial(kTrialSeed);
  ComposedOperand drawn[kMaxPlaces];
  std::vector<long> values(nodes.size());
  int fitted = 0;
  for (int i = 0; i < kTrialDraws; ++i) {
    fitted += TryOnce(&trial, drawn, values.data()) ? 1 : 0;
  }
  fit_rate_ = static_cast<double>(fitted) / kTrialDraws;
}

UniformOperandDraw::Place UniformOperandDraw::PlaceOf(
    const OperandCatalog& catalog, bool plain_only) {
  Place place;
  const IntSet& plain = catalog.plain_values();
  if (!plain.empty()) {
    place.plain_lo = plain.Min();
    place.plain_count = plain.Max() - plain.Min() + 1;
  }
  if (plain_only) return place;
  for (const ComposedOperand& operand : catalog.all()) {
    long value = 0;
    // Plain numbers are already in the range above; listing them again would make them likelier
    // than the rest.
    if (operand.kind != ComposedOperand::Kind::kNumber &&
        operand.WholeValue(&value)) {
      place.special.push_back({operand, value});
    }
  }
  return place;
}

bool UniformOperandDraw::TryOnce(RecipeRandom* random,
                                 ComposedOperand* operands,
                                 long* values) const {
  const std::vector<QuestionShape::Node>& nodes = shape_.nodes();
  // Whether each node is a single root, square or angle.
  bool special[2 * kMaxPlaces];
  for (int node = 0; node <= shape_.root(); ++node) {
    const QuestionShape::Node& n = nodes[node];
    if (n.op == 0) {
      const Place& place = *places_[node];
      // One pick covers both parts: with plain numbers 1 to 10 and 3 special ones it runs from 0
      // to 12, where 4 gives the number 5 and 11 gives special[1].
      const long pick = random->Uniform(0, place.size() - 1);
      if (pick < place.plain_count) {
        const long number = place.plain_lo + pick;
        operands[n.leaf] = {ComposedOperand::Kind::kNumber, number};
        values[node] = number;
        special[node] = false;
      } else {
        const Choice& choice = place.special[pick - place.plain_count];
        operands[n.leaf] = choice.operand;
        values[node] = choice.value;
        special[node] = true;
      }
      continue;
    }
    // A computed 0 or 1 counts as a trivial part, even when it came from a root.
    special[node] = false;
    const int non_zero = non_zero_side_[node];
    // Tested apart from the rules, which accept x * 0 where trivial steps are allowed.
    if (non_zero >= 0 && values[non_zero == 0 ? n.left : n.right] == 0) {
      return false;
    }
    if (!rules_.Allows(n.op, StepRules::Side{values[n.left], special[n.left]},
                       StepRules::Side{values[n.right], special[n.right]},
                       &values[node])) {
      return false;
    }
  }
  const long answer = values[shape_.root()];
  return answer >= answers_.min && answer <= answers_.max;
}

bool UniformOperandDraw::Draw(int tries, RecipeRandom* random,
                              std::vector<ComposedOperand>* operands,
                              std::vector<long>* values) const {
  if (fit_rate_ == 0) return false;
  operands->resize(shape_.operand_count());
  values->resize(shape_.nodes().size());
  // When every try fails, the vectors keep leftovers of the last one.
  for (int i = 0; i < tries; ++i) {
    if (TryOnce(random, operands->data(), values->data())) return true;
  }
  return false;
}
