#include "compose/kinds/unlike_denominators.h"

#include <algorithm>
#include <charconv>
#include <numeric>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

// Tries of one draw.
constexpr int kDrawTries = 2000;
// Fractions in a question at most.
constexpr int kMostFractions = 3;

// True when `node` is a proper fraction in lowest terms; stores its parts.
bool ProperFraction(const QuestionNode& node, long* num, long* den) {
  if (node.kind != NodeKind::kFraction || node.digits[0].empty() ||
      node.digits[1].empty() || node.digits[0].size() > 6 ||
      node.digits[1].size() > 6) {
    return false;
  }
  std::from_chars(node.digits[0].data(),
                  node.digits[0].data() + node.digits[0].size(), *num);
  std::from_chars(node.digits[1].data(),
                  node.digits[1].data() + node.digits[1].size(), *den);
  return *num >= 1 && *num < *den && std::gcd(*num, *den) == 1;
}

// What is wrong with the fractions and the values on the way of `nums` /
// `dens` joined from the left by `signs`: empty when nothing is.
std::string Fault(const long* nums, const long* dens, const char* signs,
                  int count, const RecipeSection& section, Rational* value) {
  long common = 1;
  bool unlike = false;
  for (int i = 0; i < count; ++i) {
    if (dens[i] < section.denominator.min ||
        dens[i] > section.denominator.max) {
      return "分母 " + std::to_string(dens[i]) + " 超出范围";
    }
    unlike = unlike || dens[i] != dens[0];
    common = std::lcm(common, dens[i]);
    for (int j = 0; j < i; ++j) {
      if (nums[i] == nums[j] && dens[i] == dens[j]) return "同一个分数出现两次";
    }
  }
  if (!unlike) return "分母都相同";
  if (common > UnlikeDenominatorsSource::kMostCommon) return "公分母太大";
  *value = Rational::Of(nums[0], dens[0]);
  for (int i = 1; i < count; ++i) {
    const long sign = signs[i - 1] == '+' ? 1 : -1;
    *value = Rational::Of(value->num * dens[i] + sign * nums[i] * value->den,
                          value->den * dens[i]);
    if (*value < Rational(0)) return "有一步小于 0";
  }
  if (*value <= Rational(0)) return "答案不大于 0";
  return "";
}

}  // namespace

std::unique_ptr<QuestionSource> UnlikeDenominatorsSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<UnlikeDenominatorsSource>(section);
}

UnlikeDenominatorsSource::UnlikeDenominatorsSource(const RecipeSection& section)
    : section_(section) {
  for (const char op : section.operators) {
    if (op == '+' || op == '-') signs_.push_back(op);
  }
}

bool UnlikeDenominatorsSource::Draw(RecipeRandom* random,
                                    ComposedQuestion* question,
                                    std::string* error) {
  const long least_steps = std::max(section_.steps.min, 1L);
  const long most_steps = std::min(section_.steps.max, kMostFractions - 1L);
  if (signs_.empty() || least_steps > most_steps ||
      section_.denominator.max < 3) {
    *error = "没有异分母分数的加减能满足规则";
    return false;
  }
  const long lo = std::max(section_.denominator.min, 2L);
  const long hi = section_.denominator.max;
  long nums[kMostFractions];
  long dens[kMostFractions];
  char signs[kMostFractions - 1];
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    const int count =
        static_cast<int>(random->Uniform(least_steps, most_steps)) + 1;
    for (int i = 0; i < count; ++i) {
      dens[i] = random->Uniform(lo, hi);
      do {
        nums[i] = random->Uniform(1, dens[i] - 1);
      } while (std::gcd(nums[i], dens[i]) != 1);
      if (i > 0) signs[i - 1] = signs_[random->Uniform(0, signs_.size() - 1)];
    }
    Rational value;
    if (!Fault(nums, dens, signs, count, section_, &value).empty()) continue;
    if (section_.result && (value < Rational(section_.result->min) ||
                            value > Rational(section_.result->max))) {
      continue;
    }
    tree_.nodes.clear();
    int left = QuestionBuilder::Fraction(&tree_, nums[0], dens[0], false);
    for (int i = 1; i < count; ++i) {
      left = QuestionBuilder::Step(
          &tree_, signs[i - 1], left,
          QuestionBuilder::Fraction(&tree_, nums[i], dens[i], false));
    }
    KindWriting::FinishRational(&tree_, left, value, question);
    return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool UnlikeDenominatorsSource::Feasible() {
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  return Draw(&random, &question, &error);
}

std::string UnlikeDenominatorsSource::Check(const QuestionTree& tree,
                                            const RecipeSection& section) {
  long nums[kMostFractions];
  long dens[kMostFractions];
  char signs[kMostFractions - 1];
  // The chain from the left: ((a ± b) ± c), read from its right end.
  int count = 0;
  int index = tree.left;
  int steps = 0;
  while (tree.node(index).kind == NodeKind::kAdd ||
         tree.node(index).kind == NodeKind::kSubtract) {
    if (steps == kMostFractions - 1) return "分数多于三个";
    signs[kMostFractions - 2 - steps] =
        tree.node(index).kind == NodeKind::kAdd ? '+' : '-';
    if (!ProperFraction(tree.node(tree.node(index).right),
                        &nums[kMostFractions - 1 - steps],
                        &dens[kMostFractions - 1 - steps])) {
      return "不是最简真分数的加减";
    }
    ++steps;
    index = tree.node(index).left;
  }
  if (steps == 0) return "不是分数的加减";
  if (!ProperFraction(tree.node(index), &nums[kMostFractions - 1 - steps],
                      &dens[kMostFractions - 1 - steps])) {
    return "不是最简真分数的加减";
  }
  count = steps + 1;
  const int first = kMostFractions - count;
  Rational value;
  return Fault(nums + first, dens + first, signs + first, count, section,
               &value);
}
