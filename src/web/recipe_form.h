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
// recipe read back to the fields that show it. Field names are those of
// the top-level keys ("title", "level", "school", "grade", "minutes",
// "description", ...) and, for section i (1 to kMostSections), "s<i>_" and
// the section key ("s2_heading", "s2_count", "s2_operand_min" and
// "s2_operand_max" for a range, "s2_add" for the box of one element of a
// list); "sections" says how many sections the form shows. A section whose
// count is empty is left out. The fields, their labels and options and the
// values they stand for come from RecipeKeys: the keys with a label there.
// Pure functions; safe from any thread.
class RecipeForm {
 public:
  // The most sections a form holds.
  static constexpr int kMostSections = 20;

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
  // The fields that show `recipe` and its `description`.
  static HttpForm::Fields FromRecipe(const Recipe& recipe,
                                     const std::string& description = "");
  // How many sections the form of `fields` shows: its "sections" when that
  // is a number from 1 to kMostSections, else up to the last section any
  // field names (at least 1).
  static int SectionsOf(const HttpForm::Fields& fields);
  // `fields` with one more, empty section (at most kMostSections).
  static HttpForm::Fields WithSectionAdded(const HttpForm::Fields& fields);
  // `fields` without section `section` (from 1), those after it moved up
  // by one; unchanged when it is the only one or no section of the form.
  static HttpForm::Fields WithSectionRemoved(const HttpForm::Fields& fields,
                                             int section);
  // The messages of `errors` as the top of the page lists them, in the
  // form's order: a list of {field, where ("第 2 节 " or ""), label, text};
  // the message for the form as a whole first, without a field.
  static PageRenderer::Data Problems(const Errors& errors);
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
