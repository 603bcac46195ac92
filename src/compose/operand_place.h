#ifndef COMPOSE_OPERAND_PLACE_H_
#define COMPOSE_OPERAND_PLACE_H_

#include <vector>

#include "compose/operand_catalog.h"

// The whole-valued operands one place of a question may hold, laid out for
// drawing them by index: the plain numbers of one stretch (no table), then
// the roots, squares and angles of whole value, ordered by value. A value
// type.
struct OperandPlace {
  // One root, square or angle with its value.
  struct Special {
    ComposedOperand operand;
    long value;
  };

  long plain_lo = 0;
  long plain_count = 0;
  std::vector<Special> special;

  // The places of `catalog`: all its whole-valued operands, or only its
  // plain numbers (the box of an unknown).
  static OperandPlace Of(const OperandCatalog& catalog, bool plain_only);

  long size() const { return plain_count + static_cast<long>(special.size()); }
  // Operand `index` of [0, size()) with its value, and whether it is a
  // root, square or angle.
  void At(long index, ComposedOperand* operand, long* value,
          bool* is_special) const {
    if (index < plain_count) {
      *operand = {ComposedOperand::Kind::kNumber, plain_lo + index};
      *value = plain_lo + index;
      *is_special = false;
      return;
    }
    const Special& s = special[index - plain_count];
    *operand = s.operand;
    *value = s.value;
    *is_special = true;
  }
};

#endif  // COMPOSE_OPERAND_PLACE_H_
