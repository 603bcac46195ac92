// Time from start to the first login prompt: a whole run of varneth with a
// setting of nine accounts that quits at once, beside its floor, a whole run
// of an empty C++ program. Their ratio is what varneth's start-up (loading
// and checking the accounts setting, seeding three generators, the banner)
// costs over merely starting a process.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "accounts/default_accounts.h"

namespace {

// A scratch working directory holding a setting of the nine default
// accounts, each with an interactive-limits hash as varneth-accounts makes.
class Workspace {
 public:
  Workspace() {
    std::string pattern = std::filesystem::temp_directory_path().string() +
                          "/varneth-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    setting_ = dir_ + "/accounts.conf";
    if (sodium_init() < 0) std::abort();
    std::ofstream out(setting_);
    for (const DefaultAccount& account : kDefaultAccounts) {
      const std::string_view user = account.username;
      const std::string_view code = account.difficulty;
      const std::string password = "bench-" + std::string(code);
      char hash[crypto_pwhash_STRBYTES];
      if (crypto_pwhash_str(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        std::abort();
      }
      out << user << ' ' << code << ' ' << hash << '\n';
    }
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string& dir() const { return dir_; }
  const std::string& setting() const { return setting_; }

 private:
  std::string dir_;
  std::string setting_;
};

Workspace& SharedWorkspace() {
  static Workspace workspace;
  return workspace;
}

// Runs `program` (with `argument`, when not null) in the workspace with
// "quit\n" on its standard input and its output discarded; returns its exit
// status, or -1.
int RunQuitting(const char* program, const char* argument) {
  const Workspace& workspace = SharedWorkspace();
  // The input is in the pipe before the child starts, so a program that
  // ends without reading it (the empty one) cannot break the write.
  int input[2];
  if (pipe(input) != 0) return -1;
  const char kQuit[] = "quit\n";
  const bool fed = write(input[1], kQuit, sizeof kQuit - 1) ==
                   static_cast<ssize_t>(sizeof kQuit - 1);
  close(input[1]);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(input[0], STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    close(input[0]);
    if (chdir(workspace.dir().c_str()) != 0) _exit(127);
    setenv("VARNETH_ACCOUNTS", workspace.setting().c_str(), 1);
    execl(program, program, argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !fed) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RunProgram(benchmark::State& state, const char* program,
                const char* argument = nullptr) {
  SharedWorkspace();
  for (auto _ : state) {
    if (RunQuitting(program, argument) != 0) {
      state.SkipWithError("the program did not exit with status 0");
      break;
    }
  }
}

void BM_VarnethStartAndQuit(benchmark::State& state) {
  RunProgram(state, VARNETH_BINARY);
}
// The same binary started and ended without touching the setting or the
// dialogue: what loading varneth and its libraries costs on its own.
void BM_VarnethVersion(benchmark::State& state) {
  RunProgram(state, VARNETH_BINARY, "--version");
}
void BM_EmptyProgram(benchmark::State& state) {
  RunProgram(state, EMPTY_PROGRAM_BINARY);
}

// The children's time is not the benchmark's CPU time: measure wall time.
BENCHMARK(BM_VarnethStartAndQuit)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VarnethVersion)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyProgram)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
