// varneth-papers index and answers run as a program in a scratch working
// directory that holds a few papers: whole standard output, standard error
// and exit status per case.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Questions = std::vector<std::string>;

// A paper in the saved format; `line_end` "\r\n" gives a paper written on
// Windows.
std::string PaperText(const Questions& questions,
                      const std::string& line_end = "\n") {
  // The header carries the same stamp whatever file the paper goes into. The index test expects
  // 20261221_080000 for the first paper all the same, so the tool must take the stamp from the
  // file name.
  return testing_support::PaperText(
      questions, {"张三1 (zhangsan1)", "20261222_024024", line_end});
}

// One run of the program: the arguments after its name, and what it must return and print.
struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;  // a usage error's message; how to see the usage follows
};

// Sets up one teacher with three papers, one for each level, and lets the tests run the program
// against them through Run and ExpectCases.
class PapersAnswersToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The program gets the user name 张三1 and must find this directory from it.
    const std::string dir = scratch_.path() + "/exams/zhangsan1";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(WriteFile(dir + "/20261221_080000.txt",
                          PaperText({"1 + 2 * 3 = ?", "7 / 2 = ?"})));
    ASSERT_TRUE(WriteFile(
        dir + "/20261222_024024.txt",
        PaperText(
            {"43 + sqrt(42) = ?", "sqrt(8) * sqrt(2) = ?", "5^2 - 1 / 8 = ?"},
            "\r\n")));
    ASSERT_TRUE(WriteFile(dir + "/20261223_101010.txt",
                          PaperText({"tan(90°) = ?", "sin(10°) + 1 = ?",
                                     "sin(30°) * 2 = ?", "2 + = ?"})));
    // Neither is a paper: a note, and a directory named like one (later
    // than every paper, so that it would be taken for the newest).
    ASSERT_TRUE(WriteFile(dir + "/notes.txt", PaperText({"9 + 9 = ?"})));
    std::filesystem::create_directories(dir + "/20261231_000000.txt");
    // A teacher with a directory but no papers.
    std::filesystem::create_directories(scratch_.path() + "/exams/wangwu1");
  }

  // The scratch directory is the program's working directory, which is where it looks for exams.
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), VARNETH_PAPERS_BINARY);
    return RunProcess(args, "", scratch_.path());
  }

  // For exit status 2 the usage text is added to the expected message; for other statuses `usage`
  // is ignored, so tests without usage errors pass an empty string. A failed case is reported with
  // its arguments and the rest still run.
  void ExpectCases(const std::vector<Case>& cases, const std::string& usage) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.args));
      const ProcessResult result = Run(c.args);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, c.exit_code == 2 ? c.err + usage : c.err);
      EXPECT_EQ(result.exit_code, c.exit_code);
    }
  }

  ScopedTempDir scratch_{false};
};

// √42 is about 6.48, so the sum is 49.48. √8 * √2 is √16, exactly 4, and is printed without an
// approximation. 25 - 1/8 is 199/8, or 24.875, which rounds to 24.88.
const std::string kJuniorAnswers =
    "第1题: 43 + √42 ≈ 49.48\n"
    "第2题: 4\n"
    "第3题: 199/8 ≈ 24.88\n";
// tan(90°) can be read but has no value, while "2 + = ?" can't be read as an expression; the two
// get different words. sin(10°) is about 0.17 and has no exact form to show, and sin(30°) * 2 is
// exactly 1.
const std::string kSeniorAnswers =
    "第1题: 无意义\n"
    "第2题: ≈ 1.17\n"
    "第3题: 1\n"
    "第4题: 无法计算\n";

// Each line holds the stamp, the level and the number of questions, separated by tabs. The last
// paper counts 4, so the question that can't be worked out is included.
TEST_F(PapersAnswersToolTest, IndexListsPapersOldestFirst) {
  ExpectCases({{{"index", "张三1"},
                0,
                "20261221_080000\t小学\t2\n"
                "20261222_024024\t初中\t3\n"
                "20261223_101010\t高中\t4\n",
                ""}},
              "");
}

// Without a stamp the newest paper is taken, here the senior one. A stamp may be given with or
// without ".txt". In the oldest paper 1 + 2 * 3 gives 7, since the product comes first.
TEST_F(PapersAnswersToolTest, AnswersOfTheChosenOrNewestPaper) {
  ExpectCases(
      {
          {{"answers", "张三1"}, 0, kSeniorAnswers, ""},
          {{"answers", "张三1", "20261222_024024"}, 0, kJuniorAnswers, ""},
          {{"answers", "张三1", "20261222_024024.txt"}, 0, kJuniorAnswers, ""},
          {{"answers", "张三1", "20261221_080000"},
           0,
           "第1题: 7\n第2题: 7/2 = 3.50\n",
           ""},
      },
      "");
}

// A teacher with papers but not the one asked for gets a message naming the stamp, without ".txt"
// even if it was typed. 王五1 has an empty directory and 李四1 has none; both get the message about
// having no papers, also when a stamp is given.
TEST_F(PapersAnswersToolTest, MissingPapersExit1) {
  ExpectCases(
      {
          {{"answers", "张三1", "20261225_000000"},
           1,
           "",
           "错误：没有这份试卷: 20261225_000000\n"},
          {{"answers", "张三1", "20261231_000000.txt"},
           1,
           "",
           "错误：没有这份试卷: 20261231_000000\n"},
          {{"answers", "李四1"},
           1,
           "",
           "错误：该教师还没有保存的试卷: 李四1\n"},
          {{"index", "李四1"}, 1, "", "错误：该教师还没有保存的试卷: 李四1\n"},
          {{"answers", "王五1", "20261222_024024"},
           1,
           "",
           "错误：该教师还没有保存的试卷: 王五1\n"},
          {{"index", "王五1"}, 1, "", "错误：该教师还没有保存的试卷: 王五1\n"},
      },
      "");
}

// A file named like a paper but larger than a paper can be (sparse, so it
// costs no disk), and a FIFO named like one, are left out of the index and
// refused by answers and print, each time named on standard error, with
// exit 4.
TEST_F(PapersAnswersToolTest, APaperTooLargeIsNamedAndExits4) {
  const std::string big =
      scratch_.path() + "/exams/zhangsan1/20261224_000000.txt";
  ASSERT_TRUE(WriteFile(big, ""));
  // Grows the empty file to 256 MiB, far over the 1 MiB that the message names.
  ASSERT_EQ(truncate(big.c_str(), off_t{256} << 20), 0);
  const std::string fifo =
      scratch_.path() + "/exams/zhangsan1/20261220_000000.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string too_large =
      "文件大于 1 MiB，不是试卷，已跳过: exams/zhangsan1/20261224_000000.txt\n";
  const std::string not_a_file =
      "不是普通文件，无法读取: exams/zhangsan1/20261220_000000.txt\n";
  // The FIFO is older than every paper and the large file newer, and the warnings come in that
  // order. Because the large file is the newest, answers without a stamp and print must report it
  // rather than fall back to the paper before it. Asking for a good paper by its stamp still
  // works.
  ExpectCases(
      {
          {{"index", "张三1"},
           4,
           "20261221_080000\t小学\t2\n"
           "20261222_024024\t初中\t3\n"
           "20261223_101010\t高中\t4\n",
           "警告：" + not_a_file + "警告：" + too_large},
          {{"answers", "张三1", "20261220_000000"},
           4,
           "",
           "错误：" + not_a_file},
          {{"answers", "张三1"}, 4, "", "错误：" + too_large},
          {{"answers", "张三1", "20261224_000000"},
           4,
           "",
           "错误：" + too_large},
          {{"answers", "张三1", "20261222_024024"}, 0, kJuniorAnswers, ""},
          {{"print", "张三1", "-o", "-"}, 4, "", "错误：" + too_large},
      },
      "");
}

// A paper nobody may read (the tests drop to another user where they run
// as root) is named with the reason, with exit 4.
TEST_F(PapersAnswersToolTest, AnUnreadablePaperIsNamedAndExits4) {
  const std::string locked =
      scratch_.path() + "/exams/zhangsan1/20261221_080000.txt";
  // Permission bits don't hold root back, which is why the directory is handed to another user and
  // the checks run as that user.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  ASSERT_TRUE(testing_support::GiveToUnprivilegedUser(scratch_.path()));
  const std::string unreadable =
      "无法读取试卷: exams/zhangsan1/20261221_080000.txt（没有读取权限）\n";
  // The checks report through the returned status: 10 if the file can still be opened, in which
  // case the test would prove nothing, and otherwise the number of failed cases. With three cases
  // the two can't be confused.
  const int status = testing_support::RunUnprivileged([&] {
    if (std::ifstream(locked).is_open()) return 10;
    const std::vector<Case> cases = {
        {{"index", "张三1"},
         4,
         "20261222_024024\t初中\t3\n20261223_101010\t高中\t4\n",
         "警告：" + unreadable},
        {{"answers", "张三1", "20261221_080000"}, 4, "", "错误：" + unreadable},
        {{"answers", "张三1"}, 0, kSeniorAnswers, ""},
    };
    int failed = 0;
    for (const Case& c : cases) {
      const ProcessResult result = Run(c.args);
      if (result.out != c.out || result.err != c.err ||
          result.exit_code != c.exit_code) {
        // Says which case failed, since the status alone gives just a count.
        fprintf(stderr, "%s: exit %d, out [%s], err [%s]\n", c.args[0].c_str(),
                result.exit_code, result.out.c_str(), result.err.c_str());
        ++failed;
      }
    }
    return failed;
  });
  EXPECT_EQ(status, 0);
}

// A stamp is checked by its form before any paper is looked up: a hyphen for the underscore or an
// upper-case ".TXT" is refused. So is a path that would lead to a paper that exists.
TEST_F(PapersAnswersToolTest, UsageErrorsSayWhatIsWrongAndExit2) {
  const std::string index_usage = "错误：index 需要一个用户名，不多不少\n";
  const std::string answers_usage =
      "错误：answers 需要一个用户名，其后可以有一份试卷\n";
  const std::string bad_paper =
      "错误：试卷应写作时间戳，如 20261222_024024 或 20261222_024024.txt: ";
  ExpectCases(
      {
          {{"index"}, 2, "", index_usage},
          {{"index", "张三1", "20261222_024024"}, 2, "", index_usage},
          {{"answers"}, 2, "", answers_usage},
          {{"answers", "张三1", "20261222_024024", "x"}, 2, "", answers_usage},
          {{"answers", "张三1", "2026"}, 2, "", bad_paper + "2026\n"},
          {{"answers", "张三1", "20261222-024024"},
           2,
           "",
           bad_paper + "20261222-024024\n"},
          {{"answers", "张三1", "20261222_024024.TXT"},
           2,
           "",
           bad_paper + "20261222_024024.TXT\n"},
          {{"answers", "张三1", "notes"}, 2, "", bad_paper + "notes\n"},
          {{"answers", "张三1", "../zhangsan1/20261222_024024"},
           2,
           "",
           bad_paper + "../zhangsan1/20261222_024024\n"},
          {{"answers", "../exams"}, 2, "", "错误：无效的用户名: ../exams\n"},
          {{"index", "a b"}, 2, "", "错误：无效的用户名: a b\n"},
      },
      "用法见 varneth-papers --help\n");
}

TEST_F(PapersAnswersToolTest, UnwritableOutputIsReported) {
  for (const char* command : {"index", "answers"}) {
    // Each write to /dev/full fails as if the disk were full. The argument after the script
    // becomes $0 and the rest $@, so no quoting of the names is needed, and exec makes the status
    // that of the program itself.
    const ProcessResult result =
        RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                    VARNETH_PAPERS_BINARY, command, "张三1"},
                   "", scratch_.path());
    EXPECT_EQ(result.err, "错误：无法写入标准输出\n") << command;
    EXPECT_EQ(result.exit_code, 3) << command;
  }
}

}  // namespace
