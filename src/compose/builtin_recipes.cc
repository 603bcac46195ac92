/*
 * Finds the recipe directory relative to the running program and turns its files into names and
 * names back into paths. List strips the suffix that PathOf appends, so a listed name leads back
 * to its file. An empty directory path, which ForRunningProgram returns on failure, gets its own
 * message from List.
 */
#include "compose/builtin_recipes.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kRecipeSuffix = ".toml";
constexpr std::string_view kCannotList = "无法读取内置方案目录 ";
constexpr std::string_view kReasonColon = "：";
constexpr std::string_view kNoDirectory =
    "找不到内置方案目录：无法得知本程序所在的位置";
constexpr char kSelf[] = "/proc/self/exe";

}  // namespace

std::string BuiltinRecipes::ForRunningProgram(
    Env* env, const std::string& relative_directory) {
  std::string self;
  Env::Error error;
  if (!env->ReadLink(kSelf, &self, &error)) return "";
  // The slash is kept: /opt/x/bin/tool with ../share gives /opt/x/bin/../share. Without a slash,
  // npos + 1 wraps to 0 and the prefix is empty.
  return self.substr(0, self.rfind('/') + 1) + relative_directory;
}

bool BuiltinRecipes::IsName(const std::string& argument) {
  return !std::string_view(argument).ends_with(kRecipeSuffix) &&
         argument.find('/') == std::string::npos;
}

bool BuiltinRecipes::List(std::vector<std::string>* names,
                          std::string* error) const {
  std::vector<Env::DirectoryEntry> entries;
  Env::Error env_error;
  if (directory_.empty()) {
    *error = std::string(kNoDirectory);
    return false;
  }
  if (!env_->ListDirectory(directory_, &entries, &env_error)) {
    *error = std::string(kCannotList) + directory_ + std::string(kReasonColon) +
             std::strerror(env_error.number);
    return false;
  }
  // Cleared only once the listing succeeded, so a failure leaves the caller's names as they were.
  names->clear();
  for (const Env::DirectoryEntry& entry : entries) {
    const std::string_view name = entry.name;
    if (name.size() <= kRecipeSuffix.size() || !name.ends_with(kRecipeSuffix) ||
        name.front() == '.' || entry.type == Env::EntryType::kDirectory) {
      continue;
    }
    names->emplace_back(name.substr(0, name.size() - kRecipeSuffix.size()));
  }
  std::sort(names->begin(), names->end());
  return true;
}

std::string BuiltinRecipes::PathOf(const std::string& name) const {
  return directory_ + "/" + name + std::string(kRecipeSuffix);
}
