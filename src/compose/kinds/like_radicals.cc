#include "compose/kinds/like_radicals.h"

#include <map>
#include <utility>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

constexpr long kMostCoefficient = 3;
// Coefficients go only with radicands up to this.
constexpr long kCoefficientRadicands = 50;
constexpr int kTries = 200;

}  // namespace

std::unique_ptr<QuestionSource> LikeRadicalsSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<LikeRadicalsSource>(section);
}

LikeRadicalsSource::LikeRadicalsSource(const RecipeSection& section)
    : steps_{std::max(1L, static_cast<long>(section.steps.min)),
             std::min(2L, static_cast<long>(section.steps.max))} {
  for (const char op : section.operators) {
    if (op == '+' || op == '-') ops_.push_back(op);
  }
  std::map<long, std::vector<Term>> by_part;
  std::map<long, bool> part_reducible;
  for (long n = std::max(2L, section.radicand.min); n <= section.radicand.max;
       ++n) {
    if (KindWriting::IsSquare(n)) continue;
    const long part = KindWriting::SquareFreePart(n);
    if (part > KindWriting::kMostSimplestRadicand) continue;
    const long most = n <= kCoefficientRadicands ? kMostCoefficient : 1;
    for (long c = 1; c <= most; ++c) {
      by_part[part].push_back({c, n});
      if (n != part) reducible_.push_back({c, n});
    }
    part_reducible[part] = part_reducible[part] || n != part;
  }
  for (auto& [part, terms] : by_part) {
    // Two radicands of the part, one of them with a square factor.
    if (part_reducible[part] && terms.size() >= 2) {
      groups_.push_back(std::move(terms));
    }
  }
  if (steps_.min > steps_.max) groups_.clear();
}

LikeRadicalsSource::Term LikeRadicalsSource::DrawFrom(
    const std::vector<Term>& group, RecipeRandom* random) const {
  return group[random->Uniform(0, group.size() - 1)];
}

bool LikeRadicalsSource::TryDraw(RecipeRandom* random,
                                 ComposedQuestion* question) {
  const std::vector<Term>& group =
      groups_[random->Uniform(0, groups_.size() - 1)];
  Term terms[3] = {DrawFrom(group, random), DrawFrom(group, random), {}};
  if (terms[0].radicand == terms[1].radicand) return false;
  if (KindWriting::SquareFreePart(terms[0].radicand) == terms[0].radicand &&
      KindWriting::SquareFreePart(terms[1].radicand) == terms[1].radicand) {
    return false;
  }
  const int count =
      static_cast<int>(random->Uniform(steps_.min, steps_.max)) + 1;
  if (count == 3) {
    terms[2] = random->Uniform(0, 1) == 0 || reducible_.empty()
                   ? DrawFrom(group, random)
                   : DrawFrom(reducible_, random);
    if (terms[2].radicand == terms[0].radicand ||
        terms[2].radicand == terms[1].radicand) {
      return false;
    }
    // The pair of like roots anywhere among the three.
    const long at = random->Uniform(0, 2);
    std::swap(terms[2], terms[at]);
  }
  MixedValue value;
  MixedValue next;
  MixedValue joined;
  value.SetRoot(terms[0].radicand, terms[0].coefficient, 1);
  tree_.nodes.clear();
  int left = KindWriting::Root(&tree_, terms[0].coefficient, terms[0].radicand);
  for (int i = 1; i < count; ++i) {
    const char op = ops_[random->Uniform(0, ops_.size() - 1)];
    next.SetRoot(terms[i].radicand, terms[i].coefficient, 1);
    if (op == '-' && MixedValue::NearlyEqual(value, next)) return false;
    joined.SetJoin(op, value, next);
    if (joined.NearlyZero()) return false;
    value = std::move(joined);
    joined = MixedValue();
    left = QuestionBuilder::Step(
        &tree_, op, left,
        KindWriting::Root(&tree_, terms[i].coefficient, terms[i].radicand));
  }
  return KindWriting::Finish(&tree_, left, question);
}

bool LikeRadicalsSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                              std::string* error) {
  if (Feasible()) {
    for (int i = 0; i < kTries; ++i) {
      if (TryDraw(random, question)) return true;
    }
  }
  *error = "被开方数的范围里凑不出能合并的同类二次根式";
  return false;
}

std::string LikeRadicalsSource::Check(const QuestionTree& tree,
                                      const RecipeSection& section) {
  std::vector<long> radicands;
  for (int i = 0; i < static_cast<int>(tree.nodes.size()); ++i) {
    const QuestionNode& node = tree.node(i);
    switch (node.kind) {
      case NodeKind::kNumber:
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
        break;
      case NodeKind::kMultiply:
        if (!node.juxtaposed) return "除了加减还有别的运算";
        break;
      case NodeKind::kSqrt: {
        long radicand = 0;
        const std::string why =
            KindWriting::RootRefusal(tree, i, section.radicand, &radicand);
        if (!why.empty()) return why;
        radicands.push_back(radicand);
        break;
      }
      default:
        return "除了二次根式的加减还有别的";
    }
  }
  if (radicands.size() < 2 || radicands.size() > 3) return "不是两三个根式";
  for (std::size_t i = 0; i < radicands.size(); ++i) {
    for (std::size_t j = i + 1; j < radicands.size(); ++j) {
      const long part = KindWriting::SquareFreePart(radicands[i]);
      if (part == KindWriting::SquareFreePart(radicands[j]) &&
          (part != radicands[i] || part != radicands[j])) {
        return "";
      }
    }
  }
  return "没有化简后能合并的两个根式";
}
