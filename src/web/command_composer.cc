#include "web/command_composer.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "compose/builtin_recipes.h"
#include "compose/recipe_reader.h"
#include "web/child_process.h"
#include "web/paper_library.h"
#include "web/recipe_words.h"

namespace {

constexpr auto kListTime = std::chrono::seconds(10);
constexpr auto kComposeTime = std::chrono::seconds(60);
// A class set's papers are saved a second apart (their stamps are never in
// the future): a class of a hundred takes a hundred seconds.
constexpr auto kClassComposeTime = std::chrono::minutes(10);
constexpr std::size_t kMostOutput = 1 << 20;
constexpr char kCannotRun[] = "组卷程序未能运行，请联系管理员";
// What a teacher's own recipe is called in messages.
constexpr char kOwnRecipe[] = "我的方案";
// The choice of a teacher's own recipe N is "mine-N".
const std::string kOwnPrefix = "mine-";
// Sentences of the composer's messages that speak to a command line.
constexpr std::string_view kCommandLineWords[] = {"varneth", "--",    "用法",
                                                  ".toml",   ".conf", "exams/"};
// The exit status of a compose the composer refused (no account, too few
// fresh questions), and what its refusal of too few fresh questions says.
constexpr int kRefused = 1;
constexpr std::string_view kTooFewFresh = "的新题不够";
const std::string kOfferRepeats =
    "可勾选“" + std::string(PaperComposer::kAllowRepeats) + "”后再组卷。";
// Where a message's sentences end.
constexpr std::string_view kSentenceEnds[] = {"；", "。", "\n"};
// The first line of a class set's compose: "套卷 <id>".
constexpr std::string_view kSetLine = "套卷 ";

// The pieces are views into `text`, which must outlive them. Empty pieces are kept: "a\n" split at
// '\n' gives "a" and "", and an empty text gives one empty piece.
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

bool FolderIdentity(const std::string& directory, Env::FileIdentity* identity) {
  Env::Error error;
  return !directory.empty() &&
         Env::Default()->GetFileIdentity(directory, identity, &error);
}

}  // namespace

CommandComposer::CommandComposer(std::string papers_program,
                                 const TeacherRecipes* own_recipes,
                                 std::string recipes_directory)
    : papers_program_(std::move(papers_program)),
      own_recipes_(own_recipes),
      recipes_directory_(std::move(recipes_directory)) {
  has_folder_ = FolderIdentity(recipes_directory_, &folder_);
  auto recipes = std::make_shared<Choices>();
  available_ = ListBuiltIn(recipes.get()) && !recipes->empty();
  built_in_ = std::move(recipes);
}

bool CommandComposer::Available() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return available_;
}

bool CommandComposer::ListBuiltIn(Choices* recipes) const {
  const ChildProcess::Result result =
      ChildProcess::Run({papers_program_, "recipes"}, kListTime, kMostOutput);
  if (!result.ran || result.exit_status != 0) return false;
  for (std::string_view line : Split(result.out, '\n')) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() < 4 || fields[0].empty()) continue;
    RecipeChoice choice;
    choice.name = fields[0];
    choice.level_name = fields[1];
    choice.questions = fields[2];
    choice.summary = fields[3];
    if (fields.size() > 4) choice.grade = fields[4];
    recipes->push_back(std::move(choice));
  }
  return true;
}

std::shared_ptr<const CommandComposer::Choices> CommandComposer::BuiltIn() {
  Env::FileIdentity folder;
  const bool has_folder = FolderIdentity(recipes_directory_, &folder);
  const auto current = [&] {
    return has_folder == has_folder_ && (!has_folder || folder == folder_);
  };
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (recipes_directory_.empty() || current()) return built_in_;
  }
  std::lock_guard<std::mutex> listing(listing_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current()) return built_in_;  // listed meanwhile
  }
  auto recipes = std::make_shared<Choices>();
  const bool listed = ListBuiltIn(recipes.get());
  std::lock_guard<std::mutex> lock(mutex_);
  // A failed listing keeps the old list until the folder changes again.
  has_folder_ = has_folder;
  folder_ = folder;
  if (listed) {
    available_ = !recipes->empty();
    built_in_ = std::move(recipes);
  }
  return built_in_;
}

std::vector<PaperComposer::RecipeChoice> CommandComposer::Recipes(
    const std::string& username) {
  if (!Available()) return {};
  std::vector<RecipeChoice> recipes = *BuiltIn();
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

bool CommandComposer::ReadBuiltIn(const std::string& name, Recipe* recipe,
                                  std::string* description) {
  if (recipes_directory_.empty() || !BuiltinRecipes::IsName(name)) {
    return false;
  }
  const auto listed = BuiltIn();
  if (std::none_of(listed->begin(), listed->end(),
                   [&name](const RecipeChoice& c) { return c.name == name; })) {
    return false;
  }
  const BuiltinRecipes builtins(Env::Default(), recipes_directory_);
  std::string error;
  return RecipeReader::ReadFile(Env::Default(), builtins.PathOf(name), recipe,
                                description, &error);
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
  for (const RecipeChoice& choice : *BuiltIn()) {
    if (choice.name == recipe) return recipe;
  }
  return {};
}

std::string CommandComposer::TeacherMessage(const std::string& err,
                                            const std::string& own_path) {
  std::string text = err;
  if (!own_path.empty()) {
    const std::string_view own = kOwnRecipe;
    for (std::size_t at = text.find(own_path); at != std::string::npos;
         at = text.find(own_path, at + own.size())) {
      text.replace(at, own_path.size(), own);
    }
  }
  std::string message;
  std::size_t start = 0;
  while (start < text.size()) {
    // The next sentence, its end mark included.
    std::size_t end = text.size();
    for (const std::string_view mark : kSentenceEnds) {
      const std::size_t at = text.find(mark, start);
      if (at != std::string::npos && at + mark.size() < end) {
        end = at + mark.size();
      }
    }
    std::string_view sentence =
        std::string_view(text).substr(start, end - start);
    start = end;
    bool for_command_line = false;
    for (const std::string_view word : kCommandLineWords) {
      if (sentence.find(word) != std::string_view::npos)
        for_command_line = true;
    }
    if (sentence.ends_with('\n')) sentence.remove_suffix(1);
    if (!for_command_line) message.append(sentence);
  }
  // The sentence after a "；" may have gone: the message ends there.
  constexpr std::string_view kSemicolon = "；";
  if (message.ends_with(kSemicolon)) {
    message.resize(message.size() - kSemicolon.size());
    message += "。";
  }
  return message.empty() ? std::string(kCannotRun)
                         : RecipeWords::ForTeacher(message);
}

bool CommandComposer::Compose(const std::string& username,
                              const std::string& recipe, int versions,
                              bool allow_repeats, const std::string& seed,
                              std::vector<std::string>* stamps,
                              std::string* message) {
  const std::string argument = RecipeArgument(username, recipe);
  if (argument.empty() || versions < 1 || versions > 4) {
    *message = "没有这个组卷方案";
    return false;
  }
  if (!seed.empty() && !IsSeed(seed)) {
    *message = kBadSeed;
    return false;
  }
  // Options first, then "--": a name that begins with "-" is no option.
  std::vector<std::string> command = {papers_program_, "compose", "--versions",
                                      std::to_string(versions)};
  if (!seed.empty()) command.insert(command.end(), {"--seed", seed});
  if (allow_repeats) command.emplace_back("--allow-repeats");
  command.insert(command.end(), {"--", username, argument});
  const ChildProcess::Result result =
      ChildProcess::Run(command, kComposeTime, kMostOutput);
  if (!result.ran) {
    *message = kCannotRun;
    return false;
  }
  if (result.exit_status != 0) {
    *message = TeacherMessage(
        result.err, recipe.starts_with(kOwnPrefix) ? argument : std::string());
    // Too few fresh questions: the teacher may allow repeats.
    if (!allow_repeats && result.exit_status == kRefused &&
        result.err.find(kTooFewFresh) != std::string::npos) {
      *message += kOfferRepeats;
    }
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

bool CommandComposer::ComposeForClass(const std::string& username,
                                      const std::string& recipe,
                                      const std::string& class_name,
                                      std::string* set_id,
                                      std::string* message) {
  const std::string argument = RecipeArgument(username, recipe);
  if (argument.empty()) {
    *message = "没有这个组卷方案";
    return false;
  }
  // Options first, then "--": a name that begins with "-" is no option.
  const ChildProcess::Result result =
      ChildProcess::Run({papers_program_, "compose", "--class", class_name,
                         "--", username, argument},
                        kClassComposeTime, kMostOutput);
  if (!result.ran) {
    *message = kCannotRun;
    return false;
  }
  if (result.exit_status != 0) {
    *message = TeacherMessage(
        result.err, recipe.starts_with(kOwnPrefix) ? argument : std::string());
    return false;
  }
  const std::string_view first = Split(result.out, '\n').front();
  if (!first.starts_with(kSetLine) || first.size() == kSetLine.size()) {
    *message = kCannotRun;
    return false;
  }
  *set_id = std::string(first.substr(kSetLine.size()));
  return true;
}

bool CommandComposer::ComposeFollowUp(const std::string& username,
                                      const std::string& set_id,
                                      std::string* stamp,
                                      std::string* message) {
  const ChildProcess::Result result = ChildProcess::Run(
      {papers_program_, "compose", "--follow-up", set_id, "--", username},
      kComposeTime, kMostOutput);
  if (!result.ran) {
    *message = kCannotRun;
    return false;
  }
  if (result.exit_status != 0) {
    *message = TeacherMessage(result.err, std::string());
    return false;
  }
  for (std::string_view line : Split(result.out, '\n')) {
    *stamp = StampOfPath(line.substr(0, line.find('\t')));
    if (!stamp->empty()) return true;
  }
  *message = kCannotRun;
  return false;
}
