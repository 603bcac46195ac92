// Cost of replacing a file atomically (as printing a paper again does) in a
// directory beside 0, 1,000 and 10,000 other entries: every replace first
// looks through the directory for temporary files that a killed writer of
// the same file left, so its cost grows with the directory. Beside it, the
// floor: the same replace by bare system calls (write, flush, rename, flush
// the directory). Runs on a tmpfs (/dev/shm), where the system calls rather
// than the disk set the cost.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/env.h"

namespace {

// A PDF of a paper is some 60 KB.
const std::string kBytes(60 * 1024, 'p');

// A fresh directory on tmpfs holding `others` papers and the file to be
// replaced; removed with everything in it on destruction.
class Directory {
 public:
  explicit Directory(std::int64_t others) {
    std::string pattern = "/dev/shm/varneth-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    for (std::int64_t i = 0; i < others; ++i) {
      const std::string name =
          path_ + "/20250101_" + std::to_string(i) + ".txt";
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  ~Directory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  bool ok() const { return !path_.empty(); }
  std::string File() const { return path_ + "/20250101_0.pdf"; }
  const std::string& path() const { return path_; }

 private:
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  std::string path_;
};

void BM_ReplaceFile(benchmark::State& state) {
  Directory dir(state.range(0));
  if (!dir.ok()) {
    state.SkipWithError("no scratch directory on /dev/shm");
    return;
  }
  Env::WriteOptions options;
  options.replace = true;
  options.keep_attributes = true;
  for (auto _ : state) {
    Env::Error error;
    if (!Env::Default()->WriteFileAtomically(dir.File(), kBytes, options,
                                             &error)) {
      state.SkipWithError(error.message.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ReplaceFile)->Arg(0)->Arg(1000)->Arg(10000);

void BM_ReplaceFileFloor(benchmark::State& state) {
  Directory dir(state.range(0));
  if (!dir.ok()) {
    state.SkipWithError("no scratch directory on /dev/shm");
    return;
  }
  const std::string temporary = dir.path() + "/.replace.tmp";
  for (auto _ : state) {
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int dir_fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    const bool ok = fd >= 0 && dir_fd >= 0 &&
                    ::write(fd, kBytes.data(), kBytes.size()) ==
                        static_cast<ssize_t>(kBytes.size()) &&
                    ::fsync(fd) == 0 &&
                    ::rename(temporary.c_str(), dir.File().c_str()) == 0 &&
                    ::fsync(dir_fd) == 0;
    if (fd >= 0) ::close(fd);
    if (dir_fd >= 0) ::close(dir_fd);
    if (!ok) {
      state.SkipWithError("the bare replace failed");
      return;
    }
  }
}
BENCHMARK(BM_ReplaceFileFloor)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace
