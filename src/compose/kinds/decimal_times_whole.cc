#include "compose/kinds/decimal_times_whole.h"

#include <algorithm>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"
#include "compose/recipe_keys.h"

namespace {

// Tries of one draw.
constexpr int kDrawTries = 400;

long Power10(int places) {
  long p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return p;
}

// The whole factors of `section`: its second range, from 2.
IntRange Wholes(const RecipeSection& section) {
  IntRange wholes = section.operands[1].Whole();
  wholes.min = std::max(wholes.min, 2L);
  return wholes;
}

// The number at `node` read exactly, with its places; false when it is no
// plain number.
bool ReadNumber(const QuestionNode& node, Rational* value, int* places) {
  if (node.kind != NodeKind::kNumber) return false;
  const std::string& digits = node.digits[0];
  const std::size_t point = digits.find('.');
  *places = point == std::string::npos
                ? 0
                : static_cast<int>(digits.size() - point - 1);
  return digits.size() <= 12 && RecipeKeys::ReadRational(digits, value);
}

}  // namespace

std::unique_ptr<QuestionSource> DecimalTimesWholeSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<DecimalTimesWholeSource>(section);
}

DecimalTimesWholeSource::DecimalTimesWholeSource(const RecipeSection& section)
    : section_(section) {}

bool DecimalTimesWholeSource::Draw(RecipeRandom* random,
                                   ComposedQuestion* question,
                                   std::string* error) {
  if (section_.operands.size() != 2 ||
      Wholes(section_).min > Wholes(section_).max) {
    *error = "没有小数乘整数能满足规则";
    return false;
  }
  const RationalRange& decimals = section_.operands[0];
  const IntRange wholes = Wholes(section_);
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    const int places = static_cast<int>(random->Uniform(1, section_.places));
    const long scale = Power10(places);
    const long lo =
        Rational::Of(decimals.min.num * scale, decimals.min.den).Ceil();
    const long hi =
        Rational::Of(decimals.max.num * scale, decimals.max.den).Floor();
    if (lo > hi) continue;
    const long scaled = random->Uniform(std::max(lo, 1L), std::max(hi, 1L));
    const Rational decimal = Rational::Of(scaled, scale);
    if (scaled % 10 == 0 || !decimals.Contains(decimal)) continue;
    const long whole = random->Uniform(wholes.min, wholes.max);
    tree_.nodes.clear();
    const int d = QuestionBuilder::Decimal(&tree_, decimal, places);
    const int w = QuestionBuilder::Whole(&tree_, whole);
    const bool decimal_first = random->Uniform(0, 1) == 0;
    KindWriting::FinishRational(
        &tree_,
        QuestionBuilder::Step(&tree_, '*', decimal_first ? d : w,
                              decimal_first ? w : d),
        Rational::Of(scaled * whole, scale), question);
    return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool DecimalTimesWholeSource::Feasible() {
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  return Draw(&random, &question, &error);
}

std::string DecimalTimesWholeSource::Check(const QuestionTree& tree,
                                           const RecipeSection& section) {
  const QuestionNode& root = tree.node(tree.left);
  if (root.kind != NodeKind::kMultiply || root.juxtaposed ||
      section.operands.size() != 2) {
    return "不是小数乘整数";
  }
  Rational a;
  Rational b;
  int a_places = 0;
  int b_places = 0;
  if (!ReadNumber(tree.node(root.left), &a, &a_places) ||
      !ReadNumber(tree.node(root.right), &b, &b_places) ||
      (a_places == 0) == (b_places == 0)) {
    return "不是小数乘整数";
  }
  if (a_places == 0) {
    std::swap(a, b);
    std::swap(a_places, b_places);
  }
  if (a_places > section.places || a.DecimalPlaces() != a_places ||
      !section.operands[0].Contains(a)) {
    return "小数不在范围内";
  }
  const IntRange wholes = Wholes(section);
  if (b < Rational(wholes.min) || b > Rational(wholes.max)) {
    return "整数不在范围内";
  }
  return "";
}
