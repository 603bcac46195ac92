#include "web/compose_pages.h"

#include <vector>

#include "store/file_manager.h"
#include "store/paper_format.h"
#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;

constexpr int kMostVersions = 4;

}  // namespace

ComposePages::ComposePages(const PageRenderer* renderer,
                           PaperComposer* composer, PaperAllowance* allowance,
                           WebLog* log)
    : renderer_(renderer),
      composer_(composer),
      allowance_(allowance),
      log_(log) {}

namespace {

// How many papers `username` has saved.
int SavedPapers(const std::string& username) {
  FileManager store;
  int papers = 0;
  for (const std::string& name : store.ListPaperFiles(username)) {
    if (PaperFormat::IsPaperFileName(name)) ++papers;
  }
  return papers;
}

}  // namespace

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
  const PaperAllowance::Limits& limits = allowance_->limits();
  const int saved = SavedPapers(teacher.username);
  if (saved + versions > limits.quota) {
    return Form(teacher, "已保存 " + std::to_string(saved) +
                             " 份试卷，每位老师至多 " +
                             std::to_string(limits.quota) +
                             " 份，无法再组卷；请联系管理员");
  }
  std::int64_t retry_after = 0;
  if (!allowance_->Take(teacher.username, versions, &retry_after)) {
    WebResponse refused = Form(
        teacher, "每小时至多组 " + std::to_string(limits.per_hour) +
                     " 份试卷，请在 " +
                     std::to_string((retry_after + 59) / 60) + " 分钟后再试");
    refused.status = 429;
    refused.headers.emplace_back("Retry-After", std::to_string(retry_after));
    return refused;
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
