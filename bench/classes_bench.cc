// The class store and the statistics at the size of a class: saving one
// paper's marks to an SQLite store and to a PostgreSQL server started for
// the benchmark (with the 99th percentile of a save),
// reading back a set of 45 papers' marks, the statistics of 45 papers of
// 30 questions, and their export as XLSX and CSV.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/class_store.h"
#include "classes/set_statistics.h"
#include "classes/statistics_export.h"
#include "postgres_server.h"

namespace {

constexpr int kPupils = 45;
constexpr int kQuestions = 30;

std::string Stamp(int pupil) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "20270104_10%04d", pupil);
  return stamp;
}

// A scratch directory, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/varneth-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A store with a class of kPupils and a set of one paper each.
std::unique_ptr<ClassStore> StoreWithSet(const std::string& path,
                                         benchmark::State& state) {
  std::string error;
  auto store = ClassStore::Open(path, &error);
  if (store == nullptr) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  std::vector<ClassStore::Pupil> pupils;
  ClassStore::ClassSet set{"S1", "1班", "表内乘法", {}};
  for (int p = 1; p <= kPupils; ++p) {
    pupils.push_back({std::to_string(p), "学生" + std::to_string(p)});
    set.papers.push_back({Stamp(p), std::to_string(p), "学生"});
  }
  if (!store->ReplaceRoster("wang", "1班", pupils, nullptr, nullptr, nullptr,
                            &error) ||
      !store->AddSet("wang", set, &error)) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return store;
}

// Saves marks paper after paper, each changing, and reports the 99th
// percentile of a save.
void SaveMarks(ClassStore* store, benchmark::State& state) {
  std::vector<double> latencies;
  int round = 0;
  for (auto _ : state) {
    const int pupil = round % kPupils + 1;
    ClassStore::PaperMarks marks;
    marks.misses = {{round % kQuestions + 1, ClassStore::Miss::kWrong},
                    {(round + 7) % kQuestions + 1, ClassStore::Miss::kBlank}};
    bool changed = false;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!store->SaveMarks("wang", Stamp(pupil), marks, "wang",
                          "2027-01-04 10:00:00", &changed, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    ++round;
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p99_ms"] =
        latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
}

void BM_SaveMarksSqlite(benchmark::State& state) {
  Scratch scratch;
  auto store = StoreWithSet(scratch.path() + "/store.sqlite3", state);
  if (store != nullptr) SaveMarks(store.get(), state);
}
BENCHMARK(BM_SaveMarksSqlite)->Unit(benchmark::kMillisecond);

// On a server of its own, on a unix socket, with synchronous commits.
void BM_SaveMarksPostgres(benchmark::State& state) {
  PostgresServer server;
  std::string error;
  if (!server.Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string location = server.CreateDatabase("bench", &error);
  auto store = location.empty() ? nullptr : StoreWithSet(location, state);
  if (store != nullptr) SaveMarks(store.get(), state);
}
BENCHMARK(BM_SaveMarksPostgres)->Unit(benchmark::kMillisecond);

void BM_ReadSetMarksSqlite(benchmark::State& state) {
  Scratch scratch;
  auto store = StoreWithSet(scratch.path() + "/store.sqlite3", state);
  if (store == nullptr) return;
  std::string error;
  for (int p = 1; p <= kPupils; ++p) {
    ClassStore::PaperMarks marks;
    marks.misses = {{p % kQuestions + 1, ClassStore::Miss::kWrong}};
    bool changed = false;
    store->SaveMarks("wang", Stamp(p), marks, "wang", "now", &changed, &error);
  }
  for (auto _ : state) {
    ClassStore::ClassSet set;
    bool found = false;
    store->FindSet("wang", "S1", &set, &found, &error);
    for (const ClassStore::SetPaper& paper : set.papers) {
      ClassStore::PaperMarks marks;
      store->FindMarks("wang", paper.paper, &marks, &found, &error);
      benchmark::DoNotOptimize(marks);
    }
  }
}
BENCHMARK(BM_ReadSetMarksSqlite)->Unit(benchmark::kMillisecond);

// 45 marked papers of 30 questions from a pool of 36.
std::vector<SetStatistics::PaperInput> FortyFivePapers() {
  std::vector<SetStatistics::PaperInput> papers;
  for (int p = 1; p <= kPupils; ++p) {
    SetStatistics::PaperInput input;
    input.paper = {Stamp(p), std::to_string(p), "学生" + std::to_string(p)};
    for (int q = 1; q <= kQuestions; ++q) {
      const int fact = (p + q) % 36;
      input.questions.push_back({q, 0, "口算",
                                 std::to_string(fact / 6 + 2) + " * " +
                                     std::to_string(fact % 6 + 4) + " = ?",
                                 1});
    }
    ClassStore::PaperMarks marks;
    marks.misses = {{p % kQuestions + 1, ClassStore::Miss::kWrong},
                    {(p * 7) % kQuestions + 1, ClassStore::Miss::kBlank}};
    if (marks.misses[0].question == marks.misses[1].question) {
      marks.misses.pop_back();
    }
    input.marks = marks;
    papers.push_back(std::move(input));
  }
  return papers;
}

void BM_Statistics45(benchmark::State& state) {
  const auto papers = FortyFivePapers();
  for (auto _ : state) {
    const SetStatistics stats(papers);
    benchmark::DoNotOptimize(stats.Report());
  }
}
BENCHMARK(BM_Statistics45)->Unit(benchmark::kMicrosecond);

void BM_ExportXlsx45(benchmark::State& state) {
  Scratch scratch;
  const auto papers = FortyFivePapers();
  const SetStatistics stats(papers);
  const std::string path = scratch.path() + "/stats.xlsx";
  for (auto _ : state) {
    std::string error;
    if (!StatisticsExport::WriteXlsx(stats, path, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ExportXlsx45)->Unit(benchmark::kMillisecond);

void BM_ExportCsv45(benchmark::State& state) {
  const auto papers = FortyFivePapers();
  const SetStatistics stats(papers);
  for (auto _ : state) benchmark::DoNotOptimize(StatisticsExport::Csv(stats));
}
BENCHMARK(BM_ExportCsv45)->Unit(benchmark::kMicrosecond);

}  // namespace
