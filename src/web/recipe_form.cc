#include "web/recipe_form.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "compose/recipe_keys.h"

namespace {

using Data = PageRenderer::Data;

// The keys of `scope` on the form, in the order the form shows and writes
// them.
std::vector<const RecipeKey*> KeysOnForm(RecipeKeyScope scope) {
  std::vector<const RecipeKey*> keys;
  for (const RecipeKey& key : RecipeKeys::All()) {
    if (key.scope == scope && !key.label.empty()) keys.push_back(&key);
  }
  return keys;
}

const std::vector<const RecipeKey*>& TopKeys() {
  static const std::vector<const RecipeKey*> kKeys =
      KeysOnForm(RecipeKeyScope::kTop);
  return kKeys;
}

const std::vector<const RecipeKey*>& SectionKeys() {
  static const std::vector<const RecipeKey*> kKeys =
      KeysOnForm(RecipeKeyScope::kSection);
  return kKeys;
}

// The choice a recipe that leaves `key` out gets; null when none.
const RecipeChoice* DefaultChoice(const RecipeKey& key) {
  RecipeValue value;
  return RecipeKeys::DefaultOf(key, &value) ? value.choice : nullptr;
}

// The options of a choice key: its default first, then the others in the
// table's order.
std::vector<const RecipeChoice*> OptionsOf(const RecipeKey& key) {
  const RecipeChoice* default_choice = DefaultChoice(key);
  std::vector<const RecipeChoice*> options;
  if (default_choice != nullptr) options.push_back(default_choice);
  for (const RecipeChoice& choice : key.choices) {
    if (&choice != default_choice) options.push_back(&choice);
  }
  return options;
}

constexpr char kNotWhole[] = "请填写整数";
constexpr char kNotNumber[] = "请填写数，如 3、-2、0.5 或 1/12";
constexpr char kHalfRange[] = "请同时填写最小值和最大值";
constexpr char kNoSection[] = "至少要有一节：请填写第一节的题数";

// A missing field reads as empty, so an unticked checkbox, which browsers do not send, looks the
// same as an input left blank.
std::string Get(const HttpForm::Fields& fields, const std::string& name) {
  auto found = fields.find(name);
  return found == fields.end() ? std::string() : found->second;
}

// The field name of range `index` (from 1) of a list of ranges.
std::string RangeName(const std::string& name, int index) {
  return name + "_" + std::to_string(index);
}

// Checks the two fields of a range of rationals, `name`_min and `name`_max,
// and appends its TOML to *range; false with the field's error. Both empty
// is no range (*given false).
bool RationalRangeField(const HttpForm::Fields& fields, const std::string& name,
                        bool* given, std::string* range,
                        RecipeForm::Errors* errors);

// Nine digits at most keeps the value to 999999999, which fits a 32-bit int. Signs, spaces and
// decimal points are refused, and so is empty text.
bool IsWhole(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number with a minus sign or without: a bound of a range.
bool IsSignedWhole(const std::string& text) {
  return IsWhole(text.starts_with('-') ? text.substr(1) : text);
}

// Appends the line of one field to *toml; false with the field's error. A
// choice at the top level is written even at its default, so that a
// teacher's file names its level, layout and paper; one in a section only
// when it is not the default.
bool WriteField(const RecipeKey& def, const HttpForm::Fields& fields,
                const std::string& prefix, std::string* toml,
                RecipeForm::Errors* errors) {
  const std::string key(def.name);
  const std::string name = prefix + key;
  const std::string value = Get(fields, name);
  switch (def.kind) {
    case RecipeKeyKind::kText:
      if (!value.empty()) {
        *toml += key + " = " + RecipeKeys::TomlString(value) + "\n";
      }
      return true;
    case RecipeKeyKind::kInteger:
      if (value.empty()) return true;
      if (!IsWhole(value)) {
        (*errors)[name] = kNotWhole;
        return false;
      }
      *toml += key + " = " + value + "\n";
      return true;
    case RecipeKeyKind::kRange: {
      const std::string low = Get(fields, name + "_min");
      const std::string high = Get(fields, name + "_max");
      if (low.empty() && high.empty()) return true;
      if (low.empty() || high.empty()) {
        (*errors)[name] = kHalfRange;
        return false;
      }
      if (!IsSignedWhole(low) || !IsSignedWhole(high)) {
        (*errors)[name] = kNotWhole;
        return false;
      }
      *toml += key + " = [" + low + ", " + high + "]\n";
      return true;
    }
    case RecipeKeyKind::kChoice: {
      const RecipeChoice* default_choice = DefaultChoice(def);
      if (value.empty() ||
          (def.scope == RecipeKeyScope::kSection && default_choice != nullptr &&
           value == default_choice->spelling)) {
        return true;
      }
      *toml += key + " = " + RecipeKeys::TomlString(value) + "\n";
      return true;
    }
    case RecipeKeyKind::kBoolean:
      if (!value.empty()) *toml += key + " = true\n";
      return true;
    case RecipeKeyKind::kList: {
      RecipeValue list;
      for (const RecipeChoice& choice : def.choices) {
        if (Get(fields, prefix + std::string(choice.box)).empty()) continue;
        list.list.push_back(choice.value);
      }
      // A list at its default, as a choice, is left to the default.
      RecipeValue default_list;
      const bool at_default = RecipeKeys::DefaultOf(def, &default_list) &&
                              default_list.list == list.list;
      if (!list.list.empty() && !at_default) {
        *toml += key + " = " + RecipeKeys::TomlOf(def, list) + "\n";
      }
      return true;
    }
    case RecipeKeyKind::kRationalRange: {
      bool given = false;
      std::string range;
      if (!RationalRangeField(fields, name, &given, &range, errors)) {
        return false;
      }
      if (given) *toml += key + " = " + range + "\n";
      return true;
    }
    case RecipeKeyKind::kRangeList: {
      std::string list;
      for (int i = 1; i <= def.items; ++i) {
        bool given = false;
        std::string range;
        if (!RationalRangeField(fields, RangeName(name, i), &given, &range,
                                errors)) {
          return false;
        }
        if (!given) continue;
        if (!list.empty()) list += ", ";
        list += range;
      }
      if (!list.empty()) *toml += key + " = [" + list + "]\n";
      return true;
    }
  }
  return true;
}

bool RationalRangeField(const HttpForm::Fields& fields, const std::string& name,
                        bool* given, std::string* range,
                        RecipeForm::Errors* errors) {
  const std::string low = Get(fields, name + "_min");
  const std::string high = Get(fields, name + "_max");
  *given = !low.empty() || !high.empty();
  if (!*given) return true;
  if (low.empty() || high.empty()) {
    (*errors)[name] = kHalfRange;
    return false;
  }
  Rational bounds[2];
  if (!RecipeKeys::ReadRational(low, &bounds[0]) ||
      !RecipeKeys::ReadRational(high, &bounds[1])) {
    (*errors)[name] = kNotNumber;
    return false;
  }
  // A bound typed as a fraction stays one.
  const auto toml_of = [](const std::string& typed, const Rational& bound) {
    return typed.find('/') != std::string::npos && !bound.IsWhole()
               ? RecipeKeys::TomlString(RecipeKeys::FractionTextOf(bound))
               : RecipeKeys::TomlOfRational(bound);
  };
  *range =
      "[" + toml_of(low, bounds[0]) + ", " + toml_of(high, bounds[1]) + "]";
  return true;
}

// Sections count from 1 in field names, so 2 gives "s2_". FieldOfMessage builds the same form
// itself from the digits in a message.
std::string Prefix(int section) { return "s" + std::to_string(section) + "_"; }

// The section keys a section shows first; the others fold under "更多规则".
constexpr std::string_view kMainSectionKeys[] = {
    "heading", "count",   "points",  "form",   "kind", "operators",
    "steps",   "numbers", "operand", "result", "carry"};

bool IsMainSectionKey(std::string_view name) {
  return std::find(std::begin(kMainSectionKeys), std::end(kMainSectionKeys),
                   name) != std::end(kMainSectionKeys);
}

// True when `values` give key `def` of the section of `prefix` anything
// (any of its fields) or `errors` has a message for it.
bool Holds(const HttpForm::Fields& values, const RecipeForm::Errors& errors,
           const std::string& prefix, const RecipeKey& def) {
  const std::string name = prefix + std::string(def.name);
  if (errors.count(name) != 0) return true;
  // A browser sends every choice: its default is no rule given.
  if (def.kind == RecipeKeyKind::kChoice) {
    const RecipeChoice* default_choice = DefaultChoice(def);
    const std::string value = Get(values, name);
    return !value.empty() &&
           (default_choice == nullptr || value != default_choice->spelling);
  }
  // The key's own field, or its parts ("s1_angle_min", never "s1_angles").
  for (auto at = values.lower_bound(name);
       at != values.end() && at->first.starts_with(name); ++at) {
    const bool own =
        at->first.size() == name.size() || at->first[name.size()] == '_';
    if (own && !at->second.empty()) return true;
  }
  for (const RecipeChoice& choice : def.choices) {
    if (!choice.box.empty() && values.count(prefix + std::string(choice.box))) {
      return true;
    }
  }
  return false;
}

constexpr char kSectionsField[] = "sections";

// The section a field of the form belongs to ("s12_count" gives 12), or 0.
int SectionOfField(const std::string& name) {
  if (name.size() < 3 || name[0] != 's') return 0;
  int section = 0;
  std::size_t i = 1;
  for (; i < name.size() && i < 4 && name[i] >= '0' && name[i] <= '9'; ++i) {
    section = section * 10 + (name[i] - '0');
  }
  if (i == 1 || i >= name.size() || name[i] != '_' || name[1] == '0') return 0;
  return section <= RecipeForm::kMostSections ? section : 0;
}

// One field of the form as template data.
Data FieldData(const RecipeKey& def, const std::string& prefix,
               const HttpForm::Fields& values,
               const RecipeForm::Errors& errors) {
  const std::string name = prefix + std::string(def.name);
  // Every flag is set, so that none is looked up in an enclosing section.
  Data field;
  field.set("name", name);
  field.set("label", std::string(def.label));
  for (const char* flag : {"text", "number", "range", "rational", "ranges",
                           "select", "check", "list", "error"}) {
    field.set(flag, false);
  }
  auto error = errors.find(name);
  if (error != errors.end()) field.set("error", error->second);
  const std::string value = Get(values, name);
  switch (def.kind) {
    case RecipeKeyKind::kText:
      field.set("text", true);
      field.set("value", value);
      break;
    case RecipeKeyKind::kInteger:
      field.set("number", true);
      field.set("value", value);
      break;
    case RecipeKeyKind::kRange:
      field.set("range", true);
      field.set("min", Get(values, name + "_min"));
      field.set("max", Get(values, name + "_max"));
      break;
    case RecipeKeyKind::kChoice: {
      field.set("select", true);
      Data options = Data::type::list;
      // A key that may hold no choice offers that first.
      if (DefaultChoice(def) == nullptr) {
        Data none;
        none.set("value", std::string());
        none.set("label", std::string("无"));
        none.set("selected", value.empty());
        options.push_back(none);
      }
      for (const RecipeChoice* option : OptionsOf(def)) {
        Data entry;
        entry.set("value", std::string(option->spelling));
        entry.set("label", std::string(option->label));
        entry.set("selected", value == option->spelling);
        options.push_back(entry);
      }
      field.set("options", options);
      break;
    }
    case RecipeKeyKind::kBoolean:
      field.set("check", true);
      field.set("checked", !value.empty());
      break;
    case RecipeKeyKind::kRationalRange:
      field.set("rational", true);
      field.set("min", Get(values, name + "_min"));
      field.set("max", Get(values, name + "_max"));
      break;
    case RecipeKeyKind::kRangeList: {
      field.set("ranges", true);
      Data ranges = Data::type::list;
      for (int i = 1; i <= def.items; ++i) {
        const std::string range_name = RangeName(name, i);
        Data range;
        range.set("name", range_name);
        range.set("position", std::to_string(i));
        range.set("min", Get(values, range_name + "_min"));
        range.set("max", Get(values, range_name + "_max"));
        ranges.push_back(range);
      }
      field.set("items", ranges);
      break;
    }
    case RecipeKeyKind::kList: {
      field.set("list", true);
      Data boxes = Data::type::list;
      for (const RecipeChoice& choice : def.choices) {
        const std::string box_name = prefix + std::string(choice.box);
        Data box;
        box.set("name", box_name);
        box.set("label", std::string(choice.label));
        box.set("checked", !Get(values, box_name).empty());
        boxes.push_back(box);
      }
      field.set("boxes", boxes);
      break;
    }
  }
  return field;
}

// A bound of an operand range as its field shows it: as a fraction in a
// section of fractions without decimals, else as a decimal where it is one.
std::string BoundText(const RecipeSection* section, const Rational& bound) {
  const bool fractions = section != nullptr &&
                         section->Draws(NumberKind::kFraction) &&
                         !section->Draws(NumberKind::kDecimal);
  return fractions ? RecipeKeys::FractionTextOf(bound)
                   : RecipeKeys::TextOfRational(bound);
}

// Sets the fields that show `key` as `recipe` (a top-level key) or
// `section` (a section key, with `prefix`) holds it. Texts, numbers and
// choices are always shown; a range at its default, or a list at a default
// of every choice (the operators), stays empty, as a new form leaves it.
void ShowKey(const RecipeKey& key, const Recipe& recipe,
             const RecipeSection* section, const std::string& prefix,
             HttpForm::Fields* fields) {
  RecipeValue value;
  if (key.slot.get == nullptr || !key.slot.get(&recipe, section, &value)) {
    return;
  }
  RecipeValue default_value;
  const bool at_default =
      RecipeKeys::DefaultOf(key, &default_value) && value == default_value;
  const std::string name = prefix + std::string(key.name);
  switch (key.kind) {
    case RecipeKeyKind::kText:
      (*fields)[name] = value.text;
      break;
    case RecipeKeyKind::kInteger:
      (*fields)[name] = std::to_string(value.number);
      break;
    case RecipeKeyKind::kChoice:
      (*fields)[name] = std::string(value.choice->spelling);
      break;
    case RecipeKeyKind::kBoolean:
      if (value.flag) (*fields)[name] = "1";
      break;
    case RecipeKeyKind::kRange:
      if (!at_default) {
        (*fields)[name + "_min"] = std::to_string(value.range.min);
        (*fields)[name + "_max"] = std::to_string(value.range.max);
      }
      break;
    case RecipeKeyKind::kList:
      if (at_default && value.list.size() == key.choices.size()) break;
      for (const int element : value.list) {
        const RecipeChoice* choice = RecipeKeys::ChoiceOfValue(key, element);
        if (choice != nullptr)
          (*fields)[prefix + std::string(choice->box)] = "1";
      }
      break;
    case RecipeKeyKind::kRationalRange:
      if (!at_default) {
        (*fields)[name + "_min"] = BoundText(section, value.rational_range.min);
        (*fields)[name + "_max"] = BoundText(section, value.rational_range.max);
      }
      break;
    case RecipeKeyKind::kRangeList:
      for (std::size_t i = 0; i < value.ranges.size(); ++i) {
        const std::string range_name = RangeName(name, static_cast<int>(i) + 1);
        (*fields)[range_name + "_min"] =
            BoundText(section, value.ranges[i].min);
        (*fields)[range_name + "_max"] =
            BoundText(section, value.ranges[i].max);
      }
      break;
  }
}

}  // namespace

bool RecipeForm::ToToml(const HttpForm::Fields& fields, std::string* toml,
                        Errors* errors) {
  toml->clear();
  errors->clear();
  bool fine = true;
  for (const RecipeKey* def : TopKeys()) {
    fine = WriteField(*def, fields, "", toml, errors) && fine;
  }
  int sections = 0;
  for (int s = 1; s <= kMostSections; ++s) {
    if (Get(fields, Prefix(s) + "count").empty()) continue;
    ++sections;
    *toml += "\n[[section]]\n";
    for (const RecipeKey* def : SectionKeys()) {
      fine = WriteField(*def, fields, Prefix(s), toml, errors) && fine;
    }
  }
  if (sections == 0) {
    (*errors)["s1_count"] = kNoSection;
    fine = false;
  }
  return fine;
}

std::string RecipeForm::FieldOfError(const RecipeError& error) {
  if (error.key.empty() || error.section < 0 || error.section > kMostSections) {
    return {};
  }
  const bool top = error.section == 0;
  const std::string prefix = top ? std::string() : Prefix(error.section);
  for (const RecipeKey* def : top ? TopKeys() : SectionKeys()) {
    if (error.key == def->name) return prefix + error.key;
  }
  return {};
}

HttpForm::Fields RecipeForm::FromRecipe(const Recipe& recipe,
                                        const std::string& description) {
  HttpForm::Fields fields;
  for (const RecipeKey* key : TopKeys()) {
    ShowKey(*key, recipe, nullptr, "", &fields);
  }
  // The one key the model does not keep.
  if (!description.empty()) fields["description"] = description;
  const std::size_t shown =
      std::min<std::size_t>(recipe.sections.size(), kMostSections);
  fields[kSectionsField] = std::to_string(std::max<std::size_t>(shown, 1));
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string prefix = Prefix(static_cast<int>(i) + 1);
    for (const RecipeKey* key : SectionKeys()) {
      ShowKey(*key, recipe, &recipe.sections[i], prefix, &fields);
    }
  }
  return fields;
}

std::size_t RecipeForm::MostFields() {
  // The fields one key is sent as.
  const auto fields_of = [](const RecipeKey* key) -> std::size_t {
    switch (key->kind) {
      case RecipeKeyKind::kRange:
      case RecipeKeyKind::kRationalRange:
        return 2;
      case RecipeKeyKind::kRangeList:
        return 2 * static_cast<std::size_t>(key->items);
      case RecipeKeyKind::kList:
        return key->choices.size();
      default:
        return 1;
    }
  };
  // "csrf", "id", "sections" and the one button pressed (to save, to add
  // a section or to remove one).
  std::size_t most = 4;
  for (const RecipeKey* key : TopKeys()) most += fields_of(key);
  for (const RecipeKey* key : SectionKeys()) {
    most += kMostSections * fields_of(key);
  }
  return most;
}

Data RecipeForm::FormData(const HttpForm::Fields& values,
                          const Errors& errors) {
  Data top = Data::type::list;
  for (const RecipeKey* def : TopKeys()) {
    top.push_back(FieldData(*def, "", values, errors));
  }
  Data sections = Data::type::list;
  const int shown = SectionsOf(values);
  for (int s = 1; s <= shown; ++s) {
    Data fields = Data::type::list;
    Data more = Data::type::list;
    // The rules beyond the main ones fold away, unless one is given or
    // refused.
    bool more_open = false;
    for (const RecipeKey* def : SectionKeys()) {
      Data field = FieldData(*def, Prefix(s), values, errors);
      if (IsMainSectionKey(def->name)) {
        fields.push_back(field);
        continue;
      }
      more_open = more_open || Holds(values, errors, Prefix(s), *def);
      more.push_back(field);
    }
    Data section;
    section.set("section_number", std::to_string(s));
    section.set("fields", fields);
    section.set("more", more);
    section.set("more_open", more_open);
    section.set("removable", shown > 1);
    sections.push_back(section);
  }
  Data form;
  form.set("top", top);
  form.set("sections", sections);
  form.set("section_count", std::to_string(shown));
  form.set("can_add", shown < kMostSections);
  auto general = errors.find("");
  if (general != errors.end()) form.set("form_error", general->second);
  return form;
}

int RecipeForm::SectionsOf(const HttpForm::Fields& fields) {
  const std::string given = Get(fields, kSectionsField);
  if (IsWhole(given)) {
    const int number = std::stoi(given);
    if (number >= 1 && number <= kMostSections) return number;
  }
  int last = 1;
  for (const auto& [name, value] : fields) {
    last = std::max(last, SectionOfField(name));
  }
  return last;
}

HttpForm::Fields RecipeForm::WithSectionAdded(const HttpForm::Fields& fields) {
  HttpForm::Fields added = fields;
  added[kSectionsField] =
      std::to_string(std::min(SectionsOf(fields) + 1, kMostSections));
  return added;
}

HttpForm::Fields RecipeForm::WithSectionRemoved(const HttpForm::Fields& fields,
                                                int section) {
  const int shown = SectionsOf(fields);
  if (shown <= 1 || section < 1 || section > shown) return fields;
  HttpForm::Fields removed;
  for (const auto& [name, value] : fields) {
    const int of = SectionOfField(name);
    if (of == 0) {
      removed[name] = value;
    } else if (of < section) {
      removed[name] = value;
    } else if (of > section) {
      // "s3_count" of a form without section 2 becomes "s2_count".
      removed[Prefix(of - 1) + name.substr(Prefix(of).size())] = value;
    }
  }
  removed[kSectionsField] = std::to_string(shown - 1);
  return removed;
}

Data RecipeForm::Problems(const Errors& errors) {
  Data problems = Data::type::list;
  const auto add = [&problems](const std::string& field,
                               const std::string& where,
                               const std::string& label, std::string text) {
    // The link names the field: the message need not name it again.
    for (const std::string& named :
         {where.empty()
              ? label + "："
              : where.substr(0, where.size() - 1) + "的" + label + "：",
          label + "："}) {
      if (!label.empty() && text.starts_with(named)) {
        text.erase(0, named.size());
      }
    }
    Data problem;
    // Set either way: the page's own "field" is not looked up.
    if (field.empty()) {
      problem.set("field", false);
    } else {
      problem.set("field", field);
    }
    problem.set("where", where);
    problem.set("label", label);
    problem.set("text", text);
    problems.push_back(problem);
  };
  auto general = errors.find("");
  if (general != errors.end()) add("", "", "", general->second);
  for (const RecipeKey* def : TopKeys()) {
    auto found = errors.find(std::string(def->name));
    if (found != errors.end()) {
      add(found->first, "", std::string(def->label), found->second);
    }
  }
  for (int s = 1; s <= kMostSections; ++s) {
    for (const RecipeKey* def : SectionKeys()) {
      auto found = errors.find(Prefix(s) + std::string(def->name));
      if (found != errors.end()) {
        add(found->first, "第 " + std::to_string(s) + " 节 ",
            std::string(def->label), found->second);
      }
    }
  }
  return problems;
}
