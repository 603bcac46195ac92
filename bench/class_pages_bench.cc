// Entering a class's marks through the web front end: 45 pupils' papers of
// 30 questions, each cell typed in turn and its row saved as the grid's
// script saves it (POST of the whole row), through the class pages on an
// SQLite store. Reports the 99th percentile of a save.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "classes/class_store.h"
#include "store/paper_format.h"
#include "web/class_pages.h"
#include "web/command_composer.h"
#include "web/page_renderer.h"
#include "web/paper_downloads.h"
#include "web/web_log.h"

namespace {

constexpr int kPupils = 45;
constexpr int kQuestions = 30;
constexpr char kTeacher[] = "wang";

std::string Stamp(int pupil) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "20270104_10%04d", pupil);
  return stamp;
}

// A scratch directory, entered while it lives and removed afterwards.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/varneth-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    if (path_.empty()) return;
    std::filesystem::current_path(old_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
  std::filesystem::path old_;
};

// The class, its set and the set's papers in the working directory.
bool MakeSet(std::string* error) {
  auto store = ClassStore::Open("varneth.sqlite3", error);
  if (store == nullptr) return false;
  std::filesystem::create_directories(std::string("exams/") + kTeacher);
  std::vector<ClassStore::Pupil> pupils;
  ClassStore::ClassSet set{"S1", "1班", "表内乘法", {}};
  for (int p = 1; p <= kPupils; ++p) {
    pupils.push_back({std::to_string(p), "学生" + std::to_string(p)});
    set.papers.push_back({Stamp(p), std::to_string(p), "学生"});
    std::vector<std::string> questions;
    for (int q = 1; q <= kQuestions; ++q) {
      questions.push_back(std::to_string(p) + " * " + std::to_string(q) +
                          " = ?");
    }
    std::ofstream(std::string("exams/") + kTeacher + "/" + Stamp(p) + ".txt")
        << PaperFormat::Compose(kTeacher, kTeacher, Stamp(p), questions);
  }
  return store->ReplaceRoster(kTeacher, "1班", pupils, nullptr, nullptr,
                              nullptr, error) &&
         store->AddSet(kTeacher, set, error);
}

void BM_EnterClassMarksThroughTheWeb(benchmark::State& state) {
  Scratch scratch;
  std::string error;
  if (!scratch.ok() || !MakeSet(&error)) {
    state.SkipWithError(("无法准备套卷: " + error).c_str());
    return;
  }
  PageRenderer renderer(VARNETH_WEB_DATA_DIR);
  if (!renderer.Load(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::FILE* log_file = std::fopen("/dev/null", "w");
  WebLog log(log_file);
  CommandComposer composer(VARNETH_PAPERS_BINARY);
  PaperDownloads downloads(VARNETH_PAPERS_BINARY);
  ClassPages pages(&renderer, &composer, &downloads, "varneth.sqlite3", &log);
  const Teacher teacher{kTeacher, "primary", "", std::string(64, 'c')};
  std::vector<double> latencies;
  int cell = 0;
  for (auto _ : state) {
    // The next cell of the grid, row by row; each typed wrong, so that
    // every save changes the row.
    const int row = (cell / kQuestions) % kPupils;
    const int typed = cell % kQuestions + 1;
    HttpForm::Fields form = {{"ajax", "1"},
                             {std::to_string(row), Stamp(row + 1)}};
    const bool clear = (cell / (kQuestions * kPupils)) % 2 == 1;
    for (int q = 1; q <= typed; ++q) {
      form[std::to_string(row) + "." + std::to_string(q)] = clear ? "" : "x";
    }
    const auto start = std::chrono::steady_clock::now();
    const WebResponse response = pages.SetPost(teacher, "S1/marks", form);
    latencies.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    if (response.status != 200) {
      state.SkipWithError(("保存失败: " + response.body).c_str());
      break;
    }
    ++cell;
  }
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    state.counters["p99_ms"] =
        latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  }
  std::fclose(log_file);
}
BENCHMARK(BM_EnterClassMarksThroughTheWeb)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kPupils* kQuestions);

}  // namespace
