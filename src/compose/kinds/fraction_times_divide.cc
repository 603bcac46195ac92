#include "compose/kinds/fraction_times_divide.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

// Tries of one draw.
constexpr int kDrawTries = 2000;
// Whole parts of mixed numbers, at most.
constexpr long kMostWholeOfMixed = 3;

// An operand as the question writes it: num / den, a whole number when den
// is 1, a mixed number when `mixed`.
struct Factor {
  long num = 0;
  long den = 1;
  bool mixed = false;
};

// Shapes of a question: which factors stand left and right.
enum class Shape {
  kFractionWhole,
  kWholeFraction,
  kFractionFraction,
  kMixedFraction,
  kFractionMixed,
};
constexpr int kShapes = 5;

long ReadLong(const std::string& digits) {
  long n = -1;
  if (digits.empty() || digits.size() > 6) return -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

// Reads `node` as a factor: a whole number, a proper fraction in lowest
// terms, or a proper mixed number; false for anything else.
bool ReadFactor(const QuestionNode& node, Factor* factor) {
  switch (node.kind) {
    case NodeKind::kNumber:
      if (node.digits[0].find('.') != std::string::npos) return false;
      *factor = {ReadLong(node.digits[0]), 1, false};
      return factor->num >= 0;
    case NodeKind::kFraction:
      *factor = {ReadLong(node.digits[0]), ReadLong(node.digits[1]), false};
      return factor->num >= 1 && factor->den > factor->num &&
             std::gcd(factor->num, factor->den) == 1;
    case NodeKind::kMixed: {
      const long whole = ReadLong(node.digits[0]);
      const long num = ReadLong(node.digits[1]);
      const long den = ReadLong(node.digits[2]);
      if (whole < 1 || num < 1 || den <= num || std::gcd(num, den) != 1) {
        return false;
      }
      *factor = {whole * den + num, den, true};
      return true;
    }
    default:
      return false;
  }
}

// What is wrong with a op b: empty when nothing is. Stores the value.
std::string Fault(const Factor& a, char op, const Factor& b,
                  const RecipeSection& section, Rational* value) {
  if (a.den == 1 && b.den == 1) return "没有分数";
  const IntRange wholes = section.operand.Whole();
  for (const Factor* p : {&a, &b}) {
    if (p->den == 1) {
      if (p->num < std::max(wholes.min, 2L) || p->num > wholes.max) {
        return "整数 " + std::to_string(p->num) + " 超出范围";
      }
    } else if (p->den < section.denominator.min ||
               p->den > section.denominator.max) {
      return "分母 " + std::to_string(p->den) + " 超出范围";
    } else if (p->mixed && p->num / p->den > kMostWholeOfMixed) {
      return "带分数太大";
    }
  }
  // Multiplying by b, or by b upside down.
  const long bn = op == '*' ? b.num : b.den;
  const long bd = op == '*' ? b.den : b.num;
  if (bd == 0) return "除数是 0";
  if (std::gcd(a.num, bd) == 1 && std::gcd(bn, a.den) == 1) {
    return "没有可以约分的数";
  }
  *value = Rational::Of(a.num * bn, a.den * bd);
  if (*value <= Rational(0) || *value == Rational(1)) return "答案是 0 或 1";
  if (value->den > FractionTimesDivideSource::kMostDenominator) {
    return "答案的分母太大";
  }
  return "";
}

}  // namespace

std::unique_ptr<QuestionSource> FractionTimesDivideSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<FractionTimesDivideSource>(section);
}

FractionTimesDivideSource::FractionTimesDivideSource(
    const RecipeSection& section)
    : section_(section) {
  for (const char op : section.operators) {
    if (op == '*' || op == '/') signs_.push_back(op);
  }
}

bool FractionTimesDivideSource::Draw(RecipeRandom* random,
                                     ComposedQuestion* question,
                                     std::string* error) {
  const IntRange wholes = section_.operand.Whole();
  const long least_whole = std::max(wholes.min, 2L);
  const long lo = std::max(section_.denominator.min, 2L);
  const long hi = section_.denominator.max;
  if (signs_.empty() || lo > hi || least_whole > wholes.max) {
    *error = "没有分数的乘除能满足规则";
    return false;
  }
  const auto fraction = [&](bool mixed) {
    Factor factor;
    factor.den = random->Uniform(lo, hi);
    do {
      factor.num = random->Uniform(1, factor.den - 1);
    } while (std::gcd(factor.num, factor.den) != 1);
    if (mixed) {
      factor.num += factor.den * random->Uniform(1, kMostWholeOfMixed);
      factor.mixed = true;
    }
    return factor;
  };
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    const char op = signs_[random->Uniform(0, signs_.size() - 1)];
    Factor a;
    Factor b;
    switch (static_cast<Shape>(random->Uniform(0, kShapes - 1))) {
      case Shape::kFractionWhole:
        a = fraction(false);
        b = {random->Uniform(least_whole, wholes.max), 1, false};
        break;
      case Shape::kWholeFraction:
        a = {random->Uniform(least_whole, wholes.max), 1, false};
        b = fraction(false);
        break;
      case Shape::kFractionFraction:
        a = fraction(false);
        b = fraction(false);
        break;
      case Shape::kMixedFraction:
        a = fraction(true);
        b = fraction(false);
        break;
      case Shape::kFractionMixed:
        a = fraction(false);
        b = fraction(true);
        break;
    }
    Rational value;
    if (!Fault(a, op, b, section_, &value).empty()) continue;
    tree_.nodes.clear();
    const auto node = [&](const Factor& p) {
      return p.den == 1
                 ? QuestionBuilder::Whole(&tree_, p.num)
                 : QuestionBuilder::Fraction(&tree_, p.num, p.den, p.mixed);
    };
    const int left = node(a);
    const int right = node(b);
    KindWriting::FinishRational(&tree_,
                                QuestionBuilder::Step(&tree_, op, left, right),
                                value, question);
    return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool FractionTimesDivideSource::Feasible() {
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  return Draw(&random, &question, &error);
}

std::string FractionTimesDivideSource::Check(const QuestionTree& tree,
                                             const RecipeSection& section) {
  const QuestionNode& root = tree.node(tree.left);
  if (root.kind != NodeKind::kMultiply && root.kind != NodeKind::kDivide) {
    return "不是分数的乘除";
  }
  Factor a;
  Factor b;
  if (root.juxtaposed || !ReadFactor(tree.node(root.left), &a) ||
      !ReadFactor(tree.node(root.right), &b)) {
    return "不是分数、带分数或整数的乘除";
  }
  Rational value;
  return Fault(a, root.kind == NodeKind::kMultiply ? '*' : '/', b, section,
               &value);
}
