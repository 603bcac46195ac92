#include "papers_compose.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "accounts/accounts_file.h"
#include "accounts/difficulty_level.h"
#include "accounts/school_grade.h"
#include "classes/class_store.h"
#include "compose/builtin_recipes.h"
#include "compose/question_composer.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "os/console_output.h"
#include "papers_usage.h"
#include "store/file_manager.h"
#include "store/paper_format.h"
#include "store/paper_outline.h"

namespace {

// Bounds the index into kVersionLetters, so the letters must number at least this many. The text
// of kBadVersions states the same limit and has to change with it.
constexpr int kMaxVersions = 4;
constexpr char kVersionLetters[] = "ABCD";

// ---- Usage errors. ----
constexpr std::string_view kComposeArgs =
    "错误：compose 需要用户名和方案：varneth-papers compose 用户名 方案 "
    "[--versions N] [--seed S] [--allow-repeats]\n";
constexpr std::string_view kRecipesArgs = "错误：recipes 不需要参数\n";
constexpr std::string_view kUnknownOption = "错误：compose 不认识的选项: ";
constexpr std::string_view kOptionTwice = "错误：选项只能给出一次: ";
constexpr std::string_view kNoValue = "错误：选项后面需要一个值: ";
constexpr std::string_view kBadVersions =
    "错误：--versions 应为 1 到 4 之间的整数: ";
constexpr std::string_view kBadSeed =
    "错误：--seed 应为 0 到 18446744073709551615 之间的整数: ";
constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
// ---- Refusals and failures. ----
constexpr std::string_view kErrorPrefix = "错误：";
constexpr std::string_view kNoAccountIn = "错误：账户设置 ";
constexpr std::string_view kNoAccountMiddle = " 中没有用户“";
constexpr std::string_view kNoAccountAfter = "”，无法为其组卷\n";
constexpr std::string_view kNoBuiltin = "错误：没有名为“";
constexpr std::string_view kNoBuiltinAfter =
    "”的内置方案；varneth-papers recipes 列出全部内置方案，"
    "自己的方案文件须以 .toml 结尾\n";
constexpr std::string_view kSectionAt = "错误：第 ";
constexpr std::string_view kSectionMiddle = " 节“";
constexpr std::string_view kExhaustedNeed = "”的新题不够：版本 ";
constexpr std::string_view kExhaustedNeedAfter = " 需要 ";
constexpr std::string_view kExhaustedLeft = " 道，只剩 ";
constexpr std::string_view kExhaustedSaved =
    " 道与已保存的试卷和本次的题目都不重复；未保存任何试卷。"
    "加 --allow-repeats 可允许与已保存的试卷重复\n";
constexpr std::string_view kExhaustedWithin =
    " 道与本次的题目不重复；未保存任何试卷\n";
constexpr std::string_view kComposerBug =
    "错误：组卷出错（程序缺陷），未保存任何试卷：";
constexpr std::string_view kSameTwice = "同一道题出现了两次：";
constexpr std::string_view kNotSaved = "错误：试卷未能全部保存，已保存的 ";
constexpr std::string_view kSameTitle = "错误：有几个内置方案的标题都是“";
constexpr std::string_view kSameTitleAfter = "”：";
constexpr std::string_view kSameTitleEnd = "；请改用其中一个的名字\n";
constexpr std::string_view kNameSeparator = "、";
constexpr std::string_view kNoSetting = "错误：找不到账户设置文件 ";
constexpr std::string_view kNoSettingLooked = "（找的是 ";
constexpr std::string_view kNoSettingAfter =
    "）；请在存放账户设置的文件夹中运行（先 cd 到那里），"
    "或用环境变量 VARNETH_ACCOUNTS 指明账户设置文件的路径\n";
constexpr std::string_view kNotSavedAfter = " 份已删除\n";
constexpr std::string_view kClassWithVersions =
    "错误：--class 不能与 --versions 同用：班级的每名学生各得一份试卷\n";
constexpr std::string_view kNoSuchClass = "错误：没有这个班级: ";
constexpr std::string_view kEmptyClass = "错误：班级中没有学生: ";
constexpr std::string_view kSectionTooSmall = "”的题目不够一份试卷：需要 ";
constexpr std::string_view kSectionTooSmallAfter = " 道，只有 ";
constexpr std::string_view kNotDistinct =
    "错误：方案的题目太少，无法为每名学生出不同的试卷；未保存任何试卷\n";
constexpr std::string_view kSetLine = "套卷 ";
constexpr std::string_view kFollowUpArgs =
    "错误：巩固练习只需要用户名：varneth-papers compose 用户名 --follow-up "
    "套卷 [--pupil 学号] [--count N] [--seed S]\n";
constexpr std::string_view kFollowUpOnly =
    "错误：--pupil、--count 和 --class-each 只用于 --follow-up\n";
constexpr std::string_view kFollowUpAlone =
    "错误：--follow-up 不能与 --class 或 --versions 同用，--class-each 不能与 "
    "--pupil 同用\n";
constexpr std::string_view kBadCount =
    "错误：--count 应为 1 到 200 之间的整数: ";
constexpr std::string_view kNoSuchSet = "错误：没有这个套卷: ";
constexpr std::string_view kNoSuchPupil = "错误：套卷中没有这名学生: ";
constexpr std::string_view kSetRecipeChanged =
    "错误：套卷的方案已改变，各大题与套卷的试卷对不上: ";
constexpr std::string_view kUnreadSetPaper = "错误：无法读取套卷的试卷 ";
constexpr std::string_view kFollowUpTitle = "（巩固练习）";
constexpr int kMaxFollowUpCount = 200;
// How often a pupil's paper is drawn again when it came out the same as an
// earlier pupil's.
constexpr int kDistinctAttempts = 50;

// Where varneth-papers finds the built-in recipes, relative to its own
// directory.
#ifndef VARNETH_RECIPES_DIR
#define VARNETH_RECIPES_DIR "../share/varneth/recipes"
#endif

// What the compose command line asks for.
struct ComposeRequest {
  std::string username;
  std::string recipe;
  int versions = 1;
  bool has_seed = false;
  std::uint64_t seed = 0;
  bool allow_repeats = false;
  bool for_class = false;
  std::string class_name;   // with for_class
  std::string follow_up;    // the set a follow-up paper follows
  std::string pupil;        // with follow_up: one pupil's misses only
  int count = 0;            // with follow_up: 0 for the recipe's count
  bool class_each = false;  // with follow_up: one paper per pupil
};

// Leaves the output text and the list of saved papers empty, so a refusal never names a paper.
ComposeOutcome Refuse(int status, std::string message) {
  ComposeOutcome outcome;
  outcome.status = status;
  outcome.err = std::move(message);
  return outcome;
}

// Builds message, argument and usage hint. An empty argument still gets its line feed when the
// message expects one: --seed followed by "" ends the line after the colon, while kComposeArgs
// with "" gains no blank line.
ComposeOutcome UsageError(std::string_view message, std::string_view argument) {
  std::string err(message);
  if (!argument.empty() || !message.ends_with('\n')) {
    err.append(argument).append("\n");
  }
  return Refuse(kComposeUsage, err.append(kPapersUsageHint));
}

// Reads a plain decimal number of at most `max`. Signs, spaces and an empty text are refused,
// leading zeros are accepted ("004" gives 4). After a false return *value may already hold a
// number, so callers must not use it.
bool ParseCount(std::string_view text, std::uint64_t max,
                std::uint64_t* value) {
  // UINT64_MAX has 20 digits, so anything longer is refused, even when it is only padded with
  // zeros.
  if (text.empty() || text.size() > 20 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const char* const end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, *value);
  // Twenty digits can still overflow: 99999999999999999999 makes from_chars report an error. With
  // a `max` of 4, "5" converts without error and fails only at the last comparison.
  return error == std::errc() && at == end && *value <= max;
}

// Reads one option with its value at args[*i]; false with *failure set on
// a usage error.
bool ReadOption(const std::vector<std::string>& args, std::size_t* i,
                ComposeRequest* request, std::vector<std::string>* seen,
                ComposeOutcome* failure) {
  const std::string& option = args[*i];
  if (option != "--versions" && option != "--seed" &&
      option != "--allow-repeats" && option != "--class" &&
      option != "--follow-up" && option != "--pupil" && option != "--count" &&
      option != "--class-each") {
    *failure = UsageError(kUnknownOption, option);
    return false;
  }
  if (std::find(seen->begin(), seen->end(), option) != seen->end()) {
    *failure = UsageError(kOptionTwice, option);
    return false;
  }
  seen->push_back(option);
  if (option == "--allow-repeats") {
    request->allow_repeats = true;
    return true;
  }
  if (option == "--class-each") {
    request->class_each = true;
    return true;
  }
  if (*i + 1 >= args.size()) {
    *failure = UsageError(kNoValue, option);
    return false;
  }
  const std::string& value = args[++*i];
  std::uint64_t number = 0;
  if (option == "--class") {
    request->for_class = true;
    request->class_name = value;
    return true;
  }
  if (option == "--follow-up") {
    request->follow_up = value;
    return true;
  }
  if (option == "--pupil") {
    request->pupil = value;
    return true;
  }
  if (option == "--count") {
    if (!ParseCount(value, kMaxFollowUpCount, &number) || number == 0) {
      *failure = UsageError(kBadCount, value);
      return false;
    }
    request->count = static_cast<int>(number);
    return true;
  }
  if (option == "--versions") {
    if (!ParseCount(value, kMaxVersions, &number) || number == 0) {
      *failure = UsageError(kBadVersions, value);
      return false;
    }
    request->versions = static_cast<int>(number);
    return true;
  }
  if (!ParseCount(value, UINT64_MAX, &number)) {
    *failure = UsageError(kBadSeed, value);
    return false;
  }
  request->has_seed = true;
  request->seed = number;
  return true;
}

bool ParseRequest(const std::vector<std::string>& args, ComposeRequest* request,
                  ComposeOutcome* failure) {
  std::vector<std::string> positional;
  std::vector<std::string> seen;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!options_ended && args[i] == "--") {
      // The rest are operands: a user name may begin with "-".
      options_ended = true;
    } else if (!options_ended && args[i].starts_with("-") && args[i] != "-") {
      if (!ReadOption(args, &i, request, &seen, failure)) return false;
    } else {
      positional.push_back(args[i]);
    }
  }
  const bool follow_up = !request->follow_up.empty();
  if ((!request->pupil.empty() || request->count > 0 || request->class_each) &&
      !follow_up) {
    *failure = UsageError(kFollowUpOnly, "");
    return false;
  }
  if (follow_up && (request->for_class || request->versions > 1 ||
                    (request->class_each && !request->pupil.empty()))) {
    *failure = UsageError(kFollowUpAlone, "");
    return false;
  }
  if (positional.size() != (follow_up ? 1u : 2u)) {
    *failure = UsageError(follow_up ? kFollowUpArgs : kComposeArgs, "");
    return false;
  }
  if (request->for_class &&
      std::find(seen.begin(), seen.end(), "--versions") != seen.end()) {
    *failure = UsageError(kClassWithVersions, "");
    return false;
  }
  request->username = positional[0];
  if (!follow_up) request->recipe = positional[1];
  std::string reason;
  if (!AccountsFile::IsValidUsername(request->username, &reason)) {
    *failure = UsageError(kInvalidUsername, request->username);
    return false;
  }
  return true;
}

// `path` made absolute against the working directory, for a message; as
// it stands when the working directory cannot be told.
std::string AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? path : (cwd / path).lexically_normal().string();
}

// False with *failure set when `username` has no account in the setting,
// or the setting cannot be used.
bool CheckAccount(const ComposeSetting& setting, const std::string& username,
                  ComposeOutcome* failure) {
  AccountsFile accounts(setting.accounts_path, setting.env);
  std::string error;
  Env::FileInfo info;
  Env::Error stat_error;
  if (!setting.env->Stat(setting.accounts_path, /*follow_links=*/true, &info,
                         &stat_error) &&
      stat_error.number == ENOENT) {
    // Run in another folder: say where it looked, and how to point to the
    // setting, rather than advise making a second set of accounts.
    *failure =
        Refuse(kComposeUsage, std::string(kNoSetting) + setting.accounts_path +
                                  std::string(kNoSettingLooked) +
                                  AbsolutePath(setting.accounts_path) +
                                  std::string(kNoSettingAfter));
    return false;
  }
  if (!accounts.Load(&error)) {
    *failure = Refuse(kComposeUsage, std::string(kErrorPrefix) + error + "\n");
    return false;
  }
  for (const AccountsFile::Account& account : accounts.accounts()) {
    if (account.username == username) return true;
  }
  *failure = Refuse(kComposeRefused,
                    std::string(kNoAccountIn) + setting.accounts_path +
                        std::string(kNoAccountMiddle) + username +
                        std::string(kNoAccountAfter));
  return false;
}

// `text` without the spaces, tabs and line ends around it.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The name of the built-in recipe whose title is `title` (both trimmed)
// in *name. False when none has it; false with *ambiguous and *failure set
// when several have it (naming them all).
bool BuiltinOfTitle(const ComposeSetting& setting, const std::string& title,
                    std::string* name, bool* ambiguous,
                    ComposeOutcome* failure) {
  *ambiguous = false;
  const std::string_view wanted = Trimmed(title);
  if (wanted.empty()) return false;
  const BuiltinRecipes builtins(setting.env, setting.recipes_directory);
  std::vector<std::string> names;
  std::string error;
  if (builtins.directory().empty() || !builtins.List(&names, &error)) {
    return false;
  }
  std::vector<std::string> matches;
  for (const std::string& candidate : names) {
    Recipe recipe;
    if (RecipeReader::ReadFile(setting.env, builtins.PathOf(candidate), &recipe,
                               nullptr, &error) &&
        Trimmed(recipe.title) == wanted) {
      matches.push_back(candidate);
    }
  }
  if (matches.size() == 1) {
    *name = matches.front();
    return true;
  }
  if (matches.size() > 1) {
    *ambiguous = true;
    std::string listed;
    for (const std::string& match : matches) {
      if (!listed.empty()) listed += kNameSeparator;
      listed += match;
    }
    *failure =
        Refuse(kComposeUsage, std::string(kSameTitle) + std::string(wanted) +
                                  std::string(kSameTitleAfter) + listed +
                                  std::string(kSameTitleEnd));
  }
  return false;
}

// Reads the recipe `argument` names: a built-in recipe by its name, else
// by its title, else the file at that path.
bool ReadRecipe(const ComposeSetting& setting, const std::string& argument,
                Recipe* recipe, ComposeOutcome* failure) {
  std::string path = argument;
  if (BuiltinRecipes::IsName(argument)) {
    const BuiltinRecipes builtins(setting.env, setting.recipes_directory);
    path = builtins.PathOf(argument);
    Env::FileInfo info;
    Env::Error error;
    std::string titled;
    bool ambiguous = false;
    // Without a directory of built-in recipes (the program's own path
    // could not be read) no name is one.
    if (!argument.empty() && !builtins.directory().empty() &&
        !setting.env->Stat(path, /*follow_links=*/true, &info, &error)) {
      if (BuiltinOfTitle(setting, argument, &titled, &ambiguous, failure)) {
        path = builtins.PathOf(titled);
      } else if (ambiguous) {
        return false;
      }
    }
    if (argument.empty() || builtins.directory().empty() ||
        !setting.env->Stat(path, /*follow_links=*/true, &info, &error)) {
      *failure = Refuse(kComposeUsage, std::string(kNoBuiltin) + argument +
                                           std::string(kNoBuiltinAfter));
      return false;
    }
  }
  std::string error;
  if (!RecipeReader::ReadFile(setting.env, path, recipe, nullptr, &error)) {
    *failure = Refuse(kComposeUsage, std::string(kErrorPrefix) + error + "\n");
    return false;
  }
  for (std::size_t s = 0; s < recipe->sections.size(); ++s) {
    if (!QuestionComposer::CheckFeasible(recipe->level, recipe->sections[s],
                                         static_cast<int>(s + 1), &error)) {
      *failure =
          Refuse(kComposeUsage, std::string(kErrorPrefix) + error + "\n");
      return false;
    }
  }
  return true;
}

// Joins two 32-bit draws into one seed: a high half of 1 and a low half of 2 give 4294967298. The
// cast must come before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t FreshSeed() {
  std::random_device device;
  return static_cast<std::uint64_t>(device()) << 32 | device();
}

// The questions of the papers being composed, and the keys they may no
// longer take.
struct Composition {
  // Both members carry on from section to section and from version to version, so the order of
  // composing is part of the result: version B depends on what version A drew.
  RecipeRandom random;
  QuestionComposer::TakenKeys taken;
  explicit Composition(std::uint64_t seed) : random(seed) {}
};

// `number` counts sections from 1 but `version` counts from 0: number 2 with version 1 speaks of
// section 2 of version B.
std::string ExhaustedMessage(const RecipeSection& section, int number,
                             int version, long fresh_left, bool allow_repeats) {
  return std::string(kSectionAt) + std::to_string(number) +
         std::string(kSectionMiddle) + section.heading +
         std::string(kExhaustedNeed) + kVersionLetters[version] +
         std::string(kExhaustedNeedAfter) + std::to_string(section.count) +
         std::string(kExhaustedLeft) + std::to_string(fresh_left) +
         std::string(allow_repeats ? kExhaustedWithin : kExhaustedSaved);
}

// Composes version `version` of `recipe` into *sections.
bool ComposeVersion(const Recipe& recipe, int version, bool allow_repeats,
                    Composition* composition,
                    std::vector<PaperSection>* sections,
                    ComposeOutcome* failure) {
  std::unordered_set<std::string> keys;
  for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
    const RecipeSection& rules = recipe.sections[s];
    const int number = static_cast<int>(s + 1);
    PaperSection section;
    section.heading = rules.heading;
    section.points = rules.points;
    section.space_mm = rules.space_mm;
    section.layout = rules.layout;
    long fresh_left = 0;
    std::string error;
    switch (QuestionComposer::ComposeSection(
        recipe.level, rules, number, rules.count, &composition->random,
        &composition->taken, &section.questions, &fresh_left, &error)) {
      case QuestionComposer::Outcome::kComposed:
        break;
      case QuestionComposer::Outcome::kExhausted:
        *failure = Refuse(kComposeRefused,
                          ExhaustedMessage(rules, number, version, fresh_left,
                                           allow_repeats));
        return false;
      case QuestionComposer::Outcome::kInfeasible:
        *failure =
            Refuse(kComposeUsage, std::string(kErrorPrefix) + error + "\n");
        return false;
      case QuestionComposer::Outcome::kInternalBug:
        *failure = Refuse(kComposeNotWritten,
                          std::string(kComposerBug) + error + "\n");
        return false;
    }
    // The composer promised fresh questions: one given twice is its bug,
    // and is never saved.
    for (const std::string& question : section.questions) {
      if (keys.count(QuestionComposer::QuestionKey(rules, question)) != 0) {
        *failure = Refuse(kComposeNotWritten, std::string(kComposerBug) +
                                                  std::string(kSameTwice) +
                                                  question + "\n");
        return false;
      }
      // Under either rule of swapped questions, for the sections after.
      QuestionComposer::TakenKeys both;
      QuestionComposer::TakeSaved(question, &both);
      keys.insert(both.begin(), both.end());
      QuestionComposer::TakeSaved(question, &composition->taken);
    }
    sections->push_back(std::move(section));
  }
  return true;
}

// The design of version `version` of `versions` composed together.
PaperDesign DesignOf(const Recipe& recipe, int version, int versions,
                     std::uint64_t seed) {
  PaperDesign design;
  design.title = recipe.title;
  design.level = recipe.level;
  design.version = std::string(1, kVersionLetters[version]);
  design.version_count = versions;
  design.seed = seed;
  design.layout = recipe.layout;
  design.paper = recipe.paper;
  design.school = recipe.school;
  design.grade = recipe.grade;
  design.minutes = recipe.minutes;
  return design;
}

// Saves every version, or none: a failed save removes those saved before.
bool SaveVersions(FileManager& manager, const ComposeRequest& request,
                  const Recipe& recipe, std::uint64_t seed,
                  const std::vector<std::vector<PaperSection>>& versions,
                  ComposeOutcome* outcome) {
  for (std::size_t v = 0; v < versions.size(); ++v) {
    std::string path;
    if (!manager.SaveDesignedPaper(
            request.username,
            DesignOf(recipe, static_cast<int>(v),
                     static_cast<int>(versions.size()), seed),
            versions[v], &path)) {
      for (const std::string& saved : outcome->saved) {
        manager.RemovePaper(saved);
      }
      const std::size_t removed = outcome->saved.size();
      outcome->saved.clear();
      outcome->out.clear();
      outcome->status = kComposeNotWritten;
      if (removed > 0) {
        outcome->err = std::string(kNotSaved) + std::to_string(removed) +
                       std::string(kNotSavedAfter);
      }
      return false;
    }
    outcome->saved.push_back(path);
    outcome->out.append(path).append("\n");
  }
  return true;
}

// ---- Class sets. ----

// Draws `count` questions of section `number` of `rules` into *questions,
// avoiding *avoid (the neighbour's questions) while that leaves enough and
// taking the fewest of them otherwise; never a question of *own (this
// paper's so far), to which every question drawn is added. Then shuffles
// the section, so that the neighbour's questions are not all at its end.
bool DrawPupilSection(const Recipe& recipe, const RecipeSection& rules,
                      int number, RecipeRandom* random,
                      const QuestionComposer::TakenKeys& avoid,
                      QuestionComposer::TakenKeys* own,
                      std::vector<std::string>* questions,
                      ComposeOutcome* failure) {
  QuestionComposer::TakenKeys taken = *own;
  for (const std::string& key : avoid) taken.Insert(key);
  long fresh_left = 0;
  std::string error;
  int wanted = rules.count;
  for (int pass = 0; pass < 2 && wanted > 0; ++pass) {
    if (pass == 1) taken = *own;  // the neighbour's questions now may come
    const std::size_t before = questions->size();
    QuestionComposer::Outcome outcome = QuestionComposer::ComposeSection(
        recipe.level, rules, number, wanted, random, &taken, questions,
        &fresh_left, &error);
    if (outcome == QuestionComposer::Outcome::kExhausted && pass == 0 &&
        fresh_left > 0) {
      outcome = QuestionComposer::ComposeSection(
          recipe.level, rules, number, static_cast<int>(fresh_left), random,
          &taken, questions, &fresh_left, &error);
    }
    switch (outcome) {
      case QuestionComposer::Outcome::kComposed:
        break;
      case QuestionComposer::Outcome::kExhausted:
        if (pass == 0) continue;
        *failure = Refuse(
            kComposeRefused,
            std::string(kSectionAt) + std::to_string(number) +
                std::string(kSectionMiddle) + rules.heading +
                std::string(kSectionTooSmall) + std::to_string(rules.count) +
                std::string(kSectionTooSmallAfter) +
                std::to_string(questions->size() + fresh_left) + "\n");
        return false;
      case QuestionComposer::Outcome::kInfeasible:
        *failure =
            Refuse(kComposeUsage, std::string(kErrorPrefix) + error + "\n");
        return false;
      case QuestionComposer::Outcome::kInternalBug:
        *failure = Refuse(kComposeNotWritten,
                          std::string(kComposerBug) + error + "\n");
        return false;
    }
    for (std::size_t q = before; q < questions->size(); ++q) {
      QuestionComposer::TakeSaved((*questions)[q], own);
    }
    wanted = rules.count - static_cast<int>(questions->size());
  }
  for (std::size_t q = questions->size(); q > 1; --q) {
    const long other = random->Uniform(0, static_cast<long>(q - 1));
    std::swap((*questions)[q - 1],
              (*questions)[static_cast<std::size_t>(other)]);
  }
  return true;
}

// Composes one paper per pupil into *papers: each differs from every other
// as a whole, and shares with the pupil before it as few questions as the
// recipe allows.
bool ComposeClassPapers(const Recipe& recipe, std::size_t pupils,
                        RecipeRandom* random,
                        std::vector<std::vector<PaperSection>>* papers,
                        ComposeOutcome* failure) {
  std::set<std::vector<std::string>> made;
  QuestionComposer::TakenKeys previous;
  for (std::size_t p = 0; p < pupils; ++p) {
    bool distinct = false;
    for (int attempt = 0; attempt < kDistinctAttempts && !distinct; ++attempt) {
      std::vector<PaperSection> sections;
      std::vector<std::string> all;
      QuestionComposer::TakenKeys own;
      for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
        const RecipeSection& rules = recipe.sections[s];
        PaperSection section;
        section.heading = rules.heading;
        section.points = rules.points;
        section.space_mm = rules.space_mm;
        if (!DrawPupilSection(recipe, rules, static_cast<int>(s + 1), random,
                              previous, &own, &section.questions, failure)) {
          return false;
        }
        all.insert(all.end(), section.questions.begin(),
                   section.questions.end());
        sections.push_back(std::move(section));
      }
      if (!made.insert(all).second) continue;
      distinct = true;
      previous = own;
      papers->push_back(std::move(sections));
    }
    if (!distinct) {
      *failure = Refuse(kComposeRefused, std::string(kNotDistinct));
      return false;
    }
  }
  return true;
}

// A set id that the teacher has not used: "S" and the stamp of now, with
// "-2", "-3", ... when it is taken.
bool FreeSetId(const ComposeSetting& setting, const std::string& username,
               ClassStore* store, std::string* id, std::string* error) {
  std::string stamp;
  if (!setting.env->LocalStamp(setting.env->NowSeconds(), &stamp)) {
    stamp = "0";
  }
  for (int n = 1;; ++n) {
    *id = "S" + stamp + (n == 1 ? "" : "-" + std::to_string(n));
    ClassStore::ClassSet unused;
    bool found = false;
    if (!store->FindSet(username, *id, &unused, &found, error)) return false;
    if (!found) return true;
  }
}

ComposeOutcome ComposeClassSet(const ComposeSetting& setting,
                               const ComposeRequest& request,
                               const Recipe& recipe, std::uint64_t seed) {
  std::string error;
  std::unique_ptr<ClassStore> store =
      ClassStore::Open(setting.class_store, &error);
  if (store == nullptr) {
    return Refuse(kComposeNotWritten, std::string(kErrorPrefix) + error + "\n");
  }
  std::vector<ClassStore::Pupil> pupils;
  bool found = false;
  if (!store->ListPupils(request.username, request.class_name, &pupils, &found,
                         &error)) {
    return Refuse(kComposeNotWritten, std::string(kErrorPrefix) + error + "\n");
  }
  if (!found || pupils.empty()) {
    return Refuse(kComposeRefused,
                  std::string(found ? kEmptyClass : kNoSuchClass) +
                      request.class_name + "\n");
  }
  RecipeRandom random(seed);
  std::vector<std::vector<PaperSection>> papers;
  ComposeOutcome failure;
  if (!ComposeClassPapers(recipe, pupils.size(), &random, &papers, &failure)) {
    return failure;
  }
  ClassStore::ClassSet set;
  if (!FreeSetId(setting, request.username, store.get(), &set.id, &error)) {
    return Refuse(kComposeNotWritten, std::string(kErrorPrefix) + error + "\n");
  }
  set.class_name = request.class_name;
  set.recipe = request.recipe;
  ComposeOutcome outcome;
  outcome.out.append(kSetLine).append(set.id).append("\n");
  FileManager manager(setting.env);
  auto take_back = [&](std::string message) {
    for (const std::string& saved : outcome.saved) manager.RemovePaper(saved);
    return Refuse(kComposeNotWritten, std::move(message));
  };
  for (std::size_t p = 0; p < pupils.size(); ++p) {
    PaperDesign design = DesignOf(recipe, 0, 1, seed);
    design.class_name = request.class_name;
    design.pupil_number = pupils[p].number;
    design.pupil_name = pupils[p].name;
    design.set_id = set.id;
    std::string path;
    if (!manager.SaveDesignedPaper(request.username, design, papers[p],
                                   &path)) {
      const std::size_t removed = outcome.saved.size();
      return take_back(removed == 0
                           ? std::string()
                           : std::string(kNotSaved) + std::to_string(removed) +
                                 std::string(kNotSavedAfter));
    }
    outcome.saved.push_back(path);
    const std::size_t slash = path.rfind('/');
    std::string stamp = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stamp.resize(stamp.size() - PaperFormat::kPaperSuffix.size());
    set.papers.push_back({stamp, pupils[p].number, pupils[p].name});
    outcome.out.append(path)
        .append("\t")
        .append(pupils[p].number)
        .append("\t")
        .append(pupils[p].name)
        .append("\n");
  }
  if (!store->AddSet(request.username, set, &error)) {
    return take_back(
        std::string(kErrorPrefix) + error + "\n" + std::string(kNotSaved) +
        std::to_string(outcome.saved.size()) + std::string(kNotSavedAfter));
  }
  outcome.set_id = set.id;
  outcome.set_teacher = request.username;
  return outcome;
}

// ---- Follow-up papers. ----

// A question missed in a set: its section, its text and how many pupils
// missed it.
struct MissedQuestion {
  int section = 0;
  std::string text;
  int misses = 0;
};

// Splits `total` among sections in proportion to `weights` (by largest
// remainder; equal weights when all are zero).
std::vector<int> Apportion(int total, std::vector<long> weights) {
  long sum = 0;
  for (long weight : weights) sum += weight;
  if (sum == 0) {
    std::fill(weights.begin(), weights.end(), 1);
    sum = static_cast<long>(weights.size());
  }
  std::vector<int> shares(weights.size(), 0);
  std::vector<std::pair<long, std::size_t>> remainders;
  int given = 0;
  for (std::size_t s = 0; s < weights.size(); ++s) {
    shares[s] = static_cast<int>(total * weights[s] / sum);
    given += shares[s];
    remainders.push_back({-(total * weights[s] % sum), s});
  }
  std::sort(remainders.begin(), remainders.end());
  for (std::size_t i = 0; given < total && i < remainders.size(); ++i) {
    if (weights[remainders[i].second] == 0) continue;
    ++shares[remainders[i].second];
    ++given;
  }
  return shares;
}

// The questions of the set's papers (of one pupil's, with request.pupil)
// that were missed, each once, most missed first; false with *failure.
bool CollectMisses(const ComposeSetting& setting, const ComposeRequest& request,
                   ClassStore* store, const ClassStore::ClassSet& set,
                   const Recipe& recipe, std::vector<MissedQuestion>* missed,
                   const ClassStore::SetPaper** pupil_paper,
                   ComposeOutcome* failure) {
  FileManager manager(setting.env);
  std::map<std::string, std::size_t> index_of_key;
  for (const ClassStore::SetPaper& paper : set.papers) {
    if (!request.pupil.empty() && paper.number != request.pupil) continue;
    *pupil_paper = &paper;
    ClassStore::PaperMarks marks;
    bool found = false;
    std::string error;
    if (!store->FindMarks(request.username, paper.paper, &marks, &found,
                          &error)) {
      *failure =
          Refuse(kComposeNotWritten, std::string(kErrorPrefix) + error + "\n");
      return false;
    }
    if (!found || marks.absent || marks.misses.empty()) continue;
    PaperOutline outline;
    PaperScanner::UnreadPaper unread;
    const std::string file = PaperFormat::PaperFileName(paper.paper);
    if (!manager.LoadPaperOutline(request.username, file, &outline, &unread) ||
        unread.step != Env::Step::kNone) {
      *failure = Refuse(kComposeRefused,
                        std::string(kUnreadSetPaper) +
                            manager.TeacherDirectory(request.username) + "/" +
                            file + "\n");
      return false;
    }
    if (outline.sections.size() != recipe.sections.size()) {
      *failure = Refuse(kComposeUsage,
                        std::string(kSetRecipeChanged) + set.recipe + "\n");
      return false;
    }
    std::vector<std::pair<int, std::string>> questions;
    for (std::size_t s = 0; s < outline.sections.size(); ++s) {
      for (const std::string& text : outline.sections[s].questions) {
        questions.push_back({static_cast<int>(s), text});
      }
    }
    for (const ClassStore::QuestionMark& miss : marks.misses) {
      if (miss.question < 1 ||
          miss.question > static_cast<int>(questions.size())) {
        continue;
      }
      const auto& [section, text] = questions[miss.question - 1];
      const std::string key =
          QuestionComposer::QuestionKey(recipe.sections[section], text);
      const auto [at, inserted] = index_of_key.emplace(key, missed->size());
      if (inserted) missed->push_back({section, text, 0});
      ++(*missed)[at->second].misses;
    }
  }
  if (!request.pupil.empty() && *pupil_paper == nullptr) {
    *failure = Refuse(kComposeRefused,
                      std::string(kNoSuchPupil) + request.pupil + "\n");
    return false;
  }
  std::stable_sort(missed->begin(), missed->end(),
                   [](const MissedQuestion& a, const MissedQuestion& b) {
                     return a.misses > b.misses;
                   });
  return true;
}

// Opens the class store of `setting` and finds in it the set that
// `request` follows up. Stores the open store in `store` and the set in
// `set` and returns true; otherwise stores the refusal in `failure` (the
// store not read: not written; no such set: refused) and returns false.
bool FindFollowedSet(const ComposeSetting& setting,
                     const ComposeRequest& request,
                     std::unique_ptr<ClassStore>* store,
                     ClassStore::ClassSet* set, ComposeOutcome* failure) {
  std::string error;
  *store = ClassStore::Open(setting.class_store, &error);
  if (*store == nullptr) {
    *failure =
        Refuse(kComposeNotWritten, std::string(kErrorPrefix) + error + "\n");
    return false;
  }
  bool found = false;
  if (!(*store)->FindSet(request.username, request.follow_up, set, &found,
                         &error)) {
    *failure =
        Refuse(kComposeNotWritten, std::string(kErrorPrefix) + error + "\n");
    return false;
  }
  if (!found) {
    *failure = Refuse(kComposeRefused,
                      std::string(kNoSuchSet) + request.follow_up + "\n");
    return false;
  }
  return true;
}

ComposeOutcome ComposeFollowUp(const ComposeSetting& setting,
                               const ComposeRequest& request,
                               std::uint64_t seed) {
  std::unique_ptr<ClassStore> store;
  ClassStore::ClassSet set;
  ComposeOutcome failure;
  if (!FindFollowedSet(setting, request, &store, &set, &failure)) {
    return failure;
  }
  std::string error;
  Recipe recipe;
  if (!ReadRecipe(setting, set.recipe, &recipe, &failure)) return failure;
  std::vector<MissedQuestion> missed;
  const ClassStore::SetPaper* pupil_paper = nullptr;
  if (!CollectMisses(setting, request, store.get(), set, recipe, &missed,
                     &pupil_paper, &failure)) {
    return failure;
  }
  int total = request.count;
  if (total == 0) {
    for (const RecipeSection& section : recipe.sections) total += section.count;
  }
  // The sections' shares of fresh questions follow how often each was
  // missed, over every miss, not only those that fit.
  std::vector<long> weights(recipe.sections.size(), 0);
  for (const MissedQuestion& question : missed) {
    weights[question.section] += question.misses;
  }
  if (missed.size() > static_cast<std::size_t>(total)) missed.resize(total);
  const std::vector<int> fill =
      Apportion(total - static_cast<int>(missed.size()), weights);
  RecipeRandom random(seed);
  QuestionComposer::TakenKeys taken;
  for (const MissedQuestion& question : missed) {
    QuestionComposer::TakeSaved(question.text, &taken);
  }
  std::vector<PaperSection> sections;
  for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
    const RecipeSection& rules = recipe.sections[s];
    PaperSection section;
    section.heading = rules.heading;
    section.points = rules.points;
    section.space_mm = rules.space_mm;
    for (const MissedQuestion& question : missed) {
      if (question.section == static_cast<int>(s)) {
        section.questions.push_back(question.text);
      }
    }
    const std::size_t before = section.questions.size();
    long fresh_left = 0;
    int wanted = fill[s];
    for (int attempt = 0; attempt < 2 && wanted > 0; ++attempt) {
      switch (QuestionComposer::ComposeSection(
          recipe.level, rules, static_cast<int>(s + 1), wanted, &random, &taken,
          &section.questions, &fresh_left, &error)) {
        case QuestionComposer::Outcome::kComposed:
          wanted = 0;
          break;
        case QuestionComposer::Outcome::kExhausted:
          // As many fresh ones as there are.
          wanted = static_cast<int>(fresh_left);
          if (attempt == 1) wanted = 0;
          break;
        case QuestionComposer::Outcome::kInfeasible:
          return Refuse(kComposeUsage,
                        std::string(kErrorPrefix) + error + "\n");
        case QuestionComposer::Outcome::kInternalBug:
          return Refuse(kComposeNotWritten,
                        std::string(kComposerBug) + error + "\n");
      }
    }
    for (std::size_t q = before; q < section.questions.size(); ++q) {
      QuestionComposer::TakeSaved(section.questions[q], &taken);
    }
    for (std::size_t q = section.questions.size(); q > 1; --q) {
      const long other = random.Uniform(0, static_cast<long>(q - 1));
      std::swap(section.questions[q - 1],
                section.questions[static_cast<std::size_t>(other)]);
    }
    if (!section.questions.empty()) sections.push_back(std::move(section));
  }
  PaperDesign design = DesignOf(recipe, 0, 1, seed);
  design.title += kFollowUpTitle;
  design.follows_set = set.id;
  if (!request.pupil.empty() && pupil_paper != nullptr) {
    design.class_name = set.class_name;
    design.pupil_number = pupil_paper->number;
    design.pupil_name = pupil_paper->name;
  }
  FileManager manager(setting.env);
  std::string path;
  if (!manager.SaveDesignedPaper(request.username, design, sections, &path)) {
    return Refuse(kComposeNotWritten, "");
  }
  ComposeOutcome outcome;
  outcome.saved.push_back(path);
  outcome.out = path + "\n";
  return outcome;
}

// A follow-up paper for every pupil of the set, of his own misses; all of
// them saved, or none.
ComposeOutcome ComposeFollowUpEach(const ComposeSetting& setting,
                                   const ComposeRequest& request,
                                   std::uint64_t seed) {
  std::unique_ptr<ClassStore> store;
  ClassStore::ClassSet set;
  ComposeOutcome failure;
  if (!FindFollowedSet(setting, request, &store, &set, &failure)) {
    return failure;
  }
  store.reset();
  ComposeOutcome outcome;
  FileManager manager(setting.env);
  for (std::size_t p = 0; p < set.papers.size(); ++p) {
    ComposeRequest one = request;
    one.pupil = set.papers[p].number;
    ComposeOutcome paper = ComposeFollowUp(setting, one, seed + p);
    if (paper.status != kComposeSaved) {
      for (const std::string& saved : outcome.saved) manager.RemovePaper(saved);
      return paper;
    }
    outcome.saved.push_back(paper.saved[0]);
    outcome.out.append(paper.saved[0])
        .append("\t")
        .append(set.papers[p].number)
        .append("\t")
        .append(set.papers[p].name)
        .append("\n");
  }
  return outcome;
}

// The place of a grade in school order, for listing recipes from the
// first year on; grades it does not know come last.
int GradeRank(const std::string& grade) {
  const int year = SchoolYearOf(grade);
  return year > 0 ? year : static_cast<int>(std::size(kSchoolGrades)) + 1;
}

// Ranks a level by its position in kDifficultyLevels, so that table also fixes the order of the
// listing. An unknown code comes after all of them.
int LevelRank(const std::string& level) {
  for (std::size_t i = 0; i < std::size(kDifficultyLevels); ++i) {
    if (kDifficultyLevels[i].code == level) return static_cast<int>(i);
  }
  return static_cast<int>(std::size(kDifficultyLevels));
}

// Writes `outcome` to standard output and error; the exit status.
int Emit(const ComposeOutcome& outcome) {
  // The results of these writes are not looked at here; callers learn of a failed standard output
  // from ConsoleOutput afterwards.
  std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
  std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
  return outcome.status;
}

}  // namespace

ComposeSetting SettingOfRunningProgram() {
  ComposeSetting setting;
  setting.env = Env::Default();
  setting.accounts_path = AccountsFile::DefaultPath();
  setting.recipes_directory =
      BuiltinRecipes::ForRunningProgram(setting.env, VARNETH_RECIPES_DIR);
  setting.class_store = ClassStore::DefaultLocation();
  return setting;
}

ComposeOutcome ComposePapers(const ComposeSetting& setting,
                             const std::vector<std::string>& args) {
  ComposeRequest request;
  ComposeOutcome failure;
  Recipe recipe;
  if (!ParseRequest(args, &request, &failure) ||
      !CheckAccount(setting, request.username, &failure)) {
    return failure;
  }
  const std::uint64_t seed = request.has_seed ? request.seed : FreshSeed();
  // A follow-up paper takes the recipe of the set it follows.
  if (!request.follow_up.empty()) {
    return request.class_each ? ComposeFollowUpEach(setting, request, seed)
                              : ComposeFollowUp(setting, request, seed);
  }
  if (!ReadRecipe(setting, request.recipe, &recipe, &failure)) return failure;
  // A class set's papers may repeat saved ones: a drill serves a class.
  if (request.for_class) return ComposeClassSet(setting, request, recipe, seed);
  Composition composition(seed);
  FileManager manager(setting.env);
  // A drill recipe may allow repeats as the option does.
  const bool allow_repeats =
      request.allow_repeats || recipe.repeats == RepeatRule::kAllowed;
  if (!allow_repeats) {
    for (const std::string& saved :
         manager.LoadExistingQuestions(request.username)) {
      QuestionComposer::TakeSaved(saved, &composition.taken);
    }
  }
  std::vector<std::vector<PaperSection>> versions(request.versions);
  for (int v = 0; v < request.versions; ++v) {
    if (!ComposeVersion(recipe, v, allow_repeats, &composition, &versions[v],
                        &failure)) {
      return failure;
    }
  }
  ComposeOutcome outcome;
  SaveVersions(manager, request, recipe, seed, versions, &outcome);
  return outcome;
}

ComposeOutcome ListRecipes(const ComposeSetting& setting,
                           const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError(kRecipesArgs, "");
  const BuiltinRecipes builtins(setting.env, setting.recipes_directory);
  std::vector<std::string> names;
  std::string error;
  if (!builtins.List(&names, &error)) {
    return Refuse(kComposeUsage, std::string(kErrorPrefix) + error + "\n");
  }
  struct Listed {
    std::tuple<int, int, std::string> order;
    std::string line;
  };
  std::vector<Listed> listed;
  ComposeOutcome outcome;
  for (const std::string& name : names) {
    Recipe recipe;
    std::string description;
    if (!RecipeReader::ReadFile(setting.env, builtins.PathOf(name), &recipe,
                                &description, &error)) {
      outcome.err += std::string(kErrorPrefix) + error + "\n";
      outcome.status = kComposeUsage;
      continue;
    }
    int count = 0;
    for (const RecipeSection& section : recipe.sections) count += section.count;
    const DifficultyLevel* level = FindLevelByCode(recipe.level);
    listed.push_back({{LevelRank(recipe.level), GradeRank(recipe.grade), name},
                      name + "\t" + std::string(level->name) + "\t" +
                          std::to_string(count) + "\t" + description + "\t" +
                          recipe.grade + "\n"});
  }
  std::sort(listed.begin(), listed.end(),
            [](const Listed& a, const Listed& b) { return a.order < b.order; });
  for (const Listed& entry : listed) outcome.out += entry.line;
  return outcome;
}

int RunComposeCommand(const std::vector<std::string>& args) {
  ComposeOutcome outcome = ComposePapers(SettingOfRunningProgram(), args);
  std::cout.flush();  // the paper store's lines go first
  const int status = Emit(outcome);
  if (!ConsoleOutput::Flush()) {
    // Nobody learnt where the papers went: take them back.
    FileManager manager;
    for (const std::string& saved : outcome.saved) manager.RemovePaper(saved);
    if (!outcome.set_id.empty()) {
      std::string error;
      std::unique_ptr<ClassStore> store =
          ClassStore::Open(ClassStore::DefaultLocation(), &error);
      if (store != nullptr) {
        store->RemoveSet(outcome.set_teacher, outcome.set_id, &error);
      }
    }
  }
  return ConsoleOutput::Finish(status);
}

// Listing saves nothing, so a failed output needs no undoing and only affects the exit status.
int RunRecipesCommand(const std::vector<std::string>& args) {
  return ConsoleOutput::Finish(
      Emit(ListRecipes(SettingOfRunningProgram(), args)));
}
