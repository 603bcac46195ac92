// Tests of saving the accounts setting through the file-system layer: a
// symbolic link stays a link, the durable steps come in order, and every
// failure (a directory in the setting's place, a failed write, flush,
// rename or directory flush) leaves the setting as it was, the same policy
// as for papers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "accounts/accounts_file.h"
#include "faulty_env.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::RunningAsRoot;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Op = FaultyEnv::Op;

std::string Setting(const std::vector<std::string>& names) {
  std::string text = "# accounts\n";
  for (const std::string& name : names) {
    text += name + " primary " + testing_support::FixtureHash("pw") + "\n";
  }
  return text;
}

// Loads `path`, adds an account named "new" and saves with `replace`.
bool AddAndSave(const std::string& path, Env* env, bool replace,
                std::string* error) {
  AccountsFile file(path, env);
  if (!file.Load(error)) return false;
  file.Add({"new", "junior", testing_support::FixtureHash("pw")});
  return file.Save(replace, error);
}

std::vector<std::string> FinalSteps(const FaultyEnv& env) {
  std::vector<std::string> steps;
  for (const std::string& step : env.DurableSteps()) {
    if (!step.starts_with("publish .")) steps.push_back(step);
  }
  return steps;
}

TEST(AccountsSaveTest,
     ASymlinkedSettingStaysALinkAndItsTargetKeepsOwnerAndMode) {
  ScopedTempDir dir;
  const std::string real_dir = dir.path() + "/real";
  const std::string target = real_dir + "/accounts.conf";
  const std::string link = dir.path() + "/accounts.conf";
  ASSERT_EQ(::mkdir(real_dir.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(target, Setting({"A"})));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  if (RunningAsRoot()) {
    // An owner and group other than the saving user's, so keeping them
    // shows.
    ASSERT_EQ(::chown(target.c_str(), testing_support::UnprivilegedUid(),
                      testing_support::UnprivilegedGid()),
              0);
  }
  ASSERT_EQ(::symlink("real/accounts.conf", link.c_str()), 0);
  struct stat before;
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  std::string error;
  ASSERT_TRUE(AddAndSave(link, Env::Default(), true, &error)) << error;

  struct stat link_info;
  ASSERT_EQ(::lstat(link.c_str(), &link_info), 0);
  EXPECT_TRUE(S_ISLNK(link_info.st_mode));
  AccountsFile reread(target);
  ASSERT_TRUE(reread.Load(&error)) << error;
  ASSERT_EQ(reread.accounts().size(), 2u);
  EXPECT_EQ(reread.accounts()[1].username, "new");
  struct stat after;
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(ListDirectory(real_dir), std::vector<std::string>{"accounts.conf"});
  EXPECT_EQ(ListDirectory(dir.path()),
            (std::vector<std::string>{"accounts.conf", "real"}));
}

TEST(AccountsSaveTest, ANewSettingHasMode0600WhateverTheUmask) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  const mode_t previous = ::umask(0);
  AccountsFile file(path);
  std::string error;
  const bool saved = file.Parse(Setting({"A"}), &error) &&
                     file.Save(/*replace=*/false, &error);
  ::umask(previous);
  ASSERT_TRUE(saved) << error;
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(AccountsSaveTest, WritesFlushesPublishesThenFlushesTheDirectory) {
  for (bool unnamed : {true, false}) {
    ScopedTempDir dir;
    const std::string path = dir.path() + "/accounts.conf";
    ASSERT_TRUE(WriteFile(path, Setting({"A"})));
    FaultyEnv env;
    if (!unnamed) env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
    std::string error;
    ASSERT_TRUE(AddAndSave(path, &env, true, &error)) << error;
    EXPECT_EQ(FinalSteps(env), (std::vector<std::string>{
                                   "write", "flush file",
                                   "publish accounts.conf", "flush directory"}))
        << (unnamed ? "unnamed" : "named");
    EXPECT_EQ(env.FlushedDirectories(), std::vector<std::string>{dir.path()});
    EXPECT_EQ(ListDirectory(dir.path()),
              std::vector<std::string>{"accounts.conf"});
  }
}

TEST(AccountsSaveTest, ADirectoryInTheSettingsPlaceIsLeftAlone) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(path + "/notes", "kept\n"));
  struct Case {
    bool replace;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {true,
            "无法写入账户设置文件 " + path + "：" + std::strerror(EISDIR)},
           {false, "账户设置文件 " + path + " 已存在，未作改动"}}) {
    AccountsFile file(path);
    std::string error;
    ASSERT_TRUE(file.Parse(Setting({"A"}), &error)) << error;
    EXPECT_FALSE(file.Save(c.replace, &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(ListDirectory(dir.path()),
              std::vector<std::string>{"accounts.conf"});
    EXPECT_EQ(ListDirectory(path), std::vector<std::string>{"notes"});
    EXPECT_EQ(ReadFile(path + "/notes"), "kept\n");
  }
}

// A name that ends in "/" names a directory: the setting is not written
// under the name without it, where no program would look for it by that
// name.
TEST(AccountsSaveTest, ANameEndingInASlashIsNotWritten) {
  ScopedTempDir dir;
  for (const std::string name : {"accounts.conf/", "accounts.conf//"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.path() + "/" + name;
    for (bool replace : {false, true}) {
      AccountsFile file(path);
      std::string error;
      ASSERT_TRUE(file.Parse(Setting({"A"}), &error)) << error;
      EXPECT_FALSE(file.Save(replace, &error));
      EXPECT_EQ(error, "无法写入账户设置文件 " + path +
                           "：文件名以 / 结尾，指的是目录而不是文件");
    }
  }
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{});
}

struct FaultCase {
  const char* label;
  Op op;
  int number;
  const char* reason = nullptr;  // null: the system's own text
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class AccountsSaveFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Each failed step: false, the reason, the old setting under its name and
// nothing else beside it. A failed directory flush takes the new setting
// back, as it takes a new paper back.
TEST_P(AccountsSaveFaultTest, KeepsTheOldSetting) {
  const FaultCase& c = GetParam();
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  const std::string old_setting = Setting({"A"});
  ASSERT_TRUE(WriteFile(path, old_setting));
  FaultyEnv env;
  env.FailCall(c.op, 1, c.number);
  std::string error;
  EXPECT_FALSE(AddAndSave(path, &env, true, &error));
  EXPECT_EQ(error,
            "无法写入账户设置文件 " + path + "：" +
                (c.reason != nullptr ? c.reason : std::strerror(c.number)));
  EXPECT_EQ(ReadFile(path), old_setting);
  EXPECT_EQ(ListDirectory(dir.path()),
            std::vector<std::string>{"accounts.conf"});
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, AccountsSaveFaultTest,
    ::testing::Values(FaultCase{"DiskFull", Op::kWrite, ENOSPC},
                      FaultCase{"FlushFileFails", Op::kSyncFile, EIO},
                      FaultCase{"RenameFails", Op::kRename, EIO},
                      // A setting mounted on its own, as a container's
                      // file volume is, cannot be replaced by a rename.
                      FaultCase{"SettingIsAMountPoint", Op::kRename, EBUSY,
                                "它是单独挂载的文件（如容器的文件卷），"
                                "无法原子替换；请改为挂载它所在的目录"},
                      FaultCase{"FlushDirectoryFails", Op::kSyncDirectory,
                                EIO}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      return info.param.label;
    });

TEST(AccountsSaveTest, AFailedDirectoryFlushLeavesNoNewSetting) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/accounts.conf";
  FaultyEnv env;
  env.FailCall(Op::kSyncDirectory, 1, EIO);
  AccountsFile file(path, &env);
  std::string error;
  ASSERT_TRUE(file.Parse(Setting({"A"}), &error)) << error;
  EXPECT_FALSE(file.Save(/*replace=*/false, &error));
  EXPECT_EQ(error, "无法写入账户设置文件 " + path + "：" + std::strerror(EIO));
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{});
}

}  // namespace
