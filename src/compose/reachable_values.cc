#include "compose/reachable_values.h"

#include <limits>

namespace {

// Random tries for a pair before all pairs are listed.
constexpr int kPairTries = 24;

}  // namespace

ReachableValues::ReachableValues(const QuestionShape& shape,
                                 const OperandCatalog& operands,
                                 const OperandCatalog& divisors,
                                 const StepRules& rules, Cache* cache)
    : shape_(shape), operands_(operands), divisors_(divisors), rules_(rules) {
  sets_.resize(shape.nodes().size());
  members_.resize(shape.nodes().size());
  Build(shape.root(), cache);
  for (std::size_t node = 0; node < sets_.size(); ++node) {
    members_[node] = sets_[node]->Members();
  }
}

const OperandCatalog& ReachableValues::CatalogOf(int node) const {
  return shape_.nodes()[node].divisor ? divisors_ : operands_;
}

const IntSet& ReachableValues::Build(int node, Cache* cache) {
  const QuestionShape::Node& n = shape_.nodes()[node];
  if (n.op == 0) {
    sets_[node] = std::make_shared<IntSet>(CatalogOf(node).whole_values());
    return *sets_[node];
  }
  const std::string signature = shape_.Signature(node);
  auto found = cache->find(signature);
  if (found != cache->end()) {
    // The children's values are needed for drawing all the same.
    Build(n.left, cache);
    Build(n.right, cache);
    sets_[node] = found->second;
    return *sets_[node];
  }
  const IntSet& left = Build(n.left, cache);
  const IntSet& right = Build(n.right, cache);
  auto values = std::make_shared<IntSet>(rules_.Combine(n.op, left, right));
  cache->emplace(signature, values);
  sets_[node] = values;
  return *values;
}

std::vector<ReachableValues::Pair> ReachableValues::PairsFor(
    int node, long value, long* budget) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  const IntSet& left = *sets_[n.left];
  const IntSet& right = *sets_[n.right];
  std::vector<Pair> pairs;
  auto consider = [&](long a, long b) {
    long joined = 0;
    if (right.Contains(b) && left.Contains(a) &&
        rules_.Allows(n.op, a, b, &joined) && joined == value) {
      pairs.push_back({a, b});
    }
  };
  constexpr long kLimit = std::numeric_limits<long>::max() / 4;
  if (n.op == '/') {
    right.ForEach([&](long b) {
      --*budget;
      if (b != 0 && (value == 0 || std::abs(b) <= kLimit / std::abs(value))) {
        consider(value * b, b);
      }
    });
    return pairs;
  }
  left.ForEach([&](long a) {
    --*budget;
    switch (n.op) {
      case '+':
        consider(a, value - a);
        break;
      case '-':
        consider(a, a - value);
        break;
      case '*':
        if (a != 0 && value % a == 0) {
          consider(a, value / a);
        } else if (a == 0 && value == 0) {
          right.ForEach([&](long b) { consider(a, b); });
        }
        break;
    }
  });
  return pairs;
}

bool ReachableValues::DrawNode(int node, long value, RecipeRandom* random,
                               std::vector<ComposedOperand>* operands,
                               std::vector<long>* values) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  (*values)[node] = value;
  if (n.op == 0) {
    const std::vector<ComposedOperand> choices =
        CatalogOf(node).WithValue(value);
    if (choices.empty()) return false;
    (*operands)[n.leaf] = choices[random->Uniform(0, choices.size() - 1)];
    return true;
  }
  // A few random tries from the side that fixes the other, then all pairs.
  const bool from_right = n.op == '/' || n.op == '*';
  const std::vector<long>& drivers = members_[from_right ? n.right : n.left];
  for (int attempt = 0; attempt < kPairTries && !drivers.empty(); ++attempt) {
    const long d = drivers[random->Uniform(0, drivers.size() - 1)];
    long a = 0;
    long b = 0;
    if (n.op == '+') {
      a = d, b = value - d;
    } else if (n.op == '-') {
      a = d, b = d - value;
    } else {
      if (d == 0 || (n.op == '*' && value % d != 0)) continue;
      b = d, a = n.op == '*' ? value / d : value * d;
    }
    long joined = 0;
    if (sets_[n.left]->Contains(a) && sets_[n.right]->Contains(b) &&
        rules_.Allows(n.op, a, b, &joined) && joined == value) {
      return DrawNode(n.left, a, random, operands, values) &&
             DrawNode(n.right, b, random, operands, values);
    }
  }
  long budget = std::numeric_limits<long>::max();
  const std::vector<Pair> pairs = PairsFor(node, value, &budget);
  if (pairs.empty()) return false;
  const Pair& pair = pairs[random->Uniform(0, pairs.size() - 1)];
  return DrawNode(n.left, pair.left, random, operands, values) &&
         DrawNode(n.right, pair.right, random, operands, values);
}

bool ReachableValues::Draw(long answer, RecipeRandom* random,
                           std::vector<ComposedOperand>* operands,
                           std::vector<long>* values) const {
  operands->assign(shape_.operand_count(), ComposedOperand{});
  values->assign(shape_.nodes().size(), 0);
  return DrawNode(shape_.root(), answer, random, operands, values);
}

bool ReachableValues::EnumerateNode(int node, long value, long* budget,
                                    std::vector<ComposedOperand>* operands,
                                    std::vector<long>* values,
                                    const std::function<bool()>& then) const {
  const QuestionShape::Node& n = shape_.nodes()[node];
  (*values)[node] = value;
  if (n.op == 0) {
    for (const ComposedOperand& choice : CatalogOf(node).WithValue(value)) {
      if (--*budget < 0) return false;
      (*operands)[n.leaf] = choice;
      if (!then()) return false;
    }
    return true;
  }
  for (const Pair& pair : PairsFor(node, value, budget)) {
    if (*budget < 0) return false;
    const bool go_on =
        EnumerateNode(n.left, pair.left, budget, operands, values, [&] {
          return EnumerateNode(n.right, pair.right, budget, operands, values,
                               then);
        });
    if (!go_on) return false;
  }
  return *budget >= 0;
}

bool ReachableValues::Enumerate(long answer, long* budget,
                                const Emit& emit) const {
  std::vector<ComposedOperand> operands(shape_.operand_count());
  std::vector<long> values(shape_.nodes().size());
  return EnumerateNode(shape_.root(), answer, budget, &operands, &values,
                       [&] { return emit(operands, values); });
}
