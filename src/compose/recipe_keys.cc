#include "compose/recipe_keys.h"

#include <array>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "accounts/difficulty_level.h"
#include "compose/question_kinds.h"
#include "compose/recipe_reader.h"
#include "compose/section_policy.h"
#include "store/paper_format.h"
#include "store/paper_outline.h"

namespace {

// ---- The choices. ----

template <typename E>
constexpr RecipeChoice Spelt(std::string_view spelling, E value,
                             std::string_view label) {
  return {spelling, static_cast<int>(value), label, {}};
}

// The levels keep their spelling, the difficulty code, in the model.
constexpr auto kLevelChoices = [] {
  std::array<RecipeChoice, std::size(kDifficultyLevels)> choices{};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Spelt by its code; its name, as the accounts tool takes it, read too.
    choices[i] = {.spelling = kDifficultyLevels[i].code,
                  .label = kDifficultyLevels[i].name,
                  .box = {},
                  .also = kDifficultyLevels[i].name};
  }
  return choices;
}();

// A layout or paper size is spelt by its code and labelled by its name.
template <typename T, std::size_t N>
constexpr std::array<RecipeChoice, N> ChoicesOfWords(
    const DesignWord<T> (&words)[N]) {
  std::array<RecipeChoice, N> choices{};
  for (std::size_t i = 0; i < N; ++i) {
    choices[i] = Spelt(words[i].code, words[i].value, words[i].name);
  }
  return choices;
}
constexpr auto kLayoutChoices = ChoicesOfWords(kLayoutWords);
constexpr auto kPaperSizeChoices = ChoicesOfWords(kPaperSizeWords);
constexpr auto kSectionLayoutChoices = ChoicesOfWords(kSectionLayoutWords);

constexpr std::array kFormChoices = {
    Spelt("result", QuestionForm::kResult, "求结果"),
    Spelt("unknown", QuestionForm::kUnknown, "求未知数"),
    Spelt("remainder", QuestionForm::kRemainder, "有余数的除法")};
constexpr std::array kCarryChoices = {
    Spelt("any", CarryRule::kAny, "不限"),
    Spelt("none", CarryRule::kNone, "都不进位、不退位"),
    Spelt("all", CarryRule::kAll, "每步都有")};
constexpr std::array kBracketChoices = {
    Spelt("none", BracketRule::kNone, "无"),
    Spelt("some", BracketRule::kSome, "部分题目"),
    Spelt("all", BracketRule::kAll, "每题")};
constexpr std::array kRootChoices = {
    Spelt("none", RootRule::kNone, "无"),
    Spelt("perfect", RootRule::kPerfect, "完全平方数"),
    Spelt("any", RootRule::kAny, "任意")};
constexpr std::array kAngleChoices = {
    Spelt("none", AngleRule::kNone, "无"),
    Spelt("special", AngleRule::kSpecial, "特殊角（30°、45° 的倍数）"),
    Spelt("special15", AngleRule::kSpecial15, "15° 的倍数"),
    Spelt("any", AngleRule::kAny, "任意角")};
constexpr std::array kUnitChoices = {
    Spelt("degree", AngleUnit::kDegree, "角度"),
    Spelt("radian", AngleUnit::kRadian, "弧度")};
constexpr std::array kSwapChoices = {
    Spelt("same", SwapRule::kSame, "9 + 4 与 4 + 9 算同一题"),
    Spelt("different", SwapRule::kDifferent, "9 + 4 与 4 + 9 算两题")};
constexpr std::array kRepeatChoices = {
    Spelt("fresh", RepeatRule::kFresh, "不与已出过的题重复"),
    Spelt("allowed", RepeatRule::kAllowed, "允许与已出过的题重复")};
// The model keeps an operator as its sign, in this order; the reader takes
// the full-width plus and minus and the school's signs of multiplication
// and division as well.
constexpr std::array kOperatorChoices = {
    RecipeChoice{.spelling = "+",
                 .value = '+',
                 .label = "+",
                 .box = "add",
                 .also = "＋"},
    RecipeChoice{.spelling = "-",
                 .value = '-',
                 .label = "−",
                 .box = "sub",
                 .also = "－"},
    RecipeChoice{
        .spelling = "*", .value = '*', .label = "×", .box = "mul", .also = "×"},
    RecipeChoice{.spelling = "/",
                 .value = '/',
                 .label = "÷",
                 .box = "div",
                 .also = "÷"}};

constexpr std::string_view kJuniorAndSenior[] = {kJuniorLevel.code,
                                                 kSeniorLevel.code};
constexpr std::string_view kSeniorOnly[] = {kSeniorLevel.code};

// What a primary recipe that uses a kind of number or a requirement of the
// upper levels is told.
constexpr std::string_view kNoNegatives =
    "小学方案不能有负数，\"integer\" 和 \"negative\" 只用于初中（junior）和高中"
    "（senior）";
constexpr std::string_view kNoRoots =
    "小学方案不能有根号，\"root\" 只用于初中（junior）和高中（senior）";
constexpr std::string_view kNoSquares =
    "小学方案不能有平方，\"square\" 只用于初中（junior）和高中（senior）";
constexpr std::string_view kNoPowers =
    "小学方案不能有乘方，\"power\" 只用于初中（junior）和高中（senior）";
constexpr std::string_view kNoX =
    "小学方案的方程由 kind 出题，\"x\" 只用于初中（junior）和高中（senior）";
constexpr std::string_view kNoTrig = "只有高中（senior）方案能有三角函数";
constexpr std::string_view kNoLogs = "只有高中（senior）方案能有对数";

template <typename E>
constexpr RecipeChoice Leveled(std::string_view spelling, E value,
                               std::string_view label, std::string_view box,
                               std::span<const std::string_view> levels,
                               std::string_view refusal) {
  return {spelling, static_cast<int>(value), label, box, levels, refusal};
}
template <typename E>
constexpr RecipeChoice Boxed(std::string_view spelling, E value,
                             std::string_view label, std::string_view box) {
  return {spelling, static_cast<int>(value), label, box, {}, {}};
}

constexpr std::array kNumberChoices = {
    Boxed("whole", NumberKind::kWhole, "整数（0 及以上）", "num_whole"),
    Leveled("integer", NumberKind::kInteger, "含负整数（初中、高中）",
            "num_integer", kJuniorAndSenior, kNoNegatives),
    Boxed("decimal", NumberKind::kDecimal, "小数", "num_decimal"),
    Boxed("fraction", NumberKind::kFraction, "分数", "num_fraction")};

constexpr std::array kRequirementChoices = {
    Boxed("+", Requirement::kAdd, "+", "req_add"),
    Boxed("-", Requirement::kSubtract, "−", "req_sub"),
    Boxed("*", Requirement::kMultiply, "×", "req_mul"),
    Boxed("/", Requirement::kDivide, "÷", "req_div"),
    Boxed("+-", Requirement::kAddOrSubtract, "+ 或 −", "req_add_sub"),
    Boxed("*/", Requirement::kMultiplyOrDivide, "× 或 ÷", "req_mul_div"),
    Boxed("mixed", Requirement::kMixed, "两种运算", "req_mixed"),
    Boxed("bracket", Requirement::kBracket, "括号", "req_bracket"),
    Leveled("root", Requirement::kRoot, "根号", "req_root", kJuniorAndSenior,
            kNoRoots),
    Leveled("square", Requirement::kSquare, "平方", "req_square",
            kJuniorAndSenior, kNoSquares),
    Leveled("power", Requirement::kPower, "乘方", "req_power", kJuniorAndSenior,
            kNoPowers),
    Leveled("trig", Requirement::kTrig, "三角函数", "req_trig", kSeniorOnly,
            kNoTrig),
    Boxed("fraction", Requirement::kFraction, "分数", "req_fraction"),
    Boxed("decimal", Requirement::kDecimal, "小数", "req_decimal"),
    Leveled("negative", Requirement::kNegative, "负数", "req_negative",
            kJuniorAndSenior, kNoNegatives),
    Leveled("log", Requirement::kLog, "对数", "req_log", kSeniorOnly, kNoLogs),
    Leveled("x", Requirement::kX, "未知数 x", "req_x", kJuniorAndSenior, kNoX),
};

// The kinds of question, spelt by their names, each of its levels.
constexpr auto kKindChoices = [] {
  std::array<RecipeChoice, QuestionKinds::All().size()> choices{};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const QuestionKind& kind = QuestionKinds::All()[i];
    choices[i] = {kind.name, static_cast<int>(i), kind.label,
                  {},        kind.levels,         kind.level_refusal};
  }
  return choices;
}();

// The forms of sections that use a key.
constexpr unsigned kResultOnly = FormBit(QuestionForm::kResult);
constexpr unsigned kResultOrUnknown =
    FormBit(QuestionForm::kResult) | FormBit(QuestionForm::kUnknown);
constexpr unsigned kResultOrRemainder =
    FormBit(QuestionForm::kResult) | FormBit(QuestionForm::kRemainder);

// ---- Where the model keeps each value. ----

template <typename T>
struct MemberOf;
template <typename M, typename T>
struct MemberOf<T M::*> {
  using Model = M;
  using Type = T;
};

template <typename M>
M* ModelIn(Recipe* recipe, RecipeSection* section) {
  if constexpr (std::is_same_v<M, Recipe>) {
    return recipe;
  } else {
    return section;
  }
}
template <typename M>
const M* ModelIn(const Recipe* recipe, const RecipeSection* section) {
  if constexpr (std::is_same_v<M, Recipe>) {
    return recipe;
  } else {
    return section;
  }
}

bool Load(const std::string& field, RecipeValue* value) {
  value->text = field;
  return true;
}
bool Load(int field, RecipeValue* value) {
  value->number = field;
  return true;
}
bool Load(const std::optional<int>& field, RecipeValue* value) {
  return field.has_value() && Load(*field, value);
}
bool Load(bool field, RecipeValue* value) {
  value->flag = field;
  return true;
}
bool Load(const IntRange& field, RecipeValue* value) {
  value->range = field;
  return true;
}
bool Load(const std::optional<IntRange>& field, RecipeValue* value) {
  return field.has_value() && Load(*field, value);
}
// A list of signs or of an enum's values, as ints.
template <typename T>
bool Load(const std::vector<T>& field, RecipeValue* value) {
  value->list.clear();
  for (const T element : field)
    value->list.push_back(static_cast<int>(element));
  return true;
}
bool Load(const RationalRange& field, RecipeValue* value) {
  value->rational_range = field;
  return true;
}
bool Load(const std::vector<RationalRange>& field, RecipeValue* value) {
  value->ranges = field;
  return true;
}

void Store(const RecipeValue& value, std::string* field) {
  *field = value.text;
}
void Store(const RecipeValue& value, int* field) {
  *field = static_cast<int>(value.number);
}
void Store(const RecipeValue& value, std::optional<int>* field) {
  *field = static_cast<int>(value.number);
}
void Store(const RecipeValue& value, bool* field) { *field = value.flag; }
void Store(const RecipeValue& value, IntRange* field) { *field = value.range; }
void Store(const RecipeValue& value, std::optional<IntRange>* field) {
  *field = value.range;
}
template <typename T>
void Store(const RecipeValue& value, std::vector<T>* field) {
  field->clear();
  for (const int element : value.list)
    field->push_back(static_cast<T>(element));
}
void Store(const RecipeValue& value, RationalRange* field) {
  *field = value.rational_range;
}
void Store(const RecipeValue& value, std::vector<RationalRange>* field) {
  *field = value.ranges;
}

// The slot of a field kept as it is read.
template <auto kMember>
struct Field {
  using Model = typename MemberOf<decltype(kMember)>::Model;
  static bool Get(const Recipe* recipe, const RecipeSection* section,
                  RecipeValue* value) {
    return Load(ModelIn<Model>(recipe, section)->*kMember, value);
  }
  static void Set(const RecipeValue& value, Recipe* recipe,
                  RecipeSection* section) {
    Store(value, &(ModelIn<Model>(recipe, section)->*kMember));
  }
};
template <auto kMember>
constexpr RecipeSlot kField = {&Field<kMember>::Get, &Field<kMember>::Set};

// The slot of a choice kept as an enum's value, or as its spelling.
template <auto kMember, const auto& kChoices>
struct ChoiceField {
  using Model = typename MemberOf<decltype(kMember)>::Model;
  using Type = typename MemberOf<decltype(kMember)>::Type;
  static bool Get(const Recipe* recipe, const RecipeSection* section,
                  RecipeValue* value) {
    const Type& field = ModelIn<Model>(recipe, section)->*kMember;
    value->choice = nullptr;
    for (const RecipeChoice& choice : kChoices) {
      if constexpr (std::is_enum_v<Type>) {
        if (choice.value == static_cast<int>(field)) value->choice = &choice;
      } else {
        if (choice.spelling == field) value->choice = &choice;
      }
    }
    return value->choice != nullptr;
  }
  static void Set(const RecipeValue& value, Recipe* recipe,
                  RecipeSection* section) {
    Type& field = ModelIn<Model>(recipe, section)->*kMember;
    if constexpr (std::is_enum_v<Type>) {
      field = static_cast<Type>(value.choice->value);
    } else {
      field = Type(value.choice->spelling);
    }
  }
};
template <auto kMember, const auto& kChoices>
constexpr RecipeSlot kChoiceField = {&ChoiceField<kMember, kChoices>::Get,
                                     &ChoiceField<kMember, kChoices>::Set};

// ---- Checks beyond a kind's. ----

// A heading whose section line would read back as another heading, or with
// points it does not have.
std::string HeadingProblem(const RecipeValue& value) {
  PaperSection section;
  section.heading = value.text;
  std::string read;
  int points = -1;
  if (PaperFormat::ParseSectionLine(PaperFormat::SectionLine(1, section), &read,
                                    &points) &&
      read == value.text && points == 0) {
    return "";
  }
  return "不能以“（每题…分，共…分）”的形式结尾，这是试卷的分值写法";
}

// ---- The keys. ----

using Scope = RecipeKeyScope;
using Kind = RecipeKeyKind;

constexpr RecipeKey kKeys[] = {
    // Top-level keys.
    {.name = "title",
     .scope = Scope::kTop,
     .kind = Kind::kText,
     .max = 40,
     .label = "标题",
     .slot = kField<&Recipe::title>},
    {.name = "level",
     .scope = Scope::kTop,
     .kind = Kind::kChoice,
     .choices = kLevelChoices,
     .label = "学段",
     .slot = kChoiceField<&Recipe::level, kLevelChoices>},
    {.name = "layout",
     .scope = Scope::kTop,
     .kind = Kind::kChoice,
     .choices = kLayoutChoices,
     .label = "版式",
     .slot = kChoiceField<&Recipe::layout, kLayoutChoices>},
    {.name = "paper",
     .scope = Scope::kTop,
     .kind = Kind::kChoice,
     .choices = kPaperSizeChoices,
     .label = "纸张",
     .slot = kChoiceField<&Recipe::paper, kPaperSizeChoices>},
    {.name = "school",
     .scope = Scope::kTop,
     .kind = Kind::kText,
     .max = 40,
     .label = "学校",
     .slot = kField<&Recipe::school>},
    {.name = "grade",
     .scope = Scope::kTop,
     .kind = Kind::kText,
     .max = 20,
     .label = "年级",
     .slot = kField<&Recipe::grade>},
    {.name = "description",
     .scope = Scope::kTop,
     .kind = Kind::kText,
     .max = 100,
     .label = "说明（练习什么）"},
    {.name = "minutes",
     .scope = Scope::kTop,
     .kind = Kind::kInteger,
     .min = 1,
     .max = 600,
     .label = "考试时间（分钟）",
     .slot = kField<&Recipe::minutes>},
    {.name = "repeats",
     .scope = Scope::kTop,
     .kind = Kind::kChoice,
     .choices = kRepeatChoices,
     .label = "与已出过的题",
     .slot = kChoiceField<&Recipe::repeats, kRepeatChoices>},
    // Section keys.
    {.name = "heading",
     .scope = Scope::kSection,
     .kind = Kind::kText,
     .max = 30,
     .check = HeadingProblem,
     .label = "小节标题",
     .slot = kField<&RecipeSection::heading>},
    {.name = "count",
     .scope = Scope::kSection,
     .kind = Kind::kInteger,
     .min = 1,
     .max = RecipeReader::kMaxQuestions,
     .missing = "缺少此键：每节须给出题目数量",
     .label = "题数",
     .slot = kField<&RecipeSection::count>},
    {.name = "points",
     .scope = Scope::kSection,
     .kind = Kind::kInteger,
     .min = 0,
     .max = 100,
     .label = "每题分数",
     .slot = kField<&RecipeSection::points>},
    {.name = "form",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kFormChoices,
     .label = "题型",
     .slot = kChoiceField<&RecipeSection::form, kFormChoices>},
    {.name = "kind",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kKindChoices,
     .label = "命名题型（不选为无）",
     .forms = kResultOnly,
     .slot = kChoiceField<&RecipeSection::kind, kKindChoices>},
    {.name = "operators",
     .scope = Scope::kSection,
     .kind = Kind::kList,
     .min = 1,
     .choices = kOperatorChoices,
     .noun = "运算符",
     .label = "运算（不选为四则）",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::operators>},
    {.name = "steps",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = 1,
     .max = 4,
     .label = "运算步数",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::steps>},
    {.name = "numbers",
     .scope = Scope::kSection,
     .kind = Kind::kList,
     .min = 1,
     .choices = kNumberChoices,
     .one_or_list = true,
     .noun = "数的种类",
     .label = "数的种类（不选为整数）",
     .forms = kResultOnly,
     .slot = kField<&RecipeSection::numbers>},
    {.name = "operand",
     .scope = Scope::kSection,
     .kind = Kind::kRationalRange,
     .min = -10000,
     .max = 10000,
     .label = "运算数范围",
     .slot = kField<&RecipeSection::operand>},
    {.name = "operands",
     .scope = Scope::kSection,
     .kind = Kind::kRangeList,
     .min = -10000,
     .max = 10000,
     .items = SectionPolicy::kMaxSteps + 1,
     .label = "各运算数的范围（从左到右）",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::operands>},
    {.name = "places",
     .scope = Scope::kSection,
     .kind = Kind::kInteger,
     .min = 1,
     .max = 3,
     .label = "小数位数（至多）",
     .forms = kResultOnly,
     .slot = kField<&RecipeSection::places>},
    {.name = "denominator",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = 2,
     .max = 100,
     .label = "分母范围",
     .forms = kResultOnly,
     .slot = kField<&RecipeSection::denominator>},
    {.name = "divisor",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = 1,
     .max = 10000,
     .label = "除数范围",
     .slot = kField<&RecipeSection::divisor>},
    {.name = "result",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = -100000000,
     .max = 100000000,
     .default_level = kPrimaryLevel.code,
     .level_default = {0, 10000},
     .label = "结果范围",
     .slot = kField<&RecipeSection::result>},
    {.name = "carry",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kCarryChoices,
     .label = "进位、退位",
     .forms = kResultOrUnknown,
     .slot = kChoiceField<&RecipeSection::carry, kCarryChoices>},
    {.name = "brackets",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kBracketChoices,
     .label = "括号（改变结果的）",
     .forms = kResultOrUnknown,
     .slot = kChoiceField<&RecipeSection::brackets, kBracketChoices>},
    {.name = "trivial",
     .scope = Scope::kSection,
     .kind = Kind::kBoolean,
     .label = "允许 +0、×1、a−a 等",
     .slot = kField<&RecipeSection::trivial>},
    {.name = "require",
     .scope = Scope::kSection,
     .kind = Kind::kList,
     .choices = kRequirementChoices,
     .noun = "要求",
     .label = "每题都含",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::require>},
    {.name = "roots",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kRootChoices,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有平方根，roots "
                      "只用于初中（junior）和高中（senior）",
     .label = "平方根（初中、高中）",
     .forms = kResultOrUnknown,
     .slot = kChoiceField<&RecipeSection::roots, kRootChoices>},
    {.name = "radicand",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = 0,
     .max = 10000,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有平方根，radicand "
                      "只用于初中（junior）和高中（senior）",
     .label = "被开方数范围",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::radicand>},
    {.name = "simplify",
     .scope = Scope::kSection,
     .kind = Kind::kBoolean,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有平方根，simplify "
                      "只用于初中（junior）和高中（senior）",
     .label = "根式都要化简或合并",
     .forms = kResultOnly,
     .slot = kField<&RecipeSection::simplify>},
    {.name = "squares",
     .scope = Scope::kSection,
     .kind = Kind::kBoolean,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有平方，squares "
                      "只用于初中（junior）和高中（senior）",
     .label = "平方（初中、高中）",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::squares>},
    {.name = "exponent",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = -10,
     .max = 10,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有乘方，exponent "
                      "只用于初中（junior）和高中（senior）",
     .label = "乘方的指数范围（初中、高中）",
     .forms = kResultOnly,
     .slot = kField<&RecipeSection::exponent>},
    {.name = "fractional_exponents",
     .scope = Scope::kSection,
     .kind = Kind::kBoolean,
     .levels = kSeniorOnly,
     .level_refusal = "只有高中（senior）方案能有分数指数",
     .label = "分数指数（高中）",
     .forms = kResultOnly,
     .slot = kField<&RecipeSection::fractional_exponents>},
    {.name = "angles",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kAngleChoices,
     .levels = kSeniorOnly,
     .level_refusal = kNoTrig,
     .label = "三角函数（高中）",
     .forms = kResultOrUnknown,
     .slot = kChoiceField<&RecipeSection::angles, kAngleChoices>},
    {.name = "angle",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = -1080,
     .max = 1080,
     .levels = kSeniorOnly,
     .level_refusal = kNoTrig,
     .label = "角的范围（度）",
     .forms = kResultOrUnknown,
     .slot = kField<&RecipeSection::angle>},
    {.name = "unit",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kUnitChoices,
     .levels = kSeniorOnly,
     .level_refusal = kNoTrig,
     .label = "角的单位",
     .forms = kResultOnly,
     .slot = kChoiceField<&RecipeSection::unit, kUnitChoices>},
    {.name = "swapped",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kSwapChoices,
     .label = "交换两数",
     .forms = kResultOrUnknown,
     .slot = kChoiceField<&RecipeSection::swapped, kSwapChoices>},
    {.name = "space",
     .scope = Scope::kSection,
     .kind = Kind::kInteger,
     .min = 0,
     .max = 200,
     .label = "答题留白（毫米）",
     .slot = kField<&RecipeSection::space_mm>},
    {.name = "layout",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kSectionLayoutChoices,
     .label = "算式（竖式：每题一个运算符的整数题）",
     .forms = kResultOrRemainder,
     .slot = kChoiceField<&RecipeSection::layout, kSectionLayoutChoices>},
};

}  // namespace

std::span<const RecipeKey> RecipeKeys::All() { return kKeys; }

const RecipeKey* RecipeKeys::Find(RecipeKeyScope scope, std::string_view name) {
  for (const RecipeKey& key : kKeys) {
    if (key.scope == scope && key.name == name) return &key;
  }
  return nullptr;
}

const RecipeChoice* RecipeKeys::ChoiceOfSpelling(const RecipeKey& key,
                                                 std::string_view spelling) {
  for (const RecipeChoice& choice : key.choices) {
    if (choice.spelling == spelling ||
        (!choice.also.empty() && choice.also == spelling)) {
      return &choice;
    }
  }
  return nullptr;
}

const RecipeChoice* RecipeKeys::ChoiceOfValue(const RecipeKey& key, int value) {
  for (const RecipeChoice& choice : key.choices) {
    if (choice.value == value) return &choice;
  }
  return nullptr;
}

bool RecipeKeys::DefaultOf(const RecipeKey& key, RecipeValue* value) {
  if (key.slot.get == nullptr) return false;
  const Recipe recipe;
  const RecipeSection section;
  return key.slot.get(&recipe, &section, value);
}

std::string RecipeKeys::TomlString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string RecipeKeys::TextOfRational(const Rational& value) {
  if (value.IsWhole()) return std::to_string(value.num);
  const int places = value.DecimalPlaces();
  if (places < 0) {
    return std::to_string(value.num) + "/" + std::to_string(value.den);
  }
  long scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  const long scaled = value.num * (scale / value.den);
  const long magnitude = scaled < 0 ? -scaled : scaled;
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, places - fraction.size(), '0');
  return std::string(scaled < 0 ? "-" : "") +
         std::to_string(magnitude / scale) + "." + fraction;
}

std::string RecipeKeys::FractionTextOf(const Rational& value) {
  if (value.IsWhole()) return std::to_string(value.num);
  return std::to_string(value.num) + "/" + std::to_string(value.den);
}

std::string RecipeKeys::TomlOfRational(const Rational& value) {
  const std::string text = TextOfRational(value);
  return value.DecimalPlaces() < 0 ? TomlString(text) : text;
}

bool RecipeKeys::ReadRational(std::string_view text, Rational* value) {
  constexpr long kLimit = 1000000000;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  // Digits without a leading zero (but "0" itself), as a number.
  const auto take_whole = [&](long* number) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > 9 || (digits > 1 && text[0] == '0')) {
      return false;
    }
    *number = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      *number = *number * 10 + (text[i] - '0');
    }
    text.remove_prefix(digits);
    return true;
  };
  long whole = 0;
  if (!take_whole(&whole)) return false;
  long numerator = whole;
  long denominator = 1;
  if (text.starts_with('/')) {
    text.remove_prefix(1);
    if (!take_whole(&denominator) || denominator == 0) return false;
  } else if (text.starts_with('.')) {
    text.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || digits > 6) return false;
    for (std::size_t i = 0; i < digits; ++i) {
      numerator = numerator * 10 + (text[i] - '0');
      denominator *= 10;
    }
    text.remove_prefix(digits);
  }
  if (!text.empty() || numerator > kLimit * 1000000) return false;
  *value = Rational::Of(negative ? -numerator : numerator, denominator);
  return value->num <= kLimit && value->num >= -kLimit && value->den <= kLimit;
}

std::string RecipeKeys::TomlOf(const RecipeKey& key, const RecipeValue& value) {
  const auto range_of = [](const RationalRange& range) {
    return "[" + TomlOfRational(range.min) + ", " + TomlOfRational(range.max) +
           "]";
  };
  switch (key.kind) {
    case RecipeKeyKind::kText:
      return TomlString(value.text);
    case RecipeKeyKind::kInteger:
      return std::to_string(value.number);
    case RecipeKeyKind::kBoolean:
      return value.flag ? "true" : "false";
    case RecipeKeyKind::kRange:
      return "[" + std::to_string(value.range.min) + ", " +
             std::to_string(value.range.max) + "]";
    case RecipeKeyKind::kChoice:
      return value.choice != nullptr ? TomlString(value.choice->spelling)
                                     : std::string();
    case RecipeKeyKind::kList: {
      std::string list;
      for (const int element : value.list) {
        const RecipeChoice* choice = ChoiceOfValue(key, element);
        if (choice == nullptr) continue;
        if (!list.empty()) list += ", ";
        list += TomlString(choice->spelling);
      }
      return "[" + list + "]";
    }
    case RecipeKeyKind::kRationalRange:
      return range_of(value.rational_range);
    case RecipeKeyKind::kRangeList: {
      std::string list;
      for (const RationalRange& range : value.ranges) {
        if (!list.empty()) list += ", ";
        list += range_of(range);
      }
      return "[" + list + "]";
    }
  }
  return {};
}

std::string RecipeKeys::SectionLine(std::string_view name,
                                    const RecipeSection& section) {
  const RecipeKey* key = Find(RecipeKeyScope::kSection, name);
  std::string line = std::string(name) + " = ";
  RecipeValue value;
  if (key != nullptr && key->slot.get != nullptr &&
      key->slot.get(nullptr, &section, &value)) {
    line += TomlOf(*key, value);
  }
  return line;
}
