#ifndef COMPOSE_QUESTION_KINDS_H_
#define COMPOSE_QUESTION_KINDS_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "compose/kinds/compound_angles.h"
#include "compose/kinds/decimal_times_whole.h"
#include "compose/kinds/easy_by_law.h"
#include "compose/kinds/fraction_mixed.h"
#include "compose/kinds/fraction_times_divide.h"
#include "compose/kinds/like_radicals.h"
#include "compose/kinds/linear_equation.h"
#include "compose/kinds/log_laws.h"
#include "compose/kinds/perfect_roots.h"
#include "compose/kinds/radical_products.h"
#include "compose/kinds/rational_powers.h"
#include "compose/kinds/reduction.h"
#include "compose/kinds/same_denominator.h"
#include "compose/kinds/simple_equation.h"
#include "compose/kinds/simplify_radicals.h"
#include "compose/kinds/special_angles.h"
#include "compose/kinds/table_mixed.h"
#include "compose/kinds/unlike_denominators.h"
#include "compose/kinds/whole_tens.h"
#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// A named type of question (kind = "same_denominator"): a structure no rule
// of the recipe keys can say, with the source that draws it and the check
// of that structure on a question's tree.
struct QuestionKind {
  std::string_view name;   // in TOML: "same_denominator"
  std::string_view label;  // on the web form: "同分母分数加减"
  // The difficulty codes of the levels whose recipes may use it, and what
  // another level is told; empty: every level.
  std::span<const std::string_view> levels;
  std::string_view level_refusal;
  // The form of its questions, which its section takes.
  QuestionForm form;
  // The section keys it takes besides heading, count, points, space and
  // kind; a recipe that gives any other is refused.
  std::span<const std::string_view> keys;
  // The source of its questions at `level` under `section`'s keys.
  std::unique_ptr<QuestionSource> (*make)(const std::string& level,
                                          const RecipeSection& section);
  // What is wrong with the structure of `tree` as a question of the kind
  // in `section`; empty when nothing is.
  std::string (*check)(const QuestionTree& tree, const RecipeSection& section);
};

// The table of kinds, read by the recipe keys (the choices of "kind"), the
// web form (their labels), the composer (their sources) and the last check
// (their structure). Adding a kind is a file of its own in compose/kinds/
// with its source and check, and a row here. Fixed data; safe from any
// thread.
class QuestionKinds {
 public:
  static constexpr std::span<const QuestionKind> All() { return kKinds; }
  // The kind named `name`, or null.
  static const QuestionKind* Find(std::string_view name);

 private:
  QuestionKinds() = delete;
  QuestionKinds(const QuestionKinds&) = delete;
  QuestionKinds& operator=(const QuestionKinds&) = delete;

  static constexpr std::string_view kSeniorOnly[] = {"senior"};
  static constexpr std::string_view kJuniorUp[] = {"junior", "senior"};

  static constexpr QuestionKind kKinds[] = {
      {"same_denominator",
       "同分母分数加减",
       {},
       {},
       QuestionForm::kResult,
       SameDenominatorSource::kKeys,
       &SameDenominatorSource::Make,
       &SameDenominatorSource::Check},
      {"simple_equation",
       "解简易方程",
       {},
       {},
       QuestionForm::kEquation,
       SimpleEquationSource::kKeys,
       &SimpleEquationSource::Make,
       &SimpleEquationSource::Check},
      {"linear_equation", "解一元一次方程", kJuniorUp,
       "只有初中（junior）和高中（senior）方案能有一元一次方程",
       QuestionForm::kEquation, LinearEquationSource::kKeys,
       &LinearEquationSource::Make, &LinearEquationSource::Check},
      {"perfect_roots", "平方根与立方根", kJuniorUp,
       "只有初中（junior）和高中（senior）方案能有平方根与立方根",
       QuestionForm::kResult, PerfectRootsSource::kKeys,
       &PerfectRootsSource::Make, &PerfectRootsSource::Check},
      {"compound_angles", "两角和差与二倍角", kSeniorOnly,
       "只有高中（senior）方案能有两角和差与二倍角", QuestionForm::kResult,
       CompoundAnglesSource::kKeys, &CompoundAnglesSource::Make,
       &CompoundAnglesSource::Check},
      {"decimal_times_whole",
       "小数乘整数",
       {},
       {},
       QuestionForm::kResult,
       DecimalTimesWholeSource::kKeys,
       &DecimalTimesWholeSource::Make,
       &DecimalTimesWholeSource::Check},
      {"easy_by_law",
       "简便运算",
       {},
       {},
       QuestionForm::kResult,
       EasyByLawSource::kKeys,
       &EasyByLawSource::Make,
       &EasyByLawSource::Check},
      {"fraction_mixed",
       "分数四则混合运算",
       {},
       {},
       QuestionForm::kResult,
       FractionMixedSource::kKeys,
       &FractionMixedSource::Make,
       &FractionMixedSource::Check},
      {"fraction_times_divide",
       "分数乘除",
       {},
       {},
       QuestionForm::kResult,
       FractionTimesDivideSource::kKeys,
       &FractionTimesDivideSource::Make,
       &FractionTimesDivideSource::Check},
      {"unlike_denominators",
       "异分母分数加减",
       {},
       {},
       QuestionForm::kResult,
       UnlikeDenominatorsSource::kKeys,
       &UnlikeDenominatorsSource::Make,
       &UnlikeDenominatorsSource::Check},
      {"whole_tens",
       "整十数加减",
       {},
       {},
       QuestionForm::kResult,
       WholeTensSource::kKeys,
       &WholeTensSource::Make,
       &WholeTensSource::Check},
      {"table_mixed",
       "表内混合运算",
       {},
       {},
       QuestionForm::kResult,
       TableMixedSource::kKeys,
       &TableMixedSource::Make,
       &TableMixedSource::Check},
      {"simplify_radicals", "二次根式的化简", kJuniorUp,
       "小学方案不能有根号，二次根式只用于初中（junior）和高中（senior）",
       QuestionForm::kResult, SimplifyRadicalsSource::kKeys,
       &SimplifyRadicalsSource::Make, &SimplifyRadicalsSource::Check},
      {"like_radicals", "二次根式的加减", kJuniorUp,
       "小学方案不能有根号，二次根式只用于初中（junior）和高中（senior）",
       QuestionForm::kResult, LikeRadicalsSource::kKeys,
       &LikeRadicalsSource::Make, &LikeRadicalsSource::Check},
      {"radical_products", "二次根式的乘除", kJuniorUp,
       "小学方案不能有根号，二次根式只用于初中（junior）和高中（senior）",
       QuestionForm::kResult, RadicalProductsSource::kKeys,
       &RadicalProductsSource::Make, &RadicalProductsSource::Check},
      {"special_angles", "特殊角的三角函数", kSeniorOnly,
       "只有高中（senior）方案能有三角函数", QuestionForm::kResult,
       SpecialAnglesSource::kKeys, &SpecialAnglesSource::Make,
       &SpecialAnglesSource::Check},
      {"reduction", "诱导公式求值", kSeniorOnly,
       "只有高中（senior）方案能有诱导公式", QuestionForm::kResult,
       ReductionSource::kKeys, &ReductionSource::Make, &ReductionSource::Check},
      {"rational_powers", "分数指数幂", kSeniorOnly,
       "只有高中（senior）方案能有分数指数", QuestionForm::kResult,
       RationalPowersSource::kKeys, &RationalPowersSource::Make,
       &RationalPowersSource::Check},
      {"log_laws", "对数运算", kSeniorOnly, "只有高中（senior）方案能有对数",
       QuestionForm::kResult, LogLawsSource::kKeys, &LogLawsSource::Make,
       &LogLawsSource::Check},
  };
};

#endif  // COMPOSE_QUESTION_KINDS_H_
