#include "web/delete_pages.h"

#include <string>

#include "compose/recipe.h"
#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;

// The field of the second step.
constexpr char kConfirm[] = "confirm";

std::string Field(const HttpForm::Fields& form, const std::string& name) {
  auto found = form.find(name);
  return found == form.end() ? std::string() : found->second;
}

bool Confirmed(const HttpForm::Fields& form) {
  return Field(form, kConfirm) == "1";
}

WebResponse SeeOther(const std::string& location) {
  WebResponse response;
  response.status = 303;
  response.headers.emplace_back("Location", location);
  return response;
}

}  // namespace

DeletePages::DeletePages(const PageRenderer* renderer, PaperLibrary* library,
                         const TeacherRecipes* own_recipes, WebLog* log)
    : renderer_(renderer),
      library_(library),
      own_recipes_(own_recipes),
      log_(log) {}

WebResponse DeletePages::Confirm(const Teacher& teacher,
                                 const std::string& what,
                                 const std::string& action,
                                 const std::string& field,
                                 const std::string& value,
                                 const std::string& back) const {
  Data data;
  data.set("what", what);
  data.set("action", action);
  data.set("field", field);
  data.set("value", value);
  data.set("back", back);
  data.set("csrf", teacher.csrf_token);
  return PageLayout::Page(*renderer_, 200, "confirm", data, &teacher,
                          "确认删除");
}

WebResponse DeletePages::DeletePaper(const Teacher& teacher,
                                     const HttpForm::Fields& form) const {
  const std::string stamp = Field(form, "stamp");
  PaperSheet sheet;
  if (!library_->Load(teacher.username, stamp, &sheet)) {
    return PageLayout::NotFound(*renderer_, teacher);
  }
  if (!Confirmed(form)) {
    std::string title =
        sheet.title.empty() ? sheet.level_name + "试卷" : sheet.title;
    if (!sheet.version.empty()) title += " " + sheet.version + "卷";
    return Confirm(teacher, "试卷“" + title + "”", "/papers/delete", "stamp",
                   stamp, "/papers/" + stamp);
  }
  std::string error;
  if (!library_->Remove(teacher.username, stamp, &error)) {
    if (error.empty()) return PageLayout::NotFound(*renderer_, teacher);
    log_->Event("删除试卷失败 用户 " + teacher.username + " 试卷 " + stamp +
                ": " + error);
    return PageLayout::Message(
        *renderer_, &teacher, 500, "无法删除",
        "这份试卷暂时无法删除，请稍后再试或联系管理员。");
  }
  log_->Event("删除试卷 用户 " + teacher.username + " 试卷 " + stamp);
  return SeeOther("/");
}

WebResponse DeletePages::DeleteRecipe(const Teacher& teacher,
                                      const HttpForm::Fields& form) const {
  const int id = TeacherRecipes::IdOf(Field(form, "id"));
  Recipe recipe;
  if (id == 0 || !own_recipes_->Read(teacher.username, id, &recipe)) {
    return PageLayout::NotFound(*renderer_, teacher);
  }
  if (!Confirmed(form)) {
    return Confirm(teacher, "组卷方案“" + recipe.title + "”", "/recipes/delete",
                   "id", std::to_string(id),
                   "/recipes?id=" + std::to_string(id));
  }
  std::string error;
  if (!own_recipes_->Remove(teacher.username, id, &error)) {
    if (error.empty()) return PageLayout::NotFound(*renderer_, teacher);
    log_->Event("删除组卷方案失败 用户 " + teacher.username + " 方案 " +
                std::to_string(id) + ": " + error);
    return PageLayout::Message(
        *renderer_, &teacher, 500, "无法删除",
        "这个方案暂时无法删除，请稍后再试或联系管理员。");
  }
  log_->Event("删除组卷方案 用户 " + teacher.username + " 方案 " +
              std::to_string(id));
  return SeeOther("/recipes");
}
