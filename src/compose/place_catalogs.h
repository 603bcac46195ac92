#ifndef COMPOSE_PLACE_CATALOGS_H_
#define COMPOSE_PLACE_CATALOGS_H_

#include <memory>
#include <vector>

#include "compose/operand_catalog.h"
#include "compose/recipe.h"

// The operands every place of a section's whole-number questions may hold:
// one catalog for plain places and one for divisors, or, where the section
// gives a range per place ("operands"), one of each per place. Immutable
// after construction.
class PlaceCatalogs {
 public:
  // The catalogs of places 0 to `places` - 1 of `section`.
  PlaceCatalogs(const RecipeSection& section, int places);

  // The catalog of place `place`, as a divisor or not.
  const OperandCatalog& Of(int place, bool divisor) const;
  // A number naming the catalogs of `place`: places of one number hold the
  // same operands.
  int IdOf(int place) const { return per_place_ ? place : 0; }
  // True when no place can hold a root, square or angle.
  bool PlainOnly() const;

 private:
  PlaceCatalogs(const PlaceCatalogs&) = delete;
  PlaceCatalogs& operator=(const PlaceCatalogs&) = delete;

  bool per_place_;
  // Per place (one for all when not per place): plain, then divisor.
  std::vector<std::unique_ptr<OperandCatalog>> plain_;
  std::vector<std::unique_ptr<OperandCatalog>> divisors_;
};

#endif  // COMPOSE_PLACE_CATALOGS_H_
