// varneth-papers run as a program in a scratch working directory: its whole
// standard output, standard error and exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "store/file_manager.h"
#include "test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Questions = std::vector<std::string>;

const std::string kUsage =
    "用法: varneth-papers list 用户名\n"
    "      varneth-papers check 用户名 题目\n"
    "      varneth-papers index 用户名\n"
    "      varneth-papers answers 用户名 [试卷]\n"
    "      varneth-papers print 用户名 [试卷] [--key | --teacher] "
    "[--layout drill|exam] [--paper A4|A3] [--date 日期] [--docx] "
    "[-o 文件]\n"
    "      varneth-papers compose 用户名 方案 [--versions N | --class 班级] "
    "[--seed S] [--allow-repeats]\n"
    "      varneth-papers recipes\n"
    "      varneth-papers --help\n"
    "      varneth-papers --version\n"
    "读取当前目录下 exams 中该教师已保存的试卷，或按组卷方案出新的试卷。\n"
    "  list       按读取顺序每行列出一道已保存的题目。\n"
    "  check      若某道已保存的题目包含该题目或被其包含，输出“已存在”，"
    "退出状态 0；否则输出“不存在”，退出状态 1。\n"
    "  index      "
    "每份试卷一行，由旧到新：时间戳、学段、题目数量，以制表符分隔。\n"
    "  answers    按题号列出试卷中每道题的答案；试卷写作时间戳"
    "（如 20261222_024024，可带 .txt），省略时为最新的一份。\n"
    "  print      把一份试卷排版为可打印的 PDF，试卷的写法同上；试卷写作套卷的"
    "编号（如 S20270108_093011）时按学号把整套印在一个文件中；--key "
    "打印参考答案，--teacher 打印教师版（答案以红色填在空里）；--layout drill "
    "为口算卡，exam 为试卷；--paper A3 为横向两栏的 A3；--date 2027-01-08 "
    "印上指定的日期（口算卡不给日期时留日期一栏）；--docx（或 -o 的文件名以 "
    ".docx 结尾）生成可编辑的 "
    "Word 文件，--docx 不能与以 .pdf 结尾的文件名同用；"
    "默认写到试卷旁的 exams/<目录>/<时间戳>.pdf、"
    "<时间戳>-key.pdf 或 <时间戳>-teacher.pdf（Word 文件为 .docx）"
    "并输出其路径，-o 文件 写到该文件，-o - 写到标准输出。\n"
    "  compose    按组卷方案（内置方案的名称或 .toml 文件）出题，存为该教师的"
    "新试卷并逐行输出其路径；--versions N 出 A 起的 N 个版本（至多 4 个），"
    "版本之间没有相同的题；--class 班级 为班级的每名学生各出一份不同的试卷，"
    "学号相邻的学生尽量不同题，首行输出“套卷 编号”，其后每行为路径、学号、"
    "姓名；--follow-up 套卷（不写方案）出巩固练习：套卷中做错的题各一道，"
    "次序打乱，按各大题做错的多少补足新题到 --count N 道（默认为方案的"
    "题量），--pupil 学号 只取这名学生做错的题，--class-each 为每名学生"
    "各出一份他自己的；--seed S "
    "用给定的种子重出同样的试卷；"
    "--allow-repeats 允许与已保存的试卷重复。\n"
    "  recipes    每个内置方案一行：名称、学段、题目数量、练习内容，"
    "以制表符分隔。\n"
    "  --help     显示本说明（也可写作 -h）。\n"
    "  --version  显示版本号。\n"
    "以 - 开头的用户名写在 -- 之后，如 varneth-papers list -- -bob。\n"
    "账户设置中没有该用户、当前目录下没有 exams 文件夹，"
    "或 index、answers 与 print 找不到试卷时，退出状态为 1；"
    "compose 的新题不够时也为 1。\n"
    "用法错误或方案有误时退出状态为 2，无法写入输出或试卷时为 3；"
    "有试卷无法读取（或大于 1 MiB）时在标准错误上指出，退出状态为 4。\n";
// What every usage error ends with, after the line that says what is wrong.
const std::string kUsageHint = "用法见 varneth-papers --help\n";

void WritePaper(const std::string& teacher_dir, const std::string& name,
                const Questions& questions) {
  std::filesystem::create_directories(teacher_dir);
  ASSERT_TRUE(WriteFile(teacher_dir + "/" + name,
                        testing_support::PaperText(questions, {"x (x)"})));
}

class PapersToolTest : public testing::Test {
 protected:
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), VARNETH_PAPERS_BINARY);
    return RunProcess(args, "", scratch_.path());
  }

  ScopedTempDir scratch_;
};

TEST_F(PapersToolTest, ListPrintsOnePaperInLineOrder) {
  WritePaper("exams/zhangsan1", "20240305_140709.txt",
             {"3 * 4 = ?", "1 + 2 = ?", "sin(30°) + 5 = ?"});
  WritePaper("exams/other", "20240305_140709.txt", {"9 - 9 = ?"});
  const ProcessResult result = Run({"list", "张三1"});
  EXPECT_EQ(result.out, "3 * 4 = ?\n1 + 2 = ?\nsin(30°) + 5 = ?\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(PapersToolTest, ListFollowsTheReadersOrderAcrossPapers) {
  WritePaper("exams/t", "20240305_140709.txt", {"1 + 1 = ?", "2 + 2 = ?"});
  WritePaper("exams/t", "20240305_140710.txt", {"3 + 3 = ?"});
  WritePaper("exams/t", "20240305_140711.txt", {"4 + 4 = ?", "1 + 1 = ?"});
  FileManager manager;
  std::string expected;
  for (const std::string& q : manager.LoadExistingQuestions("t")) {
    expected += q + "\n";
  }
  ASSERT_EQ(expected.size(), 5 * std::string("1 + 1 = ?\n").size());
  const ProcessResult result = Run({"list", "t"});
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(PapersToolTest, ListWithoutPapersPrintsNothing) {
  for (const char* setup : {"no-teacher-directory", "empty", "no-questions"}) {
    SCOPED_TRACE(setup);
    std::filesystem::create_directories("exams");
    if (std::string(setup) == "empty") {
      std::filesystem::create_directories("exams/t");
    }
    if (std::string(setup) == "no-questions")
      WritePaper("exams/t", "a.txt", {});
    const ProcessResult result = Run({"list", "t"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
  }
}

struct CheckCase {
  std::string question;
  std::string out;
  int exit_code;
};

// Enough papers for the pool of threads on a machine with several cores:
// the output is the reader's list in its order, and the check finds a
// question of any paper.
TEST_F(PapersToolTest, ManyPapersListInTheReadersOrder) {
  for (int i = 0; i < 600; ++i) {
    WritePaper(
        "exams/t", std::to_string(i) + ".txt",
        {std::to_string(i) + " + 1 = ?", std::to_string(i) + " * 2 = ?"});
  }
  FileManager manager;
  std::string expected;
  for (const std::string& q : manager.LoadExistingQuestions("t")) {
    expected += q + "\n";
  }
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1200);
  const ProcessResult result = Run({"list", "t"});
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);

  for (const CheckCase& c : {CheckCase{"599 * 2 = ?", "已存在\n", 0},
                             CheckCase{"0 + 1 = ?", "已存在\n", 0},
                             CheckCase{"1 - 1 = ?", "不存在\n", 1}}) {
    SCOPED_TRACE(c.question);
    const ProcessResult check = Run({"check", "t", c.question});
    EXPECT_EQ(check.out, c.out);
    EXPECT_EQ(check.exit_code, c.exit_code);
  }
}

TEST_F(PapersToolTest, CheckAnswersWithWordAndStatus) {
  WritePaper("exams/t", "a.txt", {"2 + 3 * 4 = ?", "sqrt(49) - 7^2 = ?"});
  WritePaper("exams/u", "a.txt", {"8 / 2 = ?"});
  const CheckCase cases[] = {
      {"2 + 3 * 4 = ?", "已存在\n", 0},
      {"3 * 4 = ?", "已存在\n", 0},
      {"12 + 3 * 4 = ?", "已存在\n", 0},
      {"7^2 = ?", "已存在\n", 0},
      {"", "已存在\n", 0},
      {"2 + 3 * 5 = ?", "不存在\n", 1},
      {"8 / 2 = ?", "不存在\n", 1},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.question);
    const ProcessResult result = Run({"check", "t", c.question});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, c.exit_code);
  }
}

TEST_F(PapersToolTest, CheckWithoutPapersSaysNotFound) {
  std::filesystem::create_directories("exams");
  const ProcessResult result = Run({"check", "t", ""});
  EXPECT_EQ(result.out, "不存在\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 1);
}

// A usage error says in one line what is wrong, then how to see the usage.
TEST_F(PapersToolTest, UsageErrorsSayWhatIsWrongAndExit2) {
  WritePaper("exams/t", "a.txt", {"1 + 1 = ?"});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string list = "错误：list 需要一个用户名，不多不少\n";
  const std::string check = "错误：check 需要一个用户名和一道题目\n";
  const std::vector<Case> cases = {
      {{}, "错误：缺少命令\n"},
      {{"--"}, "错误：缺少命令\n"},
      {{"list"}, list},
      {{"list", "--"}, list},
      {{"list", "t", "extra"}, list},
      {{"list", "--", "t", "extra"}, list},
      {{"check", "t"}, check},
      {{"check", "t", "1 + 1 = ?", "extra"}, check},
      {{"show", "t"}, "错误：未知命令: show\n"},
      {{"LIST", "t"}, "错误：未知命令: LIST\n"},
      {{"--", "--help"}, "错误：未知命令: --help\n"},
      {{"--help", "t"}, "错误：--help 不带参数\n"},
      {{"-h", "t"}, "错误：-h 不带参数\n"},
      {{"--version", "t"}, "错误：--version 不带参数\n"},
      {{"-V"}, "错误：未知命令: -V\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message + kUsageHint);
    EXPECT_EQ(result.exit_code, 2);
  }
}

// Names that would lead out of "exams", and others no account can have, are
// refused before anything is read.
TEST_F(PapersToolTest, UserNamesThatNameOtherPathsAreRefused) {
  WritePaper("secret", "a.txt", {"1 + 1 = ?"});
  WritePaper("exams/t/inner", "a.txt", {"1 + 1 = ?"});
  for (const std::string name :
       {"", ".", "..", "../secret", "t/inner", "t\\x", "t inner", "t\x01"}) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", name}, {"check", name, "1 + 1 = ?"}}) {
      SCOPED_TRACE(testing::PrintToString(args));
      const ProcessResult result = Run(args);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "错误：无效的用户名: " + name + "\n" + kUsageHint);
      EXPECT_EQ(result.exit_code, 2);
    }
  }
}

TEST_F(PapersToolTest, HelpPrintsUsageOnStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const ProcessResult result = Run({flag});
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
  }
}

// The names in `dir` in the order the system lists them.
std::vector<std::string> ListingOrder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A teacher directory of `papers` papers "<i>.txt" of one question each,
// "<i> + 1 = ?", where every name in `too_large` is instead a sparse file of
// `too_large_bytes`. Gives what list prints for it: standard output and
// standard error.
struct Listing {
  bool made = true;  // every file was made
  std::string out;
  std::string err;
};
Listing MakeDirectoryWithLargeFiles(const std::string& teacher_dir, int papers,
                                    const std::set<std::string>& too_large,
                                    off_t too_large_bytes) {
  Listing listing;
  std::filesystem::create_directories(teacher_dir);
  for (int i = 0; i < papers; ++i) {
    const std::string name = std::to_string(i) + ".txt";
    const std::string path = teacher_dir + "/" + name;
    if (too_large.count(name) != 0) {
      listing.made = listing.made && WriteFile(path, "") &&
                     truncate(path.c_str(), too_large_bytes) == 0;
    } else {
      listing.made = listing.made &&
                     WriteFile(path, testing_support::PaperText(
                                         {std::to_string(i) + " + 1 = ?"}));
    }
  }
  for (const std::string& name : ListingOrder(teacher_dir)) {
    if (too_large.count(name) != 0) {
      listing.err +=
          "警告：文件大于 1 MiB，不是试卷，已跳过: exams/t/" + name + "\n";
    } else {
      listing.out += name.substr(0, name.size() - 4) + " + 1 = ?\n";
    }
  }
  return listing;
}

// Files too large to be papers are named, the rest listed, exit 4; the
// check finds what the papers it can read hold (exit 0), and says 不存在
// with exit 4 otherwise, naming the files it skipped.
TEST_F(PapersToolTest, FilesTooLargeAreNamedAndTheStatusSaysSo) {
  const Listing listing = MakeDirectoryWithLargeFiles(
      "exams/t", 300, {"7.txt", "150.txt", "299.txt"}, off_t{256} << 20);
  ASSERT_TRUE(listing.made);
  const ProcessResult list = Run({"list", "t"});
  EXPECT_EQ(list.out, listing.out);
  EXPECT_EQ(list.err, listing.err);
  EXPECT_EQ(list.exit_code, 4);

  const ProcessResult missing = Run({"check", "t", "7 * 7 = ?"});
  EXPECT_EQ(missing.out, "不存在\n");
  EXPECT_EQ(missing.err, listing.err);
  EXPECT_EQ(missing.exit_code, 4);

  const ProcessResult found = Run({"check", "t", "8 + 1 = ?"});
  EXPECT_EQ(found.out, "已存在\n");
  EXPECT_TRUE(listing.err.starts_with(found.err)) << found.err;
  EXPECT_EQ(found.exit_code, 0);
}

// A paper nobody may read and a teacher directory nobody may open (the
// tests drop to another user where they run as root): named with the
// reason, exit 4, and the check still finds what readable papers hold.
TEST_F(PapersToolTest, UnreadablePapersAreNamedAndTheStatusSaysSo) {
  WritePaper("exams/t", "a.txt", {"1 + 1 = ?"});
  WritePaper("exams/t", "b.txt", {"2 + 2 = ?"});
  WritePaper("exams/closed", "a.txt", {"3 + 3 = ?"});
  ASSERT_EQ(chmod("exams/t/b.txt", 0), 0);
  ASSERT_EQ(chmod("exams/closed", 0), 0);
  ASSERT_TRUE(testing_support::GiveToUnprivilegedUser(scratch_.path()));
  const std::string paper =
      "警告：无法读取试卷: exams/t/b.txt（没有读取权限）\n";
  const std::string directory =
      "警告：无法读取教师目录: exams/closed（没有读取权限）\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {{"list", "t"}, "1 + 1 = ?\n", paper, 4},
      {{"check", "t", "2 + 2 = ?"}, "不存在\n", paper, 4},
      {{"list", "closed"}, "", directory, 4},
      {{"check", "closed", "3 + 3 = ?"}, "不存在\n", directory, 4},
  };
  const int status = testing_support::RunUnprivileged([&] {
    if (std::ifstream("exams/t/b.txt").is_open()) return 10;
    int failed = 0;
    for (const Case& c : cases) {
      const ProcessResult result = Run(c.args);
      if (result.out != c.out || result.err != c.err ||
          result.exit_code != c.exit_code) {
        fprintf(stderr, "%s %s: exit %d, out [%s], err [%s]\n",
                c.args[0].c_str(), c.args[1].c_str(), result.exit_code,
                result.out.c_str(), result.err.c_str());
        ++failed;
      }
    }
    // Found in a paper that can be read: the answer is complete.
    const ProcessResult found = Run({"check", "t", "1 + 1 = ?"});
    if (found.out != "已存在\n" || found.exit_code != 0) ++failed;
    return failed;
  });
  EXPECT_EQ(status, 0);
}

// Memory stays flat: list over 10,000 papers with files of gigabytes and a
// link to an endless /proc file among them holds under 16 MiB resident, in
// an address space far smaller than those files.
TEST_F(PapersToolTest, ListOverManyPapersWithHugeFilesKeepsMemoryFlat) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes more than the "
                    "bounds this test sets";
  }
  std::set<std::string> too_large;
  for (int i = 5; i < 10000; i += 1000)
    too_large.insert(std::to_string(i) + ".txt");
  Listing listing =
      MakeDirectoryWithLargeFiles("exams/t", 10000, too_large, off_t{8} << 30);
  ASSERT_TRUE(listing.made);
  // The endless file: named in its place in the listing.
  ASSERT_TRUE(std::filesystem::remove("exams/t/9999.txt"));
  std::filesystem::create_symlink("/proc/self/pagemap", "exams/t/9999.txt");
  const std::string last = "9999 + 1 = ?\n";
  const std::size_t at = listing.out.find(last);
  ASSERT_NE(at, std::string::npos);
  listing.out.erase(at, last.size());
  std::string err;
  for (const std::string& name : ListingOrder("exams/t")) {
    if (too_large.count(name) != 0 || name == "9999.txt") {
      err += "警告：文件大于 1 MiB，不是试卷，已跳过: exams/t/" + name + "\n";
    }
  }

  long max_rss_kib = 0;
  const ProcessResult result = testing_support::RunBoundedProcess(
      {VARNETH_PAPERS_BINARY, "list", "t"}, "", scratch_.path(),
      std::size_t{1} << 30, &max_rss_kib);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.out, listing.out);
  EXPECT_EQ(result.err, err);
  EXPECT_GT(max_rss_kib, 0);
  EXPECT_LT(max_rss_kib, 16 * 1024);
  RecordProperty("max_rss_kib", static_cast<int>(max_rss_kib));
}

// Papers of nearly the largest size a paper may have: what the pool reads
// ahead stays a few papers' worth, however many there are.
TEST_F(PapersToolTest, ListOverPapersNearTheLimitKeepsMemoryBounded) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes more than the "
                    "bounds this test sets";
  }
  Questions questions;
  std::string questions_out;
  while (questions_out.size() < 560 * 1024) {
    questions.push_back(std::to_string(questions.size()) + " * 7 - 3 = ?");
    questions_out += questions.back() + "\n";
  }
  const std::string paper = testing_support::PaperText(questions, {"x (x)"});
  ASSERT_LT(paper.size(), std::size_t{1} << 20);
  std::filesystem::create_directories("exams/t");
  constexpr int kPapers = 144;
  for (int i = 0; i < kPapers; ++i) {
    ASSERT_TRUE(WriteFile("exams/t/" + std::to_string(i) + ".txt", paper));
  }
  // The forked child starts with what this process holds resident, so the
  // expected output is made only afterwards.
  long max_rss_kib = 0;
  const ProcessResult result = testing_support::RunBoundedProcess(
      {VARNETH_PAPERS_BINARY, "list", "t"}, "", scratch_.path(),
      std::size_t{1} << 30, &max_rss_kib);
  EXPECT_EQ(result.exit_code, 0);
  std::string expected;
  for (int i = 0; i < kPapers; ++i) expected += questions_out;
  EXPECT_TRUE(result.out == expected) << result.out.size() << " bytes";
  EXPECT_EQ(result.err, "");
  EXPECT_LT(max_rss_kib, 56 * 1024);
  RecordProperty("max_rss_kib", static_cast<int>(max_rss_kib));
}

// An answer that cannot be written is a failure, not a silent success: with
// one paper, and with more than one large write's worth read by the pool.
TEST_F(PapersToolTest, UnwritableOutputIsReported) {
  WritePaper("exams/t", "a.txt", {"1 + 1 = ?"});
  Questions long_questions;
  for (int k = 0; k < 30; ++k) long_questions.push_back(std::string(500, 'x'));
  for (int i = 0; i < 40; ++i) {
    WritePaper("exams/many", std::to_string(i) + ".txt", long_questions);
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"list", "t"}, {"list", "many"}, {"check", "t", "1 + 1 = ?"}}) {
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "exec \"$0\" \"$@\" >/dev/full",
                                     VARNETH_PAPERS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = RunProcess(argv, "", scratch_.path());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "错误：无法写入标准输出\n");
    EXPECT_EQ(result.exit_code, 3);
  }
}

}  // namespace
