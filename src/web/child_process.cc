/*
 * Starts a program with posix_spawn and gathers its output through two pipes. Run sets up the
 * pipes and the spawn attributes, Collect polls both read ends until they close or a limit is
 * passed, and Run then reaps the child and reads its exit status. Each way out of Run closes the
 * pipe ends it opened, and a failure is told in Result::failure with `ran` still false.
 */
#include "web/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Reads what is there on `fd` into *text; false at its end or on an error.
bool ReadSome(int fd, std::string* text) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  text->append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Collects both outputs until both end, the time runs out or the output
// passes its limit; false in the last two cases. Closes each of `fds`
// (standard output's and error's read ends) at its end, and sets it to -1.
bool Collect(int fds[2], std::chrono::milliseconds time_limit,
             std::size_t output_limit, ChildProcess::Result* result) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  std::string* texts[2] = {&result->out, &result->err};
  while (fds[0] >= 0 || fds[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result->failure = "timed out";
      return false;
    }
    // poll skips negative descriptors, so a stream that has ended can keep its slot while the
    // other is still read.
    pollfd polls[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    // After EINTR both revents are zero, so the round reads nothing and the loop works out the
    // remaining time afresh.
    if (poll(polls, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      result->failure = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || polls[i].revents == 0) continue;
      if (!ReadSome(fds[i], texts[i])) CloseIfOpen(&fds[i]);
    }
    // Checked once a round, after at most one 64 KiB read per stream, so the stored text can pass
    // the limit by up to 128 KiB.
    if (result->out.size() + result->err.size() > output_limit) {
      result->failure = "printed too much";
      return false;
    }
  }
  return true;
}

}  // namespace

ChildProcess::Result ChildProcess::Run(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds time_limit,
                                       std::size_t output_limit) {
  Result result;
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps these ends out of children that other threads spawn meanwhile; a stray copy of
  // a write end would hold back end of file. The copies dup2 makes as 1 and 2 lack the flag and
  // survive exec.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // The child starts with the default signal dispositions (the server
  // ignores SIGPIPE) and an empty signal mask.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // posix_spawn returns the error number itself, hence strerror(spawned) below and not errno.
  const int spawned =
      posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent's write ends must be closed before Collect, or its reads would never reach end of
  // file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    result.failure = argv[0] + ": " + std::strerror(spawned);
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  int read_ends[2] = {out_pipe[0], err_pipe[0]};
  const bool collected = Collect(read_ends, time_limit, output_limit, &result);
  // The kill must precede waitpid, which would otherwise block for as long as the child runs on.
  if (!collected) kill(pid, SIGKILL);
  CloseIfOpen(&read_ends[0]);
  CloseIfOpen(&read_ends[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!collected) return result;
  if (!WIFEXITED(status)) {
    result.failure = "killed by a signal";
    return result;
  }
  result.ran = true;
  result.exit_status = WEXITSTATUS(status);
  return result;
}
