#include "compose/recipe_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/difficulty_level.h"
#include "store/paper_format.h"

namespace {

// ---- Messages: where, then what. ----
constexpr std::string_view kFileOf = "方案文件 ";
constexpr std::string_view kLineAt = " 第 ";
constexpr std::string_view kLineAfter = " 行，";
constexpr std::string_view kLineOnly = " 行：";
constexpr std::string_view kKeyColon = "：";
constexpr std::string_view kSectionAt = "第 ";
constexpr std::string_view kSectionKey = " 节的 ";
constexpr std::string_view kNotToml = "不是有效的 TOML（";
constexpr std::string_view kNotTomlAfter = "）";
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
constexpr std::string_view kRangeBackwards = "范围为空或颠倒：最小 ";
constexpr std::string_view kRangeBackwardsAfter = " 大于最大 ";
constexpr std::string_view kNotOperators =
    "应为运算符的列表，如 [\"+\", \"-\"]，可用 \"+\"、\"-\"、\"*\"、\"/\"";
constexpr std::string_view kNoOperators = "至少需要一个运算符";
constexpr std::string_view kOperatorTwice = "运算符重复：";
constexpr std::string_view kEmptyText = "不能为空";
constexpr std::string_view kTextTooLong = "至多 ";
constexpr std::string_view kTextTooLongAfter = " 个字符，此处有 ";
constexpr std::string_view kCharacters = " 个";
constexpr std::string_view kNotUtf8 = "不是有效的 UTF-8 文字";
constexpr std::string_view kControl = "不能含有换行、制表符或其他控制字符";
constexpr std::string_view kDirection =
    "不能含有改变文字方向的控制符或不可见的格式字符";
constexpr std::string_view kEquals = "不能含有连续的等号“==”";
constexpr std::string_view kPointsLike =
    "不能以“（每题…分，共…分）”的形式结尾，这是试卷的分值写法";
constexpr std::string_view kNameAsTitle = "未给出，而文件名不能用作标题：";
constexpr std::string_view kNoSections =
    "至少需要一节：每节以 [[section]] 开头，并给出 count";
constexpr std::string_view kSectionsNotTables =
    "应为表数组：每节以 [[section]] 开头";
constexpr std::string_view kNoCount = "缺少此键：每节须给出题目数量";
constexpr std::string_view kTooManyQuestions = "全卷题目至多 ";
constexpr std::string_view kTooManyQuestionsAfter = " 道，到此节已有 ";
constexpr std::string_view kQuestions = " 道";
constexpr std::string_view kRootsAtPrimary =
    "小学方案不能有平方根，roots 只用于初中（junior）和高中（senior）";
constexpr std::string_view kSquaresAtPrimary =
    "小学方案不能有平方，squares 只用于初中（junior）和高中（senior）";
constexpr std::string_view kAnglesBelowSenior =
    "只有高中（senior）方案能有三角函数";
// ---- Messages about the file itself. ----
constexpr std::string_view kCannotRead = "无法读取方案文件 ";
constexpr std::string_view kNotFound = "找不到方案文件 ";
constexpr std::string_view kIsDirectory = "：这是一个目录，不是文件";
constexpr std::string_view kNotRegular = "：这不是普通文件";
constexpr std::string_view kTooLarge = "：方案文件至多 64 KiB";
constexpr std::string_view kReasonColon = "：";

constexpr std::string_view kRecipeSuffix = ".toml";

// Limits of the texts, in characters.
constexpr std::size_t kMaxTitle = 40;
constexpr std::size_t kMaxHeading = 30;
constexpr std::size_t kMaxSchool = 40;
constexpr std::size_t kMaxGrade = 20;
constexpr std::size_t kMaxDescription = 100;

// Limits of the numbers.
constexpr long kMaxPoints = 100;
constexpr long kMaxSteps = 4;
constexpr long kMaxOperand = 10000;
constexpr long kResultBound = 100000000;
constexpr long kMaxSpace = 200;
constexpr long kMaxMinutes = 600;
constexpr IntRange kPrimaryResult = {0, 10000};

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

// One value a key may take, and what it is in the model.
template <typename T>
struct Choice {
  std::string_view name;
  T value;
};

constexpr Choice<std::string_view> kLevels[] = {
    {"primary", "primary"}, {"junior", "junior"}, {"senior", "senior"}};
constexpr Choice<PaperLayout> kLayouts[] = {{"drill", PaperLayout::kDrill},
                                            {"exam", PaperLayout::kExam}};
constexpr Choice<PaperSize> kPaperSizes[] = {{"A4", PaperSize::kA4},
                                             {"A3", PaperSize::kA3}};
constexpr Choice<QuestionForm> kForms[] = {
    {"result", QuestionForm::kResult},
    {"unknown", QuestionForm::kUnknown},
    {"remainder", QuestionForm::kRemainder}};
constexpr Choice<CarryRule> kCarries[] = {{"any", CarryRule::kAny},
                                          {"none", CarryRule::kNone},
                                          {"all", CarryRule::kAll}};
constexpr Choice<BracketRule> kBrackets[] = {{"none", BracketRule::kNone},
                                             {"some", BracketRule::kSome},
                                             {"all", BracketRule::kAll}};
constexpr Choice<RootRule> kRoots[] = {{"none", RootRule::kNone},
                                       {"perfect", RootRule::kPerfect},
                                       {"any", RootRule::kAny}};
constexpr Choice<AngleRule> kAngles[] = {{"none", AngleRule::kNone},
                                         {"special", AngleRule::kSpecial},
                                         {"any", AngleRule::kAny}};
constexpr char kOperatorOrder[] = {'+', '-', '*', '/'};

long LineOf(const toml::node& node) {
  return static_cast<long>(node.source().begin.line);
}

// Decodes the UTF-8 sequence at text[*pos] into *c and advances *pos; false
// for anything not well-formed.
bool NextCodePoint(std::string_view text, std::size_t* pos, char32_t* c) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  std::size_t length = 1;
  char32_t value = lead;
  char32_t minimum = 0;
  if (lead >= 0x80) {
    if ((lead & 0xE0) == 0xC0) {
      length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
  }
  if (text.size() - *pos < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[*pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *pos += length;
  *c = value;
  return true;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// Characters that change the direction text is shown in, or are not shown
// at all, so that a printed title could differ from what it looks like.
bool IsDirectionOrInvisible(char32_t c) {
  return c == 0x00AD || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
         c == 0xFEFF;
}

// What is wrong with `text` as a one-line text of at most `limit`
// characters; empty when nothing is.
std::string TextProblem(std::string_view text, std::size_t limit) {
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    return std::string(kEmptyText);
  }
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < text.size(); ++characters) {
    char32_t c = 0;
    if (!NextCodePoint(text, &pos, &c)) return std::string(kNotUtf8);
    if (IsControl(c)) return std::string(kControl);
    if (IsDirectionOrInvisible(c)) return std::string(kDirection);
  }
  if (text.find("==") != std::string_view::npos) return std::string(kEquals);
  if (characters > limit) {
    return std::string(kTextTooLong) + std::to_string(limit) +
           std::string(kTextTooLongAfter) + std::to_string(characters) +
           std::string(kCharacters);
  }
  return "";
}

// A heading whose section line would read back as another heading, or
// with points it does not have.
bool ReadsBackAsPoints(const std::string& heading) {
  PaperSection section;
  section.heading = heading;
  std::string read;
  int points = -1;
  return !PaperFormat::ParseSectionLine(PaperFormat::SectionLine(1, section),
                                        &read, &points) ||
         read != heading || points != 0;
}

// The checks of one recipe's bytes: each Read* looks at one value, and on
// failure stores the message and returns false.
class RecipeParse {
 public:
  RecipeParse(const std::string& path, std::string* error)
      : path_(path), error_(error) {}

  bool Run(std::string_view bytes, const std::string& default_title,
           Recipe* recipe, std::string* description);

 private:
  RecipeParse(const RecipeParse&) = delete;
  RecipeParse& operator=(const RecipeParse&) = delete;

  // The keys of `table` in the order they stand in the file.
  static std::vector<std::pair<std::string_view, const toml::node*>>
  KeysInFileOrder(const toml::table& table);

  bool Fail(long line, std::string_view key, std::string_view what);
  bool FailToml(const toml::parse_error& parse_error);
  // The name of `key` in messages: the key, within section `section_`.
  std::string KeyName(std::string_view key) const;

  bool ReadTop(std::string_view key, const toml::node& node, Recipe* recipe,
               std::string* description);
  bool ReadSections(const toml::table& top, Recipe* recipe);
  bool ReadSection(const toml::table& table, const std::string& level,
                   RecipeSection* section);
  bool ReadSectionKey(std::string_view key, const toml::node& node,
                      RecipeSection* section, bool* heading_given);
  bool CheckLevelKeys(std::string_view key, const toml::node& node,
                      const std::string& level, const RecipeSection& section);

  bool ReadText(std::string_view key, const toml::node& node, std::size_t limit,
                std::string* text);
  bool ReadInteger(std::string_view key, const toml::node& node, long min,
                   long max, long* value);
  bool ReadInt(std::string_view key, const toml::node& node, long min, long max,
               int* value);
  bool ReadBoolean(std::string_view key, const toml::node& node, bool* value);
  bool ReadRange(std::string_view key, const toml::node& node, long min,
                 long max, IntRange* range);
  bool ReadOperators(std::string_view key, const toml::node& node,
                     std::vector<char>* operators);
  template <typename T, std::size_t N>
  bool ReadChoice(std::string_view key, const toml::node& node,
                  const Choice<T> (&choices)[N], T* value);

  const std::string& path_;
  std::string* const error_;
  int section_ = 0;  // the section being read, from 1; 0 at the top
};

bool RecipeParse::Fail(long line, std::string_view key, std::string_view what) {
  *error_ = std::string(kFileOf) + path_ + std::string(kLineAt) +
            std::to_string(line) + std::string(kLineAfter) + KeyName(key) +
            std::string(kKeyColon) + std::string(what);
  return false;
}

bool RecipeParse::FailToml(const toml::parse_error& parse_error) {
  *error_ = std::string(kFileOf) + path_ + std::string(kLineAt) +
            std::to_string(parse_error.source().begin.line) +
            std::string(kLineOnly) + std::string(kNotToml) +
            std::string(parse_error.description()) + std::string(kNotTomlAfter);
  return false;
}

std::string RecipeParse::KeyName(std::string_view key) const {
  if (section_ == 0) return std::string(key);
  return std::string(kSectionAt) + std::to_string(section_) +
         std::string(kSectionKey) + std::string(key);
}

std::vector<std::pair<std::string_view, const toml::node*>>
RecipeParse::KeysInFileOrder(const toml::table& table) {
  std::vector<std::pair<std::string_view, const toml::node*>> keys;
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
  for (const auto& [key, node] : KeysInFileOrder(top)) {
    if (key == "section") continue;
    if (!ReadTop(key, *node, recipe, description)) return false;
  }
  // A title taken from the file's name is held to the same rules.
  if (top.get("title") == nullptr) {
    const std::string problem = TextProblem(default_title, kMaxTitle);
    if (!problem.empty()) {
      return Fail(1, "title", std::string(kNameAsTitle) + problem);
    }
  }
  return ReadSections(top, recipe);
}

bool RecipeParse::ReadTop(std::string_view key, const toml::node& node,
                          Recipe* recipe, std::string* description) {
  if (key == "title") return ReadText(key, node, kMaxTitle, &recipe->title);
  if (key == "level") {
    std::string_view level;
    if (!ReadChoice(key, node, kLevels, &level)) return false;
    recipe->level = level;
    return true;
  }
  if (key == "layout") return ReadChoice(key, node, kLayouts, &recipe->layout);
  if (key == "paper") return ReadChoice(key, node, kPaperSizes, &recipe->paper);
  if (key == "school") return ReadText(key, node, kMaxSchool, &recipe->school);
  if (key == "grade") return ReadText(key, node, kMaxGrade, &recipe->grade);
  if (key == "description") {
    std::string text;
    if (!ReadText(key, node, kMaxDescription, &text)) return false;
    if (description != nullptr) *description = std::move(text);
    return true;
  }
  if (key == "minutes") {
    int minutes = 0;
    if (!ReadInt(key, node, 1, kMaxMinutes, &minutes)) return false;
    recipe->minutes = minutes;
    return true;
  }
  return Fail(LineOf(node), key, kUnknownKey);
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
    if (!ReadSection(*table.as_table(), recipe->level, &section)) return false;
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
  bool heading_given = false;
  const auto keys = KeysInFileOrder(table);
  for (const auto& [key, node] : keys) {
    if (!ReadSectionKey(key, *node, section, &heading_given)) {
      return false;
    }
  }
  for (const auto& [key, node] : keys) {
    if (!CheckLevelKeys(key, *node, level, *section)) return false;
  }
  if (table.get("count") == nullptr) {
    return Fail(LineOf(table), "count", kNoCount);
  }
  if (!heading_given) section->heading = DefaultHeading(section->form);
  if (!section->result.has_value() && level == kPrimaryLevel.code) {
    section->result = kPrimaryResult;
  }
  return true;
}

bool RecipeParse::ReadSectionKey(std::string_view key, const toml::node& node,
                                 RecipeSection* section, bool* heading_given) {
  if (key == "heading") {
    *heading_given = true;
    if (!ReadText(key, node, kMaxHeading, &section->heading)) return false;
    if (ReadsBackAsPoints(section->heading)) {
      return Fail(LineOf(node), key, kPointsLike);
    }
    return true;
  }
  if (key == "count") {
    return ReadInt(key, node, 1, RecipeReader::kMaxQuestions, &section->count);
  }
  if (key == "points")
    return ReadInt(key, node, 0, kMaxPoints, &section->points);
  if (key == "form") return ReadChoice(key, node, kForms, &section->form);
  if (key == "operators") return ReadOperators(key, node, &section->operators);
  if (key == "steps")
    return ReadRange(key, node, 1, kMaxSteps, &section->steps);
  if (key == "operand") {
    return ReadRange(key, node, 0, kMaxOperand, &section->operand);
  }
  if (key == "divisor") {
    section->divisor.emplace();
    return ReadRange(key, node, 1, kMaxOperand, &*section->divisor);
  }
  if (key == "result") {
    section->result.emplace();
    return ReadRange(key, node, -kResultBound, kResultBound, &*section->result);
  }
  if (key == "carry") return ReadChoice(key, node, kCarries, &section->carry);
  if (key == "brackets") {
    return ReadChoice(key, node, kBrackets, &section->brackets);
  }
  if (key == "trivial") return ReadBoolean(key, node, &section->trivial);
  if (key == "roots") return ReadChoice(key, node, kRoots, &section->roots);
  if (key == "squares") return ReadBoolean(key, node, &section->squares);
  if (key == "angles") return ReadChoice(key, node, kAngles, &section->angles);
  if (key == "space") {
    int mm = 0;
    if (!ReadInt(key, node, 0, kMaxSpace, &mm)) return false;
    section->space_mm = mm;
    return true;
  }
  return Fail(LineOf(node), key, kUnknownKey);
}

bool RecipeParse::CheckLevelKeys(std::string_view key, const toml::node& node,
                                 const std::string& level,
                                 const RecipeSection& section) {
  const bool primary = level == kPrimaryLevel.code;
  if (key == "roots" && primary && section.roots != RootRule::kNone) {
    return Fail(LineOf(node), key, kRootsAtPrimary);
  }
  if (key == "squares" && primary && section.squares) {
    return Fail(LineOf(node), key, kSquaresAtPrimary);
  }
  if (key == "angles" && level != kSeniorLevel.code &&
      section.angles != AngleRule::kNone) {
    return Fail(LineOf(node), key, kAnglesBelowSenior);
  }
  return true;
}

bool RecipeParse::ReadText(std::string_view key, const toml::node& node,
                           std::size_t limit, std::string* text) {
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
  if (got < min || got > max) {
    return Fail(LineOf(node), key,
                std::string(kIntegerFrom) + std::to_string(min) +
                    std::string(kIntegerTo) + std::to_string(max) +
                    std::string(kIntegerAfter) + std::to_string(got));
  }
  *value = static_cast<long>(got);
  return true;
}

bool RecipeParse::ReadInt(std::string_view key, const toml::node& node,
                          long min, long max, int* value) {
  long got = 0;
  if (!ReadInteger(key, node, min, max, &got)) return false;
  *value = static_cast<int>(got);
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
  if (array == nullptr || array->size() != 2 || !(*array)[0].is_integer() ||
      !(*array)[1].is_integer()) {
    return Fail(LineOf(node), key, kNotRange);
  }
  if (!ReadInteger(key, (*array)[0], min, max, &range->min) ||
      !ReadInteger(key, (*array)[1], min, max, &range->max)) {
    return false;
  }
  if (range->min > range->max) {
    return Fail(LineOf(node), key,
                std::string(kRangeBackwards) + std::to_string(range->min) +
                    std::string(kRangeBackwardsAfter) +
                    std::to_string(range->max));
  }
  return true;
}

bool RecipeParse::ReadOperators(std::string_view key, const toml::node& node,
                                std::vector<char>* operators) {
  const toml::array* array = node.as_array();
  if (array == nullptr) return Fail(LineOf(node), key, kNotOperators);
  if (array->empty()) return Fail(LineOf(node), key, kNoOperators);
  std::string given;
  for (const toml::node& element : *array) {
    const toml::value<std::string>* text = element.as_string();
    if (text == nullptr || text->get().size() != 1 ||
        std::string_view("+-*/").find(text->get()[0]) ==
            std::string_view::npos) {
      return Fail(LineOf(element), key, kNotOperators);
    }
    if (given.find(text->get()[0]) != std::string::npos) {
      return Fail(LineOf(element), key,
                  std::string(kOperatorTwice) + "\"" + text->get() + "\"");
    }
    given += text->get();
  }
  operators->clear();
  for (char op : kOperatorOrder) {
    if (given.find(op) != std::string::npos) operators->push_back(op);
  }
  return true;
}

template <typename T, std::size_t N>
bool RecipeParse::ReadChoice(std::string_view key, const toml::node& node,
                             const Choice<T> (&choices)[N], T* value) {
  const toml::value<std::string>* text = node.as_string();
  for (const Choice<T>& choice : choices) {
    if (text != nullptr && text->get() == choice.name) {
      *value = T(choice.value);
      return true;
    }
  }
  std::string what(kChoiceFrom);
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) what += i + 1 == N ? kChoiceOr : kChoiceAnd;
    what.append("\"").append(choices[i].name).append("\"");
  }
  if (text != nullptr)
    what += std::string(kChoiceAfter) + "\"" + text->get() + "\"";
  return Fail(LineOf(node), key, what);
}

}  // namespace

bool RecipeReader::Parse(std::string_view bytes, const std::string& path,
                         const std::string& default_title, Recipe* recipe,
                         std::string* description, std::string* error) {
  if (description != nullptr) description->clear();
  RecipeParse parse(path, error);
  return parse.Run(bytes, default_title, recipe, description);
}

std::string RecipeReader::NameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.ends_with(kRecipeSuffix)) path.remove_suffix(kRecipeSuffix.size());
  return std::string(path);
}

bool RecipeReader::ReadFile(Env* env, const std::string& path, Recipe* recipe,
                            std::string* description, std::string* error) {
  Env::FileInfo info;
  Env::Error env_error;
  if (!env->Stat(path, /*follow_links=*/true, &info, &env_error)) {
    *error = env_error.number == ENOENT
                 ? std::string(kNotFound) + path
                 : std::string(kCannotRead) + path + std::string(kReasonColon) +
                       std::strerror(env_error.number);
    return false;
  }
  if (info.type == Env::EntryType::kDirectory) {
    *error = std::string(kCannotRead) + path + std::string(kIsDirectory);
    return false;
  }
  if (info.type != Env::EntryType::kRegular) {
    *error = std::string(kCannotRead) + path + std::string(kNotRegular);
    return false;
  }
  if (static_cast<std::uint64_t>(info.identity.size) > kMaxFileBytes) {
    *error = std::string(kCannotRead) + path + std::string(kTooLarge);
    return false;
  }
  std::string bytes;
  if (!env->ReadFile(path, &bytes, &env_error)) {
    *error = std::string(kCannotRead) + path + std::string(kReasonColon) +
             std::strerror(env_error.number);
    return false;
  }
  // It may have grown since it was looked at.
  if (bytes.size() > kMaxFileBytes) {
    *error = std::string(kCannotRead) + path + std::string(kTooLarge);
    return false;
  }
  return Parse(bytes, path, NameOfPath(path), recipe, description, error);
}
