#include "compose/operand_catalog.h"

#include <algorithm>

#include "compose/section_policy.h"

std::string ComposedOperand::Text() const {
  std::string text;
  AppendText(&text);
  return text;
}

void ComposedOperand::AppendText(std::string* text) const {
  const OperandSpelling spelling = SpellingOf(kind);
  text->append(spelling.before);
  if (kind != OperandKind::kBox) text->append(std::to_string(n));
  text->append(spelling.after);
}

bool ComposedOperand::WholeValue(long* value) const {
  switch (kind) {
    case OperandKind::kNumber:
      *value = n;
      return true;
    case OperandKind::kSquare:
      *value = n * n;
      return true;
    case OperandKind::kRoot:
      return SectionPolicy::IsPerfectSquare(n, value);
    case OperandKind::kSin:
      *value = n == 90 ? 1 : 0;
      return n == 0 || n == 90;
    case OperandKind::kCos:
      *value = n == 0 ? 1 : 0;
      return n == 0 || n == 90;
    case OperandKind::kTan:
      *value = n == 45 ? 1 : 0;
      return n == 0 || n == 45;
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return false;
  }
  return false;
}

OperandCatalog::OperandCatalog(const RecipeSection& section, bool divisor)
    : OperandCatalog(section,
                     divisor && section.divisor ? *section.divisor
                                                : section.operand.Whole(),
                     divisor && section.divisor.has_value()) {}

OperandCatalog::OperandCatalog(const RecipeSection& section, IntRange plain,
                               bool divisor_range)
    : plain_(plain) {
  if (divisor_range) value_range_ = plain;
  // No root, square or angle of whole value is worth more than the largest
  // square.
  constexpr long kLargest =
      SectionPolicy::kMaxSquareBase * SectionPolicy::kMaxSquareBase;
  whole_values_ =
      IntSet(std::min(plain_.min, 0L), std::max(plain_.max, kLargest));
  special_values_ = IntSet(0, kLargest);
  special_whole_.resize(kLargest + 1);
  plain_values_ = IntSet(plain_.min, plain_.max);
  for (long n = plain_.min; n <= plain_.max; ++n) {
    Add({OperandKind::kNumber, n});
    plain_values_.Insert(n);
  }
  AddSpecial(section);
}

void OperandCatalog::AddSpecial(const RecipeSection& section) {
  for (long n = 1; n <= SectionPolicy::kMaxSquareBase; ++n) {
    if (SectionPolicy::AllowsSpecial(section, OperandKind::kSquare, n)) {
      Add({OperandKind::kSquare, n});
    }
  }
  for (long n = std::max(section.radicand.min, 1L);
       section.roots != RootRule::kNone && n <= section.radicand.max; ++n) {
    if (SectionPolicy::AllowsSpecial(section, OperandKind::kRoot, n)) {
      Add({OperandKind::kRoot, n});
    }
  }
  for (long angle = std::max(section.angle.min, 0L);
       angle <= std::min(section.angle.max, SectionPolicy::kMaxAngle);
       ++angle) {
    for (OperandKind kind :
         {OperandKind::kSin, OperandKind::kCos, OperandKind::kTan}) {
      if (SectionPolicy::AllowsSpecial(section, kind, angle)) {
        Add({kind, angle});
      }
    }
  }
}

// A divisor from a divisor range is a whole number in it, whatever its kind.
void OperandCatalog::Add(ComposedOperand operand) {
  long value = 0;
  const bool whole = operand.WholeValue(&value);
  if (value_range_ &&
      (!whole || value < value_range_->min || value > value_range_->max)) {
    return;
  }
  all_.push_back(operand);
  if (!whole) return;
  whole_values_.Insert(value);
  if (operand.kind != OperandKind::kNumber) {
    special_whole_[value].push_back(operand);
    special_values_.Insert(value);
  }
}

const std::vector<ComposedOperand>& OperandCatalog::SpecialWith(
    long value) const {
  static const std::vector<ComposedOperand> kNone;
  // Callers pass values on unchecked, and a plain range may be wider than the table, so values
  // outside it get the shared empty list.
  if (value < 0 || value >= static_cast<long>(special_whole_.size())) {
    return kNone;
  }
  return special_whole_[value];
}

std::vector<ComposedOperand> OperandCatalog::WithValue(long value,
                                                       Kinds kinds) const {
  std::vector<ComposedOperand> operands;
  if (kinds != Kinds::kSpecial && PlainHas(value)) {
    operands.push_back({OperandKind::kNumber, value});
  }
  if (kinds == Kinds::kPlain) return operands;
  const std::vector<ComposedOperand>& special = SpecialWith(value);
  operands.insert(operands.end(), special.begin(), special.end());
  return operands;
}

long OperandCatalog::CountWithValue(long value, Kinds kinds) const {
  long count = kinds != Kinds::kSpecial && PlainHas(value) ? 1 : 0;
  if (kinds == Kinds::kPlain) return count;
  return count + static_cast<long>(SpecialWith(value).size());
}

ComposedOperand OperandCatalog::NthWithValue(long value, Kinds kinds,
                                             long index) const {
  if (kinds != Kinds::kSpecial && PlainHas(value)) {
    if (index == 0) return {OperandKind::kNumber, value};
    --index;
  }
  return SpecialWith(value)[index];
}
