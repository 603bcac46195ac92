#include "web/command_composer.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "web/child_process.h"
#include "web/paper_library.h"

namespace {

constexpr auto kListTime = std::chrono::seconds(10);
constexpr auto kComposeTime = std::chrono::seconds(60);
constexpr std::size_t kMostOutput = 1 << 20;
constexpr char kCannotRun[] = "组卷程序未能运行，请联系管理员";
// The choice of a teacher's own recipe N is "mine-N".
const std::string kOwnPrefix = "mine-";

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The time stamp of a printed paper path ".../20261222_101010.txt", or
// empty.
std::string StampOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!name.ends_with(".txt")) return {};
  name.remove_suffix(4);
  return PaperLibrary::IsStamp(name) ? std::string(name) : std::string();
}

}  // namespace

CommandComposer::CommandComposer(std::string papers_program,
                                 const TeacherRecipes* own_recipes)
    : papers_program_(std::move(papers_program)), own_recipes_(own_recipes) {
  std::vector<RecipeChoice> recipes;
  available_ = ListBuiltIn(&recipes) && !recipes.empty();
}

bool CommandComposer::ListBuiltIn(std::vector<RecipeChoice>* recipes) const {
  const ChildProcess::Result result =
      ChildProcess::Run({papers_program_, "recipes"}, kListTime, kMostOutput);
  if (!result.ran || result.exit_status != 0) return false;
  for (std::string_view line : Split(result.out, '\n')) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() < 4 || fields[0].empty()) continue;
    recipes->push_back({std::string(fields[0]), std::string(fields[1]),
                        std::string(fields[2]), std::string(fields[3])});
  }
  return true;
}

std::vector<PaperComposer::RecipeChoice> CommandComposer::Recipes(
    const std::string& username) {
  std::vector<RecipeChoice> recipes;
  if (!available_) return recipes;
  ListBuiltIn(&recipes);
  if (own_recipes_ == nullptr) return recipes;
  for (const TeacherRecipes::Entry& entry : own_recipes_->List(username)) {
    RecipeChoice choice;
    choice.name = kOwnPrefix + std::to_string(entry.id);
    choice.level_name = "我的方案";
    choice.summary = entry.title;
    choice.own = true;
    recipes.push_back(std::move(choice));
  }
  return recipes;
}

std::string CommandComposer::RecipeArgument(const std::string& username,
                                            const std::string& recipe) {
  if (recipe.starts_with(kOwnPrefix)) {
    const int id = TeacherRecipes::IdOf(recipe.substr(kOwnPrefix.size()));
    if (own_recipes_ == nullptr || id == 0) return {};
    Recipe unused;
    return own_recipes_->Read(username, id, &unused)
               ? own_recipes_->PathOf(username, id)
               : std::string();
  }
  for (const RecipeChoice& choice : Recipes(username)) {
    if (!choice.own && choice.name == recipe) return recipe;
  }
  return {};
}

bool CommandComposer::Compose(const std::string& username,
                              const std::string& recipe, int versions,
                              bool allow_repeats,
                              std::vector<std::string>* stamps,
                              std::string* message) {
  const std::string argument = RecipeArgument(username, recipe);
  if (argument.empty() || versions < 1 || versions > 4) {
    *message = "没有这个组卷方案";
    return false;
  }
  std::vector<std::string> command = {
      papers_program_, "compose",    username,
      argument,        "--versions", std::to_string(versions)};
  if (allow_repeats) command.emplace_back("--allow-repeats");
  const ChildProcess::Result result =
      ChildProcess::Run(command, kComposeTime, kMostOutput);
  if (!result.ran) {
    *message = kCannotRun;
    return false;
  }
  if (result.exit_status != 0) {
    *message = result.err.empty() ? std::string(kCannotRun) : result.err;
    return false;
  }
  stamps->clear();
  for (std::string_view line : Split(result.out, '\n')) {
    std::string stamp = StampOfPath(line);
    if (!stamp.empty()) stamps->push_back(std::move(stamp));
  }
  if (stamps->empty()) {
    *message = kCannotRun;
    return false;
  }
  return true;
}
