// varneth-papers print run as a program in a scratch working directory: where
// the PDF goes, what is printed, the exit statuses, and that a failed print
// leaves nothing behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "pdf_check.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Questions = std::vector<std::string>;

// These tests run print on two saved papers of one teacher and check the contract a caller sees:
// the path or the PDF bytes on standard output, messages on standard error, and the exit status, 0
// for success, 1 for a missing paper, 2 for wrong usage and 3 for a PDF that cannot be made or
// written. The fixture saves an older and a newer paper before each test, and every run goes
// through the real program. After a refusal the tests look at the directories and files again to
// show that nothing was added or changed. Later tests cover output names that are links, FIFOs,
// devices or standard output.
constexpr char kOlder[] = "20261221_090000";
// The later stamp marks the paper that print takes when none is named.
constexpr char kNewer[] = "20261222_024024";

void WritePaper(const std::string& stamp, const Questions& questions) {
  const std::string text =
      testing_support::PaperText(questions, {"王五1 (wangwu1)", stamp});
  std::filesystem::create_directories("exams/wangwu1");
  // A failure here is fatal; when it happens during SetUp, the test body is not run.
  ASSERT_TRUE(WriteFile("exams/wangwu1/" + stamp + ".txt", text));
}

class PapersPrintTest : public testing::Test {
 protected:
  // The scratch directory is a member and so exists before these relative writes. The two papers
  // get different titles, 小学 for the plain sums and 高中 for the roots and trigonometry, so the
  // first line of a PDF tells which paper was printed.
  void SetUp() override {
    WritePaper(kOlder, {"1 + 2 = ?", "7 * 8 = ?"});
    WritePaper(kNewer, {"12 * sqrt(42) - 5^2 / tan(30°) = ?",
                        "sqrt(8) * sqrt(2) = ?", "1 / cos(90°) = ?"});
  }

  ProcessResult Run(std::vector<std::string> args,
                    const std::map<std::string, std::string>& env = {}) {
    // The command is put in front of a copy of the arguments, so a case lists only what follows
    // `print`.
    args.insert(args.begin(), {VARNETH_PAPERS_BINARY, "print"});
    return RunProcess(args, "", scratch_.path(), env);
  }

  // Expected listings are written in byte order: for one stamp "-key.pdf" comes before ".pdf", as
  // '-' sorts before '.', and ".txt" comes last. A count of 2 means that only the two papers are
  // there.
  static std::vector<std::string> TeacherFiles() {
    return ListDirectory("exams/wangwu1");
  }

  ScopedTempDir scratch_;
};

struct WhereCase {
  std::vector<std::string> args;
  std::string path;        // printed on standard output and written
  std::string first_line;  // of the PDF's text
  std::string question;    // a line the PDF's text holds
};

TEST_F(PapersPrintTest, WritesThePdfWhereAskedAndPrintsItsPath) {
  const std::string newer = std::string("exams/wangwu1/") + kNewer;
  const std::string older = std::string("exams/wangwu1/") + kOlder;
  const WhereCase cases[] = {
      {{"王五1"},
       newer + ".pdf",
       "高中数学练习",
       "1． 12 × √42 − 52 ÷ tan 30° =\n"},
      {{"王五1", "--key"},
       newer + "-key.pdf",
       "高中数学练习（参考答案）",
       "2．√8 × √2 = 4\n"},
      {{"--key", "王五1"},
       newer + "-key.pdf",
       "高中数学练习（参考答案）",
       "3． 1 ÷ cos 90° = 无意义\n"},
      {{"王五1", kOlder}, older + ".pdf", "小学数学练习", "2． 7 × 8 =\n"},
      {{"王五1", std::string(kOlder) + ".txt", "--key"},
       older + "-key.pdf",
       "小学数学练习（参考答案）",
       "2． 7 × 8 = 56\n"},
      {{"王五1", "-o", "out.pdf"}, "out.pdf", "高中数学练习", "2．√8 × √2 =\n"},
      {{"王五1", "-o", "exams/x.pdf", kOlder, "--key"},
       "exams/x.pdf",
       "小学数学练习（参考答案）",
       "1． 1 + 2 = 3\n"},
  };
  for (const WhereCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, c.path + "\n");
    const std::string text = pdf_check::Text(scratch_.path() + "/" + c.path);
    EXPECT_EQ(text.substr(text.find_first_not_of(' '), c.first_line.size()),
              c.first_line);
    EXPECT_NE(text.find(c.question), std::string::npos) << text;
  }
  // Beside the papers only the derived PDFs, and no temporary file.
  EXPECT_EQ(TeacherFiles(),
            (std::vector<std::string>{
                std::string(kOlder) + "-key.pdf", std::string(kOlder) + ".pdf",
                std::string(kOlder) + ".txt", std::string(kNewer) + "-key.pdf",
                std::string(kNewer) + ".pdf", std::string(kNewer) + ".txt"}));
}

TEST_F(PapersPrintTest, ReplacesAnEarlierPrintOfTheSamePaper) {
  const std::string pdf = std::string("exams/wangwu1/") + kNewer + ".pdf";
  // The earlier file is not a PDF, so finding the PDF signature afterwards proves that its content
  // was replaced.
  ASSERT_TRUE(WriteFile(pdf, "an old print"));
  const ProcessResult result = Run({"王五1"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(ReadFile(pdf).starts_with("%PDF-"));
  EXPECT_EQ(pdf_check::PageCount(pdf), 1);
}

TEST_F(PapersPrintTest, DashWritesThePdfToStandardOutputOnly) {
  const ProcessResult result = Run({"王五1", "--key", "-o", "-"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.out.starts_with("%PDF-"));
  EXPECT_TRUE(result.out.ends_with("%%EOF\n"));
  ASSERT_TRUE(WriteFile("piped.pdf", result.out));
  EXPECT_NE(
      pdf_check::Text(scratch_.path() + "/piped.pdf").find("2．√8 × √2 = 4\n"),
      std::string::npos);
  EXPECT_EQ(TeacherFiles().size(), 2u);
}

TEST_F(PapersPrintTest, MissingPapersExit1) {
  // This teacher directory exists but is empty, while `nobody` has no directory; both get the same
  // message.
  std::filesystem::create_directories("exams/lisi1");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The stamp asked for is one second after the newest paper. Print has to report it as missing
  // and not fall back to the newest one. The message gives the stamp without .txt even where the
  // argument had it.
  const Case cases[] = {
      {{"王五1", "20261222_024025"}, "错误：没有这份试卷: 20261222_024025\n"},
      {{"王五1", "20261222_024025.txt", "--key"},
       "错误：没有这份试卷: 20261222_024025\n"},
      {{"李四1"}, "错误：该教师还没有保存的试卷: 李四1\n"},
      {{"nobody"}, "错误：该教师还没有保存的试卷: nobody\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 1);
  }
  EXPECT_EQ(TeacherFiles().size(), 2u);
}

TEST_F(PapersPrintTest, UsageErrorsSayWhatIsWrongAndExit2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages repeat the offending argument as it was typed, and an empty one leaves nothing
  // after the colon. "2026122_024024" fails on form alone, having seven digits for the date
  // instead of eight.
  const Case cases[] = {
      {{}, "错误：print 需要用户名\n"},
      {{"--key"}, "错误：print 需要用户名\n"},
      {{"王五1", kNewer, "extra"}, "错误：print 多余的参数: extra\n"},
      {{"王五1", "--answers"}, "错误：print 不认识的选项: --answers\n"},
      {{"王五1", "-o"}, "错误：-o 后面需要输出文件名（- 表示标准输出）\n"},
      {{"王五1", "-o", ""}, "错误：-o 后面需要输出文件名（- 表示标准输出）\n"},
      {{"王五1", "-o", "a.pdf", "-o", "b.pdf"}, "错误：-o 只能给出一次\n"},
      {{"王五1", "-o", std::string("exams/wangwu1/") + kNewer + ".txt"},
       std::string(
           "错误：输出文件不能以 .txt 结尾，以免覆盖试卷: exams/wangwu1/") +
           kNewer + ".txt\n"},
      {{"王五1", "../../etc/passwd"},
       "错误：试卷应写作时间戳，如 20261222_024024 或 20261222_024024.txt: "
       "../../etc/passwd\n"},
      {{"王五1", "2026122_024024"},
       "错误：试卷应写作时间戳，如 20261222_024024 或 20261222_024024.txt: "
       "2026122_024024\n"},
      // An empty paper is not "the newest paper", as for answers.
      {{"王五1", ""},
       "错误：试卷应写作时间戳，如 20261222_024024 或 20261222_024024.txt: "
       "\n"},
      {{"../exams"}, "错误：无效的用户名: ../exams\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message + "用法见 varneth-papers --help\n");
    EXPECT_EQ(result.exit_code, 2);
  }
  // Some of these cases name an existing user and paper, so a print that went ahead in spite of
  // the error would show up as a third file here.
  EXPECT_EQ(TeacherFiles().size(), 2u);
  EXPECT_EQ(ListDirectory(".").size(), 1u);  // only "exams"
}

TEST_F(PapersPrintTest, UnwritableOutputExits3AndLeavesNothing) {
  std::filesystem::create_directories("a-directory");
  // The link lets one case reach the directory under another name; the message still gives the
  // name that was asked for.
  ASSERT_EQ(::symlink("a-directory", "directory-link"), 0);
  const std::string is_directory =
      "错误：输出文件是一个目录，无法写入（请给出文件名）: ";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A missing parent directory is not created. A directory is refused as the output, whether named
  // directly, with "/." or through a link; the PDF is not put inside it under a name of the
  // program's choosing.
  const Case cases[] = {
      {{"王五1", "-o", "missing/x.pdf"}, "错误：无法写入文件: missing/x.pdf\n"},
      {{"王五1", "-o", "a-directory"}, is_directory + "a-directory\n"},
      {{"王五1", "-o", "a-directory/."}, is_directory + "a-directory/.\n"},
      {{"王五1", "--key", "-o", "directory-link"},
       is_directory + "directory-link\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 3);
  }
  EXPECT_EQ(ListDirectory("a-directory"), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{
                                    "a-directory", "directory-link", "exams"}));
  EXPECT_EQ(TeacherFiles().size(), 2u);

  // Standard output that takes nothing: the same failure.
  const ProcessResult full =
      RunProcess({"/bin/sh", "-c", "exec \"$0\" print 王五1 -o - >/dev/full",
                  VARNETH_PAPERS_BINARY},
                 "", scratch_.path());
  // Writes to /dev/full fail as on a full disk. The shell passes the program as $0 and replaces
  // itself with it by exec, so the status checked next is the program's own.
  EXPECT_EQ(full.err, "错误：无法写入标准输出\n");
  EXPECT_EQ(full.exit_code, 3);
}

TEST_F(PapersPrintTest, NeverReplacesAPaperOrTheAccountsSetting) {
  const std::string paper = std::string("exams/wangwu1/") + kNewer + ".txt";
  // The paper's text is kept from before the runs, so that the comparison at the end catches any
  // change to it.
  const std::string paper_text = ReadFile(paper);
  ASSERT_TRUE(WriteFile("accounts.conf", "setting\n"));
  std::filesystem::create_directories("conf");
  ASSERT_TRUE(WriteFile("conf/varneth.conf", "other setting\n"));
  // The link's name ends in .pdf and so passes the check on .txt names; the refusal has to come
  // from where the link leads.
  ASSERT_EQ(::symlink(paper.c_str(), "week3.pdf"), 0);
  const std::string hint = "用法见 varneth-papers --help\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
  };
  // The settings file is protected under its default name, under a roundabout spelling of that
  // name, and under the name given in VARNETH_ACCOUNTS. A trailing slash gets a message of its
  // own, as that name no longer ends in .txt.
  const Case cases[] = {
      {{"王五1", "-o", paper + "/"},
       {},
       "错误：输出文件名不能以 / 结尾（应为文件，而不是目录）: " + paper + "/"},
      {{"王五1", "-o", "week3.pdf"},
       {},
       "错误：输出文件就是一份已保存的试卷，不能覆盖: week3.pdf"},
      {{"王五1", "-o", "accounts.conf"},
       {},
       "错误：输出文件就是账户设置，不能覆盖: accounts.conf"},
      {{"王五1", "--key", "-o", "./exams/../accounts.conf"},
       {},
       "错误：输出文件就是账户设置，不能覆盖: ./exams/../accounts.conf"},
      {{"王五1", "-o", "conf/varneth.conf"},
       {{"VARNETH_ACCOUNTS", "conf/varneth.conf"}},
       "错误：输出文件就是账户设置，不能覆盖: conf/varneth.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args, c.env);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message + "\n" + hint);
    EXPECT_EQ(result.exit_code, 2);
  }
  EXPECT_EQ(ReadFile(paper), paper_text);
  EXPECT_EQ(ReadFile("accounts.conf"), "setting\n");
  EXPECT_EQ(ReadFile("conf/varneth.conf"), "other setting\n");
  EXPECT_EQ(TeacherFiles().size(), 2u);
}

// Reads the FIFO `path` on a thread of its own. The reader itself holds
// the FIFO open for writing too until Take(), so that it ends even when no
// program ever writes into the FIFO.
class FifoReader {
 public:
  // The order of the two opens matters. Opening a FIFO for reading waits for a writer; the
  // read-write end opened first does not wait on Linux and already counts as that writer.
  // O_CLOEXEC keeps both ends out of the program under test.
  explicit FifoReader(const std::string& path)
      : keeper_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Reading on another thread lets the program write more than the pipe's buffer holds while the
    // test is still waiting for it to exit.
    bytes_ = std::async(std::launch::async, [fd] {
      std::string bytes;
      char buffer[4096];
      ssize_t n;
      // read() returns 0 once the buffer is empty and the last writer has closed its end, and a
      // negative value on an error; both end the loop. If the FIFO could not be opened, the result
      // is empty.
      while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      if (fd >= 0) ::close(fd);
      return bytes;
    });
  }
  // The thread has to be released before the members go: the future of an async task waits for its
  // thread when destroyed, and that thread reads on as long as the keeper is open.
  ~FifoReader() { Take(); }

  // Everything written into the FIFO until now and by writers still at it.
  std::string Take() {
    // Closing the keeper must come before get(), or the reader would wait for more bytes and get()
    // for the reader. Setting it to -1 keeps a second call from closing a descriptor number that
    // may since belong to something else.
    if (keeper_ >= 0) ::close(keeper_);
    keeper_ = -1;
    // get() uses up the future, so the destructor's call after an explicit Take() finds it invalid
    // and yields an empty string.
    return bytes_.valid() ? bytes_.get() : "";
  }

 private:
  // A copy would close the same descriptor a second time, so copying is ruled out.
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  int keeper_;
  std::future<std::string> bytes_;
};

// Both ends are checked: a PDF cut short lacks the end mark, and one with a printed path after it
// does not end with it.
bool IsWholePdf(const std::string& bytes) {
  return bytes.starts_with("%PDF-") && bytes.ends_with("%%EOF\n");
}

// A paper that is a link to a file elsewhere is read as that file: -o never
// writes that file, by any of its names.
TEST_F(PapersPrintTest, NeverWritesTheFileAPaperLinkLeadsTo) {
  std::filesystem::create_directories("shared");
  const std::string text = testing_support::PaperText(
      {"3 + 4 = ?"}, {"王五1 (wangwu1)", "20261223_080000"});
  // The file carries a .pdf name although it holds a paper's text, so the rule against .txt names
  // cannot be what protects it.
  ASSERT_TRUE(WriteFile("shared/week4.pdf", text));
  // A relative link is resolved from the directory it stands in, hence the two steps up from
  // exams/wangwu1. Its stamp is later than the fixture's two, so this is the paper that print
  // picks by default.
  ASSERT_EQ(
      ::symlink("../../shared/week4.pdf", "exams/wangwu1/20261223_080000.txt"),
      0);
  ASSERT_EQ(::symlink("shared/week4.pdf", "week4-link.pdf"), 0);
  const std::string message =
      "错误：输出文件是一份已保存的试卷经符号链接指向的文件，不能覆盖: ";
  const std::string hint = "用法见 varneth-papers --help\n";
  for (const std::string name :
       {"shared/week4.pdf", "./shared/../shared/week4.pdf", "week4-link.pdf"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Run({"王五1", "-o", name});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, message + name + "\n" + hint);
    EXPECT_EQ(result.exit_code, 2);
  }
  EXPECT_EQ(ReadFile("shared/week4.pdf"), text);
}

// The printed file's own name beside its paper may have been planted as a
// link: the link gives way to the PDF and what it led to stays as it was.
TEST_F(PapersPrintTest, ALinkAtThePrintedFilesNameIsReplacedAsItself) {
  ASSERT_TRUE(WriteFile("accounts.conf", "setting\n"));
  ASSERT_TRUE(WriteFile("victim.pdf", "not to be written\n"));
  struct Case {
    std::vector<std::string> args;
    std::string name;      // in the teacher directory
    std::string leads_to;  // from the teacher directory
  };
  // Each case uses a different printed name, since symlink() fails on a name that exists. The
  // targets are an ordinary file, the account settings and another saved paper. In contrast to -o
  // with a link to a paper, which is refused, these names are the program's own choice and the
  // print succeeds.
  const Case cases[] = {
      {{"王五1"}, std::string(kNewer) + ".pdf", "../../victim.pdf"},
      {{"王五1", "--key"},
       std::string(kNewer) + "-key.pdf",
       "../../accounts.conf"},
      {{"王五1", kOlder},
       std::string(kOlder) + ".pdf",
       std::string(kNewer) + ".txt"},
  };
  const std::string newer_paper =
      ReadFile(std::string("exams/wangwu1/") + kNewer + ".txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "exams/wangwu1/" + c.name;
    ASSERT_EQ(::symlink(c.leads_to.c_str(), path.c_str()), 0);
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, path + "\n");
    // Had the PDF been written through the link, the link would still be here and its target would
    // hold the PDF.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(IsWholePdf(ReadFile(path)));
  }
  EXPECT_EQ(ReadFile("victim.pdf"), "not to be written\n");
  EXPECT_EQ(ReadFile("accounts.conf"), "setting\n");
  EXPECT_EQ(ReadFile(std::string("exams/wangwu1/") + kNewer + ".txt"),
            newer_paper);
}

TEST_F(PapersPrintTest, WritesIntoAFifoThatIsReadAndLeavesItAFifo) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // The reader has to exist before the program starts; a FIFO without one is refused, as the next
  // test shows.
  FifoReader reader("fifo");
  const ProcessResult result = Run({"王五1", "-o", "fifo"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "fifo\n");
  EXPECT_TRUE(IsWholePdf(reader.Take()));
  struct stat info;
  // lstat looks at the name itself, so a regular file put in place of the FIFO would be noticed.
  ASSERT_EQ(::lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(PapersPrintTest, AFifoNobodyReadsFailsAtOnce) {
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  // Run under timeout(1), so that a print that waits fails instead of
  // hanging the test.
  const ProcessResult result =
      RunProcess({"/usr/bin/timeout", "30", VARNETH_PAPERS_BINARY, "print",
                  "王五1", "-o", "fifo"},
                 "", scratch_.path());
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "错误：没有程序读取这个命名管道（或设备不可用），无法写入: fifo\n");
  EXPECT_EQ(result.exit_code, 3);
  struct stat info;
  ASSERT_EQ(::lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(PapersPrintTest, WritesIntoDevicesAndLeavesThemDevices) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "making device nodes (mknod) needs root";
  }
  // On Linux the numbers 1,3 and 1,7 belong to the null and full devices. The first accepts every
  // write and the second refuses each with a full-disk error, so one pair of nodes covers both
  // success and failure.
  ASSERT_EQ(::mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(::mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
  const ProcessResult written = Run({"王五1", "-o", "null"});
  EXPECT_EQ(written.err, "");
  EXPECT_EQ(written.out, "null\n");
  EXPECT_EQ(written.exit_code, 0);
  const ProcessResult full = Run({"王五1", "-o", "full"});
  EXPECT_EQ(full.err, "错误：无法写入文件: full\n");
  EXPECT_EQ(full.out, "");
  EXPECT_EQ(full.exit_code, 3);
  // The node must survive the failed write as well as the successful one: cleaning up after a
  // failure must not remove a device.
  for (const char* node : {"null", "full"}) {
    struct stat info;
    ASSERT_EQ(::lstat(node, &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << node;
  }
}

// Names that lead to standard output write the PDF there, as "-" does, and
// print no path after it.
TEST_F(PapersPrintTest, NamesOfStandardOutputWorkLikeDash) {
  // /proc/self is resolved by the process that opens it, so the link leads to the standard output
  // of the program and not to that of the test.
  ASSERT_EQ(::symlink("/proc/self/fd/1", "out"), 0);
  for (const char* name : {"/dev/stdout", "out"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Run({"王五1", "--key", "-o", name});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(IsWholePdf(result.out));
  }
  struct stat info;
  ASSERT_EQ(::lstat("out", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"exams", "out"}));

  const ProcessResult full = RunProcess(
      {"/bin/sh", "-c", "exec \"$0\" print 王五1 -o /dev/stdout >/dev/full",
       VARNETH_PAPERS_BINARY},
      "", scratch_.path());
  // The message is the one for standard output, not the one for a file, although the output was
  // given by name.
  EXPECT_EQ(full.err, "错误：无法写入标准输出\n");
  EXPECT_EQ(full.exit_code, 3);
}

TEST_F(PapersPrintTest, PrintingAgainKeepsModeOwnerAndGroup) {
  const bool root = testing_support::RunningAsRoot();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"王五1"},
        std::vector<std::string>{"王五1", "--key"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult first = Run(args);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    // The program prints the path and a newline; dropping the last character leaves the path.
    const std::string pdf = first.out.substr(0, first.out.size() - 1);
    // A new file under the common umask of 022 would get mode 0644, so 0600 after the second print
    // shows that the mode was carried over.
    ASSERT_EQ(::chmod(pdf.c_str(), 0600), 0);
    // Only root may give a file to another user. Without root the owner checks below still run,
    // but with the test's own user on both sides.
    if (root) {
      ASSERT_EQ(::chown(pdf.c_str(), testing_support::UnprivilegedUid(),
                        testing_support::UnprivilegedGid()),
                0);
    }
    struct stat before;
    ASSERT_EQ(::stat(pdf.c_str(), &before), 0);
    ASSERT_TRUE(WriteFile(pdf, "an old print"));
    const ProcessResult again = Run(args);
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(IsWholePdf(ReadFile(pdf)));
    struct stat after;
    ASSERT_EQ(::stat(pdf.c_str(), &after), 0);
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
}

// "--" ends the options, so a user or paper that starts with "-" can be
// named.
TEST_F(PapersPrintTest, DoubleDashEndsTheOptions) {
  std::filesystem::create_directories("exams/-bob");
  ASSERT_TRUE(
      WriteFile(std::string("exams/-bob/") + kOlder + ".txt",
                ReadFile(std::string("exams/wangwu1/") + kOlder + ".txt")));
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // In the last case the first "--" is the value of -o and the second one ends the options, so the
  // PDF goes into a file named "--" and that name is printed.
  const Case cases[] = {
      {{"--", "-bob"}, std::string("exams/-bob/") + kOlder + ".pdf\n"},
      {{"--key", "--", "-bob", kOlder},
       std::string("exams/-bob/") + kOlder + "-key.pdf\n"},
      {{"-o", "--", "--", "-bob"}, "--\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, c.out);
  }
  EXPECT_TRUE(IsWholePdf(ReadFile("--")));

  const std::string hint = "用法见 varneth-papers --help\n";
  // After "--" an option's name is an ordinary argument: --key lands in the place of the paper and
  // is refused as a malformed stamp, not as an unknown option.
  const ProcessResult late = Run({"--", "王五1", "--key"});
  EXPECT_EQ(late.err,
            "错误：试卷应写作时间戳，如 20261222_024024 或 "
            "20261222_024024.txt: --key\n" +
                hint);
  EXPECT_EQ(late.exit_code, 2);
  const ProcessResult unknown = Run({"-bob"});
  EXPECT_EQ(unknown.err, "错误：print 不认识的选项: -bob\n" + hint);
  EXPECT_EQ(unknown.exit_code, 2);
}

// With fonts that have no Chinese glyphs, print refuses instead of setting
// empty boxes, and says which package to install.
TEST_F(PapersPrintTest, RefusesWithoutAChineseFont) {
  const std::string fonts_dir = scratch_.path() + "/fonts";
  std::filesystem::create_directories(fonts_dir);
  std::vector<std::string> latin_fonts = {"/usr/share/fonts/truetype/dejavu"};
  // The first round offers no fonts at all, the second adds a directory of Latin fonts, so having
  // some font is not enough to pass.
  for (const std::vector<std::string>& dirs :
       {std::vector<std::string>{}, latin_fonts}) {
    SCOPED_TRACE(testing::PrintToString(dirs));
    std::string config =
        "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + fonts_dir + "</dir>\n";
    for (const std::string& dir : dirs) config += "<dir>" + dir + "</dir>\n";
    // The cache is kept in the scratch directory too, so the run neither reads nor changes the
    // font cache of the machine.
    config +=
        "<cachedir>" + scratch_.path() + "/cache</cachedir>\n</fontconfig>\n";
    ASSERT_TRUE(WriteFile("fonts.conf", config));
    // FONTCONFIG_FILE takes the place of the system's configuration, which hides the Chinese fonts
    // installed for the other tests.
    const ProcessResult result =
        Run({"王五1"}, {{"FONTCONFIG_FILE", scratch_.path() + "/fonts.conf"}});
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("fonts-noto-cjk"), std::string::npos)
        << result.err;
    // The whole of standard error where the program ends otherwise: what
    // a sanitizer reports of a failure after the message.
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_EQ(TeacherFiles().size(), 2u);
  }
}

// varneth-papers hands print to a program of its own; where that program
// cannot be found, print says so and fails as an unmade PDF does, leaving
// nothing behind.
TEST_F(PapersPrintTest, WithoutThePrintProgramPrintFailsAndSaysWhy) {
  const std::string alone = scratch_.path() + "/bin/varneth-papers";
  std::filesystem::create_directories(scratch_.path() + "/bin");
  // The copy stands in a directory that holds nothing else, so the print program is not beside it.
  // RunProcess is called directly because Run would start the built program in its usual place.
  std::filesystem::copy_file(VARNETH_PAPERS_BINARY, alone);
  const ProcessResult result =
      RunProcess({alone, "print", "王五1"}, "", scratch_.path());
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "错误：找不到打印程序 varneth-papers-print，无法生成 PDF\n");
  EXPECT_EQ(TeacherFiles(),
            (std::vector<std::string>{std::string(kOlder) + ".txt",
                                      std::string(kNewer) + ".txt"}));
}

}  // namespace
