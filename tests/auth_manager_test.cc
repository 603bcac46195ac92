#include "accounts/auth_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::FixtureAccount;
using testing_support::FixtureHash;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr char kUntouched[] = "untouched";

// One account per level, with passwords that are hashed at run time.
const std::vector<FixtureAccount>& FixtureAccounts() {
  static const std::vector<FixtureAccount> kAccounts = {
      {"张三1", "primary", "fixture-primary-1"},
      {"李四2", "junior", "fixture-junior-2"},
      {"王五3", "senior", "fixture-senior-3"},
      {"Teacher", "junior", "fixture-teacher"},
  };
  return kAccounts;
}

const std::string& FixtureSetting() {
  static const std::string kSetting = [] {
    std::string setting = "# fixture accounts\n\n";
    for (const FixtureAccount& account : FixtureAccounts()) {
      setting += account.username + "\t" + account.code + " " +
                 FixtureHash(account.password) + "\n";
    }
    return setting;
  }();
  return kSetting;
}

class AuthManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteFile(path_, FixtureSetting())); }

  ScopedTempDir dir_;
  const std::string path_ = dir_.path() + "/accounts.conf";
};

TEST_F(AuthManagerTest, CorrectPasswordGivesTheAccountsLevel) {
  AuthManager auth(path_);
  ASSERT_TRUE(auth.loaded()) << auth.load_error();
  EXPECT_EQ(auth.load_error(), "");
  for (const FixtureAccount& account : FixtureAccounts()) {
    std::string user_type = kUntouched;
    EXPECT_TRUE(
        auth.Authenticate(account.username, account.password, &user_type))
        << account.username;
    EXPECT_EQ(user_type, account.code);
    EXPECT_TRUE(auth.IsValidUser(account.username, account.password));
  }
}

TEST_F(AuthManagerTest, RejectionsLeaveTheUserTypeUntouched) {
  struct Case {
    const char* what;
    std::string username;
    std::string password;
  };
  const std::vector<Case> cases = {
      {"wrong password", "张三1", "fixture-junior-2"},
      {"password of another account", "李四2", "fixture-primary-1"},
      {"empty password", "张三1", ""},
      {"password prefix", "张三1", "fixture-primary-"},
      {"password with one more byte", "张三1", "fixture-primary-1x"},
      {"password in other case", "张三1", "FIXTURE-PRIMARY-1"},
      {"unknown name", "张三9", "fixture-primary-1"},
      {"empty name", "", "fixture-primary-1"},
      {"name in other case", "teacher", "fixture-teacher"},
      {"blank after name", "张三1 ", "fixture-primary-1"},
      {"blank before name", " 张三1", "fixture-primary-1"},
      {"blank in password", "张三1", "fixture-primary-1 "},
      {"name and password in one", "张三1 fixture-primary-1", ""},
  };
  AuthManager auth(path_);
  ASSERT_TRUE(auth.loaded()) << auth.load_error();
  for (const Case& c : cases) {
    std::string user_type = kUntouched;
    EXPECT_FALSE(auth.Authenticate(c.username, c.password, &user_type))
        << c.what;
    EXPECT_EQ(user_type, kUntouched) << c.what;
    EXPECT_FALSE(auth.IsValidUser(c.username, c.password)) << c.what;
  }
}

TEST_F(AuthManagerTest, FailedLoadKeepsNoAccountAndSaysWhy) {
  struct Case {
    const char* what;
    std::string content;  // empty: no file at all
    std::string error;
  };
  const std::string good_line = "张三1 primary " + FixtureHash("pw") + "\n";
  const std::vector<Case> cases = {
      {"invalid last line", good_line + "李四1 junior\n",
       "账户设置文件 " + path_ +
           " 第 2 行：应有三个字段（用户名、难度代码、密码散列，"
           "以空格或制表符分隔），此行有 2 个"},
      {"no account", "# only a comment\n",
       "账户设置文件 " + path_ +
           " 中没有任何账户，无人能够登录；请用 varneth-accounts add "
           "用户名 难度代码 添加账户"},
      {"missing", "",
       "找不到账户设置文件 " + path_ +
           "；请先运行 varneth-accounts init "
           "创建它（会显示各账户的初始密码）"},
  };
  for (const Case& c : cases) {
    std::remove(path_.c_str());
    if (!c.content.empty()) {
      ASSERT_TRUE(WriteFile(path_, c.content));
    }
    AuthManager auth(path_);
    EXPECT_FALSE(auth.loaded()) << c.what;
    EXPECT_EQ(auth.load_error(), c.error) << c.what;
    // A half-read table is never used: the good first line does not log in.
    std::string user_type = kUntouched;
    EXPECT_FALSE(auth.Authenticate("张三1", "pw", &user_type)) << c.what;
    EXPECT_EQ(user_type, kUntouched);
  }
}

TEST_F(AuthManagerTest,
       DefaultLocationIsTheEnvironmentElseTheWorkingDirectory) {
  // The fixture's directory is the working directory; its setting is the
  // fallback, and $VARNETH_ACCOUNTS names another one.
  ScopedTempDir other(false);
  const std::string other_path = other.path() + "/elsewhere.conf";
  ASSERT_TRUE(
      WriteFile(other_path, "其他 senior " + FixtureHash("other-pw") + "\n"));
  std::string user_type;

  ASSERT_EQ(setenv("VARNETH_ACCOUNTS", other_path.c_str(), 1), 0);
  AuthManager from_environment;
  EXPECT_TRUE(from_environment.Authenticate("其他", "other-pw", &user_type));
  EXPECT_FALSE(from_environment.IsValidUser("张三1", "fixture-primary-1"));

  ASSERT_EQ(unsetenv("VARNETH_ACCOUNTS"), 0);
  AuthManager from_working_directory;
  EXPECT_TRUE(from_working_directory.IsValidUser("张三1", "fixture-primary-1"));
  EXPECT_FALSE(from_working_directory.IsValidUser("其他", "other-pw"));
}

// A hash with the limits varneth-accounts uses, costly as a real login is.
std::string InteractiveHash(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (sodium_init() < 0 ||
      crypto_pwhash_str(hash, password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return "";
  }
  return hash;
}

// The median of three timings of `call`, in seconds.
double MedianOfThree(const std::function<void()>& call) {
  std::vector<double> seconds;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[1];
}

// Names without an account are rejected only after checking a loaded hash
// with the limits most accounts have, so a cheap line in the setting does
// not make them quick to reject and timing does not tell which names exist.
TEST_F(AuthManagerTest, UnknownNamesTakeAsLongAsKnownOnes) {
  const std::string interactive = InteractiveHash("interactive-pw");
  ASSERT_FALSE(interactive.empty());
  // Cheap lines (the minimum limits) beside the interactive ones: first,
  // in the middle and last in the file.
  ASSERT_TRUE(WriteFile(
      path_, "cheap1 primary " + FixtureHash("x") + "\n教师甲 junior " +
                 interactive + "\ncheap2 senior " + FixtureHash("y") +
                 "\n教师乙 junior " + interactive + "\n教师丙 senior " +
                 interactive + "\n教师丁 junior " + interactive +
                 "\ncheap3 primary " + FixtureHash("z") + "\n"));
  AuthManager auth(path_);
  ASSERT_TRUE(auth.loaded()) << auth.load_error();
  std::string user_type;
  const double known = MedianOfThree([&] {
    EXPECT_TRUE(auth.Authenticate("教师甲", "interactive-pw", &user_type));
  });
  const double unknown = MedianOfThree([&] {
    EXPECT_FALSE(auth.Authenticate("无此人", "interactive-pw", &user_type));
  });
  EXPECT_GE(unknown, known / 4)
      << "known " << known << " s, unknown " << unknown << " s";
}

// The hash of `password` with the minimum limits, its "m=..,t=..,p=.."
// part replaced by `limits`: a hash of the form libsodium parses that asks
// for those limits, made without their cost.
std::string HashAskingFor(const std::string& password,
                          const std::string& limits) {
  std::string hash = FixtureHash(password);
  const size_t start = hash.find("$m=") + 1;
  hash.replace(start, hash.find('$', start) - start, limits);
  return hash;
}

// Unknown names are checked against a hash with the most common limits; a
// tie goes to the costlier limits, wherever their lines stand in the file,
// so that cheap lines can never make unknown names quick to refuse.
TEST_F(AuthManagerTest, DecoyHashHasTheMostCommonLimitsTheCostliestOnATie) {
  const std::string cheap = "m=8,t=1,p=1";
  const std::string interactive = "m=65536,t=2,p=1";
  const std::string more_passes = "m=8,t=4,p=1";
  struct Case {
    const char* what;
    std::vector<std::string> limits;  // of the lines, in file order
    std::string decoy_limits;
  };
  const std::vector<Case> cases = {
      {"two cheap first",
       {cheap, cheap, interactive, interactive},
       interactive},
      {"two cheap last", {interactive, interactive, cheap, cheap}, interactive},
      {"interleaved", {cheap, interactive, cheap, interactive}, interactive},
      {"cheap more common",
       {interactive, cheap, cheap, cheap, interactive},
       cheap},
      {"same memory, more passes",
       {cheap, more_passes, cheap, more_passes},
       more_passes},
      {"one each", {cheap, interactive, more_passes}, interactive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string setting;
    for (size_t i = 0; i < c.limits.size(); ++i) {
      setting += "教师" + std::to_string(i) + " junior " +
                 HashAskingFor("pw-" + std::to_string(i), c.limits[i]) + "\n";
    }
    ASSERT_TRUE(WriteFile(path_, setting));
    AuthManager auth(path_);
    ASSERT_TRUE(auth.loaded()) << auth.load_error();
    EXPECT_NE(auth.decoy_hash().find("$" + c.decoy_limits + "$"),
              std::string::npos)
        << auth.decoy_hash();
  }
}

// A running program sees every change of the setting at the next check: a
// new password, a removed account. A change that makes the setting unusable
// keeps the last valid table and is reported once.
TEST_F(AuthManagerTest, ReadsTheSettingAgainWhenItChanges) {
  AuthManager auth(path_);
  ASSERT_TRUE(auth.loaded()) << auth.load_error();
  EXPECT_TRUE(auth.IsValidUser("张三1", "fixture-primary-1"));

  // Same size as before, so only the identity of the new file tells.
  std::string setting = ReadFile(path_);
  const std::string old_hash =
      setting.substr(setting.find("$argon2id$"),
                     setting.find('\n', setting.find("$argon2id$")) -
                         setting.find("$argon2id$"));
  setting.replace(setting.find(old_hash), old_hash.size(),
                  FixtureHash("changed-pw-1"));
  ASSERT_TRUE(WriteFile(path_ + ".new", setting));
  ASSERT_EQ(std::rename((path_ + ".new").c_str(), path_.c_str()), 0);
  EXPECT_FALSE(auth.IsValidUser("张三1", "fixture-primary-1"));
  EXPECT_TRUE(auth.IsValidUser("张三1", "changed-pw-1"));
  std::string error = kUntouched;
  EXPECT_FALSE(auth.TakeReloadError(&error));
  EXPECT_EQ(error, kUntouched);

  // Removed in place: the same inode, another size.
  const std::string without_teacher =
      setting.substr(0, setting.find("Teacher"));
  ASSERT_TRUE(WriteFile(path_, without_teacher));
  EXPECT_FALSE(auth.IsValidUser("Teacher", "fixture-teacher"));
  EXPECT_TRUE(auth.IsValidUser("李四2", "fixture-junior-2"));

  // Broken: the last valid table stays, and the reason is told once.
  ASSERT_TRUE(WriteFile(path_, without_teacher + "broken line\n"));
  EXPECT_FALSE(auth.IsValidUser("Teacher", "fixture-teacher"));
  EXPECT_TRUE(auth.IsValidUser("李四2", "fixture-junior-2"));
  ASSERT_TRUE(auth.TakeReloadError(&error));
  EXPECT_EQ(error, "账户设置文件 " + path_ +
                       " 第 6 行：应有三个字段（用户名、难度代码、密码散列，"
                       "以空格或制表符分隔），此行有 2 个");
  EXPECT_TRUE(auth.IsValidUser("王五3", "fixture-senior-3"));
  EXPECT_FALSE(auth.TakeReloadError(&error));

  // Gone altogether: still the last valid table, told once.
  std::remove(path_.c_str());
  EXPECT_TRUE(auth.IsValidUser("李四2", "fixture-junior-2"));
  ASSERT_TRUE(auth.TakeReloadError(&error));
  EXPECT_EQ(error, "找不到账户设置文件 " + path_ +
                       "；请先运行 varneth-accounts init "
                       "创建它（会显示各账户的初始密码）");
  EXPECT_TRUE(auth.IsValidUser("李四2", "fixture-junior-2"));
  EXPECT_FALSE(auth.TakeReloadError(&error));

  // Valid again: read as it is now.
  ASSERT_TRUE(WriteFile(path_, FixtureSetting()));
  EXPECT_TRUE(auth.IsValidUser("Teacher", "fixture-teacher"));
  EXPECT_TRUE(auth.IsValidUser("张三1", "fixture-primary-1"));
  EXPECT_FALSE(auth.TakeReloadError(&error));
}

// An edit in place that keeps the file's inode and size, such as a level
// changed from junior to senior, is told by the modification time alone and
// read at the next check.
TEST_F(AuthManagerTest, ReadsAnEditOfTheSameSizeInPlace) {
  AuthManager auth(path_);
  ASSERT_TRUE(auth.loaded()) << auth.load_error();
  std::string user_type;
  ASSERT_TRUE(auth.Authenticate("Teacher", "fixture-teacher", &user_type));
  EXPECT_EQ(user_type, "junior");

  struct stat before;
  ASSERT_EQ(stat(path_.c_str(), &before), 0);
  std::string setting = ReadFile(path_);
  const size_t line = setting.find("Teacher\tjunior");
  ASSERT_NE(line, std::string::npos);
  setting.replace(line, std::string("Teacher\tjunior").size(),
                  "Teacher\tsenior");
  // Written over the old bytes: the same inode, the same size.
  const int fd = open(path_.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, setting.data(), setting.size(), 0),
            static_cast<ssize_t>(setting.size()));
  // A later modification time than before, whatever the clock's steps.
  const struct timespec times[2] = {before.st_atim,
                                    {before.st_mtim.tv_sec + 10, 0}};
  ASSERT_EQ(futimens(fd, times), 0);
  ASSERT_EQ(close(fd), 0);
  struct stat after;
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);

  ASSERT_TRUE(auth.Authenticate("Teacher", "fixture-teacher", &user_type));
  EXPECT_EQ(user_type, "senior");
}

}  // namespace
