// What a teacher waits for when composing: the first paper of a process.
// Every `varneth-papers compose` and every compose of the web front end is
// a fresh process, so nothing the composer works out for one paper is there
// for the next. Each iteration forks a child, which does the work once, cold,
// and reports its own time through a pipe (manual time: the fork is not
// counted):
//   BM_FirstCompose/<i>     the whole compose command of built-in recipe i
//                           (accounts, recipe, composing, saving the paper)
//   BM_FirstPaperOnly/<i>   composing its sections alone, the recipe read
//   BM_RecipesFloor         the recipes command: reading every built-in
//                           recipe, which every compose does first
//   BM_FirstRefusal/<i>     the whole compose command refusing recipe i of
//                           kImpossible, whose rules no question can meet,
//                           from the setting and the recipe to the message
// bench/compose-vs-recipes.sh times the same as whole programs.

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "papers_compose.h"
#include "test_support.h"

namespace {

constexpr std::uint64_t kSeed = 20270104;

struct Builtin {
  std::string name;
  Recipe recipe;
};

const std::vector<Builtin>& Builtins() {
  static const std::vector<Builtin>* const kBuiltins = [] {
    auto* builtins = new std::vector<Builtin>;
    for (const auto& entry :
         std::filesystem::directory_iterator(VARNETH_RECIPES_SOURCE_DIR)) {
      Builtin builtin;
      builtin.name = RecipeReader::NameOfPath(entry.path().string());
      std::string error;
      if (!RecipeReader::ReadFile(Env::Default(), entry.path().string(),
                                  &builtin.recipe, nullptr, &error)) {
        std::abort();
      }
      builtins->push_back(std::move(builtin));
    }
    std::sort(
        builtins->begin(), builtins->end(),
        [](const Builtin& a, const Builtin& b) { return a.name < b.name; });
    return builtins;
  }();
  return *kBuiltins;
}

// Recipes no question can meet: the smallest (sums of 50 to 60 with
// results up to 20), four steps over large numbers, and a carry rule no sum
// within the results can keep.
constexpr const char* kImpossible[] = {
    "[[section]]\nheading = \"加法\"\ncount = 20\noperators = [\"+\"]\n"
    "operand = [50, 60]\nresult = [0, 20]\n",
    "[[section]]\nheading = \"加乘\"\ncount = 20\noperators = [\"+\", \"*\"]\n"
    "steps = [1, 4]\noperand = [9000, 10000]\nresult = [0, 100]\n"
    "brackets = \"some\"\n",
    "[[section]]\nheading = \"进位\"\ncount = 20\noperators = [\"+\"]\n"
    "steps = [1, 4]\noperand = [0, 10000]\nresult = [0, 9]\n"
    "carry = \"all\"\n",
    // Four steps whose every part must be worth the one result: the rule
    // to blame is found by lifting the result to every value allowed.
    "[[section]]\nheading = \"四步\"\ncount = 20\noperators = [\"+\", \"-\"]\n"
    "steps = [4, 4]\noperand = [1, 10000]\nresult = [5000, 5000]\n"
    "carry = \"all\"\n",
    "[[section]]\nheading = \"四步\"\ncount = 20\noperators = [\"+\", \"-\"]\n"
    "steps = [4, 4]\noperand = [1, 10000]\nresult = [9999, 9999]\n"
    "carry = \"none\"\n",
};

// A scratch directory holding an accounts setting of one teacher and the
// impossible recipes (impossible<i>.toml), and the working directory of the
// children.
class Workspace {
 public:
  Workspace() : dir_(std::make_unique<testing_support::ScopedTempDir>(false)) {
    if (sodium_init() < 0) std::abort();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, "bench-pass", 10, crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
      std::abort();
    }
    std::ofstream(dir_->path() + "/accounts.conf")
        << "张三1 primary " << hash << "\n";
    for (std::size_t i = 0; i < std::size(kImpossible); ++i) {
      std::ofstream(ImpossiblePath(i)) << kImpossible[i];
    }
  }
  const std::string& path() const { return dir_->path(); }
  std::string ImpossiblePath(std::size_t i) const {
    return dir_->path() + "/impossible" + std::to_string(i) + ".toml";
  }
  ComposeSetting Setting() const {
    ComposeSetting setting;
    setting.accounts_path = path() + "/accounts.conf";
    setting.recipes_directory = VARNETH_RECIPES_SOURCE_DIR;
    return setting;
  }

 private:
  std::unique_ptr<testing_support::ScopedTempDir> dir_;
};

const Workspace& TheWorkspace() {
  static const Workspace* const kWorkspace = new Workspace;
  return *kWorkspace;
}

// Runs `work` once in a forked child in the workspace and returns the
// seconds it took there; negative when the child failed.
double TimeInChild(const std::function<bool()>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipe_ends[0]);
    double seconds = -1;
    if (chdir(TheWorkspace().path().c_str()) == 0) {
      const auto start = std::chrono::steady_clock::now();
      const bool done = work();
      const auto end = std::chrono::steady_clock::now();
      if (done) seconds = std::chrono::duration<double>(end - start).count();
    }
    const bool sent =
        write(pipe_ends[1], &seconds, sizeof seconds) == sizeof seconds;
    _exit(sent ? 0 : 1);
  }
  close(pipe_ends[1]);
  double seconds = -1;
  if (read(pipe_ends[0], &seconds, sizeof seconds) != sizeof seconds) {
    seconds = -1;
  }
  close(pipe_ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return seconds;
}

// Times `work` in a fresh child per iteration; the papers it saves are
// removed between iterations, outside the time, so that every compose
// starts from the same empty teacher directory, which exists already as it
// does for every paper of a teacher but the first.
void RemovePapers() {
  const std::filesystem::path exams = TheWorkspace().path() + "/exams";
  std::error_code error;
  for (const auto& teacher :
       std::filesystem::directory_iterator(exams, error)) {
    for (const auto& paper :
         std::filesystem::directory_iterator(teacher.path(), error)) {
      std::filesystem::remove(paper.path(), error);
    }
  }
}

void RunInChildren(benchmark::State& state, const std::function<bool()>& work) {
  for (auto _ : state) {
    const double seconds = TimeInChild(work);
    RemovePapers();
    if (seconds < 0) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_FirstCompose(benchmark::State& state) {
  const Builtin& builtin = Builtins().at(state.range(0));
  state.SetLabel(builtin.name);
  const ComposeSetting setting = TheWorkspace().Setting();
  const std::vector<std::string> args = {"张三1", builtin.name, "--seed",
                                         std::to_string(kSeed)};
  RunInChildren(state, [&] {
    return ComposePapers(setting, args).status == kComposeSaved;
  });
}

void BM_FirstPaperOnly(benchmark::State& state) {
  const Builtin& builtin = Builtins().at(state.range(0));
  state.SetLabel(builtin.name);
  RunInChildren(state, [&] {
    RecipeRandom random(kSeed);
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    for (std::size_t s = 0; s < builtin.recipe.sections.size(); ++s) {
      const RecipeSection& section = builtin.recipe.sections[s];
      long fresh_left = 0;
      std::string error;
      if (QuestionComposer::ComposeSection(
              builtin.recipe.level, section, static_cast<int>(s + 1),
              section.count, &random, &taken, &questions, &fresh_left,
              &error) != QuestionComposer::Outcome::kComposed) {
        return false;
      }
    }
    benchmark::DoNotOptimize(questions.data());
    return true;
  });
}

void BM_RecipesFloor(benchmark::State& state) {
  const ComposeSetting setting = TheWorkspace().Setting();
  RunInChildren(
      state, [&] { return ListRecipes(setting, {}).status == kComposeSaved; });
}

void BM_FirstRefusal(benchmark::State& state) {
  const ComposeSetting setting = TheWorkspace().Setting();
  const std::vector<std::string> args = {
      "张三1", TheWorkspace().ImpossiblePath(state.range(0))};
  RunInChildren(state, [&] {
    return ComposePapers(setting, args).status == kComposeUsage;
  });
}

void AllBuiltins(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < Builtins().size(); ++i) {
    benchmark->Arg(static_cast<int>(i));
  }
  benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_RecipesFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstCompose)->Apply(AllBuiltins);
BENCHMARK(BM_FirstPaperOnly)->Apply(AllBuiltins);
BENCHMARK(BM_FirstRefusal)
    ->DenseRange(0, static_cast<int>(std::size(kImpossible)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
