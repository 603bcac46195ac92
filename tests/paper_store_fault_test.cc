// Tests of the paper store against the faults a file system can show: every
// failed step of a save (through a layer that fails it, so no root and no
// tmpfs are needed), the order of the durable steps, new directories made
// durable, names taken while saving, the link fallback, temporary files of
// killed saves, concurrent saves, and special or failing files on reading.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <future>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faulty_env.h"
#include "store/file_manager.h"
#include "test_support.h"

namespace {

using testing_support::ConsoleCapture;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Op = FaultyEnv::Op;

// Relative to the working directory, as are the paths in the messages compared below; the user 张三1
// is stored under zhangsan1.
constexpr char kTeacherDir[] = "exams/zhangsan1";
constexpr char kSavedPrefix[] = "✓ 题目已保存至: ";
constexpr char kNoFilePrefix[] = "错误：无法创建文件: ";
constexpr char kWriteFailedPrefix[] = "错误：无法写入文件: ";

// What one save returned, with what it printed to standard output and standard error kept apart.
struct SaveResult {
  bool saved = false;
  std::string out;
  std::string err;
};

// Makes a new FileManager for each call, so two saves in one test share nothing but `env` and the
// directory. The console text is copied out while the capture is still in place.
SaveResult Save(Env* env, const std::vector<std::string>& questions) {
  FileManager file_manager(env);
  ConsoleCapture console;
  SaveResult result;
  result.saved = file_manager.SaveQuestions("张三1", questions);
  result.out = console.out();
  result.err = console.err();
  return result;
}

// The first operand is seed * 100 + k, so seed 2 starts with "201 + 5 * 7 = ?". Sets with
// different seeds share no question as long as count is at most 100; the concurrent test relies on
// this to tell whose paper it reads.
std::vector<std::string> SampleQuestions(int count, int seed = 0) {
  std::vector<std::string> questions;
  for (int k = 1; k <= count; ++k) {
    questions.push_back(std::to_string(seed * 100 + k) + " + 5 * 7 = ?");
  }
  return questions;
}

// Spells the format out by hand instead of calling the code under test, so a changed byte in a
// saved paper shows up. The header is that of 张三1, and the separator is 30 equals signs.
std::string ExpectedPaper(const std::string& stamp,
                          const std::vector<std::string>& questions) {
  std::string text = "用户名: 张三1 (zhangsan1)\n生成时间: " + stamp +
                     "\n题目数量: " + std::to_string(questions.size()) + "\n" +
                     std::string(30, '=') + "\n\n";
  for (std::size_t k = 0; k < questions.size(); ++k) {
    text += "第" + std::to_string(k + 1) + "题: " + questions[k] + "\n\n";
  }
  return text;
}

// Drops the four characters of ".txt", so "20240305_140709.txt" gives "20240305_140709". The name
// must be at least that long, or the subtraction wraps around.
std::string StampOf(const std::string& paper_name) {
  return paper_name.substr(0, paper_name.size() - 4);
}

// Uses local time, as the names of saved papers do. The stamp has 15 characters, well within the
// buffer.
std::string StampAt(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local);
  return buffer;
}

// The durable steps with the publishing of temporary names left out.
std::vector<std::string> FinalSteps(const FaultyEnv& env) {
  std::vector<std::string> steps;
  for (const std::string& step : env.DurableSteps()) {
    // A temporary name starts with a dot and a paper's with a digit, so this prefix tells them
    // apart and one expected list serves all three paths.
    if (!step.starts_with("publish .")) steps.push_back(step);
  }
  return steps;
}

// Goes through a FileManager of its own, so the flushes for the new directory are neither recorded
// nor counted by a test's FaultyEnv. A failed assertion here returns from this helper only; the
// calling test runs on.
void MakeTeacherDirectory() {
  ASSERT_TRUE(FileManager().CreateUserDirectory("张三1"));
}

// The one paper in the teacher directory, checked to be whole; its name.
std::string OnlyPaper(const std::vector<std::string>& questions) {
  const std::vector<std::string> names = ListDirectory(kTeacherDir);
  EXPECT_EQ(names.size(), 1u);
  // The function returns a value, so it can't use ASSERT_EQ; this check keeps names[0] below from
  // reading an empty list.
  if (names.size() != 1) return "";
  EXPECT_EQ(ReadFile(std::string(kTeacherDir) + "/" + names[0]),
            ExpectedPaper(StampOf(names[0]), questions));
  return names[0];
}

// Which way the save makes its temporary file.
enum class TempPath { kUnnamed, kNamed, kNamedWithLink };

// EOPNOTSUPP for the unnamed file makes the save fall back to a named one, and EINVAL for the
// rename makes it fall back to a link. The link path needs both faults, because the rename is
// tried only once the file has a temporary name.
void ForcePath(FaultyEnv& env, TempPath path) {
  if (path == TempPath::kUnnamed) return;
  env.FailCall(Op::kCreateUnnamedFile, 0, EOPNOTSUPP);
  if (path == TempPath::kNamedWithLink) {
    env.FailCall(Op::kRenameNoReplace, 0, EINVAL);
  }
}

// The step that gives the paper its name on each path.
Op PublishOp(TempPath path) {
  switch (path) {
    case TempPath::kUnnamed:
      return Op::kLinkUnnamedFile;
    case TempPath::kNamed:
      return Op::kRenameNoReplace;
    case TempPath::kNamedWithLink:
      return Op::kLink;
  }
  // None of the three values gets here; it gives the function a result on the path after the
  // switch.
  return Op::kLink;
}

// Gives the tests readable suffixes. GoogleTest takes only letters, digits and underscores here,
// and each name must be unique within the suite.
std::string PathName(const ::testing::TestParamInfo<TempPath>& info) {
  switch (info.param) {
    case TempPath::kUnnamed:
      return "Unnamed";
    case TempPath::kNamed:
      return "Named";
    case TempPath::kNamedWithLink:
      return "NamedWithLink";
  }
  return "";
}

// Runs its tests once for each way of making the temporary file. The directory is made before the
// faults are set, and both before the test body starts.
class SavePathTest : public ::testing::TestWithParam<TempPath> {
 protected:
  void SetUp() override {
    MakeTeacherDirectory();
    ForcePath(env_, GetParam());
  }
  // Members are built before SetUp runs, so the teacher directory is made inside the scratch
  // directory.
  ScopedTempDir scratch_;
  FaultyEnv env_;
};

TEST_P(SavePathTest, WritesFlushesPublishesThenFlushesTheDirectory) {
  const SaveResult result = Save(&env_, SampleQuestions(10));
  ASSERT_TRUE(result.saved) << result.err;
  const std::string name = OnlyPaper(SampleQuestions(10));
  EXPECT_EQ(result.out,
            kSavedPrefix + std::string(kTeacherDir) + "/" + name + "\n");
  // The order is the promise of the save: the content is flushed before the paper gets its name,
  // so a crash can't leave a named paper with missing text, and the directory is flushed last, so
  // the name itself survives.
  EXPECT_EQ(FinalSteps(env_),
            (std::vector<std::string>{"write", "flush file", "publish " + name,
                                      "flush directory"}));
  EXPECT_EQ(env_.FlushedDirectories(), std::vector<std::string>{kTeacherDir});
  // The comparison gives 1 or 0: one link call on the link path and none on the other two.
  EXPECT_EQ(env_.Calls(Op::kLink), GetParam() == TempPath::kNamedWithLink);
}

// The name of the save's second is taken just before the save publishes;
// it goes on to the next second and leaves the other paper alone.
TEST_P(SavePathTest, NameTakenJustBeforePublishingIsLeftAlone) {
  const std::time_t now = std::time(nullptr);
  // With the clock fixed, the first name tried is known beforehand, and the next one is exactly a
  // second later.
  env_.FixClock(now);
  const std::string taken =
      std::string(kTeacherDir) + "/" + StampAt(now) + ".txt";
  // The file appears inside the publishing call, after any earlier look at the directory. Only a
  // publish step that refuses to replace an existing name can then keep the other paper.
  env_.BeforeCall(PublishOp(GetParam()), 1,
                  [&] { WriteFile(taken, "other paper\n"); });
  const SaveResult result = Save(&env_, SampleQuestions(10));
  ASSERT_TRUE(result.saved) << result.err;
  EXPECT_EQ(ReadFile(taken), "other paper\n");
  const std::string added = StampAt(now + 1) + ".txt";
  // The whole listing is compared, so a temporary file left over from the refused first try would
  // fail the test as well.
  EXPECT_EQ(ListDirectory(kTeacherDir),
            (std::vector<std::string>{StampAt(now) + ".txt", added}));
  EXPECT_EQ(ReadFile(std::string(kTeacherDir) + "/" + added),
            ExpectedPaper(StampOf(added), SampleQuestions(10)));
  EXPECT_EQ(result.out,
            kSavedPrefix + std::string(kTeacherDir) + "/" + added + "\n");
}

// Papers already hold the names of the save's second and the two after
// it: the save waits for each next second rather than stamp a paper ahead
// of the clock, and takes the first free one once the clock shows it.
TEST_P(SavePathTest, TakenSecondsAreWaitedForNeverStampedAhead) {
  const std::time_t now = std::time(nullptr);
  env_.FixClock(now);
  for (int ahead = 0; ahead < 3; ++ahead) {
    ASSERT_TRUE(WriteFile(
        std::string(kTeacherDir) + "/" + StampAt(now + ahead) + ".txt", "x\n"));
  }
  const SaveResult result = Save(&env_, SampleQuestions(3));
  ASSERT_TRUE(result.saved) << result.err;
  EXPECT_EQ(env_.NowSeconds(), now + 3);
  const std::string added = StampAt(now + 3) + ".txt";
  EXPECT_EQ(ReadFile(std::string(kTeacherDir) + "/" + added),
            ExpectedPaper(StampOf(added), SampleQuestions(3)));
}

// A minute of taken seconds: the save is refused, having waited through
// that minute, and writes nothing.
TEST_P(SavePathTest, AMinuteOfTakenSecondsIsRefused) {
  const std::time_t now = std::time(nullptr);
  env_.FixClock(now);
  for (int ahead = 0; ahead < 60; ++ahead) {
    ASSERT_TRUE(WriteFile(
        std::string(kTeacherDir) + "/" + StampAt(now + ahead) + ".txt", "x\n"));
  }
  const SaveResult result = Save(&env_, SampleQuestions(3));
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.err, "错误：无法创建文件: " + std::string(kTeacherDir) +
                            "/" + StampAt(now + 59) + ".txt\n");
  EXPECT_EQ(env_.NowSeconds(), now + 59);
  EXPECT_EQ(ListDirectory(kTeacherDir).size(), 60u);
}

// Saves in a row on the real clock: each paper's stamp is a second the
// clock had reached when the save returned.
TEST(SameSecondClockTest, SavesInARowAreNeverStampedAheadOfTheClock) {
  ScopedTempDir scratch;
  MakeTeacherDirectory();
  for (int i = 0; i < 3; ++i) {
    const SaveResult result = Save(Env::Default(), SampleQuestions(2, i));
    ASSERT_TRUE(result.saved) << result.err;
    const std::string after = StampAt(std::time(nullptr));
    const std::size_t slash = result.out.rfind('/');
    ASSERT_NE(slash, std::string::npos);
    const std::string stamp = result.out.substr(slash + 1, 15);
    EXPECT_LE(stamp, after);
  }
  EXPECT_EQ(ListDirectory(kTeacherDir).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, SavePathTest,
                         ::testing::Values(TempPath::kUnnamed, TempPath::kNamed,
                                           TempPath::kNamedWithLink),
                         PathName);

// One failing step: the first call of `op` on the given path fails with the errno value `number`,
// and standard error must then start with `message_prefix`. The label becomes the test's name.
struct FaultCase {
  std::string label;
  TempPath path;
  Op op;
  int number;
  std::string message_prefix;
};

// GoogleTest prints a parameter through this operator when a test fails; without it the report
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
  return os << c.label;
}

class SaveFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Every failed step: false, the message naming the paper, and an empty
// teacher directory; a later save in the same directory succeeds.
TEST_P(SaveFaultTest, ReportsAndLeavesNothingOfThePaper) {
  const FaultCase& c = GetParam();
  ScopedTempDir scratch;
  MakeTeacherDirectory();
  FaultyEnv env;
  ForcePath(env, c.path);
  // Counting starts with the save, since the directory was made through another FileManager. For
  // kSyncDirectory, call 1 is therefore the flush of the teacher directory after publishing.
  env.FailCall(c.op, 1, c.number);

  // The clock is not fixed here, so the save may cross into a new second. Every second from
  // `before` to `after` gives an accepted message; a save that starts at ...09 and ends at ...10
  // may name either stamp.
  const std::time_t before = std::time(nullptr);
  const SaveResult result = Save(&env, SampleQuestions(30));
  const std::time_t after = std::time(nullptr);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.out, "");
  std::set<std::string> expected_messages;
  for (std::time_t when = before; when <= after; ++when) {
    expected_messages.insert(c.message_prefix + kTeacherDir + "/" +
                             StampAt(when) + ".txt\n");
  }
  EXPECT_EQ(expected_messages.count(result.err), 1u) << result.err;
  EXPECT_EQ(ListDirectory("exams"), std::vector<std::string>{"zhangsan1"});
  // The listing includes names that start with a dot, so the temporary file must be gone too. When
  // the directory flush fails the paper already has its name, and the save has to take it away
  // again.
  EXPECT_EQ(ListDirectory(kTeacherDir), std::vector<std::string>{});

  // The same `env` is used again: the fault was for the first call, so this save gets through on
  // the same path.
  const SaveResult next = Save(&env, SampleQuestions(10));
  ASSERT_TRUE(next.saved) << next.err;
  OnlyPaper(SampleQuestions(10));
}

// A file that can't be created is reported with kNoFilePrefix, and each later step with
// kWriteFailedPrefix. EACCES from the unnamed create fails the save at once, unlike the EOPNOTSUPP
// of ForcePath, which leads on to a named file.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, SaveFaultTest,
    ::testing::Values(FaultCase{"DiskFull", TempPath::kUnnamed, Op::kWrite,
                                ENOSPC, kWriteFailedPrefix},
                      FaultCase{"DiskFullNamed", TempPath::kNamed, Op::kWrite,
                                ENOSPC, kWriteFailedPrefix},
                      FaultCase{"FlushFileFails", TempPath::kUnnamed,
                                Op::kSyncFile, EIO, kWriteFailedPrefix},
                      FaultCase{"FlushFileFailsNamed", TempPath::kNamed,
                                Op::kSyncFile, EIO, kWriteFailedPrefix},
                      FaultCase{"PublishFails", TempPath::kUnnamed,
                                Op::kLinkUnnamedFile, EIO, kWriteFailedPrefix},
                      FaultCase{"RenameFailsNamed", TempPath::kNamed,
                                Op::kRenameNoReplace, EIO, kWriteFailedPrefix},
                      FaultCase{"LinkFailsNamed", TempPath::kNamedWithLink,
                                Op::kLink, EIO, kWriteFailedPrefix},
                      FaultCase{"FlushDirectoryFails", TempPath::kUnnamed,
                                Op::kSyncDirectory, EIO, kWriteFailedPrefix},
                      FaultCase{"FlushDirectoryFailsNamed", TempPath::kNamed,
                                Op::kSyncDirectory, EIO, kWriteFailedPrefix},
                      FaultCase{"CreateFails", TempPath::kUnnamed,
                                Op::kCreateUnnamedFile, EACCES, kNoFilePrefix},
                      FaultCase{"CreateFailsNamed", TempPath::kNamed,
                                Op::kCreateNamedFile, EACCES, kNoFilePrefix}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      return info.param.label;
    });

TEST(NewTeacherDirectoryTest, IsFlushedIntoExamsAndExamsIntoTheWorkingDir) {
  ScopedTempDir scratch;
  FaultyEnv env;
  FileManager file_manager(&env);
  ASSERT_TRUE(file_manager.CreateUserDirectory("张三1"));
  // A new directory is an entry in its parent, so the parent is what has to be flushed: "." for
  // exams, then "exams" for zhangsan1.
  EXPECT_EQ(env.FlushedDirectories(), (std::vector<std::string>{".", "exams"}));
  // A second teacher: only "exams" gets the new entry.
  ASSERT_TRUE(file_manager.CreateUserDirectory("李四1"));
  EXPECT_EQ(env.FlushedDirectories(),
            (std::vector<std::string>{".", "exams", "exams"}));
  // Directories already there need no flush.
  ASSERT_TRUE(file_manager.CreateUserDirectory("张三1"));
  EXPECT_EQ(env.FlushedDirectories().size(), 3u);
}

TEST(NewTeacherDirectoryTest, AFailedFlushUndoesTheDirectory) {
  // The flush of the working directory, then that of "exams".
  for (int failing : {1, 2}) {
    ScopedTempDir scratch;
    FaultyEnv env;
    env.FailCall(Op::kSyncDirectory, failing, EIO);
    FileManager file_manager(&env);
    EXPECT_FALSE(file_manager.CreateUserDirectory("张三1")) << failing;
    // If the first flush fails, exams itself is removed again. If the second fails, exams is
    // already durable and stays, and only the teacher's directory inside it is undone.
    EXPECT_EQ(ListDirectory("."), failing == 1
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>{"exams"})
        << failing;
    if (failing == 2) {
      EXPECT_EQ(ListDirectory("exams"), std::vector<std::string>{});
    }
  }
}

TEST(NewTeacherDirectoryTest, FirstSaveMakesAndFlushesIt) {
  ScopedTempDir scratch;
  FaultyEnv env;
  const SaveResult result = Save(&env, SampleQuestions(10));
  ASSERT_TRUE(result.saved) << result.err;
  OnlyPaper(SampleQuestions(10));
  // The first two flushes are for the new directories, and the third is for the paper's own name.
  EXPECT_EQ(env.FlushedDirectories(),
            (std::vector<std::string>{".", "exams", kTeacherDir}));
}

// A pid that no process has: a child that has exited and been reaped.
pid_t DeadProcessId() {
  // The child leaves through _exit, so it runs none of the parent's exit handlers. Until it is
  // reaped it would be a zombie, whose pid still counts as in use.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(StaleTemporaryTest, SaveOnTheNamedPathRemovesThoseOfDeadWriters) {
  ScopedTempDir scratch;
  MakeTeacherDirectory();
  const std::string dead = std::to_string(DeadProcessId());
  const std::string stale =
      std::string(kTeacherDir) + "/.20240305_140709-" + dead + "-0.tmp";
  const std::string recent =
      std::string(kTeacherDir) + "/.20240305_140710-" + dead + "-0.tmp";
  ASSERT_TRUE(WriteFile(stale, "half a paper"));
  ASSERT_TRUE(WriteFile(recent, "half a paper"));
  // Two minutes back is past the one-minute limit. The stamps in the two names are just a second
  // apart, so it is the file's time, not its name, that separates the stale file from the recent
  // one.
  const std::time_t then = std::time(nullptr) - 120;
  // The first entry is the access time, the second the modification time.
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);

  FaultyEnv env;
  ForcePath(env, TempPath::kNamed);
  const SaveResult result = Save(&env, SampleQuestions(10));
  ASSERT_TRUE(result.saved) << result.err;
  const std::vector<std::string> names = ListDirectory(kTeacherDir);
  // Two names are left: the recent temporary file and the new paper. The dot sorts before digits,
  // so the temporary file comes first.
  ASSERT_EQ(names.size(), 2u);
  // Younger than a minute: kept for now.
  EXPECT_EQ(std::string(kTeacherDir) + "/" + names[0], recent);
  EXPECT_EQ(ReadFile(std::string(kTeacherDir) + "/" + names[1]),
            ExpectedPaper(StampOf(names[1]), SampleQuestions(10)));
}

// Runs `body` in a child process that exits with its result.
pid_t Spawn(const std::function<int()>& body) {
  // The child must not return into the test: it would go on running the suite and destroy the
  // parent's scratch directory. _exit skips the destructors, and the bad bit on std::cout keeps
  // the child's messages out of the report.
  const pid_t child = ::fork();
  if (child == 0) {
    std::cout.setstate(std::ios::badbit);
    ::_exit(body());
  }
  return child;
}

TEST(ConcurrentSaveTest, EightSavesInOneSecondGiveEightWholePapers) {
  ScopedTempDir scratch;
  MakeTeacherDirectory();
  // Holds the children back until all are forked. A read on the pipe reports its end only when no
  // process has the write end open, so each child closes its own copy first; otherwise it would
  // wait for itself.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    children.push_back(Spawn([&, i] {
      ::close(start[1]);
      char byte;
      // Every child starts when the parent closes the pipe.
      if (::read(start[0], &byte, 1) != 0) return 2;
      // Exit status 0 means saved, 1 a failed save and 2 a pipe that gave something other than its
      // end.
      return FileManager().SaveQuestions("张三1", SampleQuestions(10, i)) ? 0
                                                                          : 1;
    }));
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const std::vector<std::string> names = ListDirectory(kTeacherDir);
  ASSERT_EQ(names.size(), 8u);
  // Each file is compared with the papers of all eight seeds under its own stamp. Eight files
  // matching eight different seeds means that no save replaced another's paper and no two were
  // mixed.
  std::set<int> seeds;
  for (const std::string& name : names) {
    ASSERT_TRUE(name.ends_with(".txt")) << name;
    const std::string content = ReadFile(std::string(kTeacherDir) + "/" + name);
    for (int i = 0; i < 8; ++i) {
      if (content == ExpectedPaper(StampOf(name), SampleQuestions(10, i))) {
        seeds.insert(i);
      }
    }
  }
  EXPECT_EQ(seeds.size(), 8u);
}

// Whether the file system here makes unnamed temporary files.
bool UnnamedFilesWork() {
  // Tries it in the current directory, because support depends on the file system; the caller must
  // already be in its scratch directory. Errors on closing don't change the answer.
  Env* env = Env::Default();
  int dir_fd;
  int fd;
  Env::Error error;
  if (!env->OpenDirectory(".", &dir_fd, &error)) return false;
  const bool made = env->CreateUnnamedFile(dir_fd, 0644, &fd, &error);
  if (made) env->Close(fd, &error);
  env->Close(dir_fd, &error);
  return made;
}

TEST(KilledSaveTest, KillDuringSavesLeavesNoTemporaryFileNorPartialPaper) {
  ScopedTempDir scratch;
  if (!UnnamedFilesWork()) {
    GTEST_SKIP() << "no unnamed temporary files on this file system; the "
                    "named ones are removed a minute later";
  }
  MakeTeacherDirectory();
  // The fixed seed repeats the same delays on each run, but where in a save the kill lands still
  // depends on scheduling.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay_ms(2, 25);
  for (int round = 0; round < 15; ++round) {
    const pid_t child = Spawn([] {
      FileManager file_manager;
      for (;;) file_manager.SaveQuestions("张三1", SampleQuestions(30));
      // Never reached; it gives the lambda the int result that Spawn asks for.
      return 0;
    });
    // This has to stop the test when fork fails: kill with a pid of -1 would send SIGKILL to every
    // process the user may signal.
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  const std::vector<std::string> names = ListDirectory(kTeacherDir);
  // At least one save must have finished, or the loop below would check nothing and still pass.
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    ASSERT_TRUE(name.ends_with(".txt") && !name.starts_with("."))
        << "left behind: " << name;
    EXPECT_EQ(ReadFile(std::string(kTeacherDir) + "/" + name),
              ExpectedPaper(StampOf(name), SampleQuestions(30)))
        << name;
  }
}

// ---- Reading ----

// A teacher directory with one good paper, for the reading tests.
class ReadFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTeacherDirectory();
    ASSERT_TRUE(WriteFile(std::string(kTeacherDir) + "/20240305_140709.txt",
                          ExpectedPaper("20240305_140709", questions_)));
  }
  ScopedTempDir scratch_;
  // Initialised before SetUp, which writes these questions into the paper.
  const std::vector<std::string> questions_ = SampleQuestions(5);
};

TEST_F(ReadFaultTest, SpecialFilesAreSkippedWithoutWaitingAndGoodPapersRead) {
  // Opening a FIFO for reading normally waits for a writer, and none comes here; /dev/zero below
  // never reaches an end.
  ASSERT_EQ(::mkfifo("exams/zhangsan1/x.txt", 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", "exams/zhangsan1/zero.txt"), 0);
  // Read apart, so that a reader that blocks fails the test instead of
  // hanging it.
  auto load = std::async(std::launch::async, [] {
    return FileManager().LoadExistingQuestions("张三1");
  });
  ASSERT_EQ(load.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the reader waits on a special file";
  EXPECT_EQ(load.get(), questions_);
}

TEST_F(ReadFaultTest, AReadErrorKeepsTheQuestionsReadBeforeIt) {
  // The first read ends inside the third question's line; the next fails.
  const std::string paper = ExpectedPaper("20240305_140709", questions_);
  const std::size_t third = paper.find("第3题");
  ASSERT_NE(third, std::string::npos);
  FaultyEnv env;
  // find gives a byte offset. In UTF-8 第 takes three bytes and the digit one, so the first read
  // ends right after "第3", and that unfinished line must not become a question.
  env.LimitReads(third + 4);
  env.FailCall(Op::kRead, 2, EIO);
  EXPECT_EQ(FileManager(&env).LoadExistingQuestions("张三1"),
            (std::vector<std::string>{questions_[0], questions_[1]}));
}

// The reader of one paper (that of answers and print) after a read error
// that cuts the third question's line wherever in it (its label, just
// after it, inside the question, just before the line's end): the
// question cut short is never kept.
TEST_F(ReadFaultTest, AReadErrorNeverKeepsTheQuestionItCutShort) {
  const std::string paper = ExpectedPaper("20240305_140709", questions_);
  const std::string label = "第3题: ";
  const std::size_t third = paper.find(label);
  ASSERT_NE(third, std::string::npos);
  const std::size_t text = third + label.size();
  const std::size_t end = paper.find('\n', third);
  ASSERT_EQ(paper.substr(text, end - text), questions_[2]);
  const std::size_t cuts[] = {third + 4, text, text + 1,
                              paper.find(" * ", text) + 2, end};
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE(paper.substr(third, cut - third));
    FaultyEnv env;
    env.LimitReads(cut);
    env.FailCall(Op::kRead, 2, EIO);
    std::vector<std::string> questions;
    PaperScanner::UnreadPaper unread;
    FileManager(&env).LoadPaperQuestions("张三1", "20240305_140709.txt",
                                         &questions, &unread);
    EXPECT_EQ(unread.step, Env::Step::kRead);
    EXPECT_EQ(questions,
              (std::vector<std::string>{questions_[0], questions_[1]}));
  }
}

}  // namespace
