#include "compose/kinds/special_angles.h"

#include <algorithm>
#include <utility>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

constexpr OperandKind kTrig[] = {OperandKind::kSin, OperandKind::kCos,
                                 OperandKind::kTan};
constexpr int kTries = 200;

bool Binds(char op) { return op == '*' || op == '/'; }

// False when a op b takes away or divides a value by itself, or comes to 0;
// else stores a op b in *joined.
bool Join(char op, const MixedValue& a, const MixedValue& b,
          MixedValue* joined) {
  if ((op == '-' || op == '/') && MixedValue::NearlyEqual(a, b)) return false;
  joined->SetJoin(op, a, b);
  return !joined->NearlyZero();
}

}  // namespace

std::unique_ptr<QuestionSource> SpecialAnglesSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<SpecialAnglesSource>(section);
}

SpecialAnglesSource::SpecialAnglesSource(const RecipeSection& section)
    : steps_{std::max(1L, static_cast<long>(section.steps.min)),
             std::min(2L, static_cast<long>(section.steps.max))},
      ops_(section.operators) {
  for (const long d : {30L, 45L, 60L}) {
    if (d < section.angle.min || d > section.angle.max) continue;
    for (const OperandKind trig : kTrig) terms_.push_back({trig, d});
  }
}

bool SpecialAnglesSource::Feasible() {
  return terms_.size() >= 3 && !ops_.empty() && steps_.min <= steps_.max;
}

bool SpecialAnglesSource::TryDraw(RecipeRandom* random,
                                  ComposedQuestion* question) {
  const int count =
      static_cast<int>(random->Uniform(steps_.min, steps_.max)) + 1;
  Term terms[3];
  char ops[2];
  MixedValue values[3];
  for (int i = 0; i < count; ++i) {
    terms[i] = terms_[random->Uniform(0, terms_.size() - 1)];
    for (int j = 0; j < i; ++j) {
      if (terms[j].trig == terms[i].trig &&
          terms[j].degrees == terms[i].degrees) {
        return false;
      }
    }
    values[i].SetTrig(terms[i].trig, terms[i].degrees);
    if (i > 0) ops[i - 1] = ops_[random->Uniform(0, ops_.size() - 1)];
  }
  // The first term times 2 or 3, a third of the time, before + or -.
  long coefficient = 1;
  if (!Binds(ops[0]) && random->Uniform(0, 2) == 0) {
    coefficient = random->Uniform(2, 3);
    MixedValue c;
    c.SetWhole(coefficient);
    MixedValue times;
    times.SetJoin('*', c, values[0]);
    values[0] = std::move(times);
  }
  tree_.nodes.clear();
  int nodes[3];
  for (int i = 0; i < count; ++i) {
    nodes[i] =
        QuestionBuilder::Trig(&tree_, terms[i].trig, terms[i].degrees, false);
  }
  if (coefficient != 1) {
    nodes[0] = QuestionBuilder::Step(
        &tree_, '*', QuestionBuilder::Whole(&tree_, coefficient), nodes[0]);
  }
  MixedValue first;
  MixedValue value;
  int left = -1;
  if (count == 3 && Binds(ops[1]) && !Binds(ops[0])) {
    // a + b * c: the product first.
    if (!Join(ops[1], values[1], values[2], &first) ||
        !Join(ops[0], values[0], first, &value)) {
      return false;
    }
    left = QuestionBuilder::Step(
        &tree_, ops[0], nodes[0],
        QuestionBuilder::Step(&tree_, ops[1], nodes[1], nodes[2]));
  } else {
    if (!Join(ops[0], values[0], values[1], &first)) return false;
    left = QuestionBuilder::Step(&tree_, ops[0], nodes[0], nodes[1]);
    if (count == 3) {
      // tan(30°) * tan(60°) * tan(45°): a step that comes to 1 times more.
      if (ops[1] == '*' && first.NearlyOne()) return false;
      if (!Join(ops[1], first, values[2], &value)) return false;
      left = QuestionBuilder::Step(&tree_, ops[1], left, nodes[2]);
    }
  }
  return KindWriting::Finish(&tree_, left, question);
}

bool SpecialAnglesSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                               std::string* error) {
  if (Feasible()) {
    for (int i = 0; i < kTries; ++i) {
      if (TryDraw(random, question)) return true;
    }
  }
  *error = "角的范围里没有 30°、45°、60°";
  return false;
}

std::string SpecialAnglesSource::Check(const QuestionTree& tree,
                                       const RecipeSection& section) {
  int angles = 0;
  for (const QuestionNode& node : tree.nodes) {
    if (node.kind != NodeKind::kAngle) continue;
    if (node.radians) return "角不是用度表示的";
    long degrees = 0;
    const std::string why =
        KindWriting::DegreesRefusal(node, section.angle, &degrees);
    if (!why.empty()) return why;
    if (!IsSpecialAcute(degrees)) return "角不是 30°、45° 或 60°";
    ++angles;
  }
  return angles >= 2 ? "" : "没有两个特殊角的三角函数";
}
