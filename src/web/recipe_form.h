#ifndef WEB_RECIPE_FORM_H_
#define WEB_RECIPE_FORM_H_

#include <map>
#include <string>

#include "compose/recipe.h"
#include "compose/recipe_reader.h"
#include "web/http_form.h"
#include "web/page_renderer.h"

// The web form of a teacher's own recipe, and its two ways across: from
// the submitted fields to the TOML text of a recipe file (which the recipe
// reader then checks, so every rule of the reader applies), and from a
// recipe read back to the fields that show it. Field names are "title",
// "level", "layout", "paper" and, for section i (1 to kSections),
// "s<i>_heading", "s<i>_count", "s<i>_points", "s<i>_form", "s<i>_add",
// "s<i>_sub", "s<i>_mul", "s<i>_div" (the operators), "s<i>_steps_min",
// "s<i>_steps_max", and the same pairs for operand, divisor and result,
// "s<i>_carry", "s<i>_brackets", "s<i>_trivial", "s<i>_roots",
// "s<i>_squares", "s<i>_angles", "s<i>_space". A section whose count is
// empty is left out. The fields, their labels and options and the values
// they stand for come from RecipeKeys: the keys with a label there. Pure
// functions; safe from any thread.
class RecipeForm {
 public:
  static constexpr int kSections = 3;

  // Messages for the teacher, by the field they concern ("s2_operand";
  // "" for the form as a whole).
  using Errors = std::map<std::string, std::string>;

  // Writes the recipe the fields describe as TOML into *toml. False, with
  // *errors filled, when a field cannot stand in a recipe at all (a number
  // field that holds no whole number, half a range). Text is escaped for
  // TOML, so no field can add a key.
  static bool ToToml(const HttpForm::Fields& fields, std::string* toml,
                     Errors* errors);
  // The field a fault of the recipe reader concerns, from its section and
  // key (section 2, "operand" gives "s2_operand"); "" when the form has no
  // such field, or the fault names no key.
  static std::string FieldOfError(const RecipeError& error);
  // The fields that show `recipe`.
  static HttpForm::Fields FromRecipe(const Recipe& recipe);
  // The most fields the form sends: every field of its table, each range
  // as its two ends, each operator as its box, in every section, with the
  // token and the recipe's number beside them.
  static std::size_t MostFields();
  // The template data of the form with `values` and `errors` beside their
  // fields.
  static PageRenderer::Data FormData(const HttpForm::Fields& values,
                                     const Errors& errors);

 private:
  RecipeForm() = delete;
  RecipeForm(const RecipeForm&) = delete;
  RecipeForm& operator=(const RecipeForm&) = delete;
};

#endif  // WEB_RECIPE_FORM_H_
