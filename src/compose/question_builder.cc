#include "compose/question_builder.h"

#include <charconv>
#include <string>

namespace {

void SetDigits(std::string* digits, long n) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, n).ptr;
  digits->assign(text, end);
}

long Power10(int places) {
  long p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return p;
}

}  // namespace

int QuestionBuilder::Node(QuestionTree* tree, NodeKind kind, int left,
                          int right) {
  QuestionNode& node = tree->nodes.emplace_back();
  node.kind = kind;
  node.left = left;
  node.right = right;
  return static_cast<int>(tree->nodes.size()) - 1;
}

int QuestionBuilder::Whole(QuestionTree* tree, long n) {
  const int node = Node(tree, NodeKind::kNumber);
  SetDigits(&tree->nodes[node].digits[0], n < 0 ? -n : n);
  return node;
}

int QuestionBuilder::Decimal(QuestionTree* tree, const Rational& value,
                             int places) {
  const long scale = Power10(places);
  long scaled = value.num * (scale / value.den);
  if (scaled < 0) scaled = -scaled;
  const int node = Node(tree, NodeKind::kNumber);
  std::string& digits = tree->nodes[node].digits[0];
  SetDigits(&digits, scaled / scale);
  if (places == 0) return node;
  char fraction[24];
  const auto end =
      std::to_chars(fraction, fraction + sizeof fraction, scaled % scale).ptr;
  digits += '.';
  digits.append(places - (end - fraction), '0');
  digits.append(fraction, end);
  return node;
}

int QuestionBuilder::Fraction(QuestionTree* tree, long num, long den,
                              bool mixed) {
  if (num < 0) num = -num;
  if (mixed && num > den) {
    const int node = Node(tree, NodeKind::kMixed);
    SetDigits(&tree->nodes[node].digits[0], num / den);
    SetDigits(&tree->nodes[node].digits[1], num % den);
    SetDigits(&tree->nodes[node].digits[2], den);
    return node;
  }
  const int node = Node(tree, NodeKind::kFraction);
  SetDigits(&tree->nodes[node].digits[0], num);
  SetDigits(&tree->nodes[node].digits[1], den);
  return node;
}

int QuestionBuilder::Number(QuestionTree* tree, const Rational& value) {
  if (value.IsWhole()) return Whole(tree, value.num);
  const int places = value.DecimalPlaces();
  if (places > 0) return Decimal(tree, value, places);
  return Fraction(tree, value.num, value.den, false);
}

int QuestionBuilder::Negated(QuestionTree* tree, int node, bool signed_start) {
  const int negate = Node(tree, NodeKind::kNegate, node);
  return signed_start ? negate : Node(tree, NodeKind::kBracket, negate);
}

int QuestionBuilder::Trig(QuestionTree* tree, OperandKind trig, long degrees,
                          bool radians) {
  const int angle = Node(tree, NodeKind::kAngle);
  QuestionNode& node = tree->nodes[angle];
  node.negative = degrees < 0;
  node.radians = radians;
  const long magnitude = degrees < 0 ? -degrees : degrees;
  if (radians) {
    const Rational turns = Rational::Of(magnitude, 180);
    if (turns.num != 1) SetDigits(&node.digits[0], turns.num);
    if (turns.den != 1) SetDigits(&node.digits[1], turns.den);
  } else {
    SetDigits(&node.digits[0], magnitude);
  }
  const NodeKind kind = trig == OperandKind::kSin   ? NodeKind::kSin
                        : trig == OperandKind::kCos ? NodeKind::kCos
                                                    : NodeKind::kTan;
  return Node(tree, kind, angle);
}

int QuestionBuilder::X(QuestionTree* tree) { return Node(tree, NodeKind::kX); }

int QuestionBuilder::TimesX(QuestionTree* tree, int coefficient) {
  const int product =
      Node(tree, NodeKind::kMultiply, coefficient, Node(tree, NodeKind::kX));
  tree->nodes[product].juxtaposed = true;
  return product;
}

int QuestionBuilder::Step(QuestionTree* tree, char op, int left, int right) {
  const NodeKind kind = op == '+'   ? NodeKind::kAdd
                        : op == '-' ? NodeKind::kSubtract
                        : op == '*' ? NodeKind::kMultiply
                                    : NodeKind::kDivide;
  return Node(tree, kind, left, right);
}

void QuestionBuilder::AskFor(QuestionTree* tree, int left) {
  tree->form = QuestionForm::kResult;
  tree->asks = true;
  tree->left = left;
  tree->right = -1;
}

void QuestionBuilder::Equate(QuestionTree* tree, int left, int right) {
  tree->form = QuestionForm::kEquation;
  tree->asks = true;
  tree->left = left;
  tree->right = right;
}
