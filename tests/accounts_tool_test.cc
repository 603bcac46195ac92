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
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "auth_manager.h"
#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr char kPrefix[] = "varneth-accounts: ";
constexpr char kAlphabet[] =
    "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// What crypto_pwhash_str writes with the interactive limits.
constexpr char kInteractivePrefix[] = "$argon2id$v=19$m=65536,t=2,p=1$";

struct FixtureAccount {
  std::string username;
  std::string code;
  std::string password;
};

const std::vector<FixtureAccount>& FixtureAccounts() {
  static const std::vector<FixtureAccount> kAccounts = {
      {"张三1", "primary", "fixture-zhang-1"},
      {"李四2", "junior", "fixture-li-2"},
      {"王五3", "senior", "fixture-wang-3"},
  };
  return kAccounts;
}

std::string AccountLine(const FixtureAccount& account) {
  static std::map<std::string, std::string> hashes;
  std::string& hash = hashes[account.password];
  if (hash.empty()) hash = FixtureHash(account.password);
  return account.username + " " + account.code + " " + hash + "\n";
}

// Comments, a blank line and the three fixture accounts, in one form.
std::string FixtureSetting(const std::string& skip = "") {
  std::string setting = "# school accounts\n\n";
  for (const FixtureAccount& account : FixtureAccounts()) {
    if (account.username != skip) setting += AccountLine(account);
  }
  return setting + "# end\n";
}

mode_t FileMode(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The third field of the line of `username` in `setting`.
std::string HashOf(const std::string& setting, const std::string& username) {
  const std::string start = "\n" + username + " ";
  size_t at = setting.find(start);
  if (at == std::string::npos) return "";
  size_t hash_start = setting.find(' ', at + start.size()) + 1;
  return setting.substr(hash_start,
                        setting.find('\n', hash_start) - hash_start);
}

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
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string terminal = ptsname(master);
  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    setsid();
    int slave = open(terminal.c_str(), O_RDWR);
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
  size_t next = 0, search_from = 0;
  for (;;) {
    if (next < dialogue.size()) {
      size_t at = run.shown.find(dialogue[next].first, search_from);
      if (at != std::string::npos) {
        const std::string& answer = dialogue[next].second;
        if (write(master, answer.data(), answer.size()) < 0) break;
        search_from = at + dialogue[next].first.size();
        ++next;
        continue;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds = {master, POLLIN, 0};
    if (poll(&fds, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the tool has ended and closed the terminal
    run.shown.append(buffer, static_cast<size_t>(n));
  }
  struct termios attributes;
  run.echo_after =
      tcgetattr(master, &attributes) == 0 && (attributes.c_lflag & ECHO) != 0;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  return run;
}

class AccountsToolTest : public ::testing::Test {
 protected:
  ProcessResult Run(std::vector<std::string> args,
                    const std::string& input = "") {
    args.insert(args.begin(), VARNETH_ACCOUNTS_BINARY);
    return RunProcess(args, input, dir_.path(), {{"VARNETH_ACCOUNTS", path_}});
  }

  void WriteSetting(const std::string& content) {
    ASSERT_TRUE(WriteFile(path_, content));
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  }

  // Whether `password` logs `username` in with the setting as it is now,
  // and at which level.
  std::string LevelAfterLogin(const std::string& username,
                              const std::string& password) {
    AuthManager auth(path_);
    EXPECT_TRUE(auth.loaded()) << auth.load_error();
    std::string user_type = "no login";
    auth.Authenticate(username, password, &user_type);
    return user_type;
  }

  void ExpectOnlyTheSettingWithMode0600() {
    EXPECT_EQ(FileMode(path_), 0600u);
    EXPECT_EQ(ListDirectory(dir_.path()),
              std::vector<std::string>{"accounts.conf"});
  }

  ScopedTempDir dir_{false};
  const std::string path_ = dir_.path() + "/accounts.conf";
};

TEST_F(AccountsToolTest, InitWritesNineAccountsWhosePrintedPasswordsLogIn) {
  ProcessResult result = Run({"init"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");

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
  EXPECT_FALSE(auth.IsValidUser("张三1", passwords[1]));
  ExpectOnlyTheSettingWithMode0600();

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
  ProcessResult result =
      Run({"add", "赵六", "junior"}, "new-pass-6\nignored\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已添加用户 赵六（junior，初中）\n");
  EXPECT_EQ(result.err, "");

  const std::string setting = ReadFile(path_);
  const std::string hash = HashOf(setting, "赵六");
  EXPECT_EQ(hash.rfind(kInteractivePrefix, 0), 0u) << setting;
  EXPECT_EQ(setting, FixtureSetting() + "赵六 junior " + hash + "\n");
  EXPECT_EQ(LevelAfterLogin("赵六", "new-pass-6"), "junior");
  EXPECT_EQ(LevelAfterLogin("赵六", "ignored"), "no login");
  ExpectOnlyTheSettingWithMode0600();
}

TEST_F(AccountsToolTest, AddToAMissingSettingCreatesIt) {
  ProcessResult result = Run({"add", "Teacher", "senior"}, "first-pass");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已添加用户 Teacher（senior，高中）\n");
  const std::string setting = ReadFile(path_);
  EXPECT_EQ(setting,
            "Teacher senior " + HashOf("\n" + setting, "Teacher") + "\n");
  EXPECT_EQ(LevelAfterLogin("Teacher", "first-pass"), "senior");
  ExpectOnlyTheSettingWithMode0600();
}

TEST_F(AccountsToolTest, PasswdReplacesOnlyThatPassword) {
  WriteSetting(FixtureSetting());
  ProcessResult result = Run({"passwd", "张三1"}, "changed-1\n");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "已修改用户 张三1 的密码\n");
  EXPECT_EQ(result.err, "");

  const std::string setting = ReadFile(path_);
  std::string expected = FixtureSetting();
  const std::string old_line = AccountLine(FixtureAccounts()[0]);
  expected.replace(expected.find(old_line), old_line.size(),
                   "张三1 primary " + HashOf(setting, "张三1") + "\n");
  EXPECT_EQ(setting, expected);
  EXPECT_EQ(LevelAfterLogin("张三1", "fixture-zhang-1"), "no login");
  EXPECT_EQ(LevelAfterLogin("张三1", "changed-1"), "primary");
  EXPECT_EQ(LevelAfterLogin("李四2", "fixture-li-2"), "junior");
  ExpectOnlyTheSettingWithMode0600();
}

TEST_F(AccountsToolTest, TerminalEntryIsHiddenAndAskedTwice) {
  WriteSetting(FixtureSetting());
  TerminalRun added = RunOnTerminal(
      {"add", "赵六", "primary"}, dir_.path(), path_,
      {{"新密码：", "secret-6\n"}, {"再次输入新密码：", "secret-6\n"}});
  if (!added.started) GTEST_SKIP() << "no pseudo-terminal available";
  EXPECT_EQ(added.exit_code, 0);
  EXPECT_EQ(
      added.shown,
      "新密码：\r\n再次输入新密码：\r\n已添加用户 赵六（primary，小学）\r\n");
  EXPECT_TRUE(added.echo_after);
  EXPECT_EQ(LevelAfterLogin("赵六", "secret-6"), "primary");

  const std::string before = ReadFile(path_);
  TerminalRun mismatched = RunOnTerminal(
      {"passwd", "赵六"}, dir_.path(), path_,
      {{"新密码：", "other-7\n"}, {"再次输入新密码：", "other-8\n"}});
  EXPECT_EQ(mismatched.exit_code, 1);
  EXPECT_EQ(mismatched.shown,
            "新密码：\r\n再次输入新密码：\r\n"
            "varneth-accounts: 两次输入的密码不一致，未作改动\r\n");
  EXPECT_TRUE(mismatched.echo_after);
  EXPECT_EQ(ReadFile(path_), before);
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
  ExpectOnlyTheSettingWithMode0600();
}

TEST_F(AccountsToolTest, ListShowsNamesAndLevelsButNoHash) {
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
      {{"add", "赵六", "junior"}, "two words\n", "", spaces},
      {{"add", "赵六", "junior"}, "tab\tinside\n", "", spaces},
      {{"add", "赵六", "junior"}, "carriage-return\r\n", "", spaces},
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
      EXPECT_EQ(FileMode(path_), 0644u) << what;
      EXPECT_EQ(ListDirectory(dir_.path()),
                std::vector<std::string>{"accounts.conf"});
    }
  }
}

TEST_F(AccountsToolTest, UsageErrorsExitTwoWithTheUsageText) {
  ProcessResult help = Run({"--help"});
  ASSERT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  ASSERT_EQ(help.out.rfind("用法：varneth-accounts 命令 [参数]\n", 0), 0u);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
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
  };
  for (const Case& c : cases) {
    ProcessResult result = Run(c.args, "pw-x\n");
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_EQ(result.err, kPrefix + c.message + "\n\n" + help.out);
  }
  EXPECT_EQ(ListDirectory(dir_.path()), std::vector<std::string>{});
}

}  // namespace
