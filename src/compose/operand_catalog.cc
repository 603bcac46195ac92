#include "compose/operand_catalog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "compose/section_policy.h"

std::string ComposedOperand::Text() const {
  std::string text;
  AppendText(&text);
  return text;
}

namespace {

// Writes 0 <= n < 100000 in decimal from `out` on, a pair of digits at a
// time; returns the end.
char* WriteSmall(long n, char* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  // Written in place from its last digit back: copying the digits from a
  // scratch buffer becomes a library call that costs more than the rest.
  const int length = n < 10      ? 1
                     : n < 100   ? 2
                     : n < 1000  ? 3
                     : n < 10000 ? 4
                                 : 5;
  char* const end = out + length;
  char* at = end;
  while (n >= 100) {
    const long pair = n % 100;
    n /= 100;
    *--at = kPairs[2 * pair + 1];
    *--at = kPairs[2 * pair];
  }
  if (n >= 10) {
    *--at = kPairs[2 * n + 1];
    *--at = kPairs[2 * n];
  } else {
    *--at = static_cast<char>('0' + n);
  }
  return end;
}

}  // namespace

// Writes 0 <= n < 1000 in decimal from `out` on without a branch on its
// length, which varies from number to number: a table holds each number's
// digits with its length in the fourth byte, and all four bytes are stored
// at once, those past the end left for the caller to overwrite. Returns
// the end. REQUIRES: room for four bytes.
char* WriteBelowThousand(long n, char* out) {
  static constexpr auto kDigits = [] {
    std::array<std::array<char, 4>, 1000> digits{};
    for (int i = 0; i < 1000; ++i) {
      const int length = i < 10 ? 1 : i < 100 ? 2 : 3;
      for (int d = length - 1, rest = i; d >= 0; --d, rest /= 10) {
        digits[i][d] = static_cast<char>('0' + rest % 10);
      }
      digits[i][3] = static_cast<char>(length);
    }
    return digits;
  }();
  const std::array<char, 4>& entry = kDigits[n];
  std::memcpy(out, entry.data(), 4);
  return out + entry[3];
}

char* ComposedOperand::Write(char* out) const {
  constexpr long kSmall = 100000;
  static_assert(kMaxText >= 4);
  if (kind == OperandKind::kNumber && n >= 0 && n < 1000) {
    return WriteBelowThousand(n, out);
  }
  if (kind == OperandKind::kNumber && n >= 0 && n < kSmall)
    return WriteSmall(n, out);
  std::string_view before;
  std::string_view after;
  switch (kind) {
    case OperandKind::kNumber:
      break;
    case OperandKind::kSquare:
      after = "^2";
      break;
    case OperandKind::kRoot:
      before = "sqrt(";
      after = ")";
      break;
    case OperandKind::kSin:
      before = "sin(";
      after = "°)";
      break;
    case OperandKind::kCos:
      before = "cos(";
      after = "°)";
      break;
    case OperandKind::kTan:
      before = "tan(";
      after = "°)";
      break;
    case OperandKind::kBox: {
      constexpr std::string_view kBox = "□";
      return std::copy(kBox.begin(), kBox.end(), out);
    }
    case OperandKind::kBracket:  // never an operand of a composed question
      return out;
  }
  out = std::copy(before.begin(), before.end(), out);
  out = std::to_chars(out, out + 20, n).ptr;
  return std::copy(after.begin(), after.end(), out);
}

void ComposedOperand::AppendText(std::string* text) const {
  char buffer[kMaxText];
  text->append(buffer, Write(buffer));
}

bool ComposedOperand::WholeValue(long* value) const {
  switch (kind) {
    case OperandKind::kNumber:
      *value = n;
      return true;
    case OperandKind::kSquare:
      *value = n * n;
      return true;
    case OperandKind::kRoot: {
      long root = 0;
      while ((root + 1) * (root + 1) <= n) ++root;
      *value = root;
      return root * root == n;
    }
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
    : plain_(divisor && section.divisor ? *section.divisor : section.operand) {
  if (divisor && section.divisor) value_range_ = section.divisor;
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
  for (long n = 1; n <= SectionPolicy::kMaxRadicand; ++n) {
    if (SectionPolicy::AllowsSpecial(section, OperandKind::kRoot, n)) {
      Add({OperandKind::kRoot, n});
    }
  }
  for (long angle = 0; angle <= SectionPolicy::kMaxAngle; ++angle) {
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
