// Tests of the names a printed file may be written to: every spelling of a
// saved paper and of the accounts setting refused, FIFOs and devices written
// into, regular files replaced atomically with their attributes kept.

#include "store/output_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "faulty_env.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Kind = OutputTarget::Kind;

constexpr char kPaper[] = "exams/zhangsan1/20261222_092012.txt";
constexpr char kPaperText[] = "用户名: 张三1 (zhangsan1)\n";
constexpr char kSettingText[] = "张三1 primary $argon2id$...\n";

constexpr char kTrailingSlash[] =
    "错误：输出文件名不能以 / 结尾（应为文件，而不是目录）: ";
constexpr char kNamesPaperFile[] =
    "错误：输出文件不能以 .txt 结尾，以免覆盖试卷: ";
constexpr char kLeadsToPaperFile[] =
    "错误：输出文件经符号链接指向 .txt 文件，为免覆盖试卷不予写入: ";
constexpr char kIsPaper[] = "错误：输出文件就是一份已保存的试卷，不能覆盖: ";
constexpr char kIsSetting[] = "错误：输出文件就是账户设置，不能覆盖: ";
constexpr char kLinkedFromPaper[] =
    "错误：输出文件是一份已保存的试卷经符号链接指向的文件，不能覆盖: ";
constexpr char kIsDirectory[] =
    "错误：输出文件是一个目录，无法写入（请给出文件名）: ";

// A working directory as a teacher has it: a paper, the setting, notes,
// and links and names that lead to them.
class OutputTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("exams/zhangsan1");
    std::filesystem::create_directories("other");
    std::filesystem::create_directories("sub");
    ASSERT_TRUE(WriteFile(kPaper, kPaperText));
    ASSERT_TRUE(WriteFile("accounts.conf", kSettingText));
    ASSERT_TRUE(WriteFile("notes.txt", "notes\n"));
    ASSERT_TRUE(WriteFile("other/20261222_092012.txt", "not a paper\n"));
    ASSERT_EQ(::symlink(kPaper, "paper.pdf"), 0);
    ASSERT_EQ(::symlink("paper.pdf", "chain.pdf"), 0);
    ASSERT_EQ(::symlink("exams/zhangsan1", "teacher"), 0);
    ASSERT_EQ(::symlink("teacher/20261222_092012.txt", "via-teacher.pdf"), 0);
    ASSERT_EQ(
        ::symlink("../exams/zhangsan1/20261222_092012.txt", "sub/relative.pdf"),
        0);
    ASSERT_EQ(::symlink("other/20261222_092012.txt", "other.pdf"), 0);
    ASSERT_EQ(::symlink("notes.txt", "notes.pdf"), 0);
    ASSERT_EQ(::symlink("accounts.conf", "setting.pdf"), 0);
    ASSERT_EQ(::link("accounts.conf", "hard.pdf"), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  }

  // Everything as the fixture made it: no name was written.
  void ExpectUntouched() {
    EXPECT_EQ(ReadFile(kPaper), kPaperText);
    EXPECT_EQ(ReadFile("accounts.conf"), kSettingText);
    EXPECT_EQ(ReadFile("notes.txt"), "notes\n");
    EXPECT_EQ(ListDirectory("exams/zhangsan1"),
              std::vector<std::string>{"20261222_092012.txt"});
  }

  ScopedTempDir scratch_;
};

struct RefusedCase {
  std::string path;
  std::string message;  // followed by the path
};

TEST_F(OutputTargetTest, RefusesEverySpellingOfAPaperAndOfTheSetting) {
  const RefusedCase cases[] = {
      {std::string(kPaper) + "/", kTrailingSlash},
      {"exams/zhangsan1/", kTrailingSlash},
      {"out.pdf//", kTrailingSlash},
      {kPaper, kNamesPaperFile},
      {"./exams/zhangsan1/../zhangsan1/20261222_092012.txt", kNamesPaperFile},
      {"teacher/20261222_092012.TXT", kNamesPaperFile},
      {std::string(kPaper) + ". ", kNamesPaperFile},
      {"notes.txt", kNamesPaperFile},
      {"paper.pdf", kIsPaper},
      {"chain.pdf", kIsPaper},
      {"via-teacher.pdf", kIsPaper},
      {"sub/relative.pdf", kIsPaper},
      {"other.pdf", kLeadsToPaperFile},
      {"notes.pdf", kLeadsToPaperFile},
      {"accounts.conf", kIsSetting},
      {"./sub/../accounts.conf", kIsSetting},
      {"setting.pdf", kIsSetting},
      {"hard.pdf", kIsSetting},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.path);
    OutputTarget target(Env::Default(), "exams", "accounts.conf");
    std::string error;
    EXPECT_FALSE(target.Choose(c.path, &error));
    EXPECT_EQ(error, c.message + c.path);
  }
  ExpectUntouched();
}

TEST_F(OutputTargetTest, ASettingNotMadeYetIsRefusedByItsLocation) {
  ASSERT_EQ(::symlink("sub/real.conf", "linked.conf"), 0);
  struct Case {
    std::string setting;
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {"sub/new.conf", "sub/new.conf", true},
      {"sub/new.conf", "./sub/../sub/new.conf", true},
      {"sub/new.conf", "sub/other.conf", false},
      // A setting that is a link to a file not made yet.
      {"linked.conf", "sub/real.conf", true},
      {"linked.conf", "linked.conf", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " / " + c.path);
    OutputTarget target(Env::Default(), "exams", c.setting);
    std::string error;
    EXPECT_EQ(target.Choose(c.path, &error), !c.refused);
    EXPECT_EQ(error, c.refused ? kIsSetting + c.path : "");
  }
}

TEST_F(OutputTargetTest, TellsHowEachAllowedNameIsWritten) {
  struct Case {
    std::string path;
    Kind kind;
  };
  const Case cases[] = {
      {"out.pdf", Kind::kFile},
      {"exams/zhangsan1/20261222_092012.pdf", Kind::kFile},
      {"exams/zhangsan1/20261222_092012-key.pdf", Kind::kFile},
      {"-", Kind::kStandardOutput},
      {"/dev/stdout", Kind::kStandardOutput},
      {"/proc/self/fd/1", Kind::kStandardOutput},
      {"fifo", Kind::kStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OutputTarget target(Env::Default(), "exams", "accounts.conf");
    std::string error;
    EXPECT_TRUE(target.Choose(c.path, &error)) << error;
    EXPECT_EQ(target.kind(), c.kind);
  }
}

TEST_F(OutputTargetTest, AFifoNobodyReadsFailsAtOnceAndStaysAFifo) {
  OutputTarget target(Env::Default(), "exams", "accounts.conf");
  std::string error;
  ASSERT_TRUE(target.Choose("fifo", &error));
  auto write = std::async(std::launch::async, [&] {
    std::string message;
    const bool ok = target.Write("%PDF-", &message);
    return std::make_pair(ok, message);
  });
  ASSERT_EQ(write.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the write waits for a reader";
  const auto [ok, message] = write.get();
  EXPECT_FALSE(ok);
  EXPECT_EQ(message,
            "错误：没有程序读取这个命名管道（或设备不可用），无法写入: fifo");
  struct stat info;
  ASSERT_EQ(::lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A paper may itself be a link to a file elsewhere, which the paper store
// then reads as that paper: no name of that file is written, nor of the file
// a dangling paper link would make.
TEST_F(OutputTargetTest, RefusesTheFileAPaperLinkLeadsTo) {
  std::filesystem::create_directories("elsewhere");
  std::filesystem::create_directories("exams/lisi1");
  ASSERT_TRUE(WriteFile("elsewhere/kept.pdf", kPaperText));
  ASSERT_TRUE(WriteFile("elsewhere/free.pdf", "free\n"));
  ASSERT_EQ(
      ::symlink("../../elsewhere/kept.pdf", "exams/lisi1/20261222_100000.txt"),
      0);
  ASSERT_EQ(
      ::symlink("../../elsewhere/later.pdf", "exams/lisi1/20261222_100001.txt"),
      0);
  ASSERT_EQ(::symlink("elsewhere/kept.pdf", "to-kept.pdf"), 0);
  ASSERT_EQ(::link("elsewhere/kept.pdf", "hard-kept.pdf"), 0);
  struct Case {
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {"elsewhere/kept.pdf", true},
      {"./elsewhere/../elsewhere/kept.pdf", true},
      {"to-kept.pdf", true},
      {"hard-kept.pdf", true},  // the same file by device and inode
      {"elsewhere/later.pdf", true},
      {"sub/../elsewhere/later.pdf", true},
      {"elsewhere/free.pdf", false},
      {"elsewhere/new.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OutputTarget target(Env::Default(), "exams", "accounts.conf");
    std::string error;
    EXPECT_EQ(target.Choose(c.path, &error), !c.refused);
    EXPECT_EQ(error, c.refused ? kLinkedFromPaper + c.path : "");
  }
  EXPECT_EQ(ReadFile("elsewhere/kept.pdf"), kPaperText);
  EXPECT_EQ(ListDirectory("elsewhere"),
            (std::vector<std::string>{"free.pdf", "kept.pdf"}));
}

// A teacher directory holds what the program writes there: a link planted
// in it, wherever it leads, gives way to a new file of its own name.
TEST_F(OutputTargetTest, ReplacesALinkInATeacherDirectoryAsItself) {
  ASSERT_TRUE(WriteFile("other/print.pdf", "an earlier print"));
  struct Case {
    std::string link;
    std::string leads_to;  // from the teacher directory
  };
  const Case cases[] = {
      {"20261222_092012.pdf", "../../other/print.pdf"},
      {"20261222_092012-key.pdf", "../../accounts.conf"},
      {"a.pdf", "20261222_092012.txt"},
      {"b.pdf", "../../fifo"},
      {"c.pdf", "../../missing/dir/c.pdf"},
      {"d.pdf", "d.pdf"},
  };
  const mode_t previous = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string path = "exams/zhangsan1/" + c.link;
    ASSERT_EQ(::symlink(c.leads_to.c_str(), path.c_str()), 0);
    OutputTarget target(Env::Default(), "exams", "accounts.conf");
    std::string error;
    ASSERT_TRUE(target.Choose(path, &error)) << error;
    EXPECT_EQ(target.kind(), Kind::kFile);
    EXPECT_TRUE(target.Write("%PDF-new", &error)) << error;
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFile(path), "%PDF-new");
  }
  ::umask(previous);
  EXPECT_EQ(ReadFile("other/print.pdf"), "an earlier print");
  EXPECT_FALSE(std::filesystem::exists("missing"));
  struct stat fifo;
  ASSERT_EQ(::lstat("fifo", &fifo), 0);
  EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
  EXPECT_EQ(ReadFile(kPaper), kPaperText);
  EXPECT_EQ(ReadFile("accounts.conf"), kSettingText);
}

// A name of a directory is no file to write, and the message says so; the
// directory stays as it was.
TEST_F(OutputTargetTest, ADirectoryIsNamedAsOne) {
  ASSERT_EQ(::symlink("sub", "sub-link"), 0);
  for (const char* name : {"sub", "sub/.", "sub-link", "exams"}) {
    SCOPED_TRACE(name);
    OutputTarget target(Env::Default(), "exams", "accounts.conf");
    std::string error;
    ASSERT_TRUE(target.Choose(name, &error)) << error;
    EXPECT_FALSE(target.Write("%PDF-new", &error));
    EXPECT_EQ(error, kIsDirectory + std::string(name));
  }
  EXPECT_EQ(ListDirectory("sub"), std::vector<std::string>{"relative.pdf"});
  EXPECT_TRUE(std::filesystem::is_symlink("sub-link"));
  ExpectUntouched();
}

// A link is followed and the file it leads to replaced, keeping its mode,
// owner and group; the link stays a link.
TEST_F(OutputTargetTest, ReplacesTheFileALinkLeadsToAndKeepsItsAttributes) {
  ASSERT_TRUE(WriteFile("other/print.pdf", "an earlier print"));
  ASSERT_EQ(::chmod("other/print.pdf", 0600), 0);
  if (testing_support::RunningAsRoot()) {
    ASSERT_EQ(::chown("other/print.pdf", testing_support::UnprivilegedUid(),
                      testing_support::UnprivilegedGid()),
              0);
  }
  struct stat before;
  ASSERT_EQ(::stat("other/print.pdf", &before), 0);
  ASSERT_EQ(::symlink("other/print.pdf", "week3.pdf"), 0);

  OutputTarget target(Env::Default(), "exams", "accounts.conf");
  std::string error;
  ASSERT_TRUE(target.Choose("week3.pdf", &error)) << error;
  EXPECT_EQ(target.kind(), Kind::kFile);
  const mode_t previous = ::umask(022);
  const bool written = target.Write("%PDF-new", &error);
  ::umask(previous);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ReadFile("other/print.pdf"), "%PDF-new");
  struct stat after;
  ASSERT_EQ(::stat("other/print.pdf", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written over
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  struct stat link;
  ASSERT_EQ(::lstat("week3.pdf", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ListDirectory("other"),
            (std::vector<std::string>{"20261222_092012.txt", "print.pdf"}));
}

// A link that cannot be followed to its end (a loop, or more links than the
// system follows) is no file to replace: the write fails and the link stays
// as it was, rather than giving way to a regular file with a link's mode.
TEST_F(OutputTargetTest, ALinkThatCannotBeFollowedFailsAndStaysALink) {
  ASSERT_EQ(::symlink("loop.pdf", "loop.pdf"), 0);
  ASSERT_EQ(::symlink("pong.pdf", "ping.pdf"), 0);
  ASSERT_EQ(::symlink("ping.pdf", "pong.pdf"), 0);
  ASSERT_EQ(::symlink("loop.pdf", "to-loop.pdf"), 0);
  // 41 links in a row before a file that is not made yet.
  for (int i = 0; i <= 40; ++i) {
    const std::string next =
        i == 40 ? "long-end.pdf" : "long" + std::to_string(i + 1) + ".pdf";
    ASSERT_EQ(
        ::symlink(next.c_str(), ("long" + std::to_string(i) + ".pdf").c_str()),
        0);
  }
  const std::vector<std::string> before = ListDirectory(".");
  for (const char* name :
       {"loop.pdf", "ping.pdf", "to-loop.pdf", "long0.pdf"}) {
    SCOPED_TRACE(name);
    char link_before[64] = {};
    ASSERT_GT(::readlink(name, link_before, sizeof link_before - 1), 0);
    OutputTarget target(Env::Default(), "exams", "accounts.conf");
    std::string error;
    ASSERT_TRUE(target.Choose(name, &error)) << error;
    EXPECT_EQ(target.kind(), Kind::kFile);
    EXPECT_FALSE(target.Write("%PDF-new", &error));
    EXPECT_EQ(error, std::string("错误：无法写入文件: ") + name);
    struct stat info;
    ASSERT_EQ(::lstat(name, &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    char link_after[64] = {};
    ASSERT_GT(::readlink(name, link_after, sizeof link_after - 1), 0);
    EXPECT_STREQ(link_after, link_before);
  }
  EXPECT_EQ(ListDirectory("."), before);
  ExpectUntouched();
}

// Another user's earlier print in a shared directory cannot keep its owner
// when this user replaces it: nothing is written, and the message says why.
TEST_F(OutputTargetTest,
       AFileWhoseOwnerCannotBeKeptIsLeftAndTheMessageSaysWhy) {
  ASSERT_TRUE(WriteFile("other/print.pdf", "an earlier print"));
  FaultyEnv env;
  env.FailCall(FaultyEnv::Op::kSetAttributes, 0, EPERM);
  OutputTarget target(&env, "exams", "accounts.conf");
  std::string error;
  ASSERT_TRUE(target.Choose("other/print.pdf", &error)) << error;
  EXPECT_FALSE(target.Write("%PDF-new", &error));
  EXPECT_EQ(error,
            "错误：无法保留原文件的属主、属组和权限（只有其属主或 root "
            "能替换它），未写入: other/print.pdf");
  EXPECT_EQ(ReadFile("other/print.pdf"), "an earlier print");
  EXPECT_EQ(ListDirectory("other"),
            (std::vector<std::string>{"20261222_092012.txt", "print.pdf"}));
}

TEST_F(OutputTargetTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(WriteFile("other/print.pdf", "an earlier print"));
  FaultyEnv env;
  env.FailCall(FaultyEnv::Op::kRename, 0, EIO);
  OutputTarget target(&env, "exams", "accounts.conf");
  std::string error;
  ASSERT_TRUE(target.Choose("other/print.pdf", &error)) << error;
  EXPECT_FALSE(target.Write("%PDF-new", &error));
  EXPECT_EQ(error, "错误：无法写入文件: other/print.pdf");
  EXPECT_EQ(ReadFile("other/print.pdf"), "an earlier print");
  EXPECT_EQ(ListDirectory("other"),
            (std::vector<std::string>{"20261222_092012.txt", "print.pdf"}));
}

}  // namespace
