// Tests of the file-system layer: the atomic write on both of its paths
// (unnamed and named temporary file), every failed step with what it leaves
// on disk, symbolic links, reading only regular files, durable directories,
// removing stale temporary files, and the lock.

#include "os/env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "faulty_env.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Op = FaultyEnv::Op;
using Step = Env::Step;

// A size limit that no file reaches.
constexpr std::size_t kNoLimit = SIZE_MAX;

// The durable steps with the publishing of temporary names left out.
std::vector<std::string> FinalSteps(const FaultyEnv& env) {
  std::vector<std::string> steps;
  // Temporary names start with a dot, which is how they are told apart here; a target whose own
  // name starts with a dot would be dropped as well.
  for (const std::string& step : env.DurableSteps()) {
    if (!step.starts_with("publish .")) steps.push_back(step);
  }
  return steps;
}

// The permission, set-id and sticky bits of what `path` leads to, links followed. A file that
// cannot be looked at gives 0, which no caller expects as a mode.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The two ways a temporary file is made.
enum class TempPath { kUnnamed, kNamed };

// GoogleTest appends this to the test's name, so it must be unique for each value and hold only
// letters, digits and underscores.
std::string TempPathName(const ::testing::TestParamInfo<TempPath>& info) {
  return info.param == TempPath::kUnnamed ? "Unnamed" : "Named";
}

// Runs each test once for each way of making the temporary file. The tests use relative names and
// list ".", so they rely on the scratch directory being the working directory and empty at the
// start.
class AtomicWriteTest : public ::testing::TestWithParam<TempPath> {
 protected:
  void SetUp() override {
    if (GetParam() == TempPath::kNamed) {
      // Call number 0 stands for every call, while 1 and up pick a single call counted from the
      // first. EOPNOTSUPP is the answer of a file system without unnamed files, and it makes the
      // write turn to a named one.
      env_.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
    }
  }
  // Writes through env_ with default options apart from `replace`, and leaves the reason for a
  // failure in error_ for the test to look at.
  bool Write(const std::string& path, const std::string& data, bool replace) {
    Env::WriteOptions options;
    options.replace = replace;
    return env_.WriteFileAtomically(path, data, options, &error_);
  }

  ScopedTempDir scratch_;
  FaultyEnv env_;
  Env::Error error_;
};

// The order is what makes the write atomic across a crash: the bytes are flushed before the name
// points at them, and the directory is flushed last so that the name itself lasts.
TEST_P(AtomicWriteTest, WritesFlushesPublishesThenFlushesTheDirectory) {
  for (bool replace : {false, true}) {
    // Each pass has a layer of its own, so that the steps recorded for one write do not mix with
    // those of the other. SetUp prepared only env_, hence the failure is injected again here.
    FaultyEnv env;
    if (GetParam() == TempPath::kNamed) {
      env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
    }
    const std::string name = replace ? "replaced" : "new";
    if (replace) {
      ASSERT_TRUE(WriteFile(name, "old\n"));
    }
    Env::WriteOptions options;
    options.replace = replace;
    ASSERT_TRUE(env.WriteFileAtomically(name, "new bytes\n", options, &error_))
        << error_.message;
    EXPECT_EQ(ReadFile(name), "new bytes\n");
    // A replace may also publish a temporary name on its way; FinalSteps hides that, so one
    // expected list serves both passes and both kinds of temporary file.
    EXPECT_EQ(FinalSteps(env),
              (std::vector<std::string>{"write", "flush file",
                                        "publish " + name, "flush directory"}))
        << name;
  }
  // Listed after both writes, this shows that neither left a temporary file behind.
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"new", "replaced"}));
}

// The refusal is reported as a failed publish with EEXIST, the old bytes stay, and the temporary
// file that was already written is gone.
TEST_P(AtomicWriteTest, NoReplaceRefusesATakenName) {
  ASSERT_TRUE(WriteFile("taken", "precious\n"));
  EXPECT_FALSE(Write("taken", "new\n", /*replace=*/false));
  EXPECT_EQ(error_.step, Step::kPublish);
  EXPECT_EQ(error_.number, EEXIST);
  EXPECT_EQ(ReadFile("taken"), "precious\n");
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"taken"});
}

TEST_P(AtomicWriteTest, NameTakenBetweenCheckAndPublishIsNotReplaced) {
  // Whatever publishes the file, the name appears just before it does.
  const Op publish = GetParam() == TempPath::kUnnamed ? Op::kLinkUnnamedFile
                                                      : Op::kRenameNoReplace;
  // The other writer's file appears right before the first publishing call, after anything the
  // write could have checked earlier. Only a publishing call that itself refuses a taken name
  // passes: a check followed by a plain rename would destroy "other".
  env_.BeforeCall(publish, 1, [] { WriteFile("paper.txt", "other\n"); });
  EXPECT_FALSE(Write("paper.txt", "mine\n", /*replace=*/false));
  EXPECT_EQ(error_.step, Step::kPublish);
  EXPECT_EQ(error_.number, EEXIST);
  EXPECT_EQ(ReadFile("paper.txt"), "other\n");
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"paper.txt"});
}

// Even with replace allowed, a file cannot be renamed over a directory. The failure must come out
// as a failed publish and leave the directory, its content and its surroundings as they were.
TEST_P(AtomicWriteTest, NameTakenByADirectoryIsNotReplaced) {
  ASSERT_EQ(::mkdir("setting", 0755), 0);
  ASSERT_TRUE(WriteFile("setting/inside", "kept\n"));
  EXPECT_FALSE(Write("setting", "new\n", /*replace=*/true));
  EXPECT_EQ(error_.step, Step::kPublish);
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"setting"});
  EXPECT_EQ(ReadFile("setting/inside"), "kept\n");
}

// The last argument names the instances, as in
// BothTemporaries/AtomicWriteTest.NoReplaceRefusesATakenName/Named.
INSTANTIATE_TEST_SUITE_P(BothTemporaries, AtomicWriteTest,
                         ::testing::Values(TempPath::kUnnamed,
                                           TempPath::kNamed),
                         TempPathName);

// One write with one injected failure. The label becomes part of the test's name, so it must be
// unique among the cases and hold only letters, digits and underscores.
struct FaultCase {
  std::string label;
  bool unnamed;  // else the named temporary file
  bool replace;
  Op op;
  // The errno that is injected, and also the one the write must report unchanged.
  int number;
  Step expected_step;
};

// GoogleTest prints the parameter of a failed test with this; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
  return os << c.label;
}

// Holds no state: each test makes its own directory and layer, because the failures to inject
// depend on the parameter.
class AtomicWriteFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Every failed step: false with that step, the old file (or no file) under
// the name, and nothing else in the directory.
TEST_P(AtomicWriteFaultTest, LeavesTheOldStateAndNoTemporaryFile) {
  const FaultCase& c = GetParam();
  ScopedTempDir scratch;
  FaultyEnv env;
  if (!c.unnamed) env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
  // Only the first call fails, so a later call of the same kind, such as one made while undoing
  // the write, still works.
  env.FailCall(c.op, 1, c.number);
  if (c.replace) {
    ASSERT_TRUE(WriteFile("file", "old\n"));
  }
  Env::WriteOptions options;
  options.replace = c.replace;
  Env::Error error;
  EXPECT_FALSE(env.WriteFileAtomically("file", "new\n", options, &error));
  EXPECT_EQ(error.step, c.expected_step);
  EXPECT_EQ(error.number, c.number);
  EXPECT_FALSE(error.message.empty());
  // This holds for a failed directory flush too, which comes after publishing: a replaced file has
  // to be put back under its name, and a new file has to be taken away again.
  if (c.replace) {
    EXPECT_EQ(ReadFile("file"), "old\n");
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"file"});
  } else {
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{});
  }
}

// Crosses each fault with both temporary files and with new and replaced targets, leaving out the
// pairs in which the faulty call is not made. There the write would succeed and the test would
// fail. Of the 8 faults this makes 21 cases; "DiskFull", bound to nothing, gives 4, and
// "RenameNoReplaceFails" just 1.
std::vector<FaultCase> FaultCases() {
  struct Fault {
    std::string label;
    Op op;
    int number;
    Step step;
    bool unnamed_only;
    bool named_only;
    bool replace_only;
  };
  // EACCES on the unnamed file has to be reported, not answered by trying a named one as
  // EOPNOTSUPP is. The plain rename is marked replace_only but not named_only, because an unnamed
  // file that replaces another is first linked under a temporary name and then renamed.
  const std::vector<Fault> faults = {
      {"CreateFails", Op::kCreateUnnamedFile, EACCES, Step::kCreateTemporary,
       true, false, false},
      {"CreateNamedFails", Op::kCreateNamedFile, EACCES, Step::kCreateTemporary,
       false, true, false},
      {"DiskFull", Op::kWrite, ENOSPC, Step::kWrite, false, false, false},
      {"FlushFileFails", Op::kSyncFile, EIO, Step::kFlushFile, false, false,
       false},
      {"LinkUnnamedFails", Op::kLinkUnnamedFile, EIO, Step::kPublish, true,
       false, false},
      {"RenameFails", Op::kRename, EIO, Step::kPublish, false, false, true},
      {"RenameNoReplaceFails", Op::kRenameNoReplace, EIO, Step::kPublish, false,
       true, false},
      {"FlushDirectoryFails", Op::kSyncDirectory, EIO, Step::kFlushDirectory,
       false, false, false},
  };
  std::vector<FaultCase> cases;
  for (const Fault& f : faults) {
    for (bool unnamed : {true, false}) {
      if ((f.unnamed_only && !unnamed) || (f.named_only && unnamed)) continue;
      for (bool replace : {false, true}) {
        if (f.replace_only && !replace) continue;
        // The refusing rename publishes new files only; a replace uses the plain rename.
        if (f.op == Op::kRenameNoReplace && replace) continue;
        // Builds names such as DiskFullNamedReplace or CreateFailsUnnamedNew.
        cases.push_back({f.label + (unnamed ? "Unnamed" : "Named") +
                             (replace ? "Replace" : "New"),
                         unnamed, replace, f.op, f.number, f.step});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, AtomicWriteFaultTest,
                         ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return info.param.label;
                         });

// Where the replaced file cannot get a second name to be put back from, a
// failed directory flush still reports failure but leaves the new file:
// some setting beats none.
TEST(AtomicWriteTest, FailedFlushWithoutSecondNameKeepsTheNewFile) {
  for (bool unnamed : {true, false}) {
    ScopedTempDir scratch;
    ASSERT_TRUE(WriteFile("file", "old\n"));
    FaultyEnv env;
    if (!unnamed) env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
    // This link would have given the old file its second name. The FlushDirectoryFails cases above
    // let it succeed, and there the old content comes back.
    env.FailCall(Op::kLink, 1, EMLINK);
    env.FailCall(Op::kSyncDirectory, 1, EIO);
    Env::WriteOptions options;
    options.replace = true;
    Env::Error error;
    EXPECT_FALSE(env.WriteFileAtomically("file", "new\n", options, &error));
    EXPECT_EQ(error.step, Step::kFlushDirectory);
    EXPECT_EQ(ReadFile("file"), "new\n");
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"file"});
  }
}

// Without unnamed files and without a rename that can refuse, a hard link is the remaining way to
// publish atomically, since link() fails with EEXIST when the name is taken.
TEST(AtomicWriteTest, FallsBackToALinkWhereRenameCannotRefuse) {
  ScopedTempDir scratch;
  FaultyEnv env;
  env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
  // EINVAL is what renameat2 gives on a file system that does not support RENAME_NOREPLACE.
  env.FailCall(Op::kRenameNoReplace, 0, EINVAL);
  Env::Error error;
  ASSERT_TRUE(env.WriteFileAtomically("paper.txt", "bytes\n",
                                      Env::WriteOptions(), &error))
      << error.message;
  EXPECT_EQ(ReadFile("paper.txt"), "bytes\n");
  // A link leaves the file under two names, so the temporary one has to be removed even after a
  // success.
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"paper.txt"});
  // Shows that the write really went through the link. The count runs on over the life of the
  // layer, which is why the next write's link is call 2.
  EXPECT_EQ(env.Calls(Op::kLink), 1);

  // The link refuses a name taken meanwhile just as the rename would.
  env.BeforeCall(Op::kLink, 2, [] { WriteFile("late.txt", "other\n"); });
  EXPECT_FALSE(env.WriteFileAtomically("late.txt", "mine\n",
                                       Env::WriteOptions(), &error));
  EXPECT_EQ(error.number, EEXIST);
  EXPECT_EQ(ReadFile("late.txt"), "other\n");
  EXPECT_EQ(ListDirectory("."),
            (std::vector<std::string>{"late.txt", "paper.txt"}));
}

// Replacing through a symbolic link must change the file it leads to. A plain rename onto
// links/setting would put a regular file in the link's place and leave real/setting old.
TEST(AtomicWriteTest, FollowsALinkAndKeepsTheTargetsModeAndOwner) {
  ScopedTempDir scratch;
  ASSERT_EQ(::mkdir("real", 0755), 0);
  ASSERT_EQ(::mkdir("links", 0755), 0);
  ASSERT_TRUE(WriteFile("real/setting", "old\n"));
  ASSERT_EQ(::chmod("real/setting", 0640), 0);
  // A relative target is resolved from the directory of the link, not from the working directory,
  // hence the "../".
  ASSERT_EQ(::symlink("../real/setting", "links/setting"), 0);
  struct stat before;
  ASSERT_EQ(::stat("real/setting", &before), 0);

  FaultyEnv env;
  Env::WriteOptions options;
  options.replace = true;
  options.keep_attributes = true;
  options.follow_symlink = true;
  Env::Error error;
  ASSERT_TRUE(
      env.WriteFileAtomically("links/setting", "new\n", options, &error))
      << error.message;

  struct stat link;
  // lstat looks at the link itself, where stat would follow it and report the file behind.
  ASSERT_EQ(::lstat("links/setting", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ReadFile("real/setting"), "new\n");
  struct stat after;
  ASSERT_EQ(::stat("real/setting", &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // Both directories are listed, as a leftover could lie beside the link or beside its target.
  EXPECT_EQ(ListDirectory("real"), std::vector<std::string>{"setting"});
  EXPECT_EQ(ListDirectory("links"), std::vector<std::string>{"setting"});
  // The published name is that of the target without its directory.
  EXPECT_EQ(FinalSteps(env),
            (std::vector<std::string>{"write", "flush file", "publish setting",
                                      "flush directory"}));
}

TEST(AtomicWriteTest, ModeIgnoringTheUmaskIsExact) {
  ScopedTempDir scratch;
  // The umask belongs to the whole process, so it is put back right after the write and before the
  // assertion, which may leave the test early.
  const mode_t previous = ::umask(0);
  Env::WriteOptions options;
  options.mode = 0600;
  options.mode_ignores_umask = true;
  Env::Error error;
  const bool written =
      Env::Default()->WriteFileAtomically("s", "x\n", options, &error);
  ::umask(previous);
  ASSERT_TRUE(written) << error.message;
  EXPECT_EQ(ModeOf("s"), 0600u);
}

// One row of the umask test: the umask and the requested mode, how they are to be combined, and
// the permissions the file must end up with.
struct ModeCase {
  mode_t umask;
  mode_t mode;
  bool ignores_umask;
  mode_t old_mode;  // 0: a new file; else the mode of the replaced file,
                    // whose attributes are kept
  mode_t expected;
};

// Umasks other than 0, where the umask makes a difference: an exact mode
// stays exact, another loses the umask's bits, a replaced file keeps its
// own mode. On both ways of making the temporary file.
TEST(AtomicWriteTest, TheUmaskReducesOnlyModesThatAreNotExact) {
  // Under umask 0277 an inexact 0644 keeps only 0400, and 0666 under 0022 becomes 0644. In the
  // last row the old file's 0664 wins even over an exact 0600, because its attributes are kept.
  const ModeCase cases[] = {
      {0277, 0600, true, 0, 0600},     {0077, 0640, true, 0, 0640},
      {0277, 0644, false, 0, 0400},    {0022, 0666, false, 0, 0644},
      {0277, 0666, false, 0640, 0640}, {0077, 0600, true, 0664, 0664},
  };
  for (bool unnamed : {true, false}) {
    for (const ModeCase& c : cases) {
      // std::oct stays in force for the rest of the message, so both numbers come out in octal.
      SCOPED_TRACE(testing::Message()
                   << (unnamed ? "unnamed" : "named") << " umask 0" << std::oct
                   << c.umask << " mode 0" << c.mode);
      ScopedTempDir scratch;
      // The old file is made before the umask is changed, and chmod gives it its exact mode
      // whatever the umask was.
      if (c.old_mode != 0) {
        ASSERT_TRUE(WriteFile("file", "old\n"));
        ASSERT_EQ(::chmod("file", c.old_mode), 0);
      }
      FaultyEnv env;
      if (!unnamed) env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
      Env::WriteOptions options;
      options.replace = c.old_mode != 0;
      options.keep_attributes = c.old_mode != 0;
      options.mode = c.mode;
      options.mode_ignores_umask = c.ignores_umask;
      Env::Error error;
      // In force for the write alone, so that neither the test's own files nor a failed assertion
      // is affected by it.
      const mode_t previous = ::umask(c.umask);
      const bool written =
          env.WriteFileAtomically("file", "new\n", options, &error);
      ::umask(previous);
      ASSERT_TRUE(written) << error.message;
      EXPECT_EQ(ModeOf("file"), c.expected);
      EXPECT_EQ(ReadFile("file"), "new\n");
    }
  }
}

// Whatever stands at a temporary file's name before the write (a file, a
// hard link to another file, a symbolic link) is left as it is: the write
// takes the next name.
TEST(AtomicWriteTest, NamedTemporaryNeverOpensWhatIsAlreadyThere) {
  // The names of the first attempts are occupied in three ways that would each do harm if the
  // write opened them: it would overwrite a file, or reach "precious" through a hard link or a
  // symbolic link.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "new");
    ScopedTempDir scratch;
    ASSERT_EQ(::mkdir("d", 0755), 0);
    ASSERT_TRUE(WriteFile("precious", "precious\n"));
    if (replace) {
      ASSERT_TRUE(WriteFile("d/paper.txt", "old\n"));
    }
    constexpr std::time_t kNow = 1766398210;
    FaultyEnv env;
    env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
    // The clock is pinned because the stamp is part of a temporary name; with the same stamp,
    // target and pid the test can work out which names the write will try.
    env.FixClock(kNow);
    std::string stamp;
    ASSERT_TRUE(env.LocalStamp(kNow, &stamp));
    // The path of the temporary file for the given attempt, counted from 0. It carries this
    // process's own pid, that of a living writer, so the cleaning up done by a replace leaves the
    // planted files alone.
    auto temporary = [&](int attempt) {
      return "d/" + Env::TemporaryName("paper.txt", stamp, ::getpid(), attempt);
    };
    ASSERT_TRUE(WriteFile(temporary(0), "planted\n"));
    ASSERT_EQ(::link("precious", temporary(1).c_str()), 0);
    // Attempts 0 to 2 are now taken, so the write has to go on to a later one.
    ASSERT_EQ(::symlink("../precious", temporary(2).c_str()), 0);

    Env::WriteOptions options;
    options.replace = replace;
    Env::Error error;
    ASSERT_TRUE(
        env.WriteFileAtomically("d/paper.txt", "paper\n", options, &error))
        << error.message;
    EXPECT_EQ(ReadFile("d/paper.txt"), "paper\n");
    EXPECT_EQ(ReadFile(temporary(0)), "planted\n");
    // Checked once for both links, as each leads to this file: writing or truncating through
    // either would show here.
    EXPECT_EQ(ReadFile("precious"), "precious\n");
    struct stat link;
    ASSERT_EQ(::lstat(temporary(2).c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    // substr(2) drops the "d/", because the listing gives bare names.
    std::vector<std::string> expected = {temporary(0).substr(2),
                                         temporary(1).substr(2),
                                         temporary(2).substr(2), "paper.txt"};
    std::sort(expected.begin(), expected.end());
    // The planted names and the paper are all there is: the temporary file the write did use is
    // gone.
    EXPECT_EQ(ListDirectory("d"), expected);
  }
}

// A pid that no process has: a child that has exited and been reaped.
pid_t DeadProcessId() {
  // Waiting for the child matters, since one that has exited but was not reaped still holds its
  // pid and would pass for a living writer. _exit keeps the child from running the test program's
  // exit handlers.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status;
  ::waitpid(child, &status, 0);
  return child;
}

// Sets the access and modification times of `path` to `seconds` ago, so that a test need not wait
// for a file to grow old.
void SetAge(const std::string& path, int seconds) {
  const std::time_t then = std::time(nullptr) - seconds;
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// These names carry no target, only a stamp, a pid and an attempt. Without a target to go by, a
// file must be both old and from a dead writer before it is removed, and its name must have
// exactly this form.
TEST(StaleTemporaryTest, NamedFallbackRemovesOnlyOldFilesOfDeadWriters) {
  ScopedTempDir scratch;
  const std::string dead = std::to_string(DeadProcessId());
  // The parent process serves as a writer that is alive during the test without being the test
  // itself.
  const std::string alive = std::to_string(::getppid());
  const std::string stale = ".20240305_140709-" + dead + "-0.tmp";
  const std::string young = ".20240305_140710-" + dead + "-1.tmp";
  const std::string living = ".20240305_140709-" + alive + "-0.tmp";
  const std::string other = ".20240305_140709-" + dead + "-x.tmp";
  for (const std::string& name : {stale, young, living, other}) {
    ASSERT_TRUE(WriteFile(name, "partial"));
    // Only "young" is 5 seconds old; the others are 120, so "living" and "other" can survive only
    // through their pid and their form, not through their age.
    SetAge(name, name == young ? 5 : 120);
  }
  FaultyEnv env;
  env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
  Env::WriteOptions options;
  // Asks for the removal of the files without a target, which the write is to do besides its own
  // work.
  options.remove_stale_temporaries = true;
  Env::Error error;
  ASSERT_TRUE(env.WriteFileAtomically("20240305_140711.txt", "paper\n", options,
                                      &error))
      << error.message;
  std::vector<std::string> expected = {other, living, young,
                                       "20240305_140711.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDirectory("."), expected);
}

TEST(TemporaryNameTest, NamesItsTargetOrADigestOfATooLongOne) {
  EXPECT_EQ(Env::TemporaryName("accounts.conf", "20261222_101010", 4242, 3),
            ".accounts.conf.20261222_101010-4242-3.tmp");
  // Every name must fit in a directory entry, however long the target.
  for (std::size_t length : {200u, 220u, 221u, 255u}) {
    const std::string target(length, 'p');
    const std::string name =
        Env::TemporaryName(target, "20261222_101010", 2147483647, 99);
    EXPECT_LE(name.size(), 255u) << length;
    EXPECT_EQ(name.find(target) != std::string::npos, length <= 220) << length;
  }
  // Two targets that differ must not share a name even with the same stamp, pid and attempt, or a
  // replace of one could take the other's temporary file for its own.
  EXPECT_NE(Env::TemporaryName(std::string(230, 'a'), "s", 1, 0),
            Env::TemporaryName(std::string(230, 'b'), "s", 1, 0));
}

// A file laid down before the write, and whether it has to be there afterwards.
struct PlantedTemporary {
  std::string label;
  std::string name;
  bool kept;
};

// Every replace removes the temporary files its own target's killed
// writers left, young or old; those of a living writer, of another target
// and of the older unattributed form stay.
TEST(StaleTemporaryTest, EveryReplaceRemovesItsTargetsAbandonedFiles) {
  const std::string dead = std::to_string(DeadProcessId());
  const std::string alive = std::to_string(::getppid());
  // All of these are freshly written, so age cannot decide: a dead pid in a name that carries the
  // target is enough for removal. The last row has a dead pid and the right target, but its
  // attempt is not a number.
  const std::vector<PlantedTemporary> planted = {
      {"dead writer", ".setting.20261222_101010-" + dead + "-0.tmp", false},
      {"dead writer, second name",
       ".setting.20261222_101010-" + dead + "-1.tmp", false},
      {"living writer", ".setting.20261222_101010-" + alive + "-0.tmp", true},
      {"other target", ".other.20261222_101010-" + dead + "-0.tmp", true},
      {"unattributed", ".20261222_101010-" + dead + "-0.tmp", true},
      {"not a temporary", ".setting.20261222_101010-" + dead + "-x.tmp", true},
  };
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    ScopedTempDir scratch;
    ASSERT_TRUE(WriteFile("setting", "old\n"));
    std::vector<std::string> expected = {"setting"};
    for (const PlantedTemporary& p : planted) {
      ASSERT_TRUE(WriteFile(p.name, "old hashes\n"));
      if (p.kept) expected.push_back(p.name);
    }
    std::sort(expected.begin(), expected.end());
    FaultyEnv env;
    if (!unnamed) env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
    Env::WriteOptions options;
    options.replace = true;
    Env::Error error;
    ASSERT_TRUE(env.WriteFileAtomically("setting", "new\n", options, &error))
        << error.message;
    EXPECT_EQ(ReadFile("setting"), "new\n");
    // The listing also shows that the write's own temporary files are gone, on both ways of making
    // them.
    EXPECT_EQ(ListDirectory("."), expected);
  }
}

// A writer killed at the moments its temporary files exist (just made and
// empty; named and holding the new bytes beside a second name of the old
// file): the next replace of the same target leaves nothing but it.
TEST(StaleTemporaryTest, AKilledReplaceLeavesNothingAfterTheNextOne) {
  // One moment to kill a writer at: which temporary file it uses, and the call it does not live to
  // make.
  struct Case {
    std::string label;
    bool unnamed;
    Op killed_before;
  };
  // There is no case of an unnamed file that was just made, as such a file vanishes with its
  // process. Before the rename it has been linked under a temporary name, so from then on it can
  // be left behind.
  const Case cases[] = {{"named, just made", false, Op::kWrite},
                        {"named, about to publish", false, Op::kRename},
                        {"unnamed, about to publish", true, Op::kRename}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir scratch;
    ASSERT_TRUE(WriteFile("setting", "old\n"));
    const pid_t child = ::fork();
    if (child == 0) {
      FaultyEnv env;
      if (!c.unnamed) env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
      // SIGKILL cannot be caught, so no cleaning up runs in the child, just as when a writer is
      // killed from outside.
      env.BeforeCall(c.killed_before, 1, [] { ::kill(::getpid(), SIGKILL); });
      Env::WriteOptions options;
      options.replace = true;
      Env::Error error;
      env.WriteFileAtomically("setting", "killed\n", options, &error);
      ::_exit(0);
    }
    int status;
    // Reaping the child also frees its pid. The next replace, made by this process, would
    // otherwise find the writer still there and keep its files.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through its write would have exited with 0, which means the chosen call was
    // never made and the case tested nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_GT(ListDirectory(".").size(), 1u) << "nothing was left to remove";
    // Each kill comes before the rename, so the name still shows the old file.
    EXPECT_EQ(ReadFile("setting"), "old\n");

    Env::WriteOptions options;
    options.replace = true;
    Env::Error error;
    ASSERT_TRUE(Env::Default()->WriteFileAtomically("setting", "new\n", options,
                                                    &error))
        << error.message;
    EXPECT_EQ(ReadFile("setting"), "new\n");
    EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"setting"});
  }
}

// Opening a FIFO without a writer would wait, and reading the zero device would never end. Both
// are refused with EINVAL and a directory with EISDIR, all under the same step.
TEST(ReadFileTest, ReadsOnlyRegularFilesAndNeverWaits) {
  ScopedTempDir scratch;
  ASSERT_EQ(::mkfifo("fifo.txt", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "zero.txt"), 0);
  ASSERT_EQ(::mkdir("dir.txt", 0755), 0);
  struct Case {
    std::string path;
    int number;
  };
  for (const Case& c : std::vector<Case>{
           {"fifo.txt", EINVAL}, {"zero.txt", EINVAL}, {"dir.txt", EISDIR}}) {
    // Run apart so that a read that blocks fails the test instead of
    // hanging it.
    auto read = std::async(std::launch::async, [&] {
      std::string content;
      Env::Error error;
      bool ok = Env::Default()->ReadFile(c.path, &content, &error);
      return std::make_pair(ok, error);
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)),
              std::future_status::ready)
        << c.path << " blocks";
    auto [ok, error] = read.get();
    EXPECT_FALSE(ok) << c.path;
    EXPECT_EQ(error.step, Step::kNotRegularFile) << c.path;
    EXPECT_EQ(error.number, c.number) << c.path;
  }
}

// With 4 bytes a read, the first two calls give "0123" and "4567" and the third fails, so 8 bytes
// remain in `content` although the result is false.
TEST(ReadFileTest, AReadErrorKeepsTheBytesReadBeforeIt) {
  ScopedTempDir scratch;
  ASSERT_TRUE(WriteFile("f", "0123456789abcdef"));
  FaultyEnv env;
  env.LimitReads(4);
  env.FailCall(Op::kRead, 3, EIO);
  std::string content;
  Env::Error error;
  EXPECT_FALSE(env.ReadFile("f", &content, &error));
  EXPECT_EQ(error.step, Step::kRead);
  EXPECT_EQ(error.number, EIO);
  EXPECT_EQ(content, "01234567");

  FaultyEnv whole;
  whole.LimitReads(3);
  // Reads of 3 bytes must be put together until the end of the file: 16 bytes take five full reads
  // and one of 1. `content` still holds the 8 bytes from before, so it is replaced here, not added
  // to.
  ASSERT_TRUE(whole.ReadFile("f", &content, &error));
  EXPECT_EQ(content, "0123456789abcdef");
}

// Reads everything from the FIFO `path` on a thread of its own.
std::future<std::string> ReadFifo(const std::string& path) {
  // The path is captured by value because the thread may still run after the caller's string is
  // gone.
  return std::async(std::launch::async, [path] {
    // This open waits until somebody opens the FIFO for writing, which is why it needs a thread of
    // its own. If it fails, the result is an empty string.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // A read gives 0 once the last writer has closed its end, and that ends the loop.
    while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
    return bytes;
  });
}

TEST(WriteIntoFileTest, WritesAFifoWithAReaderThroughAndLeavesItAFifo) {
  ScopedTempDir scratch;
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  ASSERT_EQ(::symlink("fifo", "link"), 0);
  // More than a pipe holds, so the write waits for the reader.
  const std::string bytes(1 << 20, 'p');
  // The link must be followed to the FIFO, with the same outcome as the direct name.
  for (const char* path : {"fifo", "link"}) {
    SCOPED_TRACE(path);
    std::future<std::string> reader = ReadFifo("fifo");
    Env::Error error;
    // The reader may open after the writer's first try; the writer's open
    // never waits, so try until the reader is there.
    bool written = false;
    // ENXIO says that nobody has the FIFO open for reading yet. With a pause of 1 ms after each
    // try, the reader gets about 2 seconds to arrive; another error ends the loop at once.
    for (int tries = 0; tries < 2000 && !written; ++tries) {
      written = Env::Default()->WriteIntoFile(path, bytes, &error);
      if (!written && error.number == ENXIO) ::usleep(1000);
      if (!written && error.number != ENXIO) break;
    }
    if (!written) {
      // Let the reader go, so that the failure does not hang the test.
      const int fd = ::open("fifo", O_WRONLY | O_NONBLOCK);
      // Opening the writing end lets the reader's waiting open return, and closing it gives the
      // reader its end of file.
      if (fd >= 0) ::close(fd);
    }
    ASSERT_TRUE(written) << error.message;
    EXPECT_EQ(reader.get(), bytes);
  }
  // lstat shows that the name still is the FIFO itself and was not replaced by a regular file
  // holding the bytes.
  struct stat info;
  ASSERT_EQ(::lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(WriteIntoFileTest, RefusesAtOnceWhatItMustNotWriteInto) {
  ScopedTempDir scratch;
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  ASSERT_TRUE(WriteFile("file", "kept\n"));
  ASSERT_EQ(::mkdir("dir", 0755), 0);
  struct Case {
    std::string path;
    Step step;
    int number;
  };
  // A regular file is turned away for not being a stream, so its content survives, while the other
  // three already fail at the open.
  const Case cases[] = {
      {"fifo", Step::kOpen, ENXIO},  // nobody reads it
      {"file", Step::kNotStream, EEXIST},
      {"dir", Step::kOpen, EISDIR},
      {"missing", Step::kOpen, ENOENT},
  };
  for (const Case& c : cases) {
    auto write = std::async(std::launch::async, [&] {
      Env::Error error;
      const bool ok = Env::Default()->WriteIntoFile(c.path, "new\n", &error);
      return std::make_pair(ok, error);
    });
    ASSERT_EQ(write.wait_for(std::chrono::seconds(20)),
              std::future_status::ready)
        << c.path << " blocks";
    auto [ok, error] = write.get();
    EXPECT_FALSE(ok) << c.path;
    EXPECT_EQ(error.step, c.step) << c.path;
    EXPECT_EQ(error.number, c.number) << c.path;
  }
  EXPECT_EQ(ReadFile("file"), "kept\n");
  // The refused "missing" is not in the list: writing into a name must not create it.
  EXPECT_EQ(ListDirectory("."),
            (std::vector<std::string>{"dir", "fifo", "file"}));
}

TEST(WriteIntoFileTest, WritesDevicesMadeHereAndReportsAFullOne) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "making device nodes (mknod) needs root";
  }
  ScopedTempDir scratch;
  // Major 1 with minor 3 and 7 are the null and full devices of Linux: the first takes everything,
  // the second answers each write with ENOSPC.
  ASSERT_EQ(::mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
  Env::Error error;
  EXPECT_TRUE(Env::Default()->WriteIntoFile("null", "bytes\n", &error))
      << error.message;
  EXPECT_FALSE(Env::Default()->WriteIntoFile("full", "bytes\n", &error));
  EXPECT_EQ(error.step, Step::kWrite);
  EXPECT_EQ(error.number, ENOSPC);
  // Both nodes must still be character devices after the writes, the failed one included.
  for (const char* node : {"null", "full"}) {
    struct stat info;
    ASSERT_EQ(::lstat(node, &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << node;
  }
}

// Records what a listing hands on.
class EntryRecorder : public Env::ListingReceiver {
 public:
  // A `stop_after` of 0 takes everything.
  explicit EntryRecorder(std::size_t stop_after = 0)
      : stop_after_(stop_after) {}
  // Returning false ends the listing. With stop_after_ at 2, the first entry gives 1 < 2 and goes
  // on, and the second gives 2 < 2 and stops. The name is copied, so the record does not depend on
  // how long the view lasts.
  bool TakeEntry(std::string_view name, Env::EntryType type) override {
    entries.push_back({std::string(name), type});
    return stop_after_ == 0 || entries.size() < stop_after_;
  }
  std::vector<Env::DirectoryEntry> entries;

 private:
  EntryRecorder(const EntryRecorder&) = delete;
  EntryRecorder& operator=(const EntryRecorder&) = delete;

  const std::size_t stop_after_;
};

TEST(ListOpenDirectoryTest, GivesEveryEntryWithItsTypeAndKeepsTheDescriptor) {
  ScopedTempDir scratch;
  ASSERT_EQ(mkdir("d", 0755), 0);
  ASSERT_TRUE(WriteFile("d/file", "x"));
  ASSERT_EQ(mkdir("d/sub", 0755), 0);
  ASSERT_EQ(symlink("file", "d/link"), 0);
  ASSERT_EQ(mkfifo("d/fifo", 0644), 0);
  Env* env = Env::Default();
  int dir_fd;
  Env::Error error;
  ASSERT_TRUE(env->OpenDirectory("d", &dir_fd, &error));
  // Listing moves the position of an open directory, so a second pass would come back empty if it
  // were not started from the beginning again.
  for (int pass = 0; pass < 2; ++pass) {  // the descriptor stays usable
    EntryRecorder recorder;
    ASSERT_TRUE(env->ListOpenDirectory(dir_fd, &recorder, &error));
    std::vector<std::string> names;
    for (const Env::DirectoryEntry& entry : recorder.entries) {
      names.push_back(entry.name);
      const Env::EntryType expected =
          entry.name == "file"   ? Env::EntryType::kRegular
          : entry.name == "sub"  ? Env::EntryType::kDirectory
          : entry.name == "link" ? Env::EntryType::kSymlink
                                 : Env::EntryType::kOther;
      // File systems that do not say give kUnknown.
      if (entry.type != Env::EntryType::kUnknown) {
        EXPECT_EQ(entry.type, expected) << entry.name;
      }
    }
    // The order of a directory's entries is not defined, hence the sorting. "." and ".." are not
    // expected among the names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fifo", "file", "link", "sub"}));
  }
  EntryRecorder first_two(2);
  // Stopping early at the receiver's wish counts as success.
  ASSERT_TRUE(env->ListOpenDirectory(dir_fd, &first_two, &error));
  EXPECT_EQ(first_two.entries.size(), 2u);
  env->Close(dir_fd, &error);
}

// The caller lends one buffer to read after read. Only its first `size` bytes belong to the file
// just read; what follows may be left from an earlier one.
TEST(ReadFileAtTest, OneBufferForSmallAndLargeFiles) {
  ScopedTempDir scratch;
  ASSERT_EQ(mkdir("d", 0755), 0);
  const std::string large(100000, 'x');
  ASSERT_TRUE(WriteFile("d/small", "abc"));
  ASSERT_TRUE(WriteFile("d/large", large));
  ASSERT_TRUE(WriteFile("d/exact", std::string(16, 'e')));
  FaultyEnv env;
  int dir_fd;
  Env::Error error;
  ASSERT_TRUE(env.OpenDirectory("d", &dir_fd, &error));
  std::string buffer(16, '\0');
  std::size_t size;
  // A file shorter than the buffer takes one read.
  ASSERT_TRUE(
      env.ReadFileAt(dir_fd, "small", true, kNoLimit, &buffer, &size, &error));
  EXPECT_EQ(buffer.substr(0, size), "abc");
  EXPECT_EQ(env.Calls(Op::kRead), 1);
  EXPECT_EQ(buffer.size(), 16u);
  // One that fills it is read whole, and the buffer stays grown.
  ASSERT_TRUE(
      env.ReadFileAt(dir_fd, "exact", true, kNoLimit, &buffer, &size, &error));
  // 16 bytes fill the buffer exactly, so the read cannot tell by itself that the file ends there.
  EXPECT_EQ(buffer.substr(0, size), std::string(16, 'e'));
  ASSERT_TRUE(
      env.ReadFileAt(dir_fd, "large", false, kNoLimit, &buffer, &size, &error));
  EXPECT_EQ(buffer.substr(0, size), large);
  const std::size_t grown = buffer.size();
  EXPECT_GE(grown, large.size());
  ASSERT_TRUE(
      env.ReadFileAt(dir_fd, "small", true, kNoLimit, &buffer, &size, &error));
  EXPECT_EQ(buffer.substr(0, size), "abc");
  // The buffer does not shrink for the small file, so a run of reads soon stops allocating.
  EXPECT_EQ(buffer.size(), grown);
  env.Close(dir_fd, &error);
}

TEST(ReadFileAtTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ScopedTempDir scratch;
  ASSERT_EQ(mkdir("d", 0755), 0);
  ASSERT_EQ(mkdir("d/sub", 0755), 0);
  ASSERT_EQ(mkfifo("d/fifo", 0644), 0);
  ASSERT_EQ(symlink("fifo", "d/fifo-link"), 0);
  ASSERT_TRUE(WriteFile("d/file", "abc"));
  ASSERT_EQ(symlink("file", "d/file-link"), 0);
  Env* env = Env::Default();
  int dir_fd;
  Env::Error error;
  ASSERT_TRUE(env->OpenDirectory("d", &dir_fd, &error));
  struct Case {
    const char* name;
    // What the caller passes on from a directory listing. It decides whether a symbolic link under
    // the name is followed or refused.
    bool listed_regular;
    Step step;  // kNone: read
    int number;
  };
  // "file-link" appears twice on purpose: not listed as regular it is followed and read, listed as
  // regular it fails at the open with ELOOP, since the name must have changed since the listing.
  for (const Case& c : std::vector<Case>{
           {"sub", false, Step::kNotRegularFile, EISDIR},
           {"fifo", false, Step::kNotRegularFile, EINVAL},
           {"fifo-link", false, Step::kNotRegularFile, EINVAL},
           {"file-link", false, Step::kNone, 0},
           // Listed as a regular file, a link in its place is not followed.
           {"file-link", true, Step::kOpen, ELOOP},
           {"missing", false, Step::kOpen, ENOENT},
       }) {
    auto read = std::async(std::launch::async, [&] {
      std::string buffer;
      std::size_t size;
      Env::Error e;
      const bool ok = env->ReadFileAt(dir_fd, c.name, c.listed_regular,
                                      kNoLimit, &buffer, &size, &e);
      return std::make_pair(ok, e);
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)),
              std::future_status::ready)
        << c.name << " blocks";
    auto [ok, e] = read.get();
    EXPECT_EQ(ok, c.step == Step::kNone) << c.name;
    // After a success the error still has its initial values, kNone and 0, which the row for the
    // followed link expects.
    EXPECT_EQ(e.step, c.step) << c.name;
    EXPECT_EQ(e.number, c.number) << c.name;
  }
  env->Close(dir_fd, &error);
}

// Files larger than a read takes: refused by their size where it says so,
// and by what their reads give where it does not (a /proc file of size 0
// that yields bytes without end), without the buffer growing past the
// limit, listed as regular files or not, whole or by path.
TEST(ReadLimitTest, FilesLargerThanTheLimitAreRefusedWithoutGrowing) {
  ScopedTempDir scratch;
  constexpr std::size_t kLimit = 4096;
  ASSERT_EQ(mkdir("d", 0755), 0);
  // The limit is inclusive: 4096 bytes are read and 4097 are refused.
  ASSERT_TRUE(WriteFile("d/exact", std::string(kLimit, 'e')));
  ASSERT_TRUE(WriteFile("d/over", std::string(kLimit + 1, 'o')));
  ASSERT_TRUE(WriteFile("d/sparse", ""));
  // Gives the file a size of 1 GiB without writing its bytes, so that only the size can give it
  // away cheaply.
  ASSERT_EQ(truncate("d/sparse", off_t{1} << 30), 0);
  ASSERT_EQ(symlink("/proc/self/pagemap", "d/endless"), 0);
  struct Case {
    const char* name;
    bool fits;
  };
  for (const Case& c : std::vector<Case>{{"exact", true},
                                         {"over", false},
                                         {"sparse", false},
                                         {"endless", false}}) {
    for (bool listed_regular : {true, false}) {
      // A link is never listed as a regular file.
      if (listed_regular && std::string(c.name) == "endless") continue;
      SCOPED_TRACE(std::string(c.name) +
                   (listed_regular ? ", listed regular" : ", not listed"));
      // A reader that ignored the limit would be stopped by a failed read
      // long before it could take the machine's memory.
      FaultyEnv env;
      env.FailCall(Op::kRead, 12, EIO);
      int dir_fd;
      Env::Error error;
      ASSERT_TRUE(env.OpenDirectory("d", &dir_fd, &error));
      std::string buffer(512, '\0');
      // A starting value that no outcome gives, so the checks below prove that `size` is set on
      // failure as well.
      std::size_t size = 99;
      const bool ok = env.ReadFileAt(dir_fd, c.name, listed_regular, kLimit,
                                     &buffer, &size, &error);
      env.Close(dir_fd, &error);
      EXPECT_EQ(ok, c.fits);
      // The limit plus the 512 bytes the buffer had at the start, 4608 in all, bounds how far it
      // may grow.
      EXPECT_LE(buffer.size(), kLimit + 512);
      // A sparse file's size tells at once; the endless one reads the
      // limit's worth.
      EXPECT_LE(env.Calls(Op::kRead), 5);
      if (c.fits) {
        EXPECT_EQ(size, kLimit);
        EXPECT_EQ(buffer.substr(0, size), std::string(kLimit, 'e'));
      } else {
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(error.step, Step::kTooLarge);
        EXPECT_EQ(error.number, EFBIG);
      }
    }
    std::string content;
    Env::Error error;
    // A new layer, because the calls made by the reads above would count towards the twelfth.
    FaultyEnv env;
    env.FailCall(Op::kRead, 12, EIO);
    const bool ok =
        env.ReadFile(std::string("d/") + c.name, kLimit, &content, &error);
    EXPECT_EQ(ok, c.fits) << c.name;
    // A growing string may reserve up to about twice what it holds, so the bound is 2 * 4608 =
    // 9216 bytes.
    EXPECT_LE(content.capacity(), 2 * (kLimit + 512)) << c.name;
    if (c.fits) {
      EXPECT_EQ(content, std::string(kLimit, 'e'));
    } else {
      // Unlike after a read error, which keeps the bytes read so far, nothing is handed back from
      // a file that is too large.
      EXPECT_EQ(content, "") << c.name;
      EXPECT_EQ(error.step, Step::kTooLarge) << c.name;
      EXPECT_EQ(error.number, EFBIG) << c.name;
    }
  }
}

// A buffer kept from earlier, larger reads is filled only to the limit, so
// a file between the limit and the buffer's size is still refused.
TEST(ReadLimitTest, ALargerBufferIsFilledOnlyToTheLimit) {
  ScopedTempDir scratch;
  ASSERT_EQ(mkdir("d", 0755), 0);
  ASSERT_TRUE(WriteFile("d/paper", std::string(10000, 'x')));
  ASSERT_TRUE(WriteFile("d/small", "abc"));
  Env* env = Env::Default();
  int dir_fd;
  Env::Error error;
  ASSERT_TRUE(env->OpenDirectory("d", &dir_fd, &error));
  // Filled to its own size, this buffer would take in all 10000 bytes of the paper and the limit
  // of 4096 would go unnoticed.
  std::string buffer(65536, '\0');
  std::size_t size;
  EXPECT_FALSE(
      env->ReadFileAt(dir_fd, "paper", true, 4096, &buffer, &size, &error));
  EXPECT_EQ(error.step, Step::kTooLarge);
  EXPECT_TRUE(
      env->ReadFileAt(dir_fd, "small", true, 4096, &buffer, &size, &error));
  EXPECT_EQ(buffer.substr(0, size), "abc");
  EXPECT_EQ(buffer.size(), 65536u);
  env->Close(dir_fd, &error);
}

// A new directory lasts through a crash only when the parent that holds its name is flushed. One
// that was there already needs no flush, so the recorded steps stay at one after the second call.
TEST(MakeDirectoryTest, FlushesTheParentOfANewDirectoryOnly) {
  ScopedTempDir scratch;
  FaultyEnv env;
  bool existed;
  Env::Error error;
  ASSERT_TRUE(env.MakeDirectory("d", 0755, &existed, &error));
  EXPECT_FALSE(existed);
  EXPECT_EQ(env.DurableSteps(), std::vector<std::string>{"flush directory"});
  ASSERT_TRUE(env.MakeDirectory("d", 0755, &existed, &error));
  EXPECT_TRUE(existed);
  EXPECT_EQ(env.DurableSteps(), std::vector<std::string>{"flush directory"});

  // The flush for "d" was call 1 and the existing "d" caused none, so call 2 is the one made for
  // "d/e".
  env.FailCall(Op::kSyncDirectory, 2, EIO);
  EXPECT_FALSE(env.MakeDirectory("d/e", 0755, &existed, &error));
  EXPECT_EQ(error.step, Step::kFlushParent);
  EXPECT_EQ(error.number, EIO);
  // A directory whose name could not be made durable is removed again, so a failure leaves nothing
  // behind.
  EXPECT_EQ(ListDirectory("d"), std::vector<std::string>{});
}

// Both lockers live in one process, so the lock has to belong to the open file and not to the
// process; otherwise the second would get it at once.
TEST(LockFileTest, SecondLockWaitsAndFollowsAReplacedFile) {
  ScopedTempDir scratch;
  ASSERT_TRUE(WriteFile("setting", "1\n"));
  Env* env = Env::Default();
  int first;
  Env::Error error;
  ASSERT_TRUE(env->LockFile("setting", &first, &error)) << error.message;

  auto second = std::async(std::launch::async, [&] {
    int fd;
    Env::Error e;
    if (!env->LockFile("setting", &fd, &e)) return std::string("failed");
    // Holding the lock: the file seen is the one the name shows.
    std::string content = ReadFile("setting");
    env->UnlockFile(fd);
    return content;
  });
  // Running out of time is the expected result here: the second locker is still waiting while the
  // first holds the lock.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)),
            std::future_status::timeout);
  // The holder replaces the file, as a save does, then lets go.
  Env::WriteOptions options;
  options.replace = true;
  // The replace puts a new file under the name, while the lock held and the one waited for are on
  // the old file. Once woken, the second locker has to notice this and lock the new file.
  ASSERT_TRUE(env->WriteFileAtomically("setting", "2\n", options, &error));
  env->UnlockFile(first);
  // "2" shows that the second locker entered only after the holder had replaced the file and let
  // go.
  EXPECT_EQ(second.get(), "2\n");
  // Locking uses the file itself, so no extra lock file is left beside it.
  EXPECT_EQ(ListDirectory("."), std::vector<std::string>{"setting"});
}

// The file is replaced (as a save replaces it) between the open and the
// lock, once or twice: the lock taken is always on the file the name shows
// once it is held, never on a replaced one.
TEST(LockFileTest, AFileReplacedBetweenOpenAndLockIsLockedAfresh) {
  for (const int replacements : {1, 2}) {
    SCOPED_TRACE(replacements);
    ScopedTempDir scratch;
    ASSERT_TRUE(WriteFile("setting", "0\n"));
    FaultyEnv env;
    for (int n = 1; n <= replacements; ++n) {
      env.BeforeCall(Op::kLockExclusive, n, [n] {
        ASSERT_TRUE(WriteFile("setting.new", std::to_string(n) + "\n"));
        ASSERT_EQ(std::rename("setting.new", "setting"), 0);
      });
    }
    int fd = -1;
    Env::Error error;
    ASSERT_TRUE(env.LockFile("setting", &fd, &error)) << error.message;
    struct stat locked;
    struct stat named;
    ASSERT_EQ(fstat(fd, &locked), 0);
    ASSERT_EQ(stat("setting", &named), 0);
    EXPECT_EQ(locked.st_ino, named.st_ino);
    EXPECT_EQ(locked.st_dev, named.st_dev);
    EXPECT_EQ(env.Calls(Op::kLockExclusive), replacements + 1);
    EXPECT_EQ(ReadFile("setting"), std::to_string(replacements) + "\n");
    env.UnlockFile(fd);
  }
}

}  // namespace
