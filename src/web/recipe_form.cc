/*
 * Converts submitted form fields to recipe TOML and a loaded recipe back to form fields, and
 * builds the template data that displays them. Two tables, one for the whole paper and one
 * repeated for each section, drive the writing, the display and the search for the field a message
 * concerns. ToToml files its errors under field names, and FormData looks them up under the same
 * names. FromRecipe fills its fields by hand, so its names and choice texts have to match the
 * tables.
 */
#include "web/recipe_form.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

using Data = PageRenderer::Data;

struct Option {
  const char* value;
  const char* label;
};

// Decides which inputs a field reads: kRange takes two, its name with "_min" and "_max", and
// kOperators takes one checkbox per operator. The other kinds read a single input under the
// field's own name.
enum class Kind { kText, kNumber, kRange, kSelect, kCheck, kOperators };

// One field of the form, in TOML order.
struct FieldDef {
  const char* key;  // the recipe key; the field name (with "s<i>_")
  Kind kind;
  const char* label;
  std::vector<Option> options;  // kSelect: the first is the default, left out
  bool always = false;          // kSelect: written even when the default
};

// Built on the first call and shared afterwards. The order here is both the order of the TOML
// lines and that of the inputs on the page.
const std::vector<FieldDef>& TopFields() {
  static const std::vector<FieldDef> kFields = {
      {"title", Kind::kText, "标题", {}},
      {"level",
       Kind::kSelect,
       "学段",
       {{"primary", "小学"}, {"junior", "初中"}, {"senior", "高中"}},
       true},
      {"layout",
       Kind::kSelect,
       "版式",
       {{"exam", "试卷"}, {"drill", "口算卡"}},
       true},
      {"paper", Kind::kSelect, "纸张", {{"A4", "A4"}, {"A3", "A3"}}, true},
  };
  return kFields;
}

// For a select without `always`, WriteField writes nothing when the first option is chosen.
// Reordering such options therefore changes which choice is left out of the TOML.
const std::vector<FieldDef>& SectionFields() {
  static const std::vector<FieldDef> kFields = {
      {"heading", Kind::kText, "小节标题", {}},
      {"count", Kind::kNumber, "题数", {}},
      {"points", Kind::kNumber, "每题分数", {}},
      {"form",
       Kind::kSelect,
       "题型",
       {{"result", "求结果"},
        {"unknown", "求未知数"},
        {"remainder", "有余数的除法"}}},
      {"operators", Kind::kOperators, "运算（不选为四则）", {}},
      {"steps", Kind::kRange, "运算步数", {}},
      {"operand", Kind::kRange, "运算数范围", {}},
      {"divisor", Kind::kRange, "除数范围", {}},
      {"result", Kind::kRange, "结果范围", {}},
      {"carry",
       Kind::kSelect,
       "进位、退位",
       {{"any", "不限"}, {"none", "都不进位、不退位"}, {"all", "每步都有"}}},
      {"brackets",
       Kind::kSelect,
       "括号",
       {{"none", "无"}, {"some", "部分题目"}, {"all", "每题"}}},
      {"trivial", Kind::kCheck, "允许 +0、×1、a−a 等", {}},
      {"roots",
       Kind::kSelect,
       "平方根（初中、高中）",
       {{"none", "无"}, {"perfect", "完全平方数"}, {"any", "任意"}}},
      {"squares", Kind::kCheck, "平方（初中、高中）", {}},
      {"angles",
       Kind::kSelect,
       "三角函数（高中）",
       {{"none", "无"}, {"special", "特殊角"}, {"any", "任意角"}}},
      {"space", Kind::kNumber, "答题留白（毫米）", {}},
  };
  return kFields;
}

// Pairs the end of each checkbox's field name with the sign written to TOML. FromRecipe matches a
// recipe's operators against the first character of the sign.
constexpr std::pair<const char*, const char*> kOperators[] = {
    {"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"}};
// Entry i labels the checkbox of kOperators[i], so the two arrays must keep the same order and
// length.
constexpr const char* kOperatorLabels[] = {"+", "−", "×", "÷"};

constexpr char kNotWhole[] = "请填写整数";
constexpr char kHalfRange[] = "请同时填写最小值和最大值";
constexpr char kNoSection[] = "至少要有一节：请填写第一节的题数";

// A missing field reads as empty, so an unticked checkbox, which browsers do not send, looks the
// same as an input left blank.
std::string Get(const HttpForm::Fields& fields, const std::string& name) {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

// Nine digits at most keeps the value to 999999999, which fits a 32-bit int. Signs, spaces and
// decimal points are refused, and so is empty text.
bool IsWhole(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// `text` as a TOML basic string, every quote, backslash and control
// character escaped.
std::string TomlString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of UTF-8 Chinese text are negative and would pass for
    // control characters in the test below 0x20. As unsigned values they are copied through
    // unchanged.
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

// Appends the line of one field to *toml; false with the field's error.
bool WriteField(const FieldDef& def, const HttpForm::Fields& fields,
                const std::string& prefix, std::string* toml,
                RecipeForm::Errors* errors) {
  // With the prefix "s2_" and the key "count", the form field and its error are both named
  // "s2_count", while the TOML line uses the bare "count".
  const std::string name = prefix + def.key;
  const std::string value = Get(fields, name);
  const std::string key = def.key;
  switch (def.kind) {
    case Kind::kText:
      if (!value.empty()) *toml += key + " = " + TomlString(value) + "\n";
      return true;
    case Kind::kNumber:
      if (value.empty()) return true;
      if (!IsWhole(value)) {
        (*errors)[name] = kNotWhole;
        return false;
      }
      *toml += key + " = " + value + "\n";
      return true;
    // Two empty ends leave the key out, and one empty end is an error. Errors go under the range's
    // own name, such as "s1_operand", because FieldData looks there and not under "_min" or
    // "_max". Ends 1 and 20 give operand = [1, 20]; their order is not compared here.
    case Kind::kRange: {
      const std::string low = Get(fields, name + "_min");
      const std::string high = Get(fields, name + "_max");
      if (low.empty() && high.empty()) return true;
      if (low.empty() || high.empty()) {
        (*errors)[name] = kHalfRange;
        return false;
      }
      if (!IsWhole(low) || !IsWhole(high)) {
        (*errors)[name] = kNotWhole;
        return false;
      }
      *toml += key + " = [" + low + ", " + high + "]\n";
      return true;
    }
    case Kind::kSelect:
      // The value is not compared with the listed options: an unlisted one is written out,
      // escaped, and left to the recipe reader. A missing value writes nothing, even for a field
      // marked `always`.
      if (value.empty() || (!def.always && value == def.options[0].value)) {
        return true;
      }
      *toml += key + " = " + TomlString(value) + "\n";
      return true;
    case Kind::kCheck:
      if (!value.empty()) *toml += key + " = true\n";
      return true;
    case Kind::kOperators: {
      // Signs follow the order of kOperators, whatever order the fields came in. Ticking add and
      // mul gives operators = ["+", "*"]; ticking none leaves the key out.
      std::string list;
      for (const auto& [field, sign] : kOperators) {
        if (Get(fields, prefix + field).empty()) continue;
        list += (list.empty() ? "\"" : ", \"") + std::string(sign) + "\"";
      }
      if (!list.empty()) *toml += key + " = [" + list + "]\n";
      return true;
    }
  }
  // Each kind returns inside the switch; this return covers a value outside the enum.
  return true;
}

// Sections count from 1 in field names, so 2 gives "s2_". FieldOfMessage builds the same form
// itself from the digits in a message.
std::string Prefix(int section) { return "s" + std::to_string(section) + "_"; }

std::string RangeText(long value) { return std::to_string(value); }

// Fills the same pair of names that WriteField and FieldData read for a kRange field.
void SetRange(HttpForm::Fields* fields, const std::string& name,
              const IntRange& range) {
  (*fields)[name + "_min"] = RangeText(range.min);
  (*fields)[name + "_max"] = RangeText(range.max);
}

// Uses the enum's numeric value as an index, without a bounds check. The names must follow the
// order of the enumerators and cover them all: value 2 in {"none", "some", "all"} gives "all". The
// returned pointer outlives the list because it points to a string literal.
template <typename T>
const char* ChoiceOf(T value, std::initializer_list<const char*> names) {
  return *(names.begin() + static_cast<int>(value));
}

// One field of the form as template data.
Data FieldData(const FieldDef& def, const std::string& prefix,
               const HttpForm::Fields& values,
               const RecipeForm::Errors& errors) {
  const std::string name = prefix + def.key;
  // Every flag is set, so that none is looked up in an enclosing section.
  Data field;
  field.set("name", name);
  field.set("label", def.label);
  for (const char* flag :
       {"text", "number", "range", "select", "check", "operators", "error"}) {
    field.set(flag, false);
  }
  auto error = errors.find(name);
  // The message replaces the false set above, so one key serves as both the condition and the
  // text.
  if (error != errors.end()) field.set("error", error->second);
  const std::string value = Get(values, name);
  switch (def.kind) {
    case Kind::kText:
      field.set("text", true);
      field.set("value", value);
      break;
    case Kind::kNumber:
      field.set("number", true);
      field.set("value", value);
      break;
    case Kind::kRange:
      field.set("range", true);
      field.set("min", Get(values, name + "_min"));
      field.set("max", Get(values, name + "_max"));
      break;
    case Kind::kSelect: {
      field.set("select", true);
      Data options = Data::type::list;
      for (const Option& option : def.options) {
        Data entry;
        entry.set("value", option.value);
        entry.set("label", option.label);
        // An empty value matches no option, so none is marked; a drop-down list then shows its
        // first entry.
        entry.set("selected", value == option.value);
        options.push_back(entry);
      }
      field.set("options", options);
      break;
    }
    case Kind::kCheck:
      field.set("check", true);
      field.set("checked", !value.empty());
      break;
    case Kind::kOperators: {
      field.set("operators", true);
      Data boxes = Data::type::list;
      for (std::size_t i = 0; i < std::size(kOperators); ++i) {
        Data box;
        // Each box carries its own field name, such as "s1_add", which is the name WriteField
        // tests for that operator.
        box.set("name", prefix + kOperators[i].first);
        box.set("label", kOperatorLabels[i]);
        box.set("checked", !Get(values, prefix + kOperators[i].first).empty());
        boxes.push_back(box);
      }
      field.set("boxes", boxes);
      break;
    }
  }
  return field;
}

}  // namespace

bool RecipeForm::ToToml(const HttpForm::Fields& fields, std::string* toml,
                        Errors* errors) {
  toml->clear();
  errors->clear();
  bool fine = true;
  // These keys have to come before the first [[section]] header, since TOML assigns any later key
  // to the table opened last.
  for (const FieldDef& def : TopFields()) {
    // WriteField stands left of && so that it still runs after an earlier failure. Swapping the
    // operands would stop at the first bad field instead of reporting them together.
    fine = WriteField(def, fields, "", toml, errors) && fine;
  }
  int sections = 0;
  for (int s = 1; s <= kSections; ++s) {
    // An empty count skips the whole section: whatever else was typed there is neither written nor
    // checked.
    if (Get(fields, Prefix(s) + "count").empty()) continue;
    ++sections;
    *toml += "\n[[section]]\n";
    for (const FieldDef& def : SectionFields()) {
      fine = WriteField(def, fields, Prefix(s), toml, errors) && fine;
    }
  }
  if (sections == 0) {
    (*errors)["s1_count"] = kNoSection;
    fine = false;
  }
  // On false, *toml still holds the lines of the fields that passed, so callers must go by the
  // result and not by whether the text is empty.
  return fine;
}

std::string RecipeForm::FieldOfMessage(const std::string& message) {
  // "方案文件 <path> 第 <n> 行，<key>：<what>", the key "第 <i> 节的 <key>"
  // inside a section.
  const std::string_view text = message;
  // The key lies between this marker and the next full-width colon. A message lacking either one
  // names no field and gives "".
  const std::size_t line_end = text.find(" 行，");
  if (line_end == std::string_view::npos) return {};
  std::string_view key =
      text.substr(line_end + std::string_view(" 行，").size());
  const std::size_t colon = key.find("：");
  if (colon == std::string_view::npos) return {};
  key = key.substr(0, colon);
  std::string prefix;
  constexpr std::string_view kSectionStart = "第 ";
  constexpr std::string_view kSectionEnd = " 节的 ";
  // For the key "第 3 节的 steps", the text between the two markers gives the prefix "s3_" and the
  // rest is "steps", so the result is "s3_steps".
  if (key.starts_with(kSectionStart)) {
    const std::size_t end = key.find(kSectionEnd);
    if (end == std::string_view::npos) return {};
    prefix = "s" +
             std::string(
                 key.substr(kSectionStart.size(), end - kSectionStart.size())) +
             "_";
    key = key.substr(end + kSectionEnd.size());
  }
  // The prefix picks the table, so "count" outside a section or "title" inside one matches nothing
  // and gives "".
  for (const FieldDef& def : prefix.empty() ? TopFields() : SectionFields()) {
    if (key == def.key) return prefix + def.key;
  }
  return {};
}

HttpForm::Fields RecipeForm::FromRecipe(const Recipe& recipe) {
  HttpForm::Fields fields;
  fields["title"] = recipe.title;
  fields["level"] = recipe.level;
  fields["layout"] = recipe.layout == PaperLayout::kDrill ? "drill" : "exam";
  fields["paper"] = recipe.paper == PaperSize::kA3 ? "A3" : "A4";
  // The form has room for kSections sections. Index i starts at 0 and field names at 1, so
  // sections[0] fills the "s1_" fields.
  for (std::size_t i = 0; i < recipe.sections.size() && i < kSections; ++i) {
    const RecipeSection& section = recipe.sections[i];
    const std::string p = Prefix(static_cast<int>(i) + 1);
    fields[p + "heading"] = section.heading;
    fields[p + "count"] = std::to_string(section.count);
    fields[p + "points"] = std::to_string(section.points);
    fields[p + "form"] =
        ChoiceOf(section.form, {"result", "unknown", "remainder"});
    // A recipe with all four operators leaves every box unticked, which the form's label gives as
    // the meaning of no choice.
    if (section.operators.size() < 4) {
      for (std::size_t k = 0; k < std::size(kOperators); ++k) {
        for (const char op : section.operators) {
          if (op == kOperators[k].second[0])
            fields[p + kOperators[k].first] = "1";
        }
      }
    }
    // Ranges at their defaults stay empty, as a new form leaves them.
    if (section.steps != IntRange{1, 1}) {
      SetRange(&fields, p + "steps", section.steps);
    }
    if (section.operand != IntRange{1, 100}) {
      SetRange(&fields, p + "operand", section.operand);
    }
    // An unset divisor or result leaves both inputs of its range empty, and ToToml then omits the
    // key again.
    if (section.divisor) SetRange(&fields, p + "divisor", *section.divisor);
    if (section.result) SetRange(&fields, p + "result", *section.result);
    fields[p + "carry"] = ChoiceOf(section.carry, {"any", "none", "all"});
    fields[p + "brackets"] =
        ChoiceOf(section.brackets, {"none", "some", "all"});
    // Set only when true, because WriteField and FieldData take any non-empty text, even "0", as
    // ticked.
    if (section.trivial) fields[p + "trivial"] = "1";
    fields[p + "roots"] = ChoiceOf(section.roots, {"none", "perfect", "any"});
    if (section.squares) fields[p + "squares"] = "1";
    fields[p + "angles"] = ChoiceOf(section.angles, {"none", "special", "any"});
    if (section.space_mm)
      fields[p + "space"] = std::to_string(*section.space_mm);
  }
  return fields;
}

Data RecipeForm::FormData(const HttpForm::Fields& values,
                          const Errors& errors) {
  Data top = Data::type::list;
  for (const FieldDef& def : TopFields()) {
    top.push_back(FieldData(def, "", values, errors));
  }
  Data sections = Data::type::list;
  // All kSections sections are listed even when they hold no values, so a new form shows blank
  // ones to fill in.
  for (int s = 1; s <= kSections; ++s) {
    Data fields = Data::type::list;
    for (const FieldDef& def : SectionFields()) {
      fields.push_back(FieldData(def, Prefix(s), values, errors));
    }
    Data section;
    section.set("section_number", std::to_string(s));
    section.set("fields", fields);
    sections.push_back(section);
  }
  Data form;
  form.set("top", top);
  form.set("sections", sections);
  // The empty name holds the message about the form as a whole; without one, form_error stays
  // unset.
  auto general = errors.find("");
  if (general != errors.end()) form.set("form_error", general->second);
  return form;
}
