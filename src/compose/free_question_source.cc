#include "compose/free_question_source.h"

#include <algorithm>

#include "compose/mixed_value.h"
#include "compose/trivial_steps.h"

namespace {

// Draws tried before a section counts as unable to meet its rules; the
// rules only forbid single values, so a draw is kept nearly always unless
// every operand is one of them, which the listing of small spaces decides.
constexpr int kDrawTries = 2000;
// Questions listed at most to decide that none obeys the rules.
constexpr long kFeasibleListBudget = 200000;

}  // namespace

FreeQuestionSource::FreeQuestionSource(const RecipeSection& section)
    : section_(section),
      shapes_(QuestionShape::All(section.operators,
                                 static_cast<int>(section.steps.min),
                                 static_cast<int>(section.steps.max),
                                 section.brackets != BracketRule::kAll,
                                 section.brackets != BracketRule::kNone)),
      operands_(GroupByKind(OperandCatalog(section, false).all())),
      divisors_(GroupByKind(OperandCatalog(section, true).all())) {
  for (int i = 0; i < static_cast<int>(shapes_.size()); ++i) {
    (shapes_[i].has_brackets() ? bracketed_ : plain_).push_back(i);
    without_.emplace_back();
    for (int pair = 0; pair < static_cast<int>(shapes_[i].brackets().size());
         ++pair) {
      without_.back().push_back(shapes_[i].Without(pair));
    }
  }
}

bool FreeQuestionSource::PairsChangeTheValue(int index, const Drawn& operands) {
  const MixedValue& value = *node_values_[shapes_[index].root()];
  for (const QuestionShape& without : without_[index]) {
    const std::size_t nodes = without.nodes().size();
    if (other_values_.size() < nodes) other_values_.resize(nodes);
    if (other_nodes_.size() < nodes) other_nodes_.resize(nodes);
    bool defined = true;
    for (int node = 0; node <= without.root() && defined; ++node) {
      const QuestionShape::Node& n = without.nodes()[node];
      if (n.op == 0) {
        other_nodes_[node] = &operands[n.leaf]->value;
        continue;
      }
      const MixedValue& a = *other_nodes_[n.left];
      const MixedValue& b = *other_nodes_[n.right];
      // Undefined without the brackets is another value.
      defined = !(n.op == '/' && b.NearlyZero());
      if (defined) other_values_[node].SetJoin(n.op, a, b);
      other_nodes_[node] = &other_values_[node];
    }
    if (defined &&
        MixedValue::NearlyEqual(*other_nodes_[without.root()], value)) {
      return false;
    }
  }
  return true;
}

FreeQuestionSource::Groups FreeQuestionSource::GroupByKind(
    const std::vector<ComposedOperand>& operands) {
  Groups groups(4);
  for (const ComposedOperand& operand : operands) {
    const int group = operand.kind == OperandKind::kNumber   ? 0
                      : operand.kind == OperandKind::kSquare ? 1
                      : operand.kind == OperandKind::kRoot   ? 2
                                                             : 3;
    Entry& entry = groups[group].emplace_back();
    entry.operand = operand;
    entry.text = operand.Text();
    entry.value.SetOf(operand);
    entry.special = operand.kind != OperandKind::kNumber;
  }
  std::erase_if(groups, [](const auto& group) { return group.empty(); });
  return groups;
}

bool FreeQuestionSource::Special(const QuestionShape& shape,
                                 const Drawn& operands, int node) {
  const QuestionShape::Node& n = shape.nodes()[node];
  // An op of 0 marks a leaf. A step is never special, even when it joins special operands: in (√2
  // * √2) - 2 the left side counts as a plain 2, so the subtraction is judged trivial.
  return n.op == 0 && operands[n.leaf]->special;
}

bool FreeQuestionSource::Accept(int index, const Drawn& operands,
                                ComposedQuestion* question) {
  const QuestionShape& shape = shapes_[index];
  const std::size_t nodes = shape.nodes().size();
  if (values_.size() < nodes) values_.resize(nodes);
  if (node_values_.size() < nodes) node_values_.resize(nodes);
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    if (n.op == 0) {
      node_values_[node] = &operands[n.leaf]->value;
      continue;
    }
    const MixedValue& a = *node_values_[n.left];
    const MixedValue& b = *node_values_[n.right];
    if (n.op == '/' && b.NearlyZero()) return false;
    // Equal sides are looked for only where they make a step trivial.
    const bool same =
        TrivialSteps::Of(n.op).same_sides && MixedValue::NearlyEqual(a, b);
    if (!section_.trivial &&
        TrivialSteps::IsTrivial(
            n.op,
            {a.NearlyZero(), a.NearlyOne(), Special(shape, operands, n.left)},
            {b.NearlyZero(), b.NearlyOne(), Special(shape, operands, n.right)},
            same)) {
      return false;
    }
    if (n.op == '/' && section_.divisor && !b.WholeIn(*section_.divisor)) {
      return false;
    }
    values_[node].SetJoin(n.op, a, b);
    node_values_[node] = &values_[node];
  }
  if (!PairsChangeTheValue(index, operands)) return false;
  question->text.clear();
  shape.AppendLeftSide(
      [&](int i, std::string* text) { text->append(operands[i]->text); },
      &question->text);
  question->text.append(" = ?");
  question->answer.clear();
  const MixedValue& value = *node_values_[shape.root()];
  value.AppendExactText(&question->answer);
  return true;
}

bool FreeQuestionSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                              std::string* error) {
  if (shapes_.empty() || operands_.empty()) {
    *error = "没有可用的运算数";
    return false;
  }
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    // With brackets "some", half of the questions are drawn with them.
    const std::vector<int>& kind = bracketed_.empty()           ? plain_
                                   : plain_.empty()             ? bracketed_
                                   : random->Uniform(0, 1) == 1 ? bracketed_
                                                                : plain_;
    const int index = kind[random->Uniform(0, kind.size() - 1)];
    const QuestionShape& shape = shapes_[index];
    Drawn& operands = drawn_;
    operands.clear();
    for (int leaf = 0; leaf < shape.operand_count(); ++leaf) {
      const Groups& groups =
          shape.nodes()[shape.LeafNode(leaf)].divisor ? divisors_ : operands_;
      if (groups.empty()) break;
      const auto& group = groups[random->Uniform(0, groups.size() - 1)];
      operands.push_back(&group[random->Uniform(0, group.size() - 1)]);
    }
    if (static_cast<int>(operands.size()) == shape.operand_count() &&
        Accept(index, operands, question)) {
      return true;
    }
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool FreeQuestionSource::Feasible() {
  if (!feasible_) feasible_ = DecideFeasible();
  return *feasible_;
}

bool FreeQuestionSource::DecideFeasible() {
  // Draws decide it nearly always at once; where they all fail, the space
  // is small enough to list, or so it is taken to be.
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  // The generator has a fixed seed and is separate from the caller's, so this check repeats
  // exactly and uses up none of the caller's random numbers.
  if (Draw(&random, &question, &error)) return true;
  std::vector<ComposedQuestion> all;
  // ListAll also returns false when the space exceeds the budget, so such a section is reported as
  // not feasible once the draws have failed.
  return ListAll(kFeasibleListBudget, &all) && !all.empty();
}

// The pointers lead into operands_ and divisors_, which stay unchanged after construction. Their
// order, by group and then by catalog, fixes the order of the listing.
std::vector<FreeQuestionSource::Drawn> FreeQuestionSource::PlacesOf(
    const QuestionShape& shape) const {
  std::vector<Drawn> places(shape.operand_count());
  for (int leaf = 0; leaf < shape.operand_count(); ++leaf) {
    const Groups& groups =
        shape.nodes()[shape.LeafNode(leaf)].divisor ? divisors_ : operands_;
    for (const auto& group : groups) {
      for (const Entry& entry : group) places[leaf].push_back(&entry);
    }
  }
  return places;
}

bool FreeQuestionSource::ListAll(long budget,
                                 std::vector<ComposedQuestion>* questions) {
  for (const QuestionShape& shape : shapes_) {
    long combinations = 1;
    for (const auto& place : PlacesOf(shape)) {
      combinations *= static_cast<long>(place.size());
      if (combinations > budget) return false;
    }
    budget -= combinations;
  }
  for (int index = 0; index < static_cast<int>(shapes_.size()); ++index) {
    const QuestionShape& shape = shapes_[index];
    // Every operand of every place, counted like an odometer.
    const std::vector<Drawn> places = PlacesOf(shape);
    std::vector<std::size_t> digits(places.size(), 0);
    Drawn operands(places.size());
    bool more = std::all_of(places.begin(), places.end(),
                            [](const auto& place) { return !place.empty(); });
    while (more) {
      for (std::size_t leaf = 0; leaf < places.size(); ++leaf) {
        operands[leaf] = places[leaf][digits[leaf]];
      }
      ComposedQuestion question;
      if (Accept(index, operands, &question)) {
        questions->push_back(std::move(question));
      }
      more = false;
      for (std::size_t leaf = 0; leaf < places.size() && !more; ++leaf) {
        more = ++digits[leaf] < places[leaf].size();
        if (!more) digits[leaf] = 0;
      }
    }
  }
  return true;
}
