// The classes that reach the disk do so through the layer they are given:
// a layer that fails one step shows in what the account table and the
// setting's absence check report.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "accounts/accounts_file.h"
#include "accounts/auth_manager.h"
#include "faulty_env.h"
#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Op = FaultyEnv::Op;

TEST(EnvInjectionTest, TheAccountTableReadsThroughItsLayer) {
  ScopedTempDir scratch;
  ASSERT_TRUE(
      WriteFile("accounts.conf", "张三1 primary " + FixtureHash("pw1") + "\n"));
  AuthManager real("accounts.conf", Env::Default());
  EXPECT_TRUE(real.loaded()) << real.load_error();

  FaultyEnv env;
  env.FailCall(Op::kRead, 0, EIO);
  AuthManager failing("accounts.conf", &env);
  EXPECT_FALSE(failing.loaded());
  EXPECT_EQ(
      failing.load_error(),
      std::string("无法读取账户设置文件 accounts.conf：") + std::strerror(EIO));
  EXPECT_EQ(env.Calls(Op::kRead), 1);

  EXPECT_EQ(env.Calls(Op::kRead), 1);
}

// Whether the setting changed is asked of the layer too: one that no longer
// finds it makes the next check read it again (and here fail, keeping the
// table read before).
TEST(EnvInjectionTest, TheAccountTableLooksForChangesThroughItsLayer) {
  ScopedTempDir scratch;
  ASSERT_TRUE(
      WriteFile("accounts.conf", "张三1 primary " + FixtureHash("pw1") + "\n"));
  FaultyEnv env;
  AuthManager manager("accounts.conf", &env);
  ASSERT_TRUE(manager.loaded()) << manager.load_error();
  env.FailCall(Op::kStat, 0, ENOENT);
  env.FailCall(Op::kRead, 0, EIO);
  std::string level;
  EXPECT_TRUE(manager.Authenticate("张三1", "pw1", &level));
  std::string error;
  ASSERT_TRUE(manager.TakeReloadError(&error));
  EXPECT_EQ(error, std::string("无法读取账户设置文件 accounts.conf：") +
                       std::strerror(EIO));
}

TEST(EnvInjectionTest, TheSettingsAbsenceIsAskedOfTheLayer) {
  ScopedTempDir scratch;
  std::string error;
  EXPECT_TRUE(
      AccountsFile::CheckAbsent("accounts.conf", Env::Default(), &error));

  // A layer that cannot look at the name cannot say it is free.
  FaultyEnv env;
  env.FailCall(Op::kStat, 0, EACCES);
  EXPECT_FALSE(AccountsFile::CheckAbsent("accounts.conf", &env, &error));
  EXPECT_EQ(error, "账户设置文件 accounts.conf 已存在，未作改动");
  EXPECT_EQ(env.Calls(Op::kStat), 1);
}

}  // namespace
