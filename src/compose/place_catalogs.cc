#include "compose/place_catalogs.h"

PlaceCatalogs::PlaceCatalogs(const RecipeSection& section, int places)
    : per_place_(!section.operands.empty()) {
  const int count = per_place_ ? places : 1;
  for (int place = 0; place < count; ++place) {
    const IntRange range = section.OperandAt(place).Whole();
    plain_.push_back(std::make_unique<OperandCatalog>(section, range, false));
    divisors_.push_back(std::make_unique<OperandCatalog>(
        section, section.divisor.value_or(range), section.divisor.has_value()));
  }
}

const OperandCatalog& PlaceCatalogs::Of(int place, bool divisor) const {
  const int index = per_place_ ? place : 0;
  return divisor ? *divisors_[index] : *plain_[index];
}

bool PlaceCatalogs::PlainOnly() const {
  for (std::size_t i = 0; i < plain_.size(); ++i) {
    if (!plain_[i]->special_values().empty() ||
        !divisors_[i]->special_values().empty()) {
      return false;
    }
  }
  return true;
}
