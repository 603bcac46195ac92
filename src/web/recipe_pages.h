#ifndef WEB_RECIPE_PAGES_H_
#define WEB_RECIPE_PAGES_H_

#include <string>
#include <string_view>

#include "web/http_form.h"
#include "web/page_renderer.h"
#include "web/paper_composer.h"
#include "web/recipe_form.h"
#include "web/request_handler.h"
#include "web/teacher.h"
#include "web/teacher_recipes.h"
#include "web/web_log.h"

// The recipes page of a logged-in teacher: the built-in recipes with what
// each drills (each may be copied into a new recipe of theirs), the
// teacher's own recipes, and the form that makes a new one or changes one
// of theirs, with any number of sections up to RecipeForm::kMostSections
// (GET /recipes), and saving that form (POST /recipes). A recipe is saved only
// when the recipe reader takes it and the composer can compose each of its
// sections, exactly as compose would check it; otherwise the form comes back
// with each message beside its field and nothing is saved. A teacher reaches
// only their own recipes. Safe from several threads.
class RecipePages {
 public:
  // Everything given must outlive this object.
  RecipePages(const PageRenderer* renderer, PaperComposer* composer,
              const TeacherRecipes* own_recipes, WebLog* log);

  // GET /recipes: the recipes, and the form of a new one, of a copy of
  // the built-in recipe X (?copy=X) or of the teacher's recipe N (?id=N);
  // 404 when there is no such recipe of theirs or built in.
  WebResponse Recipes(const Teacher& teacher, std::string_view query) const;
  // POST /recipes: saves the recipe of the form when the recipe reader
  // takes it (and its sections can be composed), else shows the form again
  // with each message beside its field and all of them at the top, each
  // linking to its field. With add_section, or remove_section=N, it shows
  // the form again with one more section, or without section N, and saves
  // nothing.
  WebResponse SaveRecipe(const Teacher& teacher,
                         const HttpForm::Fields& form) const;

 private:
  RecipePages(const RecipePages&) = delete;
  RecipePages& operator=(const RecipePages&) = delete;

  // The page with the form holding `values` (of recipe `id`, 0 for a new
  // one), `errors` beside their fields (then 422), and the note that the
  // recipe was saved when `saved`.
  WebResponse RecipesPage(const Teacher& teacher, int id,
                          const HttpForm::Fields& values,
                          const RecipeForm::Errors& errors, bool saved,
                          const std::string& copied_from = "") const;
  WebResponse NotFound(const Teacher& teacher) const;

  const PageRenderer* renderer_;
  PaperComposer* composer_;
  const TeacherRecipes* own_recipes_;
  WebLog* log_;
};

#endif  // WEB_RECIPE_PAGES_H_
