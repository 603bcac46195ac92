#include "web/recipe_pages.h"

#include <string>
#include <string_view>

#include "compose/question_composer.h"
#include "compose/recipe_reader.h"
#include "web/page_layout.h"
#include "web/recipe_words.h"

namespace {

using Data = PageRenderer::Data;

// What the recipe reader's messages call a recipe of the form.
const std::string kOwnRecipeFile = "我的方案";
// The buttons that add a section, and remove section N (their value).
constexpr char kAddSection[] = "add_section";
constexpr char kRemoveSection[] = "remove_section";
// How the composer names the rule no question can meet with the others.
constexpr std::string_view kBlamed = "满足 ";
constexpr std::string_view kBlamedEquals = " = ";

// The field of section `section` whose rule the composer's `message` of
// that section blames ("…满足 result = [50, 60]" gives "s1_result"), or
// "" when it names none the form shows.
std::string BlamedField(const std::string& message, int section) {
  const std::size_t at = message.rfind(kBlamed);
  if (at == std::string::npos) return {};
  const std::size_t name_at = at + kBlamed.size();
  const std::size_t equals = message.find(kBlamedEquals, name_at);
  if (equals == std::string::npos) return {};
  RecipeError fault;
  fault.section = section;
  fault.key = message.substr(name_at, equals - name_at);
  return RecipeForm::FieldOfError(fault);
}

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
                                     bool saved,
                                     const std::string& copied_from) const {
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
    PageRenderer::SetText(&entry, "grade", choice.grade);
    entry.set("query", HttpForm::Encode(choice.name));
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
  // Every message at the top, each leading to its field.
  data.set("problems", RecipeForm::Problems(errors));
  data.set("has_problems", !errors.empty());
  Data form = RecipeForm::FormData(values, errors);
  form.set("csrf", teacher.csrf_token);
  if (id != 0) form.set("id", std::to_string(id));
  data.set("form", form);
  data.set("field", renderer_->Partial("field"));
  if (!copied_from.empty()) data.set("copied_from", copied_from);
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
  std::string copied_from;
  if (id != 0) {
    Recipe recipe;
    std::string description;
    if (!own_recipes_->Read(teacher.username, id, &recipe, &description)) {
      return NotFound(teacher);
    }
    values = RecipeForm::FromRecipe(recipe, description);
  } else if (fields.count("copy") != 0) {
    // A new recipe that starts as a copy of a built-in one.
    Recipe recipe;
    std::string description;
    if (!composer_->ReadBuiltIn(fields.at("copy"), &recipe, &description)) {
      return NotFound(teacher);
    }
    values = RecipeForm::FromRecipe(recipe, description);
    copied_from = fields.at("copy");
  }
  return RecipesPage(teacher, id, values, {}, fields.count("saved") != 0,
                     copied_from);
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
  // The buttons that change the form's sections show it again, saving
  // nothing.
  if (form.count(kAddSection) != 0) {
    return RecipesPage(teacher, id, RecipeForm::WithSectionAdded(form), {},
                       false);
  }
  const auto remove = form.find(kRemoveSection);
  if (remove != form.end()) {
    const int section = TeacherRecipes::IdOf(remove->second);
    return RecipesPage(
        teacher, id, RecipeForm::WithSectionRemoved(form, section), {}, false);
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
  std::string field = RecipeForm::FieldOfError(fault);
  for (std::size_t s = 0; fine && s < recipe.sections.size(); ++s) {
    fine = QuestionComposer::CheckFeasible(recipe.level, recipe.sections[s],
                                           static_cast<int>(s + 1), &message);
    if (!fine) field = BlamedField(message, static_cast<int>(s + 1));
  }
  if (!fine) {
    // Beside its field the reader's message needs neither file nor line,
    // and names the key by the field's label.
    const bool from_reader = !fault.message.empty();
    errors[field] = RecipeWords::ForTeacher(
        from_reader && !field.empty() ? fault.KeyAndWhat() : message);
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
