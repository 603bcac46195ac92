// End-to-end tests of line editing at a terminal: the real varneth runs on a
// pseudo-terminal, keys are typed as a terminal sends them (escape sequences
// for the arrow keys, DEL for backspace) once the prompt shows, and the
// commands the program carried out are read off the screen. A line editor
// that passed the keys through as bytes would carry out other commands.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Keys as an xterm sends them.
const std::string kLeft = "\033[D";
const std::string kRight = "\033[C";
const std::string kUp = "\033[A";
const std::string kDown = "\033[B";
const std::string kHome = "\033[H";
const std::string kEnd = "\033[F";
const std::string kBackspace = "\177";
const std::string kEndOfInput = "\004";  // Ctrl-D

const std::string kUser = "张三1";
const std::string kPassword = "fixture-zs1";
const std::string kLoginLine = kUser + " " + kPassword;

// What the screen shows at the start of a line for each command carried
// out (and for each login and logout).
const char* const kOutcomePrefixes[] = {
    "登录成功！",      "退出当前用户", "切换成功！", "请输入小学、初中和高中",
    "无效命令，",      "题目数量范围", "正在生成",   "请输入正确的用户名",
    "感谢使用Varneth",
};

const std::string kLoginSucceeded = "登录成功！当前选择为小学出题";
const std::string kGoodbye = "感谢使用Varneth，再见！";
std::string Switched(const std::string& level) {
  return "切换成功！当前出题类型: " + level;
}

struct Screen {
  bool finished = false;  // all keys typed and the program ended in time
  int exit_code = -1;
  std::string shown;  // every byte the terminal received
};

// Runs varneth on a new pseudo-terminal (80x24, TERM=xterm) in `cwd` and
// types `lines` one by one, each once the prompt after the previous one
// shows; each line is followed by Enter unless it is kEndOfInput. Gives up
// after 30 seconds.
Screen RunOnTerminal(const std::string& cwd,
                     const std::vector<std::string>& lines) {
  Screen screen;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    return screen;
  }
  const std::string terminal = ptsname(master);
  const pid_t pid = fork();
  if (pid < 0) return screen;
  if (pid == 0) {
    setsid();
    int slave = open(terminal.c_str(), O_RDWR);
    if (slave < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    const winsize size = {24, 80, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    setenv("TERM", "xterm", 1);
    setenv("VARNETH_ACCOUNTS", "accounts.conf", 1);
    execl(VARNETH_BINARY, VARNETH_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  size_t next = 0, prompts_seen = 0;
  for (;;) {
    // The prompt "> " ends every read; the n-th one asks for line n.
    size_t prompts = 0;
    for (size_t at = screen.shown.find("\n> "); at != std::string::npos;
         at = screen.shown.find("\n> ", at + 1)) {
      ++prompts;
    }
    // Keys typed while the terminal is still in line mode would be taken by
    // the terminal driver (an end-of-file key, for one, would not reach the
    // line editor), so each line waits until the editor has the terminal.
    termios modes;
    const bool editor_reads =
        tcgetattr(master, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
    if (next < lines.size() && prompts > prompts_seen && editor_reads) {
      std::string keys = lines[next];
      if (keys != kEndOfInput) keys += "\r";
      if (write(master, keys.data(), keys.size()) < 0) break;
      prompts_seen = prompts;
      ++next;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds = {master, POLLIN, 0};
    if (poll(&fds, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {  // EIO: the program has ended and closed the terminal
      screen.finished = next == lines.size();
      break;
    }
    screen.shown.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  screen.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  return screen;
}

// The lines of `shown` (carriage returns dropped) that report a command
// carried out, in order.
std::vector<std::string> Outcomes(const std::string& shown) {
  std::vector<std::string> outcomes;
  std::string line;
  for (char c : shown + "\n") {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    for (const char* prefix : kOutcomePrefixes) {
      if (line.rfind(prefix, 0) == 0) outcomes.push_back(line);
    }
    line.clear();
  }
  return outcomes;
}

class LineEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf",
                          kUser + " primary " + FixtureHash(kPassword) + "\n"));
  }

  // Logs in, types `commands` at the menu and ends the input; returns the
  // outcomes after the login, the goodbye line dropped.
  std::vector<std::string> OutcomesOf(std::vector<std::string> commands) {
    commands.insert(commands.begin(), kLoginLine);
    commands.push_back(kEndOfInput);
    const Screen screen = RunOnTerminal(dir_.path(), commands);
    EXPECT_TRUE(screen.finished) << screen.shown;
    EXPECT_EQ(screen.exit_code, 0);
    std::vector<std::string> outcomes = Outcomes(screen.shown);
    EXPECT_FALSE(outcomes.empty()) << screen.shown;
    if (outcomes.empty()) return outcomes;
    EXPECT_EQ(outcomes.front(), kLoginSucceeded) << screen.shown;
    EXPECT_EQ(outcomes.back(), kGoodbye) << screen.shown;
    return std::vector<std::string>(outcomes.begin() + 1, outcomes.end() - 1);
  }

  ScopedTempDir dir_{false};
};

TEST_F(LineEditingTest, EditingKeysChangeTheCommandCarriedOut) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;  // as typed, keys included
    std::vector<std::string> outcomes;
  };
  const Case cases[] = {
      {"left arrow inserts before the last character",
       {"切换为中" + kLeft + "初"},
       {Switched("初中")}},
      {"home and right arrows",
       {"切换为中" + kHome + kRight + kRight + kRight + "高"},
       {Switched("高中")}},
      {"end after home",
       {"切换为初" + kHome + kEnd + "中"},
       {Switched("初中")}},
      {"backspace removes one whole Chinese character",
       {"切换为初高" + kBackspace + "中"},
       {Switched("初中")}},
      {"left arrow in a count",
       {"0" + kLeft + "1"},
       {"正在生成小学数学题目，数量: 10..."}},
      {"up arrow recalls the command before the last",
       {"切换为高中", "切换为初中", kUp + kUp},
       {Switched("高中"), Switched("初中"), Switched("高中")}},
      {"down arrow goes forward again",
       {"切换为高中", "切换为初中", kUp + kUp + kDown},
       {Switched("高中"), Switched("初中"), Switched("初中")}},
      {"a recalled command can be edited",
       {"切换为高中", kUp + kBackspace + kBackspace + "初中"},
       {Switched("高中"), Switched("初中")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OutcomesOf(c.commands), c.outcomes);
  }
}

// The login line holds a password: Up at the menu right after the login
// finds nothing, so the empty line only shows the menu again.
TEST_F(LineEditingTest, LoginLinesAreNeverRecalled) {
  const Screen screen =
      RunOnTerminal(dir_.path(), {kLoginLine, kUp, kUp + kUp, kEndOfInput});

  EXPECT_TRUE(screen.finished) << screen.shown;
  EXPECT_EQ(Outcomes(screen.shown),
            (std::vector<std::string>{kLoginSucceeded, kGoodbye}));
  // Shown once, as it was typed; never again.
  const size_t first = screen.shown.find(kPassword);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(screen.shown.find(kPassword, first + 1), std::string::npos);
}

// After a logout, the next session starts with an empty history, and the
// login prompt offers no earlier commands.
TEST_F(LineEditingTest, HistoryHoldsTheCurrentSessionsCommandsOnly) {
  const Screen screen = RunOnTerminal(
      dir_.path(), {kLoginLine, "切换为高中", "-1", kUp + kLoginLine, kUp,
                    "切换为初中", kUp, kEndOfInput});

  EXPECT_TRUE(screen.finished) << screen.shown;
  EXPECT_EQ(screen.exit_code, 0);
  EXPECT_EQ(
      Outcomes(screen.shown),
      (std::vector<std::string>{kLoginSucceeded, Switched("高中"),
                                "退出当前用户，重新登录...", kLoginSucceeded,
                                Switched("初中"), Switched("初中"), kGoodbye}));
}

}  // namespace
