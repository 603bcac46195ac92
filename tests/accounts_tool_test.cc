// End-to-end tests of varneth-accounts: the built tool runs in a scratch
// directory on a setting named by $VARNETH_ACCOUNTS, and the AuthManager of
// the program checks what it wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "accounts/accounts_file.h"
#include "accounts/auth_manager.h"
#include "test_support.h"

namespace {

using testing_support::CachedFixtureHash;
using testing_support::FixtureAccount;
using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Expected error texts are compared in full, so each one begins with this. The message added to it
// must already be a std::string, which is why the tests put parentheses around the concatenation
// that follows.
constexpr char kPrefix[] = "varneth-accounts: ";
// The characters that a password printed by init may consist of. 0, 1, I, O and l are absent, as
// they are easily misread when copied by hand. InitWritesNineAccountsWhosePrintedPasswordsLogIn
// fails if a password holds anything else.
constexpr char kAlphabet[] =
    "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// What crypto_pwhash_str writes with the interactive limits.
constexpr char kInteractivePrefix[] = "$argon2id$v=19$m=65536,t=2,p=1$";

// The order counts: tests take 张三1 as [0] and 王五3 as [2], and the expected output of list shows
// the accounts in this order. A new account here also changes the tables and line numbers spelled
// out below.
const std::vector<FixtureAccount>& FixtureAccounts() {
  static const std::vector<FixtureAccount> kAccounts = {
      {"张三1", "primary", "fixture-zhang-1"},
      {"李四2", "junior", "fixture-li-2"},
      {"王五3", "senior", "fixture-wang-3"},
  };
  return kAccounts;
}

// Tests build the same line again to compare it with the file, so this relies on CachedFixtureHash
// giving the same text each time for one password. A freshly salted hash would differ from call to
// call.
std::string AccountLine(const FixtureAccount& account) {
  return account.username + " " + account.code + " " +
         CachedFixtureHash(account.password) + "\n";
}

// Comments, a blank line and the three fixture accounts, in one form.
std::string FixtureSetting(const std::string& skip = "") {
  // The two newlines also put a line break before the first account, which HashOf needs to find
  // it.
  std::string setting = "# school accounts\n\n";
  for (const FixtureAccount& account : FixtureAccounts()) {
    // With a name to skip, the result is what the file should hold once that account is removed:
    // the comments, the blank line and the other accounts stay byte for byte.
    if (account.username != skip) setting += AccountLine(account);
  }
  // Ending in a comment shows where add puts its line: after this one, not after the last account.
  return setting + "# end\n";
}

// Gives only the permission bits, with set-id and sticky bits. A file that cannot be examined
// gives 0, which matches neither 0600 nor 0640, so a missing setting fails the mode checks.
mode_t FileMode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The third field of the line of `username` in `setting`.
std::string HashOf(const std::string& setting, const std::string& username) {
  // The line break before and the space after make the whole name match, so "张三1" is not found
  // inside a longer name. An account on the very first line has no line break before it, so a
  // caller must put one in front of the text.
  const std::string start = "\n" + username + " ";
  size_t at = setting.find(start);
  if (at == std::string::npos) return "";
  // The search starts just past the name and its space, so the next space is the one after the
  // level code. In "\n李四2 junior HASH\n" it is the one after "junior", and the hash starts one
  // byte later.
  size_t hash_start = setting.find(' ', at + start.size()) + 1;
  // If the last line has no newline, find gives npos and substr then takes all that is left.
  return setting.substr(hash_start,
                        setting.find('\n', hash_start) - hash_start);
}

// If started stays false, no pseudo-terminal or child could be had and the other fields mean
// nothing. The exit code is also -1 when a signal ended the tool, as after the timeout.
struct TerminalRun {
  bool started = false;
  int exit_code = -1;
  std::string shown;        // everything the terminal displayed
  bool echo_after = false;  // the terminal's echo flag once the tool ended
};

// Runs the tool on a new pseudo-terminal (its controlling terminal and its
// standard input, output and error) and types each answer once the terminal
// shows the prompt paired with it. Gives up after 30 seconds.
TerminalRun RunOnTerminal(
    const std::vector<std::string>& args, const std::string& cwd,
    const std::string& accounts_path,
    const std::vector<std::pair<std::string, std::string>>& dialogue) {
  TerminalRun run;
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test program
  // itself.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  // Copied before the fork, because ptsname returns a buffer that a later call may overwrite.
  const std::string terminal = ptsname(master);
  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    // Must come before the open: only a session leader without a controlling terminal gets one by
    // opening it. A program that reads passwords through /dev/tty would otherwise reach the
    // terminal of whoever runs the tests.
    setsid();
    int slave = open(terminal.c_str(), O_RDWR);
    // _exit, not exit: the child is a copy of the test program and must not flush its buffered
    // output or run its exit handlers a second time. 127 is what a shell reports for a command it
    // could not run.
    if (slave < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    setenv("VARNETH_ACCOUNTS", accounts_path.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(VARNETH_ACCOUNTS_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  run.started = true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // next is the answer to give now. search_from lies just past the last prompt answered, so text
  // already on the screen cannot count as the next prompt.
  size_t next = 0, search_from = 0;
  for (;;) {
    if (next < dialogue.size()) {
      size_t at = run.shown.find(dialogue[next].first, search_from);
      if (at != std::string::npos) {
        const std::string& answer = dialogue[next].second;
        if (write(master, answer.data(), answer.size()) < 0) break;
        search_from = at + dialogue[next].first.size();
        ++next;
        // Looks for the next prompt at once, since one read may have brought both prompts and no
        // more output need follow.
        continue;
      }
    }
    // The killed tool is still collected by waitpid below and gives exit code -1, so a test that
    // expects a certain exit code fails instead of hanging.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds = {master, POLLIN, 0};
    // The wait is at most 100 ms, so the deadline above is checked again even when the tool shows
    // nothing.
    if (poll(&fds, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the tool has ended and closed the terminal
    run.shown.append(buffer, static_cast<size_t>(n));
  }
  // Asked through the master side, which is still open although the tool has ended. It has to
  // happen before close(master).
  struct termios attributes;
  run.echo_after =
      tcgetattr(master, &attributes) == 0 && (attributes.c_lflag & ECHO) != 0;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  return run;
}

// A run of the tool started without waiting for it: `input` is already in
// its standard input, its standard output goes to `out_fd` (or is
// discarded) and its standard error is kept for Finish().
struct StartedRun {
  // Stays -1 if a pipe or the fork failed. Callers that check it stop there, before Finish() reads
  // from a descriptor that was not opened.
  pid_t pid = -1;
  int err_fd = -1;
};

StartedRun StartTool(const std::vector<std::string>& args,
                     const std::string& input, const std::string& cwd,
                     const std::string& accounts_path, int out_fd = -1) {
  StartedRun run;
  int in_pipe[2], err_pipe[2];
  // O_CLOEXEC matters when several runs overlap: a tool that inherited the pipe ends of another
  // run would hold them open, and Finish() for that other run would wait for its end of file too
  // long. The dup2 copies in the child do not carry the flag.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return run;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  // A line of input fits in the pipe, so nothing waits for the child.
  if (write(in_pipe[1], input.data(), input.size()) !=
      static_cast<ssize_t>(input.size())) {
    return run;
  }
  // Closed before the fork, so no process holds the writing end any more and the tool sees the end
  // of its input after the bytes written above.
  close(in_pipe[1]);
  run.pid = fork();
  if (run.pid == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    // dup2 clears close-on-exec on the copy, so an out_fd opened with O_CLOEXEC still reaches the
    // tool as its standard output.
    dup2(out_fd >= 0 ? out_fd : open("/dev/null", O_WRONLY), STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("VARNETH_ACCOUNTS", accounts_path.c_str(), 1);
    // As from a shell: a write to a closed pipe ends the program unless
    // the program itself says otherwise.
    std::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv = {const_cast<char*>(VARNETH_ACCOUNTS_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  // Without this the test program would itself keep the pipe open for writing, and the read loop
  // in Finish() would not come to an end.
  close(err_pipe[1]);
  run.err_fd = err_pipe[0];
  return run;
}

// Waits for `run`; its exit status, and its standard error in *err.
int Finish(const StartedRun& run, std::string* err) {
  char buffer[4096];
  // Reads to the end of file before waiting. In the other order, a tool that wrote more than the
  // pipe holds would block on its output while the test waited for it to exit.
  for (ssize_t n; (n = read(run.err_fd, buffer, sizeof buffer)) > 0;) {
    err->append(buffer, static_cast<size_t>(n));
  }
  close(run.err_fd);
  int status = 0;
  if (waitpid(run.pid, &status, 0) != run.pid) return -1;
  // A signal is reported the way a shell does it: SIGPIPE is 13, so a tool ended by it gives 128 +
  // 13 = 141, the number the closed-pipe tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each test gets its own scratch directory and a path in it for the setting, which need not exist
// yet. Tests prepare the file with WriteSetting(), act through Run() or StartTool(), and then look
// at the file's bytes, its mode and who can log in.
class AccountsToolTest : public ::testing::Test {
 protected:
  static constexpr mode_t kFixtureMode = 0640;

  ProcessResult Run(std::vector<std::string> args,
                    const std::string& input = "") {
    args.insert(args.begin(), VARNETH_ACCOUNTS_BINARY);
    return RunProcess(args, input, dir_.path(), {{"VARNETH_ACCOUNTS", path_}});
  }

  // A setting whose mode is neither a new setting's nor the default one,
  // so that a change shows whether it kept it.
  void WriteSetting(const std::string& content) {
    // An ASSERT in a helper returns only from the helper. The test is marked as failed but goes
    // on.
    ASSERT_TRUE(WriteFile(path_, content));
    ASSERT_EQ(chmod(path_.c_str(), kFixtureMode), 0);
  }

  // Whether `password` logs `username` in with the setting as it is now,
  // and at which level.
  std::string LevelAfterLogin(const std::string& username,
                              const std::string& password) {
    // Made anew on each call, so the answer comes from the file as it stands now and not from
    // accounts read earlier.
    AuthManager auth(path_);
    EXPECT_TRUE(auth.loaded()) << auth.load_error();
    // The result of Authenticate is not looked at: this text is what remains if a refused login
    // leaves user_type alone.
    std::string user_type = "no login";
    auth.Authenticate(username, password, &user_type);
    return user_type;
  }

  // A new setting has mode 0600; a changed one keeps its mode.
  void ExpectOnlyTheSettingWithMode(mode_t mode) {
    EXPECT_EQ(FileMode(path_), mode);
    // Listing the whole directory also catches temporary or lock files left beside the setting.
    EXPECT_EQ(ListDirectory(dir_.path()),
              std::vector<std::string>{"accounts.conf"});
  }

  // Declared before path_, whose initializer uses it: members are initialized in the order of
  // their declaration.
  ScopedTempDir dir_{false};
  const std::string path_ = dir_.path() + "/accounts.conf";
};

TEST_F(AccountsToolTest, InitWritesNineAccountsWhosePrintedPasswordsLogIn) {
  ProcessResult result = Run({"init"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");

  // padded_code is the code filled up to 10 columns: the heading 难度代码 takes 8, as four wide
  // characters, and two blanks separate the columns. "primary" has 7 letters and so gets 3 blanks.
  struct Row {
    const char* username;
    const char* code;
    const char* padded_code;
    const char* name;
  };
  const std::vector<Row> rows = {
      {"张三1", "primary", "primary   ", "小学"},
      {"张三2", "primary", "primary   ", "小学"},
      {"张三3", "primary", "primary   ", "小学"},
      {"李四1", "junior", "junior    ", "初中"},
      {"李四2", "junior", "junior    ", "初中"},
      {"李四3", "junior", "junior    ", "初中"},
      {"王五1", "senior", "senior    ", "高中"},
      {"王五2", "senior", "senior    ", "高中"},
      {"王五3", "senior", "senior    ", "高中"},
  };
  // Take the passwords from where the table puts them, then compare the
  // whole output against the table they make.
  std::string expected = "已创建账户设置文件 " + path_ +
                         "，共 9 个账户：\n\n"
                         "用户名  难度代码  难度  初始密码\n";
  std::vector<std::string> passwords;
  for (const Row& row : rows) {
    const std::string start =
        std::string(row.username) + "   " + row.padded_code + row.name + "  ";
    size_t at = result.out.find("\n" + start);
    ASSERT_NE(at, std::string::npos) << row.username;
    // The 1 skips the line break that was searched for along with the row, and 12 is the length of
    // a printed password. A longer or shorter one would make the rebuilt table differ from the
    // output below.
    passwords.push_back(result.out.substr(at + 1 + start.size(), 12));
    expected += start + passwords.back() + "\n";
  }
  expected +=
      "\n初始密码只显示这一次，请妥善保管并转交各位老师；"
      "可用 varneth-accounts passwd 用户名 修改密码。\n";
  EXPECT_EQ(result.out, expected);

  const std::string setting = ReadFile(path_);
  std::vector<std::string> seen;
  AuthManager auth(path_);
  ASSERT_TRUE(auth.loaded()) << auth.load_error();
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& password = passwords[i];
    EXPECT_EQ(password.find_first_not_of(kAlphabet), std::string::npos)
        << password;
    EXPECT_EQ(setting.find(password), std::string::npos) << "in the clear";
    // No two accounts may share an initial password; seen holds those of the rows before this one.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), password), 0);
    seen.push_back(password);
    EXPECT_EQ(HashOf(setting, rows[i].username).rfind(kInteractivePrefix, 0),
              0u)
        << rows[i].username;
    std::string user_type;
    EXPECT_TRUE(auth.Authenticate(rows[i].username, password, &user_type))
        << rows[i].username;
    EXPECT_EQ(user_type, rows[i].code);
  }
  // passwords[1] belongs to 张三2. It is a valid password, but not for this name.
  EXPECT_FALSE(auth.IsValidUser("张三1", passwords[1]));
  // Checked before varneth runs, because its login adds the exams directory beside the setting.
  ExpectOnlyTheSettingWithMode(0600);

  // The program itself lets a teacher in with a printed password, as a
  // newcomer does after the first run.
  ProcessResult login =
      RunProcess({VARNETH_BINARY}, "李四1 " + passwords[3] + "\n-1\nquit\n",
                 dir_.path(), {{"VARNETH_ACCOUNTS", path_}});
  EXPECT_EQ(login.exit_code, 0) << login.err;
  EXPECT_NE(login.out.find("> 登录成功！当前选择为初中出题\n"),
            std::string::npos)
      << login.out;
  EXPECT_NE(login.out.find("> 退出当前用户，重新登录...\n"), std::string::npos)
      << login.out;
  ASSERT_EQ(ListDirectory(dir_.path()),
            (std::vector<std::string>{"accounts.conf", "exams"}));
  EXPECT_EQ(ListDirectory(dir_.path() + "/exams"),
            std::vector<std::string>{"lisi1"});
}

TEST_F(AccountsToolTest, InitRefusesAnExistingFile) {
  // A file of zero bytes counts as existing too: init must not take it for a missing setting and
  // fill it.
  for (const std::string& content : {std::string("keep me\n"), std::string()}) {
    WriteSetting(content);
    ProcessResult result = Run({"init"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              kPrefix + ("账户设置文件 " + path_ + " 已存在，未作改动\n"));
    EXPECT_EQ(ReadFile(path_), content);
  }
}

TEST_F(AccountsToolTest, AddAppendsAnAccountThatLogsIn) {
  WriteSetting(FixtureSetting());
  // Only the first line of the input is the password. The second must neither be refused nor
  // become part of it, which the two logins below check.
  ProcessResult result =
      Run({"add", "赵六", "junior"}, "new-pass-6\nignored\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已添加用户 赵六（junior，初中）\n");
  EXPECT_EQ(result.err, "");

  const std::string setting = ReadFile(path_);
  // The hash cannot be known beforehand, as it is salted, so it is taken from the file. The
  // comparison then covers everything around it, and the login shows that it fits the password.
  const std::string hash = HashOf(setting, "赵六");
  EXPECT_EQ(hash.rfind(kInteractivePrefix, 0), 0u) << setting;
  EXPECT_EQ(setting, FixtureSetting() + "赵六 junior " + hash + "\n");
  EXPECT_EQ(LevelAfterLogin("赵六", "new-pass-6"), "junior");
  EXPECT_EQ(LevelAfterLogin("赵六", "ignored"), "no login");
  ExpectOnlyTheSettingWithMode(kFixtureMode);
}

// The longest password that is taken: 1024 bytes, which log in.
TEST_F(AccountsToolTest, APasswordOfTheLongestLengthLogsIn) {
  WriteSetting(FixtureSetting());
  const std::string password = std::string(1020, 'p') + "密码";  // 1026 bytes
  ASSERT_EQ(Run({"add", "赵六", "junior"}, password + "\n").exit_code, 1);
  const std::string longest = std::string(1018, 'p') + "密码";  // 1024 bytes
  ProcessResult result = Run({"add", "赵六", "junior"}, longest + "\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(LevelAfterLogin("赵六", longest), "junior");
}

TEST_F(AccountsToolTest, AddToAMissingSettingCreatesIt) {
  // The input has no newline at its end: the end of input closes the password just as well.
  ProcessResult result = Run({"add", "Teacher", "senior"}, "first-pass");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已添加用户 Teacher（senior，高中）\n");
  // The new account is on the first line of the file, so the check below puts a line break in
  // front of the text for HashOf.
  const std::string setting = ReadFile(path_);
  EXPECT_EQ(setting,
            "Teacher senior " + HashOf("\n" + setting, "Teacher") + "\n");
  EXPECT_EQ(LevelAfterLogin("Teacher", "first-pass"), "senior");
  ExpectOnlyTheSettingWithMode(0600);
}

TEST_F(AccountsToolTest, PasswdReplacesOnlyThatPassword) {
  WriteSetting(FixtureSetting());
  ProcessResult result = Run({"passwd", "张三1"}, "changed-1\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已修改用户 张三1 的密码\n");
  EXPECT_EQ(result.err, "");

  const std::string setting = ReadFile(path_);
  // Builds the expected file by exchanging one line where it stands. A tool that moved the account
  // to the end, or dropped the comments, would fail the comparison.
  std::string expected = FixtureSetting();
  const std::string old_line = AccountLine(FixtureAccounts()[0]);
  expected.replace(expected.find(old_line), old_line.size(),
                   "张三1 primary " + HashOf(setting, "张三1") + "\n");
  EXPECT_EQ(setting, expected);
  EXPECT_EQ(LevelAfterLogin("张三1", "fixture-zhang-1"), "no login");
  EXPECT_EQ(LevelAfterLogin("张三1", "changed-1"), "primary");
  EXPECT_EQ(LevelAfterLogin("李四2", "fixture-li-2"), "junior");
  ExpectOnlyTheSettingWithMode(kFixtureMode);
}

TEST_F(AccountsToolTest, EightCharactersAreEnoughInAnyScript) {
  WriteSetting(FixtureSetting());
  // Both have exactly eight characters, the least allowed. The Chinese one takes 24 bytes in
  // UTF-8, so a count in bytes would not show the limit there; the five-character case in
  // RefusedRequestsChangeNothing does.
  for (const std::string& password :
       {std::string("eight-88"), std::string("八个汉字组成密码")}) {
    ProcessResult result = Run({"passwd", "李四2"}, password + "\n");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(LevelAfterLogin("李四2", password), "junior") << password;
  }
}

// Twenty adds started at once each read the setting after the others'
// changes: every one of them is kept, with its own password.
TEST_F(AccountsToolTest, ConcurrentAddsAreAllKept) {
  WriteSetting(FixtureSetting());
  constexpr int kRuns = 20;
  std::vector<StartedRun> runs;
  // All runs are started before the first is waited for, so that they overlap. Names and passwords
  // both carry the number, which shows a password stored under the wrong name.
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "teacher" + std::to_string(i);
    runs.push_back(StartTool({"add", name, "junior"}, "password-" + name + "\n",
                             dir_.path(), path_));
    ASSERT_GT(runs.back().pid, 0);
  }
  int succeeded = 0;
  for (const StartedRun& run : runs) {
    std::string err;
    const int status = Finish(run, &err);
    EXPECT_EQ(status, 0) << err;
    if (status == 0) ++succeeded;
  }
  EXPECT_EQ(succeeded, kRuns);
  AccountsFile file(path_);
  std::string error;
  ASSERT_TRUE(file.Load(&error)) << error;
  // The 3 fixture accounts and 20 new ones make 23. A run that saved over the change of another
  // would leave fewer, even though each run reported success.
  EXPECT_EQ(file.accounts_count(), FixtureAccounts().size() + kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "teacher" + std::to_string(i);
    EXPECT_EQ(LevelAfterLogin(name, "password-" + name), "junior") << name;
  }
  ExpectOnlyTheSettingWithMode(kFixtureMode);
}

// A password change and an add racing each other both take effect, round
// after round.
TEST_F(AccountsToolTest, RacingPasswdAndAddKeepBoth) {
  WriteSetting(FixtureSetting());
  constexpr int kRounds = 4;
  // Name and password are new in each round, so a check cannot pass on what an earlier round left
  // in the file.
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "racer" + std::to_string(round);
    const std::string password = "changed-in-round-" + std::to_string(round);
    StartedRun passwd =
        StartTool({"passwd", "张三1"}, password + "\n", dir_.path(), path_);
    StartedRun add = StartTool({"add", name, "senior"},
                               "password-" + name + "\n", dir_.path(), path_);
    std::string passwd_err, add_err;
    EXPECT_EQ(Finish(passwd, &passwd_err), 0) << passwd_err;
    EXPECT_EQ(Finish(add, &add_err), 0) << add_err;
    EXPECT_EQ(LevelAfterLogin("张三1", password), "primary") << round;
    EXPECT_EQ(LevelAfterLogin(name, "password-" + name), "senior") << round;
  }
  EXPECT_EQ(LevelAfterLogin("李四2", "fixture-li-2"), "junior");
  ExpectOnlyTheSettingWithMode(kFixtureMode);
}

// When nobody can see the initial passwords (a full device, a reader that
// went away), init takes back the setting it wrote, so that the next init
// can make a new one.
TEST_F(AccountsToolTest, InitWhoseOutputCannotBeWrittenLeavesNoSetting) {
  struct Case {
    const char* what;
    // A function and not a descriptor, so that each output is opened only when its case runs.
    std::function<int()> open_output;  // the descriptor for standard output
    int exit_code;
    std::string output_message;  // what follows the tool's own message
  };
  const std::vector<Case> cases = {
      {"full device", [] { return open("/dev/full", O_WRONLY | O_CLOEXEC); }, 3,
       "错误：无法写入标准输出\n"},
      {"closed pipe",
       [] {
         int ends[2];
         if (pipe2(ends, O_CLOEXEC) != 0) return -1;
         // With no reader left, the first write to the other end raises SIGPIPE or fails with
         // EPIPE.
         close(ends[0]);
         return ends[1];
       },
       141, ""},
  };
  for (const Case& c : cases) {
    const int out_fd = c.open_output();
    ASSERT_GE(out_fd, 0) << c.what;
    StartedRun run = StartTool({"init"}, "", dir_.path(), path_, out_fd);
    close(out_fd);
    std::string err;
    EXPECT_EQ(Finish(run, &err), c.exit_code) << c.what;
    EXPECT_EQ(err, kPrefix +
                       ("无法输出初始密码，已删除刚创建的账户设置文件 " +
                        path_ + "\n") +
                       c.output_message)
        << c.what;
    // The setting must be gone, with nothing left beside it; otherwise the second init below would
    // refuse the existing file.
    EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{}) << c.what;

    ProcessResult again = Run({"init"});
    EXPECT_EQ(again.exit_code, 0) << c.what << again.err;
    ExpectOnlyTheSettingWithMode(0600);
    // Clears the setting of the second init, so that the next case also starts from an empty
    // directory.
    std::remove(path_.c_str());
  }
}

// init takes back only the setting it wrote: an account added while init
// waited to show the passwords (its output a full pipe) is kept when the
// pipe's reader goes away, and init says why it left the setting.
TEST_F(AccountsToolTest, InitKeepsASettingChangedWhileItWaitedOnItsOutput) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // Fill the pipe, so that init's first write waits for a reader.
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (write(ends[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  // The flag belongs to the open pipe end, which the tool will share through dup2. Left set,
  // init's write would fail at once with EAGAIN instead of waiting for a reader.
  ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
  StartedRun init = StartTool({"init"}, "", dir_.path(), path_, ends[1]);
  close(ends[1]);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The setting appears before the passwords are shown, so its existence tells that init is about
  // to write its output. The deadline keeps a failing init from stalling the test.
  while (access(path_.c_str(), F_OK) != 0 &&
         std::chrono::steady_clock::now() < deadline) {
    usleep(10000);
  }
  ASSERT_EQ(access(path_.c_str(), F_OK), 0) << "init wrote no setting";
  usleep(200000);  // init goes on to its output and waits there

  // This add has to finish while init is still waiting, since the reader goes away only
  // afterwards. An init that kept other changes locked out until its output was written would hang
  // the test here.
  ProcessResult added = Run({"add", "bob", "senior"}, "password-bob\n");
  EXPECT_EQ(added.exit_code, 0) << added.err;
  close(ends[0]);  // the reader goes: init's output fails
  std::string err;
  EXPECT_EQ(Finish(init, &err), 141);
  EXPECT_EQ(err, kPrefix + ("无法输出初始密码；账户设置文件 " + path_ +
                            " 在此期间已被其他修改改动，未删除它；默认账户的"
                            "初始密码无人看到，请用 varneth-accounts passwd "
                            "用户名 为它们设置新密码\n"));
  EXPECT_EQ(LevelAfterLogin("bob", "password-bob"), "senior");
  AccountsFile setting(path_);
  std::string error;
  ASSERT_TRUE(setting.Load(&error)) << error;
  // The nine default accounts and bob.
  EXPECT_EQ(setting.accounts_count(), 10u);
  ExpectOnlyTheSettingWithMode(0600);
}

// A running varneth lets nobody in with credentials that varneth-accounts
// has revoked since it started, and keeps its last valid accounts, saying
// so once, when the setting is broken.
TEST_F(AccountsToolTest, RunningProgramHonoursRevokedCredentials) {
  const std::string kPrompt = "或输入 quit 退出系统：\n> ";
  const std::string kRejected = "请输入正确的用户名、密码\n";
  const std::string kLoggedIn = "登录成功！当前选择为";
  const std::string kLoggedOut = "退出当前用户，重新登录...\n";
  WriteSetting(FixtureSetting());
  testing_support::Dialogue varneth({VARNETH_BINARY}, dir_.path(),
                                    {{"VARNETH_ACCOUNTS", path_}});
  ASSERT_TRUE(varneth.started());
  ASSERT_TRUE(varneth.WaitFor(kPrompt));
  // Logged in once, so the table is surely the one read at start.
  ASSERT_TRUE(varneth.Send("王五3 fixture-wang-3"));
  ASSERT_TRUE(varneth.WaitFor(kLoggedIn + "高中出题\n"));
  ASSERT_TRUE(varneth.Send("-1"));
  ASSERT_TRUE(varneth.WaitFor(kLoggedOut));
  ASSERT_TRUE(varneth.WaitFor(kPrompt));

  // Both changes are made while varneth is running and waiting at its login prompt, so the next
  // attempts show whether it notices them.
  ASSERT_EQ(Run({"remove", "王五3"}).exit_code, 0);
  ASSERT_EQ(Run({"passwd", "张三1"}, "changed-zhang-1\n").exit_code, 0);
  struct Attempt {
    std::string line;
    std::string reply;
  };
  // The removed account and the old password must be refused. The new password must work without a
  // restart, which shows that the changed file was read and not merely that logins were blocked.
  const std::vector<Attempt> attempts = {
      {"王五3 fixture-wang-3", kRejected},
      {"张三1 fixture-zhang-1", kRejected},
      {"张三1 changed-zhang-1", kLoggedIn + "小学出题\n"},
  };
  for (const Attempt& attempt : attempts) {
    ASSERT_TRUE(varneth.Send(attempt.line));
    EXPECT_TRUE(varneth.WaitFor(attempt.reply)) << attempt.line;
  }
  ASSERT_TRUE(varneth.Send("-1"));
  ASSERT_TRUE(varneth.WaitFor(kLoggedOut));
  // Valid changes are taken over silently; only the broken setting below may cause a warning.
  EXPECT_EQ(varneth.err(), "");

  // Broken by hand: the last valid accounts stay in use.
  WriteSetting(FixtureSetting("王五3") + "李四9 junior\n");
  // Two logins on the same broken file, but the full comparison of standard error below allows the
  // warning only once.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(varneth.Send("李四2 fixture-li-2"));
    EXPECT_TRUE(varneth.WaitFor(kLoggedIn + "初中出题\n"));
    ASSERT_TRUE(varneth.Send("-1"));
    ASSERT_TRUE(varneth.WaitFor(kLoggedOut));
  }
  ASSERT_TRUE(varneth.Send("quit"));
  EXPECT_EQ(varneth.Finish(), 0);
  EXPECT_EQ(
      varneth.err(),
      "警告：账户设置改动后无法使用，继续沿用上次读入的账户：账户设置文件 " +
          path_ +
          " 第 6 行：应有三个字段（用户名、难度代码、密码散列，"
          "以空格或制表符分隔），此行有 2 个\n");
}

TEST_F(AccountsToolTest, TerminalEntryIsHiddenAndAskedTwice) {
  WriteSetting(FixtureSetting());
  TerminalRun added = RunOnTerminal(
      {"add", "赵六", "primary"}, dir_.path(), path_,
      {{"新密码：", "secret-6\n"}, {"再次输入新密码：", "secret-6\n"}});
  if (!added.started) GTEST_SKIP() << "no pseudo-terminal available";
  EXPECT_EQ(added.exit_code, 0);
  // Line ends show as "\r\n" because the terminal adds the carriage return. The typed passwords
  // must not appear; a full comparison shows that, and that nothing else was displayed.
  EXPECT_EQ(
      added.shown,
      "新密码：\r\n再次输入新密码：\r\n已添加用户 赵六（primary，小学）\r\n");
  EXPECT_TRUE(added.echo_after);
  EXPECT_EQ(LevelAfterLogin("赵六", "secret-6"), "primary");

  const std::string before = ReadFile(path_);
  // The first entry has only seven characters, yet the expected message is about the mismatch: the
  // two entries are compared before the length is judged.
  TerminalRun mismatched = RunOnTerminal(
      {"passwd", "赵六"}, dir_.path(), path_,
      {{"新密码：", "other-7\n"}, {"再次输入新密码：", "other-8\n"}});
  EXPECT_EQ(mismatched.exit_code, 1);
  EXPECT_EQ(mismatched.shown,
            "新密码：\r\n再次输入新密码：\r\n"
            "varneth-accounts: 两次输入的密码不一致，未作改动\r\n");
  // Echo has to come back after a refusal as well, or the user's shell would go on hiding what is
  // typed.
  EXPECT_TRUE(mismatched.echo_after);
  EXPECT_EQ(ReadFile(path_), before);
}

// A user name that begins with "-" is named after "--", which ends the
// options: such an account is added, logs in, gets a new password and is
// removed like any other, even one named as an option.
TEST_F(AccountsToolTest, NamesAfterTheEndOfOptionsMayBeginWithADash) {
  WriteSetting(FixtureSetting());
  for (const std::string name : {"-bob", "-", "--", "-h", "--help"}) {
    SCOPED_TRACE(name);
    // Only the first "--" ends the options. For the name "--" the arguments are add, --, --,
    // junior, and the second one is the user name.
    ProcessResult added = Run({"add", "--", name, "junior"}, "first-pw-1\n");
    EXPECT_EQ(added.exit_code, 0) << added.err;
    EXPECT_EQ(added.out, "已添加用户 " + name + "（junior，初中）\n");
    EXPECT_EQ(LevelAfterLogin(name, "first-pw-1"), "junior");

    ProcessResult changed = Run({"passwd", "--", name}, "second-pw-2\n");
    EXPECT_EQ(changed.exit_code, 0) << changed.err;
    EXPECT_EQ(LevelAfterLogin(name, "second-pw-2"), "junior");

    // Here the "--" stands before the command, which must work the same way.
    ProcessResult removed = Run({"--", "remove", name});
    EXPECT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_EQ(LevelAfterLogin(name, "second-pw-2"), "no login");
  }
  // Five rounds of add, passwd and remove bring the file back to the same bytes, with no blank
  // line or changed comment left behind.
  EXPECT_EQ(ReadFile(path_), FixtureSetting());
}

TEST_F(AccountsToolTest, RemoveDeletesTheAccount) {
  WriteSetting(FixtureSetting());
  ProcessResult result = Run({"remove", "李四2"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已删除用户 李四2\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(path_), FixtureSetting("李四2"));
  EXPECT_EQ(LevelAfterLogin("李四2", "fixture-li-2"), "no login");
  EXPECT_EQ(LevelAfterLogin("王五3", "fixture-wang-3"), "senior");
  ExpectOnlyTheSettingWithMode(kFixtureMode);
}

TEST_F(AccountsToolTest, ListShowsNamesAndLevelsButNoHash) {
  // This name is 8 columns wide, longer than the heading, so the first column grows to 10 with its
  // gap. 张三1 takes 5 columns, as Chinese characters count double, and is followed by 5 blanks.
  WriteSetting(FixtureSetting() + "Zhao.Liu senior " +
               FixtureHash("fixture-zhao") + "\n");
  ProcessResult result = Run({"list"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "用户名    难度代码  难度\n"
            "张三1     primary   小学\n"
            "李四2     junior    初中\n"
            "王五3     senior    高中\n"
            "Zhao.Liu  senior    高中\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(AccountsToolTest, WorkingDirectorySettingIsTheDefault) {
  WriteSetting(FixtureSetting());
  // Run() would name the setting by its full path. Here the tool is started in dir_ and has to
  // find accounts.conf there by itself.
  ProcessResult result = RunProcess({VARNETH_ACCOUNTS_BINARY, "list"}, "",
                                    dir_.path(), {{"VARNETH_ACCOUNTS", ""}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "用户名  难度代码  难度\n"
            "张三1   primary   小学\n"
            "李四2   junior    初中\n"
            "王五3   senior    高中\n");
}

TEST_F(AccountsToolTest, RefusedRequestsChangeNothing) {
  const std::string kMissing = "(no file)";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string setting;  // the fixture when empty
    std::string message;
  };
  const std::string spaces = "密码不能含有空白字符（空格、制表符等）";
  const std::string too_short =
      "密码太短：至少需要 8 个字符（每个汉字算一个字符）";
  const std::string too_long = "密码太长：至多 1024 字节";
  const std::string control = "密码不能含有控制字符";
  const std::string one_account = AccountLine(FixtureAccounts()[2]);
  const std::vector<Case> cases = {
      {{"add", "张三1", "senior"}, "pw-x\n", "", "用户 张三1 已存在，未作改动"},
      {{"add", "赵六", "expert"},
       "pw-x\n",
       "",
       "难度代码无效：难度代码应为 primary（小学）、junior（初中）或 "
       "senior（高中）"},
      {{"add", "zhao/liu", "junior"},
       "pw-x\n",
       "",
       "用户名无效：用户名不能含有 / 或 \\"},
      {{"add", "..", "junior"},
       "pw-x\n",
       "",
       "用户名无效：用户名不能是 . 或 .."},
      {{"add", "zhangsan1", "junior"},
       "pw-x\n",
       "",
       "用户名 zhangsan1 与已有用户 张三1 的试卷目录相同，未作改动"},
      {{"add", "赵\u200B六", "junior"},
       "pw-x\n",
       "",
       "用户名无效：用户名不能含有不可见的字符（如零宽空格、方向控制符、"
       "字节顺序标记、变体选择符、填充符）：U+200B"},
      {{"add", "张三1\u3164", "junior"},
       "pw-x\n",
       "",
       "用户名无效：用户名不能含有不可见的字符（如零宽空格、方向控制符、"
       "字节顺序标记、变体选择符、填充符）：U+3164"},
      {{"add", "张三1\u2800", "junior"},
       "pw-x\n",
       "",
       "用户名无效：用户名不能含有显示为空白的字符（如盲文空白）：U+2800"},
      {{"add", "张三l", "junior"},
       "pw-x\n",
       "",
       "用户名 张三l 与已有用户 张三1 字形相同或相近，容易混淆，未作改动"},
      {{"add", "张三\uFF11", "junior"},
       "pw-x\n",
       "",
       "用户名 张三\uFF11 与已有用户 张三1 字形相同或相近，容易混淆，未作改动"},
      {{"add", "赵六", "junior"}, "a\n", "", too_short},
      {{"add", "赵六", "junior"}, "seven-7\n", "", too_short},
      // Five characters in fifteen bytes: characters count, not bytes.
      {{"passwd", "张三1"}, "五个字密码\n", "", too_short},
      {{"add", "赵六", "junior"}, "two words\n", "", spaces},
      {{"add", "赵六", "junior"}, "tab\tinside\n", "", spaces},
      {{"add", "赵六", "junior"}, "carriage-return\r\n", "", spaces},
      {{"add", "赵六", "junior"}, std::string(1025, 'a') + "\n", "", too_long},
      // An input without a line end, as /dev/zero gives, is not read whole.
      {{"add", "赵六", "junior"},
       std::string(std::size_t{4} << 20, '\0'),
       "",
       too_long},
      {{"passwd", "张三1"}, "control\x01char\n", "", control},
      {{"passwd", "张三1"}, std::string("nul\0inside", 10) + "\n", "", control},
      {{"passwd", "张三1"}, "delete\x7F-char\n", "", control},
      {{"add", "赵六", "junior"}, "\n", "", "密码不能为空"},
      {{"add", "赵六", "junior"}, "", "", "密码不能为空"},
      {{"passwd", "张三1"}, " leading-blank\n", "", spaces},
      {{"passwd", "无此人"}, "pw-x\n", "", "没有用户 无此人"},
      {{"remove", "无此人"}, "", "", "没有用户 无此人"},
      {{"remove", "王五3"},
       "",
       one_account,
       "不能删除最后一个账户 王五3：否则无人能够登录，未作改动"},
      {{"list"},
       "",
       one_account + "broken line\n",
       "账户设置文件 " + path_ +
           " 第 2 行：应有三个字段（用户名、难度代码、密码散列，"
           "以空格或制表符分隔），此行有 2 个"},
      {{"add", "赵六", "junior"},
       "pw-x\n",
       "张三1 primary not-a-hash\n",
       "账户设置文件 " + path_ +
           " 第 1 行：密码散列无法识别，应为 varneth-accounts 写入的 Argon2 "
           "散列"},
      {{"passwd", "张三1"},
       "pw-x\n",
       kMissing,
       "找不到账户设置文件 " + path_ +
           "；请先运行 varneth-accounts init "
           "创建它（会显示各账户的初始密码）"},
  };
  for (const Case& c : cases) {
    const std::string what =
        c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    std::remove(path_.c_str());
    std::string setting = c.setting.empty() ? FixtureSetting() : c.setting;
    if (c.setting != kMissing) {
      WriteSetting(setting);
    }
    ProcessResult result = Run(c.args, c.input);
    EXPECT_EQ(result.exit_code, 1) << what;
    EXPECT_EQ(result.out, "") << what;
    EXPECT_EQ(result.err, kPrefix + c.message + "\n") << what;
    if (c.setting == kMissing) {
      EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(ReadFile(path_), setting) << what;
      EXPECT_EQ(FileMode(path_), kFixtureMode) << what;
      EXPECT_EQ(ListDirectory(dir_.path()),
                std::vector<std::string>{"accounts.conf"});
    }
  }
}

TEST_F(AccountsToolTest, UsageErrorsExitTwoWithTheUsageText) {
  // The help text is taken from the tool and used below as the expected end of each usage error,
  // so its wording is fixed here only in the first line.
  ProcessResult help = Run({"--help"});
  ASSERT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  ASSERT_EQ(help.out.rfind("用法：varneth-accounts 命令 [参数]\n", 0), 0u);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A "--" that ends the options is not counted as a parameter: "add -- 赵六" has one and is refused
  // as too few, while "add -- -- 赵六 junior" has three, as the second "--" is a parameter. After
  // it, --help is an unknown command.
  const std::vector<Case> cases = {
      {{}, "缺少命令"},
      {{"frobnicate"}, "未知命令：frobnicate"},
      {{"-v"}, "未知命令：-v"},
      {{"INIT"}, "未知命令：INIT"},
      {{"init", "now"}, "init 的参数个数不对"},
      {{"add", "赵六"}, "add 的参数个数不对"},
      {{"add", "赵六", "junior", "extra"}, "add 的参数个数不对"},
      {{"passwd"}, "passwd 的参数个数不对"},
      {{"remove", "a", "b"}, "remove 的参数个数不对"},
      {{"list", "all"}, "list 的参数个数不对"},
      {{"--help", "init"}, "--help 的参数个数不对"},
      {{"-h", "list"}, "-h 的参数个数不对"},
      {{"--version", "list"}, "--version 的参数个数不对"},
      {{"--"}, "缺少命令"},
      {{"--", "--help"}, "未知命令：--help"},
      {{"--", "-h"}, "未知命令：-h"},
      {{"add", "--", "赵六"}, "add 的参数个数不对"},
      {{"add", "--", "--", "赵六", "junior"}, "add 的参数个数不对"},
  };
  for (const Case& c : cases) {
    ProcessResult result = Run(c.args, "pw-x\n");
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, kPrefix + c.message + "\n\n" + help.out);
  }
  // Checked once after all cases: none of them, not even "init now", may have created a setting.
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{});
}

}  // namespace
