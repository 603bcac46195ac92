#include "web/compose_pages.h"

#include <vector>

#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;

constexpr int kMostVersions = 4;

}  // namespace

ComposePages::ComposePages(const PageRenderer* renderer,
                           PaperComposer* composer, WebLog* log)
    : renderer_(renderer), composer_(composer), log_(log) {}

WebResponse ComposePages::Form(const Teacher& teacher,
                               const std::string& message) const {
  Data data;
  data.set("csrf", teacher.csrf_token);
  PageRenderer::SetText(&data, "message", message);
  data.set("available", composer_->Available());
  Data recipes = Data::type::list;
  for (const PaperComposer::RecipeChoice& choice :
       composer_->Recipes(teacher.username)) {
    Data entry;
    entry.set("name", choice.name);
    entry.set("label", choice.own ? "我的方案：" + choice.summary
                                  : choice.name + "（" + choice.level_name +
                                        "，" + choice.questions + " 题）");
    recipes.push_back(entry);
  }
  data.set("recipes", recipes);
  Data versions = Data::type::list;
  for (int n = 1; n <= kMostVersions; ++n) {
    Data entry;
    entry.set("n", std::to_string(n));
    versions.push_back(entry);
  }
  data.set("versions", versions);
  return PageLayout::Page(*renderer_, message.empty() ? 200 : 422, "compose",
                          data, &teacher, "组卷");
}

WebResponse ComposePages::Compose(const Teacher& teacher,
                                  const HttpForm::Fields& form,
                                  const std::string& address) const {
  auto recipe = form.find("recipe");
  auto versions_field = form.find("versions");
  int versions = 0;
  if (versions_field != form.end() && versions_field->second.size() == 1 &&
      versions_field->second[0] >= '1' &&
      versions_field->second[0] <= '0' + kMostVersions) {
    versions = versions_field->second[0] - '0';
  }
  if (recipe == form.end() || versions == 0) {
    return Form(teacher, "请选择组卷方案和份数（1 到 4 份）");
  }
  // The check box sends its field only when it is ticked.
  const bool allow_repeats = form.find("repeats") != form.end();
  std::vector<std::string> stamps;
  std::string message;
  if (!composer_->Compose(teacher.username, recipe->second, versions,
                          allow_repeats, &stamps, &message)) {
    return Form(teacher, message);
  }
  for (const std::string& stamp : stamps) {
    log_->Event("组卷 用户 " + teacher.username + " 地址 " + address +
                " 方案 " + recipe->second + " 试卷 " + stamp);
  }
  WebResponse response;
  response.status = 303;
  response.headers.emplace_back("Location", "/papers/" + stamps.front());
  return response;
}
