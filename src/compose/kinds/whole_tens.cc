#include "compose/kinds/whole_tens.h"

#include <algorithm>

#include "compose/question_builder.h"

namespace {

// The questions of the kind are few: every one is listed, up to this many.
constexpr long kMostQuestions = 200000;

// True when `node` is a whole number written without a point; stores it.
bool WholeNumber(const QuestionNode& node, long* n) {
  if (node.kind != NodeKind::kNumber || node.digits[0].empty() ||
      node.digits[0].size() > 9 ||
      node.digits[0].find('.') != std::string::npos) {
    return false;
  }
  *n = std::stol(node.digits[0]);
  return true;
}

}  // namespace

std::unique_ptr<QuestionSource> WholeTensSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<WholeTensSource>(section);
}

WholeTensSource::WholeTensSource(const RecipeSection& section) {
  const IntRange whole = section.operand.Whole();
  // The multiples of ten within the range, from 0 up.
  const long first = whole.min <= 0 ? 0 : (whole.min + 9) / 10 * 10;
  QuestionTree tree;
  for (const char op : section.operators) {
    if (op != '+' && op != '-') continue;
    for (long a = first; a <= whole.max; a += 10) {
      for (long b = first; b <= whole.max; b += 10) {
        const long value = op == '+' ? a + b : a - b;
        if (value < 0) continue;
        // + 0, - 0 and a - a unless the section allows trivial steps.
        if (!section.trivial &&
            (b == 0 || (op == '-' && a == b) || (op == '+' && a == 0))) {
          continue;
        }
        if (section.result &&
            (value < section.result->min || value > section.result->max)) {
          continue;
        }
        if (static_cast<long>(questions_.size()) >= kMostQuestions) return;
        tree.nodes.clear();
        QuestionBuilder::AskFor(
            &tree,
            QuestionBuilder::Step(&tree, op, QuestionBuilder::Whole(&tree, a),
                                  QuestionBuilder::Whole(&tree, b)));
        ComposedQuestion& question = questions_.emplace_back();
        QuestionReader::WriteInto(tree, &question.text);
        question.whole = true;
        question.number = value;
      }
    }
  }
}

bool WholeTensSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                           std::string* error) {
  if (questions_.empty()) {
    *error = "没有整十数的加减能满足规则";
    return false;
  }
  *question = questions_[random->Uniform(0, questions_.size() - 1)];
  return true;
}

bool WholeTensSource::ListAll(long budget,
                              std::vector<ComposedQuestion>* questions) {
  if (static_cast<long>(questions_.size()) > budget) return false;
  questions->insert(questions->end(), questions_.begin(), questions_.end());
  return true;
}

std::string WholeTensSource::Check(const QuestionTree& tree,
                                   const RecipeSection& section) {
  const QuestionNode& root = tree.node(tree.left);
  if (root.kind != NodeKind::kAdd && root.kind != NodeKind::kSubtract) {
    return "不是两个整十数的加减";
  }
  const char op = root.kind == NodeKind::kAdd ? '+' : '-';
  if (std::find(section.operators.begin(), section.operators.end(), op) ==
      section.operators.end()) {
    return std::string("不许用的运算符 ") + op;
  }
  long a = 0;
  long b = 0;
  if (!WholeNumber(tree.node(root.left), &a) ||
      !WholeNumber(tree.node(root.right), &b) || a % 10 != 0 || b % 10 != 0) {
    return "不是两个整十数的加减";
  }
  const IntRange whole = section.operand.Whole();
  if (a < whole.min || a > whole.max || b < whole.min || b > whole.max) {
    return "整十数超出范围";
  }
  return "";
}
