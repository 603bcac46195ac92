// Cost of saving one 30-question paper, beside the floor of any safe write of
// the same bytes: a new file written, flushed to disk and renamed into place,
// and its directory flushed. Each runs twice: on disk, in a scratch directory
// under the build directory, and on a tmpfs (/dev/shm), where the system
// calls rather than the disk set the cost. Every iteration starts from an
// empty teacher directory, so each save takes its first-choice name.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include "accounts/default_accounts.h"
#include "store/file_manager.h"

namespace {

const std::string kUsername(kDefaultAccounts[0].username);
const std::string kTeacherDir =
    "exams/" + std::string(kDefaultAccounts[0].directory_name);

// Where a benchmark runs: 0 on disk, 1 on tmpfs.
const char* BaseDirectory(std::int64_t location) {
  return location == 0 ? VARNETH_BENCH_DISK_DIR : "/dev/shm";
}

void NameLocation(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "disk" : "tmpfs");
}

// A fresh directory under `base` that the process works in for its
// lifetime.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& base)
      : previous_(std::filesystem::current_path()) {
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    std::string pattern = base + "/varneth-bench-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDirectory() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  bool ok() const { return !path_.empty(); }

 private:
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::filesystem::path previous_;
  std::string path_;
};

// Swallows everything written to it.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Sends std::cout nowhere for its lifetime.
class SilencedStdout {
 public:
  SilencedStdout() : previous_(std::cout.rdbuf(&null_)) {}
  ~SilencedStdout() { std::cout.rdbuf(previous_); }

 private:
  NullBuffer null_;
  std::streambuf* previous_;
};

std::vector<std::string> ThirtyQuestions() {
  std::vector<std::string> questions;
  for (int k = 1; k <= 30; ++k) {
    questions.push_back(std::to_string(k) + " + sin30° * √" +
                        std::to_string(k * k) + " - 7 / 2 = ?");
  }
  return questions;
}

void EmptyTeacherDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(kTeacherDir)) {
    std::filesystem::remove(entry.path());
  }
}

// The bytes SaveQuestions writes for the benchmark's paper, read back.
std::string SavedPaperBytes(FileManager& file_manager) {
  std::string bytes;
  if (file_manager.SaveQuestions(kUsername, ThirtyQuestions())) {
    for (const auto& entry : std::filesystem::directory_iterator(kTeacherDir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  EmptyTeacherDirectory();
  return bytes;
}

void BM_SaveQuestions(benchmark::State& state) {
  NameLocation(state);
  ScratchDirectory scratch(BaseDirectory(state.range(0)));
  SilencedStdout quiet;
  FileManager file_manager;
  const std::vector<std::string> questions = ThirtyQuestions();
  if (!scratch.ok() || !file_manager.CreateUserDirectory(kUsername)) {
    state.SkipWithError("no scratch directory");
    return;
  }
  for (auto _ : state) {
    if (!file_manager.SaveQuestions(kUsername, questions)) {
      state.SkipWithError("save failed");
      break;
    }
    state.PauseTiming();
    EmptyTeacherDirectory();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveQuestions)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same bytes to a new file, flushed to disk and renamed to a paper name;
// with flush_directory also the directory flushed after the rename.
void WriteFlushRename(benchmark::State& state, bool flush_directory) {
  NameLocation(state);
  ScratchDirectory scratch(BaseDirectory(state.range(0)));
  SilencedStdout quiet;
  FileManager file_manager;
  if (!scratch.ok() || !file_manager.CreateUserDirectory(kUsername)) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string bytes = SavedPaperBytes(file_manager);
  const std::string temp_path = std::string(kTeacherDir) + "/.paper.tmp";
  const std::string paper_path =
      std::string(kTeacherDir) + "/" + file_manager.GenerateFilename();
  for (auto _ : state) {
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    bool ok = fd >= 0 &&
              ::write(fd, bytes.data(), bytes.size()) ==
                  static_cast<ssize_t>(bytes.size()) &&
              ::fsync(fd) == 0;
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp_path.c_str(), paper_path.c_str()) == 0;
    if (ok && flush_directory) {
      int dir_fd = ::open(kTeacherDir.c_str(), O_RDONLY | O_DIRECTORY);
      ok = dir_fd >= 0 && ::fsync(dir_fd) == 0;
      ok = dir_fd >= 0 && ::close(dir_fd) == 0 && ok;
    }
    if (!ok || bytes.empty()) {
      state.SkipWithError("write failed");
      break;
    }
    state.PauseTiming();
    EmptyTeacherDirectory();
    state.ResumeTiming();
  }
}

void BM_WriteFlushRename(benchmark::State& state) {
  WriteFlushRename(state, /*flush_directory=*/false);
}
BENCHMARK(BM_WriteFlushRename)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_WriteFlushRenameFlushDirectory(benchmark::State& state) {
  WriteFlushRename(state, /*flush_directory=*/true);
}
BENCHMARK(BM_WriteFlushRenameFlushDirectory)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
