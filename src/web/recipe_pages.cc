#include "web/recipe_pages.h"

#include <string>

#include "compose/question_composer.h"
#include "compose/recipe_reader.h"
#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;

// What the recipe reader's messages call a recipe of the form.
const std::string kOwnRecipeFile = "我的方案";

}  // namespace

RecipePages::RecipePages(const PageRenderer* renderer, PaperComposer* composer,
                         const TeacherRecipes* own_recipes, WebLog* log)
    : renderer_(renderer),
      composer_(composer),
      own_recipes_(own_recipes),
      log_(log) {}

WebResponse RecipePages::NotFound(const Teacher& teacher) const {
  return PageLayout::NotFound(*renderer_, teacher);
}

WebResponse RecipePages::RecipesPage(const Teacher& teacher, int id,
                                     const HttpForm::Fields& values,
                                     const RecipeForm::Errors& errors,
                                     bool saved) const {
  Data data;
  data.set("available", composer_->Available());
  data.set("saved", saved);
  Data recipes = Data::type::list;
  for (const PaperComposer::RecipeChoice& choice :
       composer_->Recipes(teacher.username)) {
    if (choice.own) continue;
    Data entry;
    entry.set("name", choice.name);
    entry.set("level", choice.level_name);
    entry.set("questions", choice.questions);
    entry.set("summary", choice.summary);
    recipes.push_back(entry);
  }
  data.set("recipes", recipes);
  Data own = Data::type::list;
  for (const TeacherRecipes::Entry& entry :
       own_recipes_->List(teacher.username)) {
    Data item;
    item.set("id", std::to_string(entry.id));
    item.set("title", entry.title);
    own.push_back(item);
  }
  data.set("own", own);
  data.set("csrf", teacher.csrf_token);
  data.set("editing", id != 0);
  Data form = RecipeForm::FormData(values, errors);
  form.set("csrf", teacher.csrf_token);
  if (id != 0) form.set("id", std::to_string(id));
  data.set("form", form);
  data.set("field", renderer_->Partial("field"));
  return PageLayout::Page(*renderer_, errors.empty() ? 200 : 422, "recipes",
                          data, &teacher, "组卷方案");
}

WebResponse RecipePages::Recipes(const Teacher& teacher,
                                 std::string_view query) const {
  HttpForm::Fields fields;
  std::string error;
  HttpForm::ParseUrlEncoded(query, &fields, &error);
  const int id = TeacherRecipes::IdOf(fields.count("id") != 0 ? fields.at("id")
                                                              : std::string());
  HttpForm::Fields values = {{"level", teacher.level_code}};
  if (id != 0) {
    Recipe recipe;
    if (!own_recipes_->Read(teacher.username, id, &recipe)) {
      return NotFound(teacher);
    }
    values = RecipeForm::FromRecipe(recipe);
  }
  return RecipesPage(teacher, id, values, {}, fields.count("saved") != 0);
}

WebResponse RecipePages::SaveRecipe(const Teacher& teacher,
                                    const HttpForm::Fields& form) const {
  const auto id_field = form.find("id");
  int id = 0;
  if (id_field != form.end()) {
    id = TeacherRecipes::IdOf(id_field->second);
    Recipe existing;
    if (!own_recipes_->Read(teacher.username, id, &existing)) {
      return NotFound(teacher);
    }
  }
  std::string toml;
  RecipeForm::Errors errors;
  if (!RecipeForm::ToToml(form, &toml, &errors)) {
    return RecipesPage(teacher, id, form, errors, false);
  }
  Recipe recipe;
  RecipeError fault;
  bool fine = RecipeReader::Parse(toml, kOwnRecipeFile, kOwnRecipeFile, &recipe,
                                  nullptr, &fault);
  std::string message = fault.message;
  for (std::size_t s = 0; fine && s < recipe.sections.size(); ++s) {
    fine = QuestionComposer::CheckFeasible(recipe.level, recipe.sections[s],
                                           static_cast<int>(s + 1), &message);
  }
  if (!fine) {
    // Beside its field the reader's message needs neither file nor line.
    const std::string field = RecipeForm::FieldOfError(fault);
    errors[field] = field.empty() ? message : fault.KeyAndWhat();
    return RecipesPage(teacher, id, form, errors, false);
  }
  std::string why;
  if (!own_recipes_->Save(teacher.username, toml, &id, &why)) {
    errors[""] = why;
    return RecipesPage(teacher, id, form, errors, false);
  }
  log_->Event("保存组卷方案 用户 " + teacher.username + " 方案 " +
              std::to_string(id));
  WebResponse response;
  response.status = 303;
  response.headers.emplace_back(
      "Location", "/recipes?id=" + std::to_string(id) + "&saved=1");
  return response;
}
