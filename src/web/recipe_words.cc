#include "web/recipe_words.h"

#include <algorithm>
#include <vector>

#include "compose/recipe_keys.h"

namespace {

// Where a key written "<key>：" may begin: after these, or at the start.
constexpr std::string_view kKeyBefore[] = {"，", "：", "节的 "};
constexpr std::string_view kKeyColon = "：";
constexpr std::string_view kSectionKey = "节的 ";
constexpr std::string_view kRule = "满足 ";
constexpr std::string_view kRuleEquals = " = ";
// Where the value of a rule ends, when the message goes on.
constexpr std::string_view kValueEnds[] = {"；", "。", "\n"};
// How the form writes a range, the elements of a list, and a flag.
constexpr std::string_view kRangeTo = " 至 ";
constexpr std::string_view kListAnd = "、";
constexpr std::string_view kYes = "是";
constexpr std::string_view kNo = "否";

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The key of the form spelt `name`, the section's one first when it is
// named within a section (`in_section`), else the top-level one first;
// null when the form shows no such key. A name both scopes have ("layout")
// is thus told by where it stands.
const RecipeKey* KeyOnForm(std::string_view name, bool in_section) {
  const RecipeKeyScope first =
      in_section ? RecipeKeyScope::kSection : RecipeKeyScope::kTop;
  const RecipeKeyScope second =
      in_section ? RecipeKeyScope::kTop : RecipeKeyScope::kSection;
  for (const RecipeKeyScope scope : {first, second}) {
    const RecipeKey* key = RecipeKeys::Find(scope, name);
    if (key != nullptr && !key->label.empty()) return key;
  }
  return nullptr;
}

// The pieces of `text` between `separator`s.
std::vector<std::string_view> Pieces(std::string_view text,
                                     std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + separator.size());
  }
}

// `text` without the characters of `marks` at either end.
std::string_view Stripped(std::string_view text, std::string_view marks) {
  while (!text.empty() && marks.find(text.front()) != std::string_view::npos) {
    text.remove_prefix(1);
  }
  while (!text.empty() && marks.find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  return text;
}

// "[50, 60]" as "50 至 60"; bounds lose their quotes ("1/12").
std::string RangeText(std::string_view toml) {
  const std::vector<std::string_view> bounds =
      Pieces(Stripped(toml, "[] "), ", ");
  if (bounds.size() != 2) return std::string(toml);
  return std::string(Stripped(bounds[0], "\"")) + std::string(kRangeTo) +
         std::string(Stripped(bounds[1], "\""));
}

// The label of the choice of `key` spelt `quoted` ("\"none\""), or the
// spelling when it has none.
std::string ChoiceText(const RecipeKey& key, std::string_view quoted) {
  const std::string_view spelling = Stripped(quoted, "\" ");
  const RecipeChoice* choice = RecipeKeys::ChoiceOfSpelling(key, spelling);
  return choice != nullptr && !choice->label.empty()
             ? std::string(choice->label)
             : std::string(spelling);
}

// A value of `key` in TOML as the form shows it.
std::string ValueText(const RecipeKey& key, std::string_view toml) {
  switch (key.kind) {
    case RecipeKeyKind::kRange:
    case RecipeKeyKind::kRationalRange:
      return RangeText(toml);
    case RecipeKeyKind::kRangeList: {
      std::string text;
      for (const std::string_view range :
           Pieces(Stripped(toml, "[] "), "], [")) {
        if (!text.empty()) text += kListAnd;
        text += RangeText(range);
      }
      return text;
    }
    case RecipeKeyKind::kChoice:
      return ChoiceText(key, toml);
    case RecipeKeyKind::kList: {
      std::string text;
      for (const std::string_view element :
           Pieces(Stripped(toml, "[] "), ", ")) {
        if (!text.empty()) text += kListAnd;
        text += ChoiceText(key, element);
      }
      return text;
    }
    case RecipeKeyKind::kBoolean:
      return std::string(toml == "true" ? kYes : kNo);
    case RecipeKeyKind::kText:
    case RecipeKeyKind::kInteger:
      break;
  }
  return std::string(toml);
}

// True when a key written at `at` of `message` may begin there.
bool KeyMayBeginAt(std::string_view message, std::size_t at) {
  if (at == 0) return true;
  for (const std::string_view before : kKeyBefore) {
    if (message.substr(0, at).ends_with(before)) return true;
  }
  return false;
}

}  // namespace

std::string RecipeWords::ForTeacher(std::string_view message) {
  std::string out;
  std::size_t at = 0;
  while (at < message.size()) {
    // A rule: "满足 <key> = <value>".
    if (message.substr(at).starts_with(kRule)) {
      const std::size_t name_at = at + kRule.size();
      std::size_t name_end = name_at;
      while (name_end < message.size() && IsNameChar(message[name_end])) {
        ++name_end;
      }
      // The composer's rules are a section's.
      const RecipeKey* key =
          KeyOnForm(message.substr(name_at, name_end - name_at), true);
      if (key != nullptr && message.substr(name_end).starts_with(kRuleEquals)) {
        const std::size_t value_at = name_end + kRuleEquals.size();
        std::size_t value_end = message.size();
        for (const std::string_view end : kValueEnds) {
          value_end = std::min(value_end, message.find(end, value_at));
        }
        out += "满足“" + std::string(key->label) + std::string(kKeyColon) +
               ValueText(*key, message.substr(value_at, value_end - value_at)) +
               "”";
        at = value_end;
        continue;
      }
    }
    // A key: "<key>：".
    if (IsNameChar(message[at]) && KeyMayBeginAt(message, at)) {
      std::size_t name_end = at;
      while (name_end < message.size() && IsNameChar(message[name_end])) {
        ++name_end;
      }
      const RecipeKey* key = KeyOnForm(message.substr(at, name_end - at),
                                       out.ends_with(kSectionKey));
      if (key != nullptr && message.substr(name_end).starts_with(kKeyColon)) {
        // "第 1 节的 result：" reads "第 1 节的结果范围：".
        if (out.ends_with(kSectionKey)) out.pop_back();
        out += key->label;
        at = name_end;
        continue;
      }
      out.append(message.substr(at, name_end - at));
      at = name_end;
      continue;
    }
    out += message[at];
    ++at;
  }
  return out;
}
