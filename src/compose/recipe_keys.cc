#include "compose/recipe_keys.h"

#include <array>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "accounts/difficulty_level.h"
#include "compose/recipe_reader.h"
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
    choices[i] = {kDifficultyLevels[i].code, 0, kDifficultyLevels[i].name, {}};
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
    Spelt("special", AngleRule::kSpecial, "特殊角"),
    Spelt("any", AngleRule::kAny, "任意角")};
// The model keeps an operator as its sign, in this order.
constexpr std::array kOperatorChoices = {
    RecipeChoice{"+", '+', "+", "add"}, RecipeChoice{"-", '-', "−", "sub"},
    RecipeChoice{"*", '*', "×", "mul"}, RecipeChoice{"/", '/', "÷", "div"}};

constexpr std::string_view kJuniorAndSenior[] = {kJuniorLevel.code,
                                                 kSeniorLevel.code};
constexpr std::string_view kSeniorOnly[] = {kSeniorLevel.code};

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
bool Load(const std::vector<char>& field, RecipeValue* value) {
  value->operators = field;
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
void Store(const RecipeValue& value, std::vector<char>* field) {
  *field = value.operators;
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
     .slot = kField<&Recipe::school>},
    {.name = "grade",
     .scope = Scope::kTop,
     .kind = Kind::kText,
     .max = 20,
     .slot = kField<&Recipe::grade>},
    {.name = "description",
     .scope = Scope::kTop,
     .kind = Kind::kText,
     .max = 100},
    {.name = "minutes",
     .scope = Scope::kTop,
     .kind = Kind::kInteger,
     .min = 1,
     .max = 600,
     .slot = kField<&Recipe::minutes>},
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
    {.name = "operators",
     .scope = Scope::kSection,
     .kind = Kind::kOperators,
     .choices = kOperatorChoices,
     .label = "运算（不选为四则）",
     .slot = kField<&RecipeSection::operators>},
    {.name = "steps",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = 1,
     .max = 4,
     .label = "运算步数",
     .slot = kField<&RecipeSection::steps>},
    {.name = "operand",
     .scope = Scope::kSection,
     .kind = Kind::kRange,
     .min = 0,
     .max = 10000,
     .label = "运算数范围",
     .slot = kField<&RecipeSection::operand>},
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
     .slot = kChoiceField<&RecipeSection::carry, kCarryChoices>},
    {.name = "brackets",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kBracketChoices,
     .label = "括号",
     .slot = kChoiceField<&RecipeSection::brackets, kBracketChoices>},
    {.name = "trivial",
     .scope = Scope::kSection,
     .kind = Kind::kBoolean,
     .label = "允许 +0、×1、a−a 等",
     .slot = kField<&RecipeSection::trivial>},
    {.name = "roots",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kRootChoices,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有平方根，roots "
                      "只用于初中（junior）和高中（senior）",
     .label = "平方根（初中、高中）",
     .slot = kChoiceField<&RecipeSection::roots, kRootChoices>},
    {.name = "squares",
     .scope = Scope::kSection,
     .kind = Kind::kBoolean,
     .levels = kJuniorAndSenior,
     .level_refusal = "小学方案不能有平方，squares "
                      "只用于初中（junior）和高中（senior）",
     .label = "平方（初中、高中）",
     .slot = kField<&RecipeSection::squares>},
    {.name = "angles",
     .scope = Scope::kSection,
     .kind = Kind::kChoice,
     .choices = kAngleChoices,
     .levels = kSeniorOnly,
     .level_refusal = "只有高中（senior）方案能有三角函数",
     .label = "三角函数（高中）",
     .slot = kChoiceField<&RecipeSection::angles, kAngleChoices>},
    {.name = "space",
     .scope = Scope::kSection,
     .kind = Kind::kInteger,
     .min = 0,
     .max = 200,
     .label = "答题留白（毫米）",
     .slot = kField<&RecipeSection::space_mm>},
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
    if (choice.spelling == spelling) return &choice;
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

std::string RecipeKeys::TomlOf(const RecipeKey& key, const RecipeValue& value) {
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
    case RecipeKeyKind::kOperators: {
      std::string list;
      for (const char sign : value.operators) {
        const RecipeChoice* choice = ChoiceOfValue(key, sign);
        if (choice == nullptr) continue;
        if (!list.empty()) list += ", ";
        list += TomlString(choice->spelling);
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
