/*
 * Splits a catalog's whole-valued operands into a stretch of plain numbers and a table of the
 * others sorted by value.
 */
#include "compose/operand_place.h"

#include <algorithm>

OperandPlace OperandPlace::Of(const OperandCatalog& catalog, bool plain_only) {
  OperandPlace place;
  const IntSet& plain = catalog.plain_values();
  if (!plain.empty()) {
    place.plain_lo = plain.Min();
    place.plain_count = plain.Max() - plain.Min() + 1;
  }
  if (plain_only) return place;
  for (const ComposedOperand& operand : catalog.all()) {
    long value = 0;
    if (operand.kind != ComposedOperand::Kind::kNumber &&
        operand.WholeValue(&value)) {
      place.special.push_back({operand, value});
    }
  }
  // Stable, so that operands of equal value keep the catalog's order.
  std::stable_sort(
      place.special.begin(), place.special.end(),
      [](const Special& a, const Special& b) { return a.value < b.value; });
  return place;
}
