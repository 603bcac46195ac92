// Cost of one draw of the whole-number question source alone, per question,
// for each whole-valued section of the built-in recipes: no final check, no
// taken questions, a fresh seed for each run of draws. The part of composing
// that the draws themselves cost: with the source kept from paper to paper
// as the composer keeps it, and for a first paper from a new source, as in
// a program that composes one paper and ends.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "compose/section_policy.h"
#include "compose/whole_question_source.h"
#include "os/env.h"

namespace {

constexpr std::uint64_t kSeed = 20261222;

struct WholeSection {
  std::string name;
  RecipeSection section;
};

// The sections drawn by the whole-number source, by recipe name.
const std::vector<WholeSection>& Sections() {
  static const std::vector<WholeSection>* const kSections = [] {
    auto* sections = new std::vector<WholeSection>;
    for (const auto& entry :
         std::filesystem::directory_iterator(VARNETH_RECIPES_SOURCE_DIR)) {
      Recipe recipe;
      std::string error;
      if (!RecipeReader::ReadFile(Env::Default(), entry.path().string(),
                                  &recipe, nullptr, &error)) {
        std::abort();
      }
      for (const RecipeSection& section : recipe.sections) {
        if (section.form == QuestionForm::kRemainder ||
            !SectionPolicy::WholeValues(recipe.level, section)) {
          continue;
        }
        sections->push_back(
            {RecipeReader::NameOfPath(entry.path().string()), section});
      }
    }
    std::sort(sections->begin(), sections->end(),
              [](const WholeSection& a, const WholeSection& b) {
                return a.name < b.name;
              });
    return sections;
  }();
  return *kSections;
}

// Draws `count` questions from *source with a random source of `seed`;
// false, with the error handed to *state, when one cannot be drawn.
bool DrawPaper(WholeQuestionSource* source, int count, std::uint64_t seed,
               benchmark::State* state) {
  RecipeRandom random(seed);
  ComposedQuestion question;
  std::string error;
  for (int i = 0; i < count; ++i) {
    if (!source->Draw(&random, &question, &error)) {
      state->SkipWithError(error.c_str());
      return false;
    }
    benchmark::DoNotOptimize(question.text.data());
  }
  return true;
}

void BM_WholeDraw(benchmark::State& state) {
  const WholeSection& whole = Sections().at(state.range(0));
  state.SetLabel(whole.name);
  const RecipeSection& section = whole.section;
  WholeQuestionSource source(section, SectionPolicy::Results(section),
                             section.count);
  std::uint64_t seed = kSeed;
  for (auto _ : state) {
    source.Restart(section.count);
    if (!DrawPaper(&source, section.count, seed++, &state)) return;
  }
  state.SetItemsProcessed(state.iterations() * section.count);
}

void BM_WholeFirstPaper(benchmark::State& state) {
  const WholeSection& whole = Sections().at(state.range(0));
  state.SetLabel(whole.name);
  const RecipeSection& section = whole.section;
  std::uint64_t seed = kSeed;
  for (auto _ : state) {
    WholeQuestionSource source(section, SectionPolicy::Results(section),
                               section.count);
    if (!source.Feasible()) {
      state.SkipWithError("infeasible");
      return;
    }
    if (!DrawPaper(&source, section.count, seed++, &state)) return;
  }
  state.SetItemsProcessed(state.iterations() * section.count);
}

// The floor under each run of BM_WholeDraw: seeding a fresh random source
// and its first draw, which fills the engine's whole state at once.
void BM_FreshRandomSource(benchmark::State& state) {
  std::uint64_t seed = kSeed;
  for (auto _ : state) {
    RecipeRandom random(seed++);
    benchmark::DoNotOptimize(random.Uniform(0, 1));
  }
}
BENCHMARK(BM_FreshRandomSource);

void AllSections(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t i = 0; i < Sections().size(); ++i) {
    benchmark->Arg(static_cast<int>(i));
  }
}
BENCHMARK(BM_WholeDraw)->Apply(AllSections);
BENCHMARK(BM_WholeFirstPaper)->Apply(AllSections);

}  // namespace
