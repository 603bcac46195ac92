#include "web/compose_pages.h"

#include <vector>

#include "accounts/difficulty_level.h"
#include "store/file_manager.h"
#include "store/paper_format.h"
#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;

constexpr int kMostVersions = 4;
constexpr char kVersionLetters[] = "ABCD";
// What the group of the teacher's own recipes is called.
constexpr char kOwnGroup[] = "我的方案";

std::string Chosen(const HttpForm::Fields& form, const std::string& name) {
  auto found = form.find(name);
  return found == form.end() ? std::string() : found->second;
}

// The label of a built-in recipe's option: "表内乘法（二年级，30 题）：九九表".
std::string OptionLabel(const PaperComposer::RecipeChoice& choice) {
  if (choice.own) return choice.summary;
  std::string label = choice.name + "（";
  if (!choice.grade.empty()) label += choice.grade + "，";
  label += choice.questions + " 题）";
  if (!choice.summary.empty()) label += "：" + choice.summary;
  return label;
}

// The recipes as the form's groups of options: the built-in ones of the
// teacher's own level (`level_code`) first, then the teacher's own, then
// each other level's in school order; `chosen` is selected.
Data RecipeGroups(const std::vector<PaperComposer::RecipeChoice>& recipes,
                  const std::string& level_code, const std::string& chosen) {
  const DifficultyLevel* own_level = FindLevelByCode(level_code);
  std::vector<std::string> order;
  if (own_level != nullptr) order.emplace_back(own_level->name);
  order.emplace_back(kOwnGroup);
  for (const DifficultyLevel& level : kDifficultyLevels) {
    if (&level != own_level) order.emplace_back(level.name);
  }
  Data groups = Data::type::list;
  for (const std::string& group : order) {
    Data options = Data::type::list;
    for (const PaperComposer::RecipeChoice& choice : recipes) {
      const std::string of = choice.own ? kOwnGroup : choice.level_name;
      if (of != group) continue;
      Data entry;
      entry.set("name", choice.name);
      entry.set("label", OptionLabel(choice));
      entry.set("selected", choice.name == chosen);
      options.push_back(entry);
    }
    if (options.is_empty_list()) continue;
    Data entry;
    entry.set("label", group);
    entry.set("recipes", options);
    groups.push_back(entry);
  }
  return groups;
}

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
  return FormWith(teacher, message, {}, "");
}

WebResponse ComposePages::FormWith(const Teacher& teacher,
                                   const std::string& message,
                                   const HttpForm::Fields& chosen,
                                   const std::string& field) const {
  Data data;
  data.set("csrf", teacher.csrf_token);
  PageRenderer::SetText(&data, "message", message);
  PageRenderer::SetText(&data, "field", field);
  data.set("available", composer_->Available());
  data.set("groups",
           RecipeGroups(composer_->Recipes(teacher.username),
                        teacher.level_code, Chosen(chosen, "recipe")));
  const std::string versions_chosen = Chosen(chosen, "versions");
  Data versions = Data::type::list;
  for (int n = 1; n <= kMostVersions; ++n) {
    Data entry;
    entry.set("n", std::to_string(n));
    entry.set("letters", std::string(kVersionLetters, n));
    entry.set("selected", versions_chosen == std::to_string(n));
    versions.push_back(entry);
  }
  data.set("versions", versions);
  data.set("repeats", chosen.count("repeats") != 0);
  data.set("repeats_label", std::string(PaperComposer::kAllowRepeats));
  PageRenderer::SetText(&data, "seed", Chosen(chosen, "seed"));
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
  if (recipe == form.end() || recipe->second.empty()) {
    return FormWith(teacher, "请选择组卷方案", form, "recipe");
  }
  if (versions == 0) {
    return FormWith(teacher, "请选择版本数（1 到 4 个）", form, "versions");
  }
  const std::string seed = Chosen(form, "seed");
  if (!seed.empty() && !PaperComposer::IsSeed(seed)) {
    return FormWith(teacher, std::string(PaperComposer::kBadSeed), form,
                    "seed");
  }
  const PaperAllowance::Limits& limits = allowance_->limits();
  const int saved = SavedPapers(teacher.username);
  if (saved + versions > limits.quota) {
    return FormWith(
        teacher,
        "已保存 " + std::to_string(saved) + " 份试卷，每位老师至多 " +
            std::to_string(limits.quota) + " 份，无法再组卷；请联系管理员",
        form, "");
  }
  std::int64_t retry_after = 0;
  if (!allowance_->Take(teacher.username, versions, &retry_after)) {
    WebResponse refused = FormWith(
        teacher,
        "每小时至多组 " + std::to_string(limits.per_hour) + " 份试卷，请在 " +
            std::to_string((retry_after + 59) / 60) + " 分钟后再试",
        form, "");
    refused.status = 429;
    refused.headers.emplace_back("Retry-After", std::to_string(retry_after));
    return refused;
  }
  // The check box sends its field only when it is ticked.
  const bool allow_repeats = form.find("repeats") != form.end();
  std::vector<std::string> stamps;
  std::string message;
  if (!composer_->Compose(teacher.username, recipe->second, versions,
                          allow_repeats, seed, &stamps, &message)) {
    // A refusal that offers repeats leads to their check box.
    const bool offers_repeats =
        message.find(PaperComposer::kAllowRepeats) != std::string::npos;
    return FormWith(teacher, message, form,
                    offers_repeats ? "repeats" : "recipe");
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
