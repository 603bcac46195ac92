#ifndef COMPOSE_RECIPE_KEYS_H_
#define COMPOSE_RECIPE_KEYS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compose/recipe.h"

// Where a key stands in a recipe file: before the first [[section]], or in
// one.
enum class RecipeKeyScope { kTop, kSection };

// What a key's value is in TOML.
enum class RecipeKeyKind {
  kText,     // a one-line string of at most `max` characters
  kInteger,  // a whole number from `min` to `max`
  kBoolean,  // true or false
  kRange,    // [least, greatest], each from `min` to `max`, in order
  kChoice,   // the spelling of one of the key's choices
  kList,     // a list of spellings of the key's choices, none twice
  // [least, greatest] of rationals within `min` to `max`: whole numbers,
  // decimals (0.5) and fractions ("1/12"), in order
  kRationalRange,
  // A list of 1 to `max` rational ranges: [[10, 99], [2, 9]]
  kRangeList,
};

// The forms a key serves, as bits: FormBit(QuestionForm::kRemainder).
constexpr unsigned FormBit(QuestionForm form) {
  return 1u << static_cast<unsigned>(form);
}
inline constexpr unsigned kEveryForm =
    FormBit(QuestionForm::kResult) | FormBit(QuestionForm::kUnknown) |
    FormBit(QuestionForm::kRemainder) | FormBit(QuestionForm::kEquation);

// One value a choice key may take, or one element a list key may hold.
struct RecipeChoice {
  std::string_view spelling;  // in TOML: "none"
  // The model's value: an enum's value as an int, or an operator's sign. A
  // key the model keeps as the spelling itself (the level) has 0.
  int value = 0;
  std::string_view label;  // on the web form: "都不进位、不退位"
  // An element of a list's own check box on the form: "add".
  std::string_view box;
  // The difficulty codes of the levels whose recipes may choose it, and
  // what another level is told; empty: every level.
  std::span<const std::string_view> levels{};
  std::string_view level_refusal{};
  // Another spelling the reader takes for it, as a teacher may type it
  // ("小学" for "primary", "×" for "*"); files are written with
  // `spelling`. Empty: none.
  std::string_view also{};
};

// A key's value on its way between the TOML, the model and the web form, in
// the member its kind uses; the others keep their initial values, so that
// two values of one key compare equal when they hold the same.
struct RecipeValue {
  std::string text;                      // kText
  long number = 0;                       // kInteger
  bool flag = false;                     // kBoolean
  IntRange range;                        // kRange
  const RecipeChoice* choice = nullptr;  // kChoice: one of the key's choices
  // kList: the model values of the choices listed, in the choices' order.
  std::vector<int> list;
  RationalRange rational_range;       // kRationalRange
  std::vector<RationalRange> ranges;  // kRangeList
  friend bool operator==(const RecipeValue&, const RecipeValue&) = default;
};

// Where the model keeps a key's value. `get` stores the key's value in
// *value and returns true, or returns false when the model holds none (an
// optional field left unset, a value no choice has). `set` stores `value`,
// of the key's kind and within its bounds, in the model. Both take the
// Recipe of a top-level key and the RecipeSection of a section key; the
// other pointer may be null. Both are null for the one key the model does
// not keep, the description, which the reader hands over beside the recipe.
struct RecipeSlot {
  bool (*get)(const Recipe* recipe, const RecipeSection* section,
              RecipeValue* value) = nullptr;
  void (*set)(const RecipeValue& value, Recipe* recipe,
              RecipeSection* section) = nullptr;
};

// One key of the recipe format: everything the reader checks of it, what the
// web form shows of it, and where the model keeps it. A key's default is
// what a Recipe or RecipeSection holds as made, except at `default_level`.
struct RecipeKey {
  std::string_view name{};
  RecipeKeyScope scope{};
  RecipeKeyKind kind{};
  // kInteger, kRange, kRationalRange, kRangeList: the least number; kList:
  // the fewest elements.
  long min = 0;
  // kInteger, kRange, kRationalRange, kRangeList: the greatest number; kText:
  // characters.
  long max = 0;
  // kRangeList: the most ranges.
  long items = 0;
  // kChoice, kList: in the order messages list them and lists are kept.
  std::span<const RecipeChoice> choices{};
  // kList: a single spelling is taken as a list of one ("whole").
  bool one_or_list = false;
  // kList: what one element is, in messages ("运算符"); its least number of
  // elements is `min`.
  std::string_view noun{};
  // The difficulty codes of the levels whose recipes may give the key a
  // value other than its default, and what another level is told; empty:
  // every level.
  std::span<const std::string_view> levels{};
  std::string_view level_refusal{};
  // kRange: what a recipe of the level `default_level` that leaves the key
  // out gets; no level when empty.
  std::string_view default_level{};
  IntRange level_default{};
  // What a file that leaves the key out is told; empty: it may.
  std::string_view missing{};
  // What else is wrong with a value of the key's kind and bounds; empty when
  // nothing is. Null: nothing more is checked.
  std::string (*check)(const RecipeValue& value) = nullptr;
  std::string_view label{};  // on the web form; empty: not on the form
  // The forms of the sections that may give the key a value other than its
  // default (FormBit); another form's section that does is refused.
  // Top-level keys: every form.
  unsigned forms = kEveryForm;
  RecipeSlot slot{};
};

// The vocabulary of the recipe format: one row per key, read by the recipe
// reader, the web form of a teacher's recipe and the composer's message of
// the rule to blame. A choice's spelling is found from the model's value
// and back, never from an enum's order. Adding a key is a row here and the
// model's field, and where its checks go beyond its kind's, a check
// function. Fixed data; safe from any thread.
class RecipeKeys {
 public:
  // Every key: the top-level ones, then the section keys, each in the order
  // the web form shows and writes them.
  static std::span<const RecipeKey> All();
  // The key `name` of `scope`, or null when there is none.
  static const RecipeKey* Find(RecipeKeyScope scope, std::string_view name);
  // The choice of `key` spelt `spelling`, its spelling or its other one
  // (`also`), or null.
  static const RecipeChoice* ChoiceOfSpelling(const RecipeKey& key,
                                              std::string_view spelling);
  // The choice of `key` whose model value is `value`, or null.
  static const RecipeChoice* ChoiceOfValue(const RecipeKey& key, int value);
  // Stores in *value what the model holds for `key` before a file gives it
  // (the level default aside); false when it holds nothing, or does not
  // keep `key`.
  static bool DefaultOf(const RecipeKey& key, RecipeValue* value);
  // `value` of `key` as TOML: "\"none\"", "[1, 20]", "false", "[\"+\"]",
  // "[0.5, \"7/2\"]".
  static std::string TomlOf(const RecipeKey& key, const RecipeValue& value);
  // A rational as TOML: 7, -20, 0.25 (a finite decimal), "1/12".
  static std::string TomlOfRational(const Rational& value);
  // A rational as text: 7, -20, 0.25, 1/12; what TomlOfRational writes
  // without quotes, and what ReadRational reads.
  static std::string TextOfRational(const Rational& value);
  // A rational as a fraction: 7, -20, 1/4, -7/2.
  static std::string FractionTextOf(const Rational& value);
  // Reads `text` as a rational: "7", "-20", "0.25", "1/12", "-1/12";
  // false, leaving *value unchanged, for anything else or a number beyond
  // 10^9 in magnitude (numerator or denominator).
  static bool ReadRational(std::string_view text, Rational* value);
  // `text` as a TOML basic string, every quote, backslash and control
  // character escaped, so that it cannot end the string.
  static std::string TomlString(std::string_view text);
  // The TOML line "<name> = <value>" of the section key `name` as `section`
  // holds it ("carry = \"none\""); "<name> = " when it holds nothing.
  // REQUIRES: `name` is a section key the model keeps.
  static std::string SectionLine(std::string_view name,
                                 const RecipeSection& section);

 private:
  RecipeKeys() = delete;
  RecipeKeys(const RecipeKeys&) = delete;
  RecipeKeys& operator=(const RecipeKeys&) = delete;
};

#endif  // COMPOSE_RECIPE_KEYS_H_
