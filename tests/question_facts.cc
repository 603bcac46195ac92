#include "question_facts.h"

#include <cmath>
#include <map>
#include <regex>
#include <string>

#include "answers/answer_evaluator.h"

namespace question_facts {
namespace {

bool IsStep(const QuestionNode& node) {
  return node.kind == NodeKind::kAdd || node.kind == NodeKind::kSubtract ||
         node.kind == NodeKind::kDivide ||
         (node.kind == NodeKind::kMultiply && !node.juxtaposed);
}

char SignOf(NodeKind kind) {
  return kind == NodeKind::kAdd        ? '+'
         : kind == NodeKind::kSubtract ? '-'
         : kind == NodeKind::kMultiply ? '*'
                                       : '/';
}

// True when the bracket at `index` writes a negative number, not a part.
bool IsSign(const QuestionTree& tree, int index) {
  const QuestionNode& inside = tree.node(tree.node(index).left);
  return inside.kind == NodeKind::kNegate && !IsStep(tree.node(inside.left)) &&
         tree.node(inside.left).kind != NodeKind::kBracket;
}

// The value of the part at `index` as a decimal; NaN when the answer
// evaluator gives it none.
double DecimalOf(const QuestionTree& tree, int index) {
  const Answer answer = AnswerEvaluator::Evaluate(
      QuestionReader::WriteNode(tree, index) + " = ?");
  const std::string& text = answer.kind == Answer::Kind::kInteger
                                ? answer.exact_form
                                : answer.decimal;
  if ((answer.kind != Answer::Kind::kInteger &&
       answer.kind != Answer::Kind::kExact &&
       answer.kind != Answer::Kind::kDecimalOnly) ||
      text.empty()) {
    return std::nan("");
  }
  return std::stod(text);
}

void Walk(const QuestionTree& tree, int index, bool divisor, Facts* facts,
          std::vector<int>* pairs) {
  const QuestionNode& node = tree.node(index);
  if (IsStep(node)) {
    Walk(tree, node.left, false, facts, pairs);
    facts->operators += SignOf(node.kind);
    facts->step_values.push_back(DecimalOf(tree, index));
    Walk(tree, node.right, node.kind == NodeKind::kDivide, facts, pairs);
    return;
  }
  if (node.kind == NodeKind::kBracket && !IsSign(tree, index)) {
    pairs->push_back(index);
    Walk(tree, node.left, false, facts, pairs);
    return;
  }
  if (node.kind == NodeKind::kNegate && IsStep(tree.node(node.left))) {
    Walk(tree, node.left, false, facts, pairs);
    return;
  }
  const std::string text = QuestionReader::WriteNode(tree, index);
  facts->operands.push_back(
      {text, ExactOf(text + " = ?"), DecimalOf(tree, index), divisor});
}

}  // namespace

std::string ExactOf(const std::string& question) {
  const Answer answer = AnswerEvaluator::Evaluate(question);
  return answer.kind == Answer::Kind::kExact ||
                 answer.kind == Answer::Kind::kInteger
             ? answer.exact_form
             : "";
}

Facts Of(const std::string& question) {
  Facts facts;
  facts.read = QuestionReader::Read(question, &facts.tree);
  if (!facts.read) return facts;
  facts.answer = ExactOf(question);
  std::vector<int> pairs;
  Walk(facts.tree, facts.tree.left, false, &facts, &pairs);
  facts.pairs = static_cast<int>(pairs.size());
  for (const int pair : pairs) {
    QuestionTree without = facts.tree;
    const int inside = facts.tree.node(pair).left;
    if (without.left == pair) without.left = inside;
    for (QuestionNode& node : without.nodes) {
      if (node.left == pair) node.left = inside;
      if (node.right == pair) node.right = inside;
    }
    // A minus sign that started the part is bracketed after an operator.
    int first = inside;
    while (IsStep(without.node(first))) first = without.node(first).left;
    if (without.node(first).kind == NodeKind::kNegate) {
      QuestionNode bracket;
      bracket.kind = NodeKind::kBracket;
      bracket.left = first;
      without.nodes.push_back(bracket);
      const int wrapped = static_cast<int>(without.nodes.size()) - 1;
      if (without.left == first) without.left = wrapped;
      for (int i = 0; i < wrapped; ++i) {
        QuestionNode& node = without.nodes[i];
        if (node.left == first && node.kind != NodeKind::kBracket) {
          node.left = wrapped;
        }
        if (node.right == first) node.right = wrapped;
      }
    }
    const std::string other = ExactOf(QuestionReader::Write(without));
    if (!other.empty() && other == facts.answer) {
      facts.pairs_change_the_value = false;
    }
  }
  return facts;
}

bool HasSmallDifferenceJoined(const std::string& question) {
  static const std::regex kDifference(R"(\((\d+) - (\d+)\))");
  for (std::sregex_iterator it(question.begin(), question.end(), kDifference),
       end;
       it != end; ++it) {
    const std::size_t at = it->position(0);
    const std::size_t after = at + it->length(0);
    const std::string before = question.substr(at < 2 ? 0 : at - 2, 2);
    const std::string next = question.substr(after, 2);
    const bool joined =
        before == "* " || before == "/ " || next == " *" || next == " /";
    const long minuend = std::stol(it->str(1));
    const long difference = minuend - std::stol(it->str(2));
    if (joined && difference * 10 < minuend) return true;
  }
  return false;
}

bool HasNumberThrice(const std::string& question) {
  static const std::regex kNumber(R"(\d+)");
  const std::string left = question.substr(0, question.find(" = "));
  std::map<std::string, int> times;
  for (std::sregex_iterator it(left.begin(), left.end(), kNumber), end;
       it != end; ++it) {
    if (++times[it->str(0)] == 3) return true;
  }
  return false;
}

}  // namespace question_facts
