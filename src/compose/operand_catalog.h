#ifndef COMPOSE_OPERAND_CATALOG_H_
#define COMPOSE_OPERAND_CATALOG_H_

#include <string>
#include <vector>

#include "compose/int_set.h"
#include "compose/recipe.h"

// One operand as written in a question: a whole number "17", a square
// "5^2", a root "sqrt(49)", "sin(30°)", "cos(30°)", "tan(30°)", or the box
// "□" of an unknown.
struct ComposedOperand {
  OperandKind kind = OperandKind::kNumber;
  long n = 0;  // the number, base, radicand or angle in degrees

  // The operand as a question writes it (see SpellingOf).
  std::string Text() const;
  // Appends Text() to *text.
  void AppendText(std::string* text) const;
  // The value when it is a whole number; false otherwise (roots of
  // non-squares, most angles, the box).
  bool WholeValue(long* value) const;
  friend bool operator==(const ComposedOperand&,
                         const ComposedOperand&) = default;
};

// The operands one place of a question may hold under a section's rules:
// plain numbers from the operand range (the divisor range for a divisor),
// and squares, roots and angles where the section allows them
// (SectionPolicy::AllowsSpecial). Immutable after construction.
class OperandCatalog {
 public:
  OperandCatalog(const RecipeSection& section, bool divisor);
  // The catalog of plain numbers in `plain` and the section's squares,
  // roots and angles; with `divisor_range`, every operand's value lies in
  // `plain` (the divisor range).
  OperandCatalog(const RecipeSection& section, IntRange plain,
                 bool divisor_range);

  // Which operands of a value a place may take: any, only a plain number,
  // only a root, square or angle.
  enum class Kinds { kAny, kPlain, kSpecial };

  // The whole values some operand of this place has.
  const IntSet& whole_values() const { return whole_values_; }
  // The values of the plain numbers of this place.
  const IntSet& plain_values() const { return plain_values_; }
  // The whole values some root, square or angle of this place has.
  const IntSet& special_values() const { return special_values_; }
  // Every operand of this place of `kinds` whose value is `value`.
  std::vector<ComposedOperand> WithValue(long value,
                                         Kinds kinds = Kinds::kAny) const;
  // WithValue(value, kinds).size(), without building the list.
  long CountWithValue(long value, Kinds kinds = Kinds::kAny) const;
  // WithValue(value, kinds)[index], without building the list. REQUIRES:
  // 0 <= index < CountWithValue(value, kinds).
  ComposedOperand NthWithValue(long value, Kinds kinds, long index) const;
  // True when a plain number of this place has value `value`.
  bool PlainHas(long value) const {
    return value >= plain_.min && value <= plain_.max;
  }
  // Every operand of this place, whole-valued or not, for questions whose
  // values need not be whole; a divisor from a divisor range is always a
  // whole number in it.
  const std::vector<ComposedOperand>& all() const { return all_; }

 private:
  void AddSpecial(const RecipeSection& section);
  void Add(ComposedOperand operand);
  // The non-plain, whole-valued operands of `value`; empty for most.
  const std::vector<ComposedOperand>& SpecialWith(long value) const;

  IntRange plain_;
  std::optional<IntRange> value_range_;  // a divisor range for every kind
  IntSet whole_values_;
  IntSet special_values_;
  IntSet plain_values_;
  // The non-plain, whole-valued operands by value (each from 0 to the
  // largest square), each value's in the order they were added.
  std::vector<std::vector<ComposedOperand>> special_whole_;
  std::vector<ComposedOperand> all_;
};

#endif  // COMPOSE_OPERAND_CATALOG_H_
