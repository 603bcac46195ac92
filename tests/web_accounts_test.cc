#include "web/web_accounts.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "accounts/auth_manager.h"
#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

class WebAccountsTest : public testing::Test {
 protected:
  void SetUp() override {
    zhang_ = FixtureHash("zhang-pass-1");
    li_ = FixtureHash("li-pass-22");
    ASSERT_TRUE(WriteFile(path_, "# s\n张三1 primary " + zhang_ +
                                     "\n李四1 junior " + li_ + "\n"));
  }

  // Must stay declared before path_, whose initializer reads dir_.path(). The false keeps the
  // process's working directory as it is, so the tests use the full path.
  ScopedTempDir dir_{false};
  std::string path_ = dir_.path() + "/accounts.conf";
  std::string zhang_, li_;
};

// A name without an account is checked against a loaded hash, as at the
// console, so its refusal costs what a known name's does.
TEST_F(WebAccountsTest, UnknownNameIsCheckedAgainstTheDecoy) {
  AuthManager auth(path_);
  // The marker value shows that a refused lookup leaves *level unwritten, although it does fill in
  // a hash.
  std::string hash, level = "untouched";
  EXPECT_FALSE(auth.HashToCheck("无此人", &hash, &level));
  EXPECT_TRUE(hash == zhang_ || hash == li_) << hash;
  EXPECT_EQ(level, "untouched");
  EXPECT_TRUE(auth.HashToCheck("李四1", &hash, &level));
  EXPECT_EQ(hash, li_);
  EXPECT_EQ(level, "junior");
}

TEST_F(WebAccountsTest, AuthenticatesAsTheConsoleDoes) {
  WebAccounts accounts(path_);
  ASSERT_TRUE(accounts.loaded());
  WebAccounts::Account account;
  EXPECT_TRUE(accounts.Authenticate("张三1", "zhang-pass-1", &account));
  EXPECT_EQ(account.difficulty, "primary");
  EXPECT_EQ(account.password_hash, zhang_);
  // Refused in turn: another account's password, an unknown name with a password that is valid
  // elsewhere, an empty password, and both empty.
  for (const auto& [user, password] :
       std::vector<std::pair<std::string, std::string>>{
           {"张三1", "li-pass-22"},
           {"无此人", "zhang-pass-1"},
           {"张三1", ""},
           {"", ""}}) {
    EXPECT_FALSE(accounts.Authenticate(user, password, &account)) << user;
  }
}

TEST_F(WebAccountsTest, SeesAChangedSettingAtTheNextRequest) {
  WebAccounts accounts(path_);
  WebAccounts::Account account;
  ASSERT_TRUE(accounts.Current("张三1", &account));
  ASSERT_TRUE(WriteFile(path_, "李四1 senior " + li_ + "\n"));
  EXPECT_FALSE(accounts.Current("张三1", &account));
  ASSERT_TRUE(accounts.Current("李四1", &account));
  EXPECT_EQ(account.difficulty, "senior");
}

TEST_F(WebAccountsTest, PasswordChangeNeedsTheOldPasswordAndKeepsTheRest) {
  WebAccounts accounts(path_);
  std::string hash, error;
  EXPECT_FALSE(accounts.ChangePassword("张三1", "wrong-pass", "neues-pass-1",
                                       &hash, &error));
  EXPECT_EQ(error, "原密码不正确");
  // The old password is right here, so it is the new one, four characters long, that is refused.
  // The successful call below still gives the original password, which shows that neither refusal
  // changed it.
  EXPECT_FALSE(
      accounts.ChangePassword("张三1", "zhang-pass-1", "kurz", &hash, &error));
  ASSERT_TRUE(accounts.ChangePassword("张三1", "zhang-pass-1", "neues-pass-1",
                                      &hash, &error))
      << error;
  WebAccounts::Account account;
  EXPECT_TRUE(accounts.Authenticate("张三1", "neues-pass-1", &account));
  EXPECT_EQ(account.password_hash, hash);
  EXPECT_FALSE(accounts.Authenticate("张三1", "zhang-pass-1", &account));
  const std::string setting = ReadFile(path_);
  EXPECT_TRUE(setting.starts_with("# s\n张三1 primary " + hash + "\n"));
  EXPECT_NE(setting.find("李四1 junior " + li_), std::string::npos);
}

TEST_F(WebAccountsTest, ChecksRunSideBySideOnManyThreads) {
  WebAccounts accounts(path_);
  std::vector<std::thread> threads;
  // Each thread adds only to its own int, and the totals are read after all joins, so no lock is
  // needed.
  std::vector<int> right(16, 0);
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      WebAccounts::Account account;
      for (int i = 0; i < 20; ++i) {
        // Neighbouring threads start on opposite cases: thread 0 begins with the known name,
        // thread 1 with the unknown one. A correct refusal counts as much as a correct login,
        // hence 20 per thread.
        const bool known = (i + t) % 2 == 0;
        right[t] += accounts.Authenticate(known ? "李四1" : "王五1",
                                          "li-pass-22", &account) == known;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 16; ++t) EXPECT_EQ(right[t], 20) << t;
}

}  // namespace
