#include "compose/kinds/same_denominator.h"

#include <numeric>

#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

// The questions of the kind are few: every one is listed, up to this many.
constexpr long kMostQuestions = 200000;

// True when `node` is a proper fraction in lowest terms; stores its parts.
bool ProperFraction(const QuestionNode& node, long* num, long* den) {
  if (node.kind != NodeKind::kFraction || node.digits[0].size() > 6 ||
      node.digits[1].size() > 6) {
    return false;
  }
  *num = std::stol(node.digits[0]);
  *den = std::stol(node.digits[1]);
  return *num >= 1 && *num < *den && std::gcd(*num, *den) == 1;
}

}  // namespace

std::unique_ptr<QuestionSource> SameDenominatorSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<SameDenominatorSource>(section);
}

SameDenominatorSource::SameDenominatorSource(const RecipeSection& section) {
  QuestionTree tree;
  MixedValue a;
  MixedValue b;
  MixedValue value;
  for (long den = section.denominator.min; den <= section.denominator.max;
       ++den) {
    for (const char op : section.operators) {
      if (op != '+' && op != '-') continue;
      for (long x = 1; x < den; ++x) {
        for (long y = 1; y < den; ++y) {
          if (std::gcd(x, den) != 1 || std::gcd(y, den) != 1) continue;
          // a - a is trivial unless the section allows trivial steps.
          if (op == '-' && x == y && !section.trivial) continue;
          a.SetRational(x, den);
          b.SetRational(y, den);
          value.SetJoin(op, a, b);
          if (section.result && (value.CompareTo(section.result->min) < 0 ||
                                 value.CompareTo(section.result->max) > 0)) {
            continue;
          }
          if (static_cast<long>(questions_.size()) >= kMostQuestions) return;
          tree.nodes.clear();
          QuestionBuilder::AskFor(
              &tree,
              QuestionBuilder::Step(
                  &tree, op, QuestionBuilder::Fraction(&tree, x, den, false),
                  QuestionBuilder::Fraction(&tree, y, den, false)));
          ComposedQuestion& question = questions_.emplace_back();
          QuestionReader::WriteInto(tree, &question.text);
          value.AppendExactText(&question.answer);
        }
      }
    }
  }
}

bool SameDenominatorSource::Draw(RecipeRandom* random,
                                 ComposedQuestion* question,
                                 std::string* error) {
  if (questions_.empty()) {
    *error = "没有同分母分数的加减能满足规则";
    return false;
  }
  *question = questions_[random->Uniform(0, questions_.size() - 1)];
  return true;
}

bool SameDenominatorSource::ListAll(long budget,
                                    std::vector<ComposedQuestion>* questions) {
  if (static_cast<long>(questions_.size()) > budget) return false;
  questions->insert(questions->end(), questions_.begin(), questions_.end());
  return true;
}

std::string SameDenominatorSource::Check(const QuestionTree& tree,
                                         const RecipeSection& section) {
  const QuestionNode& root = tree.node(tree.left);
  if (root.kind != NodeKind::kAdd && root.kind != NodeKind::kSubtract) {
    return "不是两个分数的加减";
  }
  long x = 0;
  long y = 0;
  long first = 0;
  long second = 0;
  if (!ProperFraction(tree.node(root.left), &x, &first) ||
      !ProperFraction(tree.node(root.right), &y, &second)) {
    return "不是两个最简真分数的加减";
  }
  if (first != second) return "分母不同";
  if (first < section.denominator.min || first > section.denominator.max) {
    return "分母 " + std::to_string(first) + " 超出范围";
  }
  return "";
}
