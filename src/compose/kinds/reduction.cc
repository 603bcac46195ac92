#include "compose/kinds/reduction.h"

#include <utility>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

constexpr OperandKind kTrig[] = {OperandKind::kSin, OperandKind::kCos,
                                 OperandKind::kTan};
constexpr long kMostCoefficient = 4;
constexpr int kTries = 200;

bool Outside(long degrees) { return degrees < 0 || degrees > 90; }

}  // namespace

std::unique_ptr<QuestionSource> ReductionSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<ReductionSource>(section);
}

ReductionSource::ReductionSource(const RecipeSection& section)
    : radians_(section.unit == AngleUnit::kRadian) {
  for (const char op : section.operators) {
    if (op != '/') ops_.push_back(op);
  }
  MixedValue value;
  for (long d = section.angle.min; d <= section.angle.max; ++d) {
    // 0 in radians is written 0, no multiple of pi.
    if (!IsSpecial(d) || (radians_ && d == 0)) continue;
    for (const OperandKind trig : kTrig) {
      // tan 90° and its kin have no value.
      if (trig == OperandKind::kTan && (d % 180 + 180) % 180 == 90) continue;
      value.SetTrig(trig, d);
      if (Outside(d)) outside_.push_back({trig, d});
      if (!value.NearlyZero()) nonzero_.push_back({trig, d});
    }
  }
}

bool ReductionSource::TryDraw(RecipeRandom* random,
                              ComposedQuestion* question) {
  tree_.nodes.clear();
  const Term first = outside_[random->Uniform(0, outside_.size() - 1)];
  const int shape = static_cast<int>(random->Uniform(0, ops_.empty() ? 0 : 3));
  int left = QuestionBuilder::Trig(&tree_, first.trig, first.degrees, radians_);
  if (shape == 0) return KindWriting::Finish(&tree_, left, question);
  MixedValue a;
  a.SetTrig(first.trig, first.degrees);
  if (a.NearlyZero()) return false;
  if (shape == 1) {
    bool times = false;
    for (const char op : ops_) times = times || op == '*';
    if (!times) return false;
    left = QuestionBuilder::Step(
        &tree_, '*',
        QuestionBuilder::Whole(&tree_, random->Uniform(2, kMostCoefficient)),
        left);
    return KindWriting::Finish(&tree_, left, question);
  }
  const Term second = nonzero_[random->Uniform(0, nonzero_.size() - 1)];
  const char op = ops_[random->Uniform(0, ops_.size() - 1)];
  MixedValue b;
  b.SetTrig(second.trig, second.degrees);
  if (op == '-' && MixedValue::NearlyEqual(a, b)) return false;
  MixedValue joined;
  joined.SetJoin(op, a, b);
  if (joined.NearlyZero()) return false;
  if (first.trig == second.trig && first.degrees == second.degrees) {
    return false;
  }
  int right =
      QuestionBuilder::Trig(&tree_, second.trig, second.degrees, radians_);
  if (random->Uniform(0, 1) == 1) std::swap(left, right);
  return KindWriting::Finish(
      &tree_, QuestionBuilder::Step(&tree_, op, left, right), question);
}

bool ReductionSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                           std::string* error) {
  if (Feasible()) {
    for (int i = 0; i < kTries; ++i) {
      if (TryDraw(random, question)) return true;
    }
  }
  *error = "角的范围里没有 0° 到 90° 以外的 30° 或 45° 的倍数";
  return false;
}

std::string ReductionSource::Check(const QuestionTree& tree,
                                   const RecipeSection& section) {
  bool outside = false;
  for (const QuestionNode& node : tree.nodes) {
    if (node.kind != NodeKind::kAngle) continue;
    if (node.radians != (section.unit == AngleUnit::kRadian)) {
      return "角的单位不符";
    }
    long degrees = 0;
    const std::string why =
        KindWriting::DegreesRefusal(node, section.angle, &degrees);
    if (!why.empty()) return why;
    if (!IsSpecial(degrees)) return "角不是 30° 或 45° 的倍数";
    outside = outside || Outside(degrees);
  }
  return outside ? "" : "没有 0° 到 90° 以外的角";
}
