#include "web/teacher_recipes.h"

#include <cerrno>

#include "compose/recipe_reader.h"
#include "store/file_manager.h"

namespace {

constexpr char kTooMany[] = "自己的组卷方案最多 50 个，请先修改已有的方案";
constexpr char kNotSaved[] = "方案未能保存，请稍后再试或联系管理员";
constexpr mode_t kRecipeMode = 0644;

}  // namespace

TeacherRecipes::TeacherRecipes(Env* env) : env_(env) {}

int TeacherRecipes::IdOf(const std::string& text) {
  // Two characters at most rules out overflow, and refusing a leading zero gives each number one
  // spelling. "12" goes through 1 to 12, while "51" exceeds the limit and gives 0.
  if (text.empty() || text.size() > 2 || text[0] == '0') return 0;
  int id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    id = id * 10 + (c - '0');
  }
  return id <= kMaxRecipes ? id : 0;
}

std::string TeacherRecipes::PathOf(const std::string& username, int id) const {
  FileManager store(env_);
  return store.TeacherDirectory(username) + "/recipe-" + std::to_string(id) +
         ".toml";
}

bool TeacherRecipes::Read(const std::string& username, int id,
                          Recipe* recipe) const {
  return Read(username, id, recipe, nullptr);
}

bool TeacherRecipes::Read(const std::string& username, int id, Recipe* recipe,
                          std::string* description) const {
  if (id < 1 || id > kMaxRecipes) return false;
  std::string error;
  return RecipeReader::ReadFile(env_, PathOf(username, id), recipe, description,
                                &error);
}

std::vector<TeacherRecipes::Entry> TeacherRecipes::List(
    const std::string& username) const {
  std::vector<Entry> entries;
  for (int id = 1; id <= kMaxRecipes; ++id) {
    Env::FileInfo info;
    Env::Error error;
    const std::string path = PathOf(username, id);
    // A missing number is a gap and not the end of the list, so the search goes on.
    if (!env_->Stat(path, /*follow_links=*/false, &info, &error)) continue;
    Recipe recipe;
    // A file the reader refuses is left out of the list, but its number stays taken.
    if (Read(username, id, &recipe))
      entries.push_back({id, recipe.title, path});
  }
  return entries;
}

bool TeacherRecipes::Save(const std::string& username, const std::string& toml,
                          int* id, std::string* error) const {
  FileManager store(env_);
  store.CreateUserDirectory(username);
  Env::WriteOptions options;
  options.mode = kRecipeMode;
  Env::Error failure;
  if (*id != 0) {
    options.replace = true;
    if (!env_->WriteFileAtomically(PathOf(username, *id), toml, options,
                                   &failure)) {
      *error = kNotSaved;
      return false;
    }
    return true;
  }
  // A new recipe takes the first free number; one taken meanwhile by
  // another save is never replaced.
  options.replace = false;
  for (int candidate = 1; candidate <= kMaxRecipes; ++candidate) {
    if (env_->WriteFileAtomically(PathOf(username, candidate), toml, options,
                                  &failure)) {
      *id = candidate;
      return true;
    }
    // EEXIST means the number is taken, so the next is tried: with 1 and 2 in use, *id becomes 3.
    // Any other failure ends the search.
    if (failure.number != EEXIST) {
      *error = kNotSaved;
      return false;
    }
  }
  *error = kTooMany;
  return false;
}

bool TeacherRecipes::Remove(const std::string& username, int id,
                            std::string* error) const {
  error->clear();
  if (id <= 0) return false;
  const std::string path = PathOf(username, id);
  Env::FileInfo info;
  Env::Error failure;
  if (!env_->Stat(path, /*follow_links=*/false, &info, &failure) ||
      info.type == Env::EntryType::kDirectory) {
    return false;
  }
  if (!env_->RemoveFile(path, &failure)) {
    *error = failure.message;
    return false;
  }
  return true;
}
