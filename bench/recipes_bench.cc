// Cost per question of composing a whole paper of each built-in recipe, as
// the recipe files give them, beside the cost per question of the console's
// generator of the recipe's level; and the time compose takes to refuse a
// recipe no question can meet, from reading the setting and the recipe to
// the message.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/senior_generator.h"
#include "papers_compose.h"
#include "test_support.h"

namespace {

constexpr std::uint32_t kSeed = 20261222;
constexpr int kGeneratorPaper = 30;

struct Builtin {
  std::string name;
  Recipe recipe;
  int questions = 0;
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
      for (const RecipeSection& section : builtin.recipe.sections) {
        builtin.questions += section.count;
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

// One whole paper of a built-in recipe per iteration, all its sections,
// nothing taken before, a fresh seed each time.
void BM_ComposeBuiltinRecipe(benchmark::State& state) {
  const Builtin& builtin = Builtins().at(state.range(0));
  state.SetLabel(builtin.name + " (" + builtin.recipe.level + ")");
  std::uint64_t seed = kSeed;
  for (auto _ : state) {
    RecipeRandom random(seed++);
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
        state.SkipWithError(error.c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(questions.data());
  }
  state.SetItemsProcessed(state.iterations() * builtin.questions);
}

void AllBuiltins(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < Builtins().size(); ++i) {
    benchmark->Arg(static_cast<int>(i));
  }
}
BENCHMARK(BM_ComposeBuiltinRecipe)->Apply(AllBuiltins);

// The yardstick: the console's generator of each level, per question.
template <typename Level>
void BM_SpecifiedGenerator(benchmark::State& state) {
  Level generator(kSeed);
  for (auto _ : state) {
    std::vector<std::string> paper =
        generator.GenerateQuestions(kGeneratorPaper, "bench");
    benchmark::DoNotOptimize(paper.data());
  }
  state.SetItemsProcessed(state.iterations() * kGeneratorPaper);
}
BENCHMARK_TEMPLATE(BM_SpecifiedGenerator, PrimaryGenerator);
BENCHMARK_TEMPLATE(BM_SpecifiedGenerator, JuniorGenerator);
BENCHMARK_TEMPLATE(BM_SpecifiedGenerator, SeniorGenerator);

// A scratch directory with an accounts setting and a recipe whose rules no
// question can meet (sums of 50 to 60 with results up to 20).
class RefusalWorkspace {
 public:
  RefusalWorkspace()
      : dir_(std::make_unique<testing_support::ScopedTempDir>(false)) {
    if (sodium_init() < 0) std::abort();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, "bench-pass", 10, crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
      std::abort();
    }
    std::ofstream(dir_->path() + "/accounts.conf")
        << "张三1 primary " << hash << "\n";
    std::ofstream(dir_->path() + "/impossible.toml")
        << "[[section]]\nheading = \"加法\"\ncount = 20\n"
           "operators = [\"+\"]\noperand = [50, 60]\nresult = [0, 20]\n";
  }
  std::string Path(const std::string& name) const {
    return dir_->path() + "/" + name;
  }

 private:
  std::unique_ptr<testing_support::ScopedTempDir> dir_;
};

void BM_RefuseImpossibleRecipe(benchmark::State& state) {
  static const RefusalWorkspace workspace;
  ComposeSetting setting;
  setting.accounts_path = workspace.Path("accounts.conf");
  setting.recipes_directory = VARNETH_RECIPES_SOURCE_DIR;
  const std::vector<std::string> args = {"张三1",
                                         workspace.Path("impossible.toml")};
  for (auto _ : state) {
    const ComposeOutcome outcome = ComposePapers(setting, args);
    if (outcome.status != kComposeUsage) {
      state.SkipWithError("the impossible recipe was not refused");
      return;
    }
    benchmark::DoNotOptimize(outcome.err.data());
  }
}
BENCHMARK(BM_RefuseImpossibleRecipe)->Unit(benchmark::kMillisecond);

}  // namespace
