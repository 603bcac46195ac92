// End-to-end tests of the varneth-accounts commands for a school's many
// teachers: import, passwd --random, level, and level names as LEVEL.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "accounts/auth_manager.h"
#include "test_support.h"

namespace {

using testing::HasSubstr;
using testing_support::FixtureHash;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// The plain password behind 张三1's hash, kept so that tests can show whether that account's login
// still works after a command.
constexpr char kPassword[] = "fixture-zhang-1";

// Runs each command as a separate process on a setting in a temporary directory, then judges it by
// exit code, output, the file and a real login. SetUp() keeps the starting text in `setting_`, so
// a test can show that a refused command changed no byte.
class AccountsImportTest : public testing::Test {
 protected:
  void SetUp() override {
    setting_ = "# school\n张三1 primary " + FixtureHash(kPassword) + "\n";
    ASSERT_TRUE(WriteFile(path_, setting_));
  }

  // Standard input is empty, so a command that reads a password needs its own RunProcess() call.
  // The environment variable points the program at this test's setting.
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), VARNETH_ACCOUNTS_BINARY);
    return RunProcess(args, "", dir_.path(), {{"VARNETH_ACCOUNTS", path_}});
  }

  // The password printed for `username` in a table row of `out`.
  static std::string PrintedPassword(const std::string& out,
                                     const std::string& username) {
    // The newline and the space around the name make it match a whole first column, not part of a
    // longer name. In "\nx primary abc\n" `row` is 0 and `end` is 14, so `line` is "x primary abc"
    // and the text after its last space is "abc". A missing row gives an empty string.
    const std::size_t row = out.find("\n" + username + " ");
    if (row == std::string::npos) return {};
    const std::size_t end = out.find('\n', row + 1);
    const std::string line = out.substr(row + 1, end - row - 1);
    return line.substr(line.rfind(' ') + 1);
  }

  // The level `password` logs `username` in at, or "no login".
  std::string Login(const std::string& username, const std::string& password) {
    // A new AuthManager for each call means the answer rests on the setting as the last command
    // left it.
    AuthManager auth(path_);
    std::string level = "no login";
    if (!auth.Authenticate(username, password, &level)) return "no login";
    return level;
  }

  // Must stay ahead of `path_` and `csv_`: members are initialised in order of declaration, and
  // both use its path.
  ScopedTempDir dir_{false};
  std::string path_ = dir_.path() + "/accounts.conf";
  std::string csv_ = dir_.path() + "/teachers.csv";
  std::string setting_;
};

TEST_F(AccountsImportTest, ImportsEveryAccountWithAFreshPasswordShownOnce) {
  // The file mixes what a spreadsheet or a person may write: a byte order mark, a header row, CRLF
  // endings, a comment, a blank line, quotes and padding. Three accounts remain, with levels given
  // by name or by code.
  ASSERT_TRUE(WriteFile(csv_,
                        "\xEF\xBB\xBF用户名,难度\r\n"
                        "# 一年级\r\n"
                        "赵老师,小学\r\n"
                        "\r\n"
                        " \"钱老师\" , junior \r\n"
                        "孙老师,高中\n"));
  const ProcessResult result = Run({"import", csv_});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("导入 3 个账户"));
  const std::map<std::string, std::string> expected = {
      {"赵老师", "primary"}, {"钱老师", "junior"}, {"孙老师", "senior"}};
  std::vector<std::string> passwords;
  for (const auto& [user, level] : expected) {
    const std::string password = PrintedPassword(result.out, user);
    EXPECT_EQ(password.size(), 12u) << user;
    EXPECT_EQ(Login(user, password), level) << user;
    passwords.push_back(password);
  }
  EXPECT_NE(passwords[0], passwords[1]);
  EXPECT_EQ(Login("张三1", kPassword), "primary");
  const std::string after = ReadFile(path_);
  // The old text must be an unchanged prefix: the import adds behind it and rewrites nothing.
  EXPECT_TRUE(after.starts_with(setting_));
  for (const std::string& password : passwords) {
    EXPECT_THAT(after, testing::Not(HasSubstr(password)));
  }
}

TEST_F(AccountsImportTest, AnyBadLineImportsNothing) {
  struct Case {
    std::string csv;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"赵老师,小学\n钱老师\n", " 第 2 行：应为“用户名,难度”两列"},
      {"赵老师,小学,多余\n", " 第 1 行：应为“用户名,难度”两列"},
      {"赵老师,小学\n钱 老师,小学\n", " 第 2 行：用户名无效："},
      {"赵老师,小学\n钱老师,大学\n", " 第 2 行：难度代码无效："},
      {"赵老师,小学\n\n赵老师,初中\n", " 第 3 行：用户名在文件中重复：赵老师"},
      {"赵老师,小学\n张三1,初中\n", " 第 2 行：用户 张三1 已存在"},
      {"zhangsan1,初中\n", " 第 1 行：用户名 zhangsan1 与已有用户 张三1"},
      {"# 空\n\n", "文件中没有账户"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFile(csv_, c.csv));
    const ProcessResult result = Run({"import", csv_});
    EXPECT_EQ(result.exit_code, 1) << c.csv;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.csv;
    // No password may appear for an account that was not created.
    EXPECT_EQ(result.out, "") << c.csv;
    EXPECT_EQ(ReadFile(path_), setting_) << c.csv;
  }
  EXPECT_EQ(Run({"import", dir_.path() + "/none.csv"}).exit_code, 1);
}

TEST_F(AccountsImportTest, ImportMakesANewSettingWhereThereIsNone) {
  // Removes the setting that SetUp() wrote, since this test needs the path to be free.
  std::remove(path_.c_str());
  ASSERT_TRUE(WriteFile(csv_, "赵老师,primary\n"));
  const ProcessResult result = Run({"import", csv_});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Login("赵老师", PrintedPassword(result.out, "赵老师")), "primary");
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AccountsImportTest, ImportWhosePasswordsCannotBeShownIsUndone) {
  ASSERT_TRUE(WriteFile(csv_, "赵老师,小学\n钱老师,初中\n"));
  // Writing to /dev/full fails with "no space left", so the passwords never reach the user and the
  // new accounts would be unusable. In the shell text $0 is the program and $1 the CSV file;
  // `exec` makes the program's exit code the one seen here.
  const ProcessResult result = RunProcess(
      {"/bin/sh", "-c", std::string("exec \"$0\" import \"$1\" > /dev/full"),
       VARNETH_ACCOUNTS_BINARY, csv_},
      "", dir_.path(), {{"VARNETH_ACCOUNTS", path_}});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_THAT(result.err, HasSubstr("已撤销这次导入"));
  EXPECT_EQ(ReadFile(path_), setting_);
}

TEST_F(AccountsImportTest, PasswdRandomSetsAndShowsANewPassword) {
  const ProcessResult result = Run({"passwd", "张三1", "--random"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string prefix = "用户 张三1 的新密码（只显示这一次）：";
  ASSERT_TRUE(result.out.starts_with(prefix)) << result.out;
  // The extra 1 takes off the closing newline.
  const std::string password =
      result.out.substr(prefix.size(), result.out.size() - prefix.size() - 1);
  EXPECT_EQ(password.size(), 12u);
  EXPECT_EQ(Login("张三1", password), "primary");
  EXPECT_EQ(Login("张三1", kPassword), "no login");

  // An unknown user gives 1 and a wrong option gives 2, so scripts can tell a failed request from
  // a misuse.
  EXPECT_EQ(Run({"passwd", "无此人", "--random"}).exit_code, 1);
  const std::string before = ReadFile(path_);
  const ProcessResult bogus = Run({"passwd", "张三1", "--bogus"});
  EXPECT_EQ(bogus.exit_code, 2);
  EXPECT_THAT(bogus.err, HasSubstr("passwd 不认识的选项：--bogus"));
  EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(AccountsImportTest, LevelTakesCodesAndLevelNames) {
  // The steps run on one setting and each moves to a different level, so a command that did
  // nothing would be noticed. The last one leaves "senior", which the check after the loop
  // expects.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"初中", "junior"},
      {"senior", "senior"},
      {"小学", "primary"},
      {"高中", "senior"}};
  for (const auto& [argument, code] : cases) {
    const ProcessResult result = Run({"level", "张三1", argument});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("难度改为 " + code));
    // The unchanged password still logs in, so the command replaced the level and kept the hash.
    EXPECT_EQ(Login("张三1", kPassword), code);
  }
  EXPECT_TRUE(ReadFile(path_).starts_with("# school\n张三1 senior "));
  const std::string before = ReadFile(path_);
  EXPECT_EQ(Run({"level", "张三1", "大学"}).exit_code, 1);
  EXPECT_EQ(Run({"level", "无此人", "初中"}).exit_code, 1);
  EXPECT_EQ(Run({"level", "张三1"}).exit_code, 2);
  EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(AccountsImportTest, AddTakesALevelName) {
  // Calls RunProcess() directly because `add` reads the new password from standard input, which
  // Run() leaves empty.
  const ProcessResult result =
      RunProcess({VARNETH_ACCOUNTS_BINARY, "add", "周老师", "高中"},
                 "neues-pass-1\n", dir_.path(), {{"VARNETH_ACCOUNTS", path_}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Login("周老师", "neues-pass-1"), "senior");
}

}  // namespace
