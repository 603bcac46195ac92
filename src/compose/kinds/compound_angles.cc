#include "compose/kinds/compound_angles.h"

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

// The coefficients a single sine, cosine or tangent is taken with.
constexpr long kCoefficients[] = {2, 4};
constexpr OperandKind kTrig[] = {OperandKind::kSin, OperandKind::kCos,
                                 OperandKind::kTan};

// A sine, cosine or tangent of one angle.
struct Term {
  OperandKind trig;
  long degrees;
};

}  // namespace

std::unique_ptr<QuestionSource> CompoundAnglesSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<CompoundAnglesSource>(section);
}

CompoundAnglesSource::CompoundAnglesSource(const RecipeSection& section) {
  const bool radians = section.unit == AngleUnit::kRadian;
  std::vector<Term> terms;
  for (long d = section.angle.min; d <= section.angle.max; ++d) {
    if (!IsCompound(d)) continue;
    for (const OperandKind trig : kTrig) terms.push_back({trig, d});
  }
  QuestionTree tree;
  MixedValue a;
  MixedValue b;
  MixedValue value;
  const auto keep = [&](const MixedValue& of) {
    ComposedQuestion& question = questions_.emplace_back();
    QuestionReader::WriteInto(tree, &question.text);
    of.AppendExactText(&question.answer);
  };
  for (const Term& term : terms) {
    a.SetTrig(term.trig, term.degrees);
    tree.nodes.clear();
    QuestionBuilder::AskFor(
        &tree, QuestionBuilder::Trig(&tree, term.trig, term.degrees, radians));
    keep(a);
    for (const long c : kCoefficients) {
      if (!section.Draws(NumberKind::kWhole)) break;
      bool times = false;
      for (const char op : section.operators) times |= op == '*';
      if (!times) break;
      b.SetRational(c, 1);
      value.SetJoin('*', b, a);
      tree.nodes.clear();
      QuestionBuilder::AskFor(
          &tree,
          QuestionBuilder::Step(
              &tree, '*', QuestionBuilder::Whole(&tree, c),
              QuestionBuilder::Trig(&tree, term.trig, term.degrees, radians)));
      keep(value);
    }
  }
  // Two terms of different angles or functions.
  for (const Term& first : terms) {
    for (const Term& second : terms) {
      if (first.trig == second.trig && first.degrees == second.degrees) {
        continue;
      }
      for (const char op : section.operators) {
        if (op == '/') continue;
        a.SetTrig(first.trig, first.degrees);
        b.SetTrig(second.trig, second.degrees);
        value.SetJoin(op, a, b);
        // sin(15°) - cos(75°) asks nothing.
        if (op == '-' && value.NearlyZero()) continue;
        tree.nodes.clear();
        QuestionBuilder::AskFor(
            &tree, QuestionBuilder::Step(
                       &tree, op,
                       QuestionBuilder::Trig(&tree, first.trig, first.degrees,
                                             radians),
                       QuestionBuilder::Trig(&tree, second.trig, second.degrees,
                                             radians)));
        keep(value);
      }
    }
  }
}

bool CompoundAnglesSource::Draw(RecipeRandom* random,
                                ComposedQuestion* question,
                                std::string* error) {
  if (questions_.empty()) {
    *error = "角的范围里没有 15° 的这种倍数";
    return false;
  }
  *question = questions_[random->Uniform(0, questions_.size() - 1)];
  return true;
}

bool CompoundAnglesSource::ListAll(long budget,
                                   std::vector<ComposedQuestion>* questions) {
  if (static_cast<long>(questions_.size()) > budget) return false;
  questions->insert(questions->end(), questions_.begin(), questions_.end());
  return true;
}

std::string CompoundAnglesSource::Check(const QuestionTree& tree,
                                        const RecipeSection& section) {
  bool compound = false;
  for (const QuestionNode& node : tree.nodes) {
    if (node.kind != NodeKind::kAngle) continue;
    if (node.radians != (section.unit == AngleUnit::kRadian)) {
      return "角的单位不符";
    }
    long degrees = 0;
    const std::string why =
        KindWriting::DegreesRefusal(node, section.angle, &degrees);
    if (!why.empty()) return why;
    compound |= IsCompound(degrees);
  }
  return compound
             ? ""
             : "没有 15°、75° 这样的角（15° 的倍数而非 30° 或 45° 的倍数）";
}
