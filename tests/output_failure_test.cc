// What the three programs do when their standard output fails: output that
// cannot be written (/dev/full, a closed descriptor) is a failure with one
// message on standard error; a reader that has gone (a pipe whose read end is
// closed) ends the program quietly with the status a shell shows for SIGPIPE,
// but by a normal exit, so the program can still undo what it must. Each
// program runs for real, with SIGPIPE at its default, so that ignoring it is
// the program's own doing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/file_manager.h"
#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

const std::string kOutputFailed = "错误：无法写入标准输出\n";
constexpr int kExitOutputFailed = 3;
constexpr int kExitReaderGone = 141;

const std::string kUser = "张三1";
const std::string kTeacherDir = "exams/zhangsan1";
const std::string kPassword = "pass1234";

// What standard output of the program is.
enum class Output { kDevFull, kClosed, kReaderGone };

const char* OutputName(Output output) {
  switch (output) {
    case Output::kDevFull:
      return "/dev/full";
    case Output::kClosed:
      return "closed";
    case Output::kReaderGone:
      return "pipe without reader";
  }
  return "?";
}

struct Outcome {
  bool exited = false;  // ended by exit, not by a signal
  int status = -1;      // the exit status, or the signal number
  std::string err;      // everything written to standard error
};

// Reads `fd` to its end.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

// Runs `argv` in `cwd` with `input` (small enough for a pipe's buffer) and
// standard output as `output`, with SIGPIPE at its default disposition.
Outcome RunWithOutput(const std::vector<std::string>& argv,
                      const std::string& input, const std::string& cwd,
                      const std::map<std::string, std::string>& env,
                      Output output) {
  int in_pipe[2], err_pipe[2], out_pipe[2] = {-1, -1};
  Outcome outcome;
  if (pipe(in_pipe) != 0 || pipe(err_pipe) != 0) return outcome;
  if (write(in_pipe[1], input.data(), input.size()) !=
      static_cast<ssize_t>(input.size())) {
    return outcome;
  }
  close(in_pipe[1]);
  if (output == Output::kReaderGone) {
    if (pipe(out_pipe) != 0) return outcome;
    close(out_pipe[0]);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    switch (output) {
      case Output::kDevFull: {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(126);
        close(full);
        break;
      }
      case Output::kClosed:
        close(STDOUT_FILENO);
        break;
      case Output::kReaderGone:
        dup2(out_pipe[1], STDOUT_FILENO);
        close(out_pipe[1]);
        break;
    }
    close(in_pipe[0]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : env) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(err_pipe[1]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  outcome.err = ReadAll(err_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

// A working directory with an accounts setting holding kUser and one saved
// paper of kUser's, so that every program has something to print.
class OutputFailureTest : public ::testing::Test {
 protected:
  OutputFailureTest() {
    EXPECT_TRUE(WriteFile(SettingPath(),
                          kUser + " primary " + FixtureHash(kPassword) + "\n"));
    std::filesystem::create_directories(kTeacherDir);
    EXPECT_TRUE(WriteFile(kTeacherDir + "/20240305_140709.txt",
                          "用户名: x (x)\n生成时间: 20240305_140709\n"
                          "题目数量: 1\n==============================\n\n"
                          "第1题: 1 + 1 = ?\n\n"));
  }

  std::string SettingPath() const { return dir_.path() + "/accounts.conf"; }

  // The papers of kUser in the working directory.
  std::vector<std::string> Papers() const {
    return ListDirectory(dir_.path() + "/" + kTeacherDir);
  }

  Outcome Run(const std::vector<std::string>& argv, const std::string& input,
              Output output) {
    return RunWithOutput(argv, input, dir_.path(),
                         {{"VARNETH_ACCOUNTS", SettingPath()}}, output);
  }

  ScopedTempDir dir_;
};

struct ProgramCase {
  const char* name;
  std::vector<std::string> argv;
  std::string input;
};

// Every program and command that writes to standard output, against every
// kind of failed output. The dialogue asks for two papers; none is made,
// since its first prompt already cannot be shown and it stops before reading
// the login line.
TEST_F(OutputFailureTest, FailedOutputIsReportedAndAGoneReaderEndsQuietly) {
  const ProgramCase kPrograms[] = {
      {"dialogue",
       {VARNETH_BINARY},
       kUser + " " + kPassword + "\n15\n20\nquit\n"},
      {"varneth --help", {VARNETH_BINARY, "--help"}, ""},
      {"varneth --version", {VARNETH_BINARY, "--version"}, ""},
      {"accounts list", {VARNETH_ACCOUNTS_BINARY, "list"}, ""},
      {"accounts --help", {VARNETH_ACCOUNTS_BINARY, "--help"}, ""},
      {"papers list", {VARNETH_PAPERS_BINARY, "list", kUser}, ""},
      {"papers check found",
       {VARNETH_PAPERS_BINARY, "check", kUser, "1 + 1 = ?"},
       ""},
      {"papers check not found",
       {VARNETH_PAPERS_BINARY, "check", kUser, "2 + 2 = ?"},
       ""},
      {"papers --help", {VARNETH_PAPERS_BINARY, "--help"}, ""},
      {"papers recipes", {VARNETH_PAPERS_BINARY, "recipes"}, ""},
      // The papers it composed are taken back: nobody learnt where they
      // went.
      {"papers compose",
       {VARNETH_PAPERS_BINARY, "compose", kUser, "100以内加减法（两步）",
        "--versions", "2"},
       ""},
  };
  for (const ProgramCase& program : kPrograms) {
    for (const Output output :
         {Output::kDevFull, Output::kClosed, Output::kReaderGone}) {
      SCOPED_TRACE(std::string(program.name) + ", stdout " +
                   OutputName(output));
      const Outcome outcome = Run(program.argv, program.input, output);
      EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
      if (output == Output::kReaderGone) {
        EXPECT_EQ(outcome.status, kExitReaderGone);
        EXPECT_EQ(outcome.err, "");
      } else {
        EXPECT_EQ(outcome.status, kExitOutputFailed);
        EXPECT_EQ(outcome.err, kOutputFailed);
      }
      EXPECT_EQ(Papers().size(), 1u);
    }
  }
}

// varneth-accounts init whose reader has gone is not killed half-way: it
// takes the new setting back (nobody saw the passwords), so init can run
// again, and ends with the status of a gone reader.
TEST_F(OutputFailureTest, InitWithoutReaderTakesTheSettingBack) {
  std::filesystem::remove(SettingPath());
  const Outcome outcome =
      Run({VARNETH_ACCOUNTS_BINARY, "init"}, "", Output::kReaderGone);
  EXPECT_TRUE(outcome.exited) << "killed by signal " << outcome.status;
  EXPECT_EQ(outcome.status, kExitReaderGone);
  EXPECT_FALSE(std::filesystem::exists(SettingPath()));
}

// A running dialogue whose reader goes away: the command line already read is
// carried out to its end (its paper is saved whole), then the dialogue stops
// at the flush before the next read, quietly; the second paper asked for is
// not made.
TEST_F(OutputFailureTest, DialogueFinishesTheCommandReadThenStops) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  ASSERT_EQ(pipe(in_pipe), 0);
  ASSERT_EQ(pipe(out_pipe), 0);
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1],
                   err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    if (chdir(dir_.path().c_str()) != 0) _exit(127);
    setenv("VARNETH_ACCOUNTS", SettingPath().c_str(), 1);
    execl(VARNETH_BINARY, VARNETH_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  signal(SIGPIPE, SIG_IGN);

  // Waits (up to a generous bound) until the output holds `prompts` prompts.
  std::string seen;
  const auto read_prompts = [&](int prompts) {
    const auto count = [&] {
      int found = 0;
      for (size_t at = seen.find("\n> "); at != std::string::npos;
           at = seen.find("\n> ", at + 1)) {
        ++found;
      }
      return found;
    };
    while (count() < prompts) {
      pollfd from_program = {out_pipe[0], POLLIN, 0};
      if (poll(&from_program, 1, 30000) != 1) return false;
      char buffer[4096];
      const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
  };
  const auto send = [&](const std::string& text) {
    return write(in_pipe[1], text.data(), text.size()) ==
           static_cast<ssize_t>(text.size());
  };

  EXPECT_TRUE(read_prompts(1));  // the login prompt
  EXPECT_TRUE(send(kUser + " " + kPassword + "\n"));
  EXPECT_TRUE(read_prompts(2));  // the main menu
  close(out_pipe[0]);
  EXPECT_TRUE(send("15\n20\nquit\n"));
  close(in_pipe[1]);
  const std::string err = ReadAll(err_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kExitReaderGone);
  EXPECT_EQ(err, "");
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 2u);  // the fixture's paper and the new one
  FileManager reader;
  const std::vector<std::string> questions =
      reader.LoadExistingQuestions(kUser);
  EXPECT_EQ(questions.size(), 1u + 15u);
}

}  // namespace
