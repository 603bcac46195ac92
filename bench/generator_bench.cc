// Cost of composing one 30-question paper per level, against a baseline of
// the same number of raw std::mt19937 outputs, so that the cost of building
// the texts reads as a ratio against the random source.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/senior_generator.h"

namespace {

constexpr int kPaperSize = 30;
constexpr std::uint32_t kSeed = 20240607;
constexpr int kSamplePapers = 2000;

// Gives the benchmark a look at the generator's engine.
template <typename Level>
class Observed : public Level {
 public:
  explicit Observed(std::uint32_t seed) : Level(seed) {}
  const std::mt19937& engine() const { return this->rng_; }
};

// The mean number of engine outputs that one paper of `Level` consumes,
// counted exactly over many papers by stepping a trailing copy of the engine
// until it catches up. Expected about 210 (primary) and 306 (junior, senior):
// one output per draw, except for the rare rejection inside the distribution.
template <typename Level>
long EngineOutputsPerPaper() {
  Observed<Level> generator(kSeed);
  std::uint64_t total = 0;
  for (int paper = 0; paper < kSamplePapers; ++paper) {
    std::mt19937 trail = generator.engine();
    generator.GenerateQuestions(kPaperSize, "bench");
    while (!(trail == generator.engine())) {
      trail();
      ++total;
    }
  }
  return std::lround(static_cast<double>(total) / kSamplePapers);
}

template <typename Level>
void BM_GeneratePaper(benchmark::State& state) {
  Level generator(kSeed);
  for (auto _ : state) {
    std::vector<std::string> paper =
        generator.GenerateQuestions(kPaperSize, "bench");
    benchmark::DoNotOptimize(paper.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPaperSize);
}

// The same number of raw engine outputs that one paper of `Level` consumes.
template <typename Level>
void BM_RawDrawsOfPaper(benchmark::State& state) {
  static const long draws = EngineOutputsPerPaper<Level>();
  std::mt19937 engine(kSeed);
  for (auto _ : state) {
    for (long i = 0; i < draws; ++i) benchmark::DoNotOptimize(engine());
  }
  state.counters["draws_per_paper"] = static_cast<double>(draws);
  state.SetItemsProcessed(state.iterations() * kPaperSize);
}

BENCHMARK_TEMPLATE(BM_GeneratePaper, PrimaryGenerator);
BENCHMARK_TEMPLATE(BM_RawDrawsOfPaper, PrimaryGenerator);
BENCHMARK_TEMPLATE(BM_GeneratePaper, JuniorGenerator);
BENCHMARK_TEMPLATE(BM_RawDrawsOfPaper, JuniorGenerator);
BENCHMARK_TEMPLATE(BM_GeneratePaper, SeniorGenerator);
BENCHMARK_TEMPLATE(BM_RawDrawsOfPaper, SeniorGenerator);

}  // namespace
