#include "compose/recipe_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compose/question_kinds.h"
#include "compose/recipe_keys.h"
#include "text/unicode_text.h"

namespace {

// ---- Messages: where, then what. ----
constexpr std::string_view kFileOf = "方案文件 ";
constexpr std::string_view kLineAt = " 第 ";
constexpr std::string_view kLineAfter = " 行，";
constexpr std::string_view kLineOnly = " 行：";
constexpr std::string_view kKeyColon = "：";
constexpr std::string_view kSectionAt = "第 ";
constexpr std::string_view kSectionKey = " 节的 ";
constexpr std::string_view kNotToml = "不是有效的 TOML（第 ";
constexpr std::string_view kNotTomlColumn = " 列：";
constexpr std::string_view kNotTomlAfter = "）";

// What is wrong with a file the TOML library cannot read, told by the
// words of its own (English) description, "Error while parsing <what>:
// <reason>": the first row whose `what` and `reason` the description holds
// (an empty part holds anywhere) gives the sentence; the last row holds
// for any fault.
struct TomlFault {
  std::string_view what;
  std::string_view reason;
  std::string_view sentence;
};
constexpr std::string_view kEndOfFile =
    "文件意外结束：引号、方括号或花括号没有闭合";
constexpr std::string_view kTwice = "重复定义：同一个键或表只能出现一次";
constexpr std::string_view kBadEscape = "文字中的 Unicode 转义有误";
constexpr std::string_view kAfterValue = "值后应换行或写注释（#）";
constexpr std::string_view kWantKey = "此处应为键名，如 title";
constexpr std::string_view kBadDate = "日期或时间的写法有误";
constexpr std::string_view kBadNumber = "数的写法有误";
constexpr TomlFault kTomlFaults[] = {
    {"", "utf-8", "文件不是 UTF-8 编码的文字"},
    {"", "control character",
     "文字中有控制字符（如换行）：文字须在同一行内用双引号括起"},
    {"", "escape sequence", "文字中的转义写法有误：反斜杠须写作 \\\\"},
    {"unicode", "", kBadEscape},
    {"", "U+", kBadEscape},
    {"", "end-of-file", kEndOfFile},
    {"", "EOF", kEndOfFile},
    {"", "redefine", kTwice},
    {"", "cannot insert", kTwice},
    {"table header", "", "表头的写法有误：每节以 [[section]] 开头"},
    {"", "expected '='", "键后应为等号 ="},
    {"inline table", "", "花括号 { } 的写法有误：键值对用逗号隔开，以 } 结束"},
    {"array", "", "列表的写法有误：元素用逗号隔开，以 ] 结束"},
    {"", "comment or whitespace", kAfterValue},
    {"", "value-terminator", kAfterValue},
    {"root table", "", kWantKey},
    {"", "key", kWantKey},
    {"date", "", kBadDate},
    {"time", "", kBadDate},
    {"boolean", "", "应为 true 或 false"},
    {"integer", "", kBadNumber},
    {"floating-point", "", kBadNumber},
    {"", "digit", kBadNumber},
    {"value", "", "无法识别的值：文字须用双引号括起，如 \"周测\""},
    {"", "", "写法有误"},
};

// The sentence of kTomlFaults that tells the library's `description`.
std::string_view TomlFaultOf(std::string_view description) {
  constexpr std::string_view kParsing = "Error while parsing ";
  std::string_view what;
  std::string_view reason = description;
  const std::size_t colon = description.find(": ");
  if (description.starts_with(kParsing) && colon != std::string_view::npos) {
    what = description.substr(kParsing.size(), colon - kParsing.size());
    reason = description.substr(colon + 2);
  }
  for (const TomlFault& fault : kTomlFaults) {
    if (what.find(fault.what) != std::string_view::npos &&
        reason.find(fault.reason) != std::string_view::npos) {
      return fault.sentence;
    }
  }
  return kTomlFaults[std::size(kTomlFaults) - 1].sentence;
}
constexpr std::string_view kUnknownKey = "不认识的键";
constexpr std::string_view kNotString = "应为用双引号括起的文字";
constexpr std::string_view kNotInteger = "应为整数";
constexpr std::string_view kNotBoolean = "应为 true 或 false";
constexpr std::string_view kIntegerFrom = "应为 ";
constexpr std::string_view kIntegerTo = " 到 ";
constexpr std::string_view kIntegerAfter = " 之间的整数，此处为 ";
constexpr std::string_view kChoiceFrom = "应为 ";
constexpr std::string_view kChoiceOr = " 或 ";
constexpr std::string_view kChoiceAnd = "、";
constexpr std::string_view kChoiceAfter = "，此处为 ";
constexpr std::string_view kNotRange = "应为两个整数组成的范围 [最小, 最大]";
constexpr std::string_view kNotRationalRange =
    "应为两个数组成的范围 [最小, 最大]，小数写作 0.5，分数写作 \"1/12\"";
constexpr std::string_view kNumberFrom = "应为 ";
constexpr std::string_view kNumberAfter = " 之间的数，此处为 ";
constexpr std::string_view kNotRangeList =
    "应为范围的列表，每个运算数一个，如 [[10, 99], [2, 9]]";
constexpr std::string_view kNoRanges = "至少需要一个范围";
constexpr std::string_view kTooManyRanges = "至多 ";
constexpr std::string_view kTooManyRangesAfter = " 个范围，此处有 ";
constexpr std::string_view kRangesNotSteps = "给出了 ";
constexpr std::string_view kRangesNotStepsMiddle =
    " 个运算数的范围，每题就须有这么多个运算数：steps = [";
constexpr std::string_view kRangesNotStepsAfter = "]";
constexpr std::string_view kRangesAndOperand =
    "已按位置给出各运算数的范围，不能再给出 operand";
// What a 竖式 section that cannot be worked in columns is told.
constexpr std::string_view kVerticalOneOperator =
    "竖式计算每题只能有一个运算符：steps 须为 [1, 1]";
constexpr std::string_view kVerticalWhole =
    "竖式计算只用于整数（0 及以上）：numbers 须为 \"whole\"";
constexpr std::string_view kVerticalResult =
    "竖式计算的结果须为 0 及以上的整数：result 的最小值不能小于 0";
constexpr std::string_view kVerticalDrill =
    "口算卡不排竖式：竖式计算只用于试卷（layout = \"exam\"）";
constexpr std::string_view kFormPrefix = "form = \"";
constexpr std::string_view kKindPrefix = "kind = \"";
// The keys of every section, of a named kind too.
constexpr std::string_view kKindKeys[] = {"heading", "count", "points", "space",
                                          "kind"};
constexpr std::string_view kFormUnused = "\" 的题不用此键";
constexpr std::string_view kRangeBackwards = "范围为空或颠倒：最小 ";
constexpr std::string_view kRangeBackwardsAfter = " 大于最大 ";
// Of a list, with the noun of its elements: "应为运算符的列表，如 [",
// "至少需要一个运算符", "运算符重复：".
constexpr std::string_view kNotList = "应为";
constexpr std::string_view kNotListAfter = "的列表，如 [";
constexpr std::string_view kNotListExampleAnd = ", ";
constexpr std::string_view kNotListChoices = "]，可用 ";
constexpr std::string_view kNoElements = "至少需要一个";
constexpr std::string_view kElementTwice = "重复：";
constexpr std::string_view kEmptyText = "不能为空";
constexpr std::string_view kTextTooLong = "至多 ";
constexpr std::string_view kTextTooLongAfter = " 个字符，此处有 ";
constexpr std::string_view kCharacters = " 个";
constexpr std::string_view kNotUtf8 = "不是有效的 UTF-8 文字";
constexpr std::string_view kControl = "不能含有换行、制表符或其他控制字符";
constexpr std::string_view kDirection =
    "不能含有改变文字方向的控制符或不可见的格式字符";
constexpr std::string_view kEquals = "不能含有连续的等号“==”";
constexpr std::string_view kNameAsTitle = "未给出，而文件名不能用作标题：";
constexpr std::string_view kNoSections =
    "至少需要一节：每节以 [[section]] 开头，并给出 count";
constexpr std::string_view kSectionsNotTables =
    "应为表数组：每节以 [[section]] 开头";
constexpr std::string_view kTooManyQuestions = "全卷题目至多 ";
constexpr std::string_view kTooManyQuestionsAfter = " 道，到此节已有 ";
constexpr std::string_view kQuestions = " 道";
// ---- Messages about the file itself. ----
constexpr std::string_view kCannotRead = "无法读取方案文件 ";
constexpr std::string_view kNotFound = "找不到方案文件 ";
constexpr std::string_view kIsDirectory = "：这是一个目录，不是文件";
constexpr std::string_view kNotRegular = "：这不是普通文件";
constexpr std::string_view kTooLarge = "：方案文件至多 64 KiB";
constexpr std::string_view kReasonColon = "：";

constexpr std::string_view kRecipeSuffix = ".toml";

// The heading a section gets when it gives none: what its form drills.
std::string DefaultHeading(QuestionForm form) {
  switch (form) {
    case QuestionForm::kUnknown:
      return "求未知数";
    case QuestionForm::kRemainder:
      return "有余数的除法";
    case QuestionForm::kEquation:
      return "解方程";
    case QuestionForm::kResult:
      break;
  }
  return "计算";
}

// For a key this is the line where its value begins, counted from 1.
long LineOf(const toml::node& node) {
  return static_cast<long>(node.source().begin.line);
}

// What is wrong with `text` as a one-line text of at most `limit`
// characters; empty when nothing is.
std::string TextProblem(std::string_view text, std::size_t limit) {
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    return std::string(kEmptyText);
  }
  // Line breaks of every kind are refused with the controls; whatever
  // cannot be seen, with the direction controls, as user names refuse it.
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size(); ++characters) {
    char32_t c = 0;
    if (!UnicodeText::NextCodePoint(text, &pos, &c)) {
      return std::string(kNotUtf8);
    }
    switch (UnicodeText::KindOf(c)) {
      case UnicodeText::Kind::kControl:
      case UnicodeText::Kind::kLineBreak:
        return std::string(kControl);
      case UnicodeText::Kind::kDirection:
      case UnicodeText::Kind::kInvisible:
        return std::string(kDirection);
      case UnicodeText::Kind::kShown:
        break;
    }
  }
  if (text.find("==") != std::string_view::npos) return std::string(kEquals);
  if (characters > limit) {
    return std::string(kTextTooLong) + std::to_string(limit) +
           std::string(kTextTooLongAfter) + std::to_string(characters) +
           std::string(kCharacters);
  }
  return "";
}

// The checks of one recipe's bytes: each Read* looks at one value, and on
// failure stores the fault and returns false.
class RecipeParse {
 public:
  RecipeParse(const std::string& path, RecipeError* error)
      : path_(path), error_(error) {}

  bool Run(std::string_view bytes, const std::string& default_title,
           Recipe* recipe, std::string* description);

 private:
  RecipeParse(const RecipeParse&) = delete;
  RecipeParse& operator=(const RecipeParse&) = delete;

  using Keys = std::vector<std::pair<std::string_view, const toml::node*>>;

  // The keys of `table` in the order they stand in the file.
  static Keys KeysInFileOrder(const toml::table& table);

  bool Fail(long line, std::string_view key, std::string_view what);
  bool FailToml(const toml::parse_error& parse_error);

  // Reads every key of `keys` in `scope` into the model (the Recipe at the
  // top, the RecipeSection in a section), then holds them to `level`, then
  // looks for the keys that must be given in `table`.
  bool ReadKeys(RecipeKeyScope scope, const Keys& keys,
                const toml::table& table, const std::string& level,
                Recipe* recipe, RecipeSection* section,
                std::string* description);
  bool ReadKey(RecipeKeyScope scope, std::string_view name,
               const toml::node& node, const toml::table& table, Recipe* recipe,
               RecipeSection* section, std::string* description);
  // Refuses a key given a value other than its default at a level it does
  // not serve.
  bool CheckLevel(const RecipeKey& key, const toml::node& node,
                  const std::string& level, const Recipe* recipe,
                  const RecipeSection* section);
  bool ReadSections(const toml::table& top, Recipe* recipe);
  bool ReadSection(const toml::table& table, const std::string& level,
                   RecipeSection* section);

  // Refuses a key given a value other than its default in a section of a
  // form that does not use it.
  bool CheckForm(const RecipeKey& key, const toml::node& node,
                 const RecipeSection& section);
  // Refuses operand ranges per position that do not fit the steps.
  bool CheckOperands(const toml::table& table, const RecipeSection& section);
  // Refuses 竖式 for a section whose questions are not each one operator
  // of whole numbers, whose results may be asked below 0, or on a drill
  // card.
  bool CheckVertical(const toml::table& table, const RecipeSection& section,
                     PaperLayout layout);
  // Refuses a key a section's kind does not take (given a value other than
  // its default; the form at all), and gives the section the kind's form.
  bool CheckKind(const Keys& keys, RecipeSection* section);

  // The value of `node` as `key`'s kind and bounds allow; `table` is the
  // section the key stands in (null at the top level).
  bool ReadValue(const RecipeKey& key, const toml::node& node,
                 const toml::table* table, RecipeValue* value);
  bool ReadText(std::string_view key, const toml::node& node, std::size_t limit,
                std::string* text);
  bool ReadInteger(std::string_view key, const toml::node& node, long min,
                   long max, long* value);
  bool ReadBoolean(std::string_view key, const toml::node& node, bool* value);
  bool ReadRange(std::string_view key, const toml::node& node, long min,
                 long max, IntRange* range);
  bool ReadList(const RecipeKey& key, const toml::node& node,
                std::vector<int>* list);
  // A rational range of `key` in a section that draws `numbers`.
  bool ReadRationalRange(const RecipeKey& key, const toml::node& node,
                         const std::vector<NumberKind>& numbers,
                         RationalRange* range);
  bool ReadRangeList(const RecipeKey& key, const toml::node& node,
                     const std::vector<NumberKind>& numbers,
                     std::vector<RationalRange>* ranges);
  bool ReadChoice(const RecipeKey& key, const toml::node& node,
                  const RecipeChoice** choice);

  const std::string& path_;
  RecipeError* const error_;
  int section_ = 0;  // the section being read, from 1; 0 at the top
};

bool RecipeParse::Fail(long line, std::string_view key, std::string_view what) {
  error_->line = line;
  error_->section = section_;
  error_->key = key;
  error_->what = what;
  error_->message = std::string(kFileOf) + path_ + std::string(kLineAt) +
                    std::to_string(line) + std::string(kLineAfter) +
                    error_->KeyAndWhat();
  return false;
}

bool RecipeParse::FailToml(const toml::parse_error& parse_error) {
  error_->line = static_cast<long>(parse_error.source().begin.line);
  error_->section = 0;
  error_->key.clear();
  error_->what = std::string(kNotToml) +
                 std::to_string(parse_error.source().begin.column) +
                 std::string(kNotTomlColumn) +
                 std::string(TomlFaultOf(parse_error.description())) +
                 std::string(kNotTomlAfter);
  error_->message = std::string(kFileOf) + path_ + std::string(kLineAt) +
                    std::to_string(error_->line) + std::string(kLineOnly) +
                    error_->what;
  return false;
}

RecipeParse::Keys RecipeParse::KeysInFileOrder(const toml::table& table) {
  Keys keys;
  for (const auto& [key, node] : table) {
    keys.emplace_back(key.str(), &node);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
    return a.second->source().begin < b.second->source().begin;
  });
  return keys;
}

bool RecipeParse::Run(std::string_view bytes, const std::string& default_title,
                      Recipe* recipe, std::string* description) {
  toml::table top;
  try {
    top = toml::parse(bytes, path_);
  } catch (const toml::parse_error& parse_error) {
    return FailToml(parse_error);
  }
  *recipe = Recipe();
  recipe->title = default_title;
  Keys keys = KeysInFileOrder(top);
  std::erase_if(keys, [](const auto& key) { return key.first == "section"; });
  // The level is known once the top-level keys are read.
  if (!ReadKeys(RecipeKeyScope::kTop, keys, top, "", recipe, nullptr,
                description)) {
    return false;
  }
  // A title taken from the file's name is held to the same rules.
  if (top.get("title") == nullptr) {
    const RecipeKey* title = RecipeKeys::Find(RecipeKeyScope::kTop, "title");
    const std::string problem = TextProblem(default_title, title->max);
    if (!problem.empty()) {
      return Fail(1, "title", std::string(kNameAsTitle) + problem);
    }
  }
  for (const auto& [name, node] : keys) {
    const RecipeKey* key = RecipeKeys::Find(RecipeKeyScope::kTop, name);
    if (!CheckLevel(*key, *node, recipe->level, recipe, nullptr)) return false;
  }
  return ReadSections(top, recipe);
}

bool RecipeParse::ReadKeys(RecipeKeyScope scope, const Keys& keys,
                           const toml::table& table, const std::string& level,
                           Recipe* recipe, RecipeSection* section,
                           std::string* description) {
  for (const auto& [name, node] : keys) {
    if (!ReadKey(scope, name, *node, table, recipe, section, description)) {
      return false;
    }
  }
  if (scope == RecipeKeyScope::kSection) {
    for (const auto& [name, node] : keys) {
      const RecipeKey* key = RecipeKeys::Find(scope, name);
      if (!CheckLevel(*key, *node, level, recipe, section) ||
          !CheckForm(*key, *node, *section)) {
        return false;
      }
    }
    if (!CheckOperands(table, *section)) return false;
  }
  for (const RecipeKey& key : RecipeKeys::All()) {
    if (key.scope == scope && !key.missing.empty() &&
        table.get(key.name) == nullptr) {
      return Fail(LineOf(table), key.name, key.missing);
    }
  }
  return true;
}

bool RecipeParse::ReadKey(RecipeKeyScope scope, std::string_view name,
                          const toml::node& node, const toml::table& table,
                          Recipe* recipe, RecipeSection* section,
                          std::string* description) {
  const RecipeKey* key = RecipeKeys::Find(scope, name);
  if (key == nullptr) return Fail(LineOf(node), name, kUnknownKey);
  RecipeValue value;
  if (!ReadValue(*key, node,
                 scope == RecipeKeyScope::kSection ? &table : nullptr,
                 &value)) {
    return false;
  }
  if (key->check != nullptr) {
    const std::string problem = key->check(value);
    if (!problem.empty()) return Fail(LineOf(node), name, problem);
  }
  if (key->slot.set != nullptr) {
    key->slot.set(value, recipe, section);
  } else if (description != nullptr) {
    *description = std::move(value.text);
  }
  return true;
}

// The first choice of `value` (of a choice or list key) whose levels leave
// out `level`; null when there is none.
const RecipeChoice* ChoiceBeyond(const RecipeKey& key, const RecipeValue& value,
                                 const std::string& level) {
  std::vector<const RecipeChoice*> chosen;
  if (key.kind == RecipeKeyKind::kChoice && value.choice != nullptr) {
    chosen.push_back(value.choice);
  }
  if (key.kind == RecipeKeyKind::kList) {
    for (const int element : value.list) {
      chosen.push_back(RecipeKeys::ChoiceOfValue(key, element));
    }
  }
  for (const RecipeChoice* choice : chosen) {
    if (choice != nullptr && !choice->levels.empty() &&
        std::find(choice->levels.begin(), choice->levels.end(), level) ==
            choice->levels.end()) {
      return choice;
    }
  }
  return nullptr;
}

// True when the model holds `key` at its default.
bool AtDefault(const RecipeKey& key, const Recipe* recipe,
               const RecipeSection* section) {
  RecipeValue value;
  RecipeValue default_value;
  const bool given = key.slot.get(recipe, section, &value);
  const bool has_default = RecipeKeys::DefaultOf(key, &default_value);
  return given == has_default && (!given || value == default_value);
}

bool RecipeParse::CheckLevel(const RecipeKey& key, const toml::node& node,
                             const std::string& level, const Recipe* recipe,
                             const RecipeSection* section) {
  if (key.slot.get == nullptr) return true;
  RecipeValue value;
  if (key.slot.get(recipe, section, &value)) {
    if (const RecipeChoice* beyond = ChoiceBeyond(key, value, level)) {
      return Fail(LineOf(node), key.name, beyond->level_refusal);
    }
  }
  if (key.levels.empty() || std::find(key.levels.begin(), key.levels.end(),
                                      level) != key.levels.end()) {
    return true;
  }
  if (AtDefault(key, recipe, section)) return true;
  return Fail(LineOf(node), key.name, key.level_refusal);
}

bool RecipeParse::CheckForm(const RecipeKey& key, const toml::node& node,
                            const RecipeSection& section) {
  if ((key.forms & FormBit(section.form)) != 0 || key.slot.get == nullptr ||
      AtDefault(key, nullptr, &section)) {
    return true;
  }
  const RecipeKey* form = RecipeKeys::Find(RecipeKeyScope::kSection, "form");
  const RecipeChoice* spelling =
      RecipeKeys::ChoiceOfValue(*form, static_cast<int>(section.form));
  return Fail(LineOf(node), key.name,
              std::string(kFormPrefix) +
                  std::string(spelling != nullptr ? spelling->spelling : "") +
                  std::string(kFormUnused));
}

bool RecipeParse::CheckKind(const Keys& keys, RecipeSection* section) {
  if (section->kind.empty()) return true;
  const QuestionKind* kind = QuestionKinds::Find(section->kind);
  for (const auto& [name, node] : keys) {
    bool taken = std::find(std::begin(kKindKeys), std::end(kKindKeys), name) !=
                 std::end(kKindKeys);
    for (const std::string_view key : kind->keys) taken |= key == name;
    // As a form, a kind has no use for a key but at its default.
    const RecipeKey* key = RecipeKeys::Find(RecipeKeyScope::kSection, name);
    if (!taken && key->slot.get != nullptr &&
        AtDefault(*key, nullptr, section)) {
      taken = name != "form";
    }
    if (!taken) {
      return Fail(
          LineOf(*node), name,
          std::string(kKindPrefix) + section->kind + std::string(kFormUnused));
    }
  }
  section->form = kind->form;
  return true;
}

bool RecipeParse::CheckOperands(const toml::table& table,
                                const RecipeSection& section) {
  const toml::node* operands = table.get("operands");
  if (operands == nullptr || section.operands.empty()) return true;
  if (table.get("operand") != nullptr) {
    return Fail(LineOf(*operands), "operands", kRangesAndOperand);
  }
  const long places = static_cast<long>(section.operands.size());
  if (section.steps.min == places - 1 && section.steps.max == places - 1) {
    return true;
  }
  const std::string steps = std::to_string(places - 1);
  return Fail(LineOf(*operands), "operands",
              std::string(kRangesNotSteps) + std::to_string(places) +
                  std::string(kRangesNotStepsMiddle) + steps + ", " + steps +
                  std::string(kRangesNotStepsAfter));
}

bool RecipeParse::CheckVertical(const toml::table& table,
                                const RecipeSection& section,
                                PaperLayout layout) {
  const toml::node* node = table.get("layout");
  if (node == nullptr || section.layout != SectionLayout::kVertical) {
    return true;
  }
  std::string_view what;
  if (layout == PaperLayout::kDrill) {
    what = kVerticalDrill;
  } else if (section.steps.min != 1 || section.steps.max != 1) {
    what = kVerticalOneOperator;
  } else if (section.numbers.size() != 1 ||
             section.numbers[0] != NumberKind::kWhole) {
    what = kVerticalWhole;
  } else if (section.result.has_value() && section.result->min < 0) {
    what = kVerticalResult;
  } else {
    return true;
  }
  return Fail(LineOf(*node), "layout", what);
}

bool RecipeParse::ReadSections(const toml::table& top, Recipe* recipe) {
  const toml::node* sections = top.get("section");
  if (sections == nullptr) return Fail(1, "section", kNoSections);
  const toml::array* array = sections->as_array();
  if (array != nullptr && array->empty()) {
    return Fail(LineOf(*sections), "section", kNoSections);
  }
  if (!sections->is_array_of_tables()) {
    return Fail(LineOf(*sections), "section", kSectionsNotTables);
  }
  const toml::array& tables = *array;
  int questions = 0;
  for (const toml::node& table : tables) {
    ++section_;
    RecipeSection section;
    if (!ReadSection(*table.as_table(), recipe->level, &section) ||
        !CheckVertical(*table.as_table(), section, recipe->layout)) {
      return false;
    }
    questions += section.count;
    if (questions > RecipeReader::kMaxQuestions) {
      return Fail(LineOf(*table.as_table()->get("count")), "count",
                  std::string(kTooManyQuestions) +
                      std::to_string(RecipeReader::kMaxQuestions) +
                      std::string(kTooManyQuestionsAfter) +
                      std::to_string(questions) + std::string(kQuestions));
    }
    recipe->sections.push_back(std::move(section));
  }
  return true;
}

bool RecipeParse::ReadSection(const toml::table& table,
                              const std::string& level,
                              RecipeSection* section) {
  const Keys keys = KeysInFileOrder(table);
  if (!ReadKeys(RecipeKeyScope::kSection, keys, table, level, nullptr, section,
                nullptr) ||
      !CheckKind(keys, section)) {
    return false;
  }
  if (table.get("heading") == nullptr) {
    section->heading = DefaultHeading(section->form);
  }
  for (const RecipeKey& key : RecipeKeys::All()) {
    if (key.scope == RecipeKeyScope::kSection && key.default_level == level &&
        table.get(key.name) == nullptr) {
      RecipeValue value;
      value.range = key.level_default;
      key.slot.set(value, nullptr, section);
    }
  }
  return true;
}

// The kinds of number the section `table` draws as its "numbers" key
// spells them, read leniently (a fault of the key is told where it is
// read): what the bounds of its operand ranges may be.
std::vector<NumberKind> NumbersOf(const toml::table* table) {
  std::vector<NumberKind> numbers = RecipeSection().numbers;
  const toml::node* node = table != nullptr ? table->get("numbers") : nullptr;
  const RecipeKey* key = RecipeKeys::Find(RecipeKeyScope::kSection, "numbers");
  if (node == nullptr || key == nullptr) return numbers;
  const auto add = [&](const toml::node& element) {
    const toml::value<std::string>* text = element.as_string();
    const RecipeChoice* choice =
        text == nullptr ? nullptr
                        : RecipeKeys::ChoiceOfSpelling(*key, text->get());
    if (choice != nullptr) numbers.push_back(NumberKind(choice->value));
  };
  numbers.clear();
  if (const toml::array* array = node->as_array()) {
    for (const toml::node& element : *array) add(element);
  } else {
    add(*node);
  }
  return numbers;
}

bool RecipeParse::ReadValue(const RecipeKey& key, const toml::node& node,
                            const toml::table* table, RecipeValue* value) {
  switch (key.kind) {
    case RecipeKeyKind::kText:
      return ReadText(key.name, node, static_cast<std::size_t>(key.max),
                      &value->text);
    case RecipeKeyKind::kInteger:
      return ReadInteger(key.name, node, key.min, key.max, &value->number);
    case RecipeKeyKind::kBoolean:
      return ReadBoolean(key.name, node, &value->flag);
    case RecipeKeyKind::kRange:
      return ReadRange(key.name, node, key.min, key.max, &value->range);
    case RecipeKeyKind::kChoice:
      return ReadChoice(key, node, &value->choice);
    case RecipeKeyKind::kList:
      return ReadList(key, node, &value->list);
    case RecipeKeyKind::kRationalRange:
      return ReadRationalRange(key, node, NumbersOf(table),
                               &value->rational_range);
    case RecipeKeyKind::kRangeList:
      return ReadRangeList(key, node, NumbersOf(table), &value->ranges);
  }
  return Fail(LineOf(node), key.name, kUnknownKey);
}

bool RecipeParse::ReadText(std::string_view key, const toml::node& node,
                           std::size_t limit, std::string* text) {
  // Null for any other type; a number is not turned into text. *text is written only after the
  // check has passed.
  const toml::value<std::string>* value = node.as_string();
  if (value == nullptr) return Fail(LineOf(node), key, kNotString);
  const std::string problem = TextProblem(value->get(), limit);
  if (!problem.empty()) return Fail(LineOf(node), key, problem);
  *text = value->get();
  return true;
}

bool RecipeParse::ReadInteger(std::string_view key, const toml::node& node,
                              long min, long max, long* value) {
  const toml::value<std::int64_t>* integer = node.as_integer();
  if (integer == nullptr) return Fail(LineOf(node), key, kNotInteger);
  const std::int64_t got = integer->get();
  // For points = 150 the message reads: 应为 0 到 100 之间的整数，此处为 150. The number is narrowed to long
  // only after this test, when it lies between two longs.
  if (got < min || got > max) {
    return Fail(LineOf(node), key,
                std::string(kIntegerFrom) + std::to_string(min) +
                    std::string(kIntegerTo) + std::to_string(max) +
                    std::string(kIntegerAfter) + std::to_string(got));
  }
  *value = static_cast<long>(got);
  return true;
}

bool RecipeParse::ReadBoolean(std::string_view key, const toml::node& node,
                              bool* value) {
  const toml::value<bool>* boolean = node.as_boolean();
  if (boolean == nullptr) return Fail(LineOf(node), key, kNotBoolean);
  *value = boolean->get();
  return true;
}

bool RecipeParse::ReadRange(std::string_view key, const toml::node& node,
                            long min, long max, IntRange* range) {
  const toml::array* array = node.as_array();
  // The size is tested before the elements are indexed. Both must be integers, so [1, 2.5] gets
  // the message about the form of a range.
  if (array == nullptr || array->size() != 2 || !(*array)[0].is_integer() ||
      !(*array)[1].is_integer()) {
    return Fail(LineOf(node), key, kNotRange);
  }
  // Each end is held to the limits by itself and stored at once, so after a failure *range may
  // hold only one new end.
  if (!ReadInteger(key, (*array)[0], min, max, &range->min) ||
      !ReadInteger(key, (*array)[1], min, max, &range->max)) {
    return false;
  }
  // Equal ends are fine: [3, 3] is the range of the single number 3.
  if (range->min > range->max) {
    return Fail(LineOf(node), key,
                std::string(kRangeBackwards) + std::to_string(range->min) +
                    std::string(kRangeBackwardsAfter) +
                    std::to_string(range->max));
  }
  return true;
}

// "应为运算符的列表，如 ["+", "-"]，可用 "+"、"-"、"*"、"/"": the list of
// `key`'s choices, with its first two as the example.
std::string NotList(const RecipeKey& key) {
  std::string what = std::string(kNotList) + std::string(key.noun) +
                     std::string(kNotListAfter);
  for (std::size_t i = 0; i < 2 && i < key.choices.size(); ++i) {
    if (i > 0) what += kNotListExampleAnd;
    what.append("\"").append(key.choices[i].spelling).append("\"");
  }
  what += kNotListChoices;
  for (std::size_t i = 0; i < key.choices.size(); ++i) {
    if (i > 0) what += kChoiceAnd;
    what.append("\"").append(key.choices[i].spelling).append("\"");
  }
  return what;
}

bool RecipeParse::ReadList(const RecipeKey& key, const toml::node& node,
                           std::vector<int>* list) {
  std::vector<const toml::node*> elements;
  if (const toml::array* array = node.as_array()) {
    for (const toml::node& element : *array) elements.push_back(&element);
  } else if (key.one_or_list && node.is_string()) {
    elements.push_back(&node);
  } else {
    return Fail(LineOf(node), key.name, NotList(key));
  }
  if (static_cast<long>(elements.size()) < key.min) {
    return Fail(LineOf(node), key.name,
                std::string(kNoElements) + std::string(key.noun));
  }
  std::vector<const RecipeChoice*> given;
  for (const toml::node* element : elements) {
    const toml::value<std::string>* text = element->as_string();
    const RecipeChoice* choice =
        text == nullptr ? nullptr
                        : RecipeKeys::ChoiceOfSpelling(key, text->get());
    if (choice == nullptr) {
      return Fail(LineOf(*element), key.name, NotList(key));
    }
    if (std::find(given.begin(), given.end(), choice) != given.end()) {
      return Fail(LineOf(*element), key.name,
                  std::string(key.noun) + std::string(kElementTwice) + "\"" +
                      text->get() + "\"");
    }
    given.push_back(choice);
  }
  list->clear();
  for (const RecipeChoice& choice : key.choices) {
    if (std::find(given.begin(), given.end(), &choice) != given.end()) {
      list->push_back(choice.value);
    }
  }
  return true;
}

// The rational `node` holds: a TOML integer, a float (taken as the decimal
// it shows to six places) or a string such as "1/12"; false for anything
// else. Stores in *written the number as the file writes it.
bool RationalOf(const toml::node& node, Rational* value, std::string* written) {
  if (const toml::value<std::int64_t>* integer = node.as_integer()) {
    const std::int64_t n = integer->get();
    if (n > 1000000000 || n < -1000000000) return false;
    *value = Rational(static_cast<long>(n));
    *written = std::to_string(n);
    return true;
  }
  if (const toml::value<double>* real = node.as_floating_point()) {
    const double d = real->get();
    if (!(d > -1e9 && d < 1e9)) return false;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", d);
    std::string decimal = text;
    while (decimal.back() == '0') decimal.pop_back();
    if (decimal.back() == '.') decimal.pop_back();
    if (decimal == "-0") decimal = "0";
    *written = decimal;
    return RecipeKeys::ReadRational(decimal, value);
  }
  if (const toml::value<std::string>* text = node.as_string()) {
    // Only a fraction is written as a string.
    *written = text->get();
    return text->get().find('/') != std::string::npos &&
           RecipeKeys::ReadRational(text->get(), value);
  }
  return false;
}

bool RecipeParse::ReadRationalRange(const RecipeKey& key,
                                    const toml::node& node,
                                    const std::vector<NumberKind>& numbers,
                                    RationalRange* range) {
  const auto draws = [&](NumberKind kind) {
    return std::find(numbers.begin(), numbers.end(), kind) != numbers.end();
  };
  // Below zero only with negative numbers; other than whole only with
  // decimals or fractions, whose sections are told of numbers, not
  // integers.
  const long least = draws(NumberKind::kInteger) ? key.min : 0;
  const bool rational =
      draws(NumberKind::kDecimal) || draws(NumberKind::kFraction);
  if (!rational) {
    IntRange whole;
    if (!ReadRange(key.name, node, least, key.max, &whole)) return false;
    *range = RationalRange(whole);
    return true;
  }
  const toml::array* array = node.as_array();
  Rational bounds[2];
  std::string written[2];
  if (array == nullptr || array->size() != 2 ||
      !RationalOf((*array)[0], &bounds[0], &written[0]) ||
      !RationalOf((*array)[1], &bounds[1], &written[1])) {
    return Fail(LineOf(node), key.name, kNotRationalRange);
  }
  for (int i = 0; i < 2; ++i) {
    if (bounds[i] < Rational(least) || bounds[i] > Rational(key.max)) {
      return Fail(LineOf(node), key.name,
                  std::string(kNumberFrom) + std::to_string(least) +
                      std::string(kIntegerTo) + std::to_string(key.max) +
                      std::string(kNumberAfter) + written[i]);
    }
  }
  if (bounds[0] > bounds[1]) {
    return Fail(LineOf(node), key.name,
                std::string(kRangeBackwards) + written[0] +
                    std::string(kRangeBackwardsAfter) + written[1]);
  }
  *range = RationalRange(bounds[0], bounds[1]);
  return true;
}

bool RecipeParse::ReadRangeList(const RecipeKey& key, const toml::node& node,
                                const std::vector<NumberKind>& numbers,
                                std::vector<RationalRange>* ranges) {
  const toml::array* array = node.as_array();
  if (array == nullptr) return Fail(LineOf(node), key.name, kNotRangeList);
  if (array->empty()) return Fail(LineOf(node), key.name, kNoRanges);
  if (static_cast<long>(array->size()) > key.items) {
    return Fail(LineOf(node), key.name,
                std::string(kTooManyRanges) + std::to_string(key.items) +
                    std::string(kTooManyRangesAfter) +
                    std::to_string(array->size()) + std::string(kCharacters));
  }
  ranges->clear();
  for (const toml::node& element : *array) {
    if (!element.is_array()) {
      return Fail(LineOf(element), key.name, kNotRangeList);
    }
    RationalRange range;
    if (!ReadRationalRange(key, element, numbers, &range)) return false;
    ranges->push_back(range);
  }
  return true;
}

bool RecipeParse::ReadChoice(const RecipeKey& key, const toml::node& node,
                             const RecipeChoice** choice) {
  const toml::value<std::string>* text = node.as_string();
  if (text != nullptr) {
    *choice = RecipeKeys::ChoiceOfSpelling(key, text->get());
    if (*choice != nullptr) return true;
  }
  const std::size_t n = key.choices.size();
  std::string what(kChoiceFrom);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) what += i + 1 == n ? kChoiceOr : kChoiceAnd;
    what.append("\"").append(key.choices[i].spelling).append("\"");
  }
  if (text != nullptr)
    what += std::string(kChoiceAfter) + "\"" + text->get() + "\"";
  return Fail(LineOf(node), key.name, what);
}

}  // namespace

std::string RecipeError::KeyAndWhat() const {
  if (key.empty()) return what;
  std::string keyed = section == 0
                          ? key
                          : std::string(kSectionAt) + std::to_string(section) +
                                std::string(kSectionKey) + key;
  return keyed + std::string(kKeyColon) + what;
}

bool RecipeReader::Parse(std::string_view bytes, const std::string& path,
                         const std::string& default_title, Recipe* recipe,
                         std::string* description, RecipeError* error) {
  *error = RecipeError();
  if (description != nullptr) description->clear();
  RecipeParse parse(path, error);
  return parse.Run(bytes, default_title, recipe, description);
}

bool RecipeReader::Parse(std::string_view bytes, const std::string& path,
                         const std::string& default_title, Recipe* recipe,
                         std::string* description, std::string* error) {
  RecipeError fault;
  if (Parse(bytes, path, default_title, recipe, description, &fault)) {
    return true;
  }
  *error = std::move(fault.message);
  return false;
}

std::string RecipeReader::NameOfPath(std::string_view path) {
  // Only the last part of the path counts, and the suffix is matched with its case:
  // "papers/口算.toml" gives 口算, while "a.TOML" stays whole. ReadFile uses the name as the default
  // title.
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.ends_with(kRecipeSuffix)) path.remove_suffix(kRecipeSuffix.size());
  return std::string(path);
}

bool RecipeReader::ReadFile(Env* env, const std::string& path, Recipe* recipe,
                            std::string* description, std::string* error) {
  RecipeError fault;
  if (ReadFile(env, path, recipe, description, &fault)) return true;
  *error = std::move(fault.message);
  return false;
}

bool RecipeReader::ReadFile(Env* env, const std::string& path, Recipe* recipe,
                            std::string* description, RecipeError* error) {
  // A fault of the file itself has no line and no key.
  const auto fail = [error](std::string message) {
    *error = RecipeError();
    error->what = message;
    error->message = std::move(message);
    return false;
  };
  Env::FileInfo info;
  Env::Error env_error;
  if (!env->Stat(path, /*follow_links=*/true, &info, &env_error)) {
    return fail(env_error.number == ENOENT
                    ? std::string(kNotFound) + path
                    : std::string(kCannotRead) + path +
                          std::string(kReasonColon) +
                          std::strerror(env_error.number));
  }
  if (info.type == Env::EntryType::kDirectory) {
    return fail(std::string(kCannotRead) + path + std::string(kIsDirectory));
  }
  if (info.type != Env::EntryType::kRegular) {
    return fail(std::string(kCannotRead) + path + std::string(kNotRegular));
  }
  if (static_cast<std::uint64_t>(info.identity.size) > kMaxFileBytes) {
    return fail(std::string(kCannotRead) + path + std::string(kTooLarge));
  }
  std::string bytes;
  if (!env->ReadFile(path, &bytes, &env_error)) {
    return fail(std::string(kCannotRead) + path + std::string(kReasonColon) +
                std::strerror(env_error.number));
  }
  // It may have grown since it was looked at.
  if (bytes.size() > kMaxFileBytes) {
    return fail(std::string(kCannotRead) + path + std::string(kTooLarge));
  }
  return Parse(bytes, path, NameOfPath(path), recipe, description, error);
}
