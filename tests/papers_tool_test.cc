// varneth-papers run as a program in a scratch working directory: its whole
// standard output, standard error and exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_manager.h"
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
    "      varneth-papers print 用户名 [试卷] [--key] [-o 文件]\n"
    "      varneth-papers compose 用户名 方案 [--versions N] [--seed S] "
    "[--allow-repeats]\n"
    "      varneth-papers recipes\n"
    "      varneth-papers -h | --help | --version\n"
    "读取当前目录下 exams 中该教师已保存的试卷；只有 print 与 compose "
    "写文件。\n"
    "  list   按读取顺序每行列出一道已保存的题目。\n"
    "  check  若某道已保存的题目包含该题目或被其包含，输出“已存在”，"
    "退出状态 0；否则输出“不存在”，退出状态 1。\n"
    "  index  每份试卷一行，由旧到新：时间戳、学段、题目数量，以制表符分隔。\n"
    "  answers  按题号列出试卷中每道题的答案；试卷写作时间戳"
    "（如 20261222_024024，可带 .txt），省略时为最新的一份。\n"
    "  print  把一份试卷排版为可打印的 A4 PDF，试卷的写法同上；--key "
    "打印参考答案；"
    "默认写到试卷旁的 exams/<目录>/<时间戳>.pdf 或 <时间戳>-key.pdf "
    "并输出其路径，"
    "-o 文件 写到该文件，-o - 写到标准输出。\n"
    "  compose  按组卷方案（内置方案的名称或 .toml 文件）出题，存为该教师的"
    "新试卷并逐行输出其路径；--versions N 出 A 起的 N 个版本（至多 4 个），"
    "版本之间没有相同的题；--seed S 用给定的种子重出同样的试卷；"
    "--allow-repeats 允许与已保存的试卷重复。\n"
    "  recipes  每个内置方案一行：名称、学段、题目数量、练习内容，"
    "以制表符分隔。\n"
    "index、answers 与 print 找不到试卷时退出状态为 1，compose "
    "找不到账户或新题不够时也为 1。\n"
    "用法或方案错误时退出状态为 2，无法写入输出或试卷时为 3。\n";

std::string PaperText(const Questions& questions) {
  std::string text = "用户名: x (x)\n生成时间: 20240305_140709\n";
  text += "题目数量: " + std::to_string(questions.size()) + "\n";
  text += "==============================\n\n";
  for (std::size_t i = 0; i < questions.size(); ++i) {
    text += "第" + std::to_string(i + 1) + "题: " + questions[i] + "\n\n";
  }
  return text;
}

void WritePaper(const std::string& teacher_dir, const std::string& name,
                const Questions& questions) {
  std::filesystem::create_directories(teacher_dir);
  ASSERT_TRUE(WriteFile(teacher_dir + "/" + name, PaperText(questions)));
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
  for (const char* setup : {"none", "empty", "no-questions"}) {
    SCOPED_TRACE(setup);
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
  const ProcessResult result = Run({"check", "t", ""});
  EXPECT_EQ(result.out, "不存在\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 1);
}

TEST_F(PapersToolTest, UsageErrorsPrintUsageAndExit2) {
  WritePaper("exams/t", "a.txt", {"1 + 1 = ?"});
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"list"},
      {"list", "t", "extra"},
      {"check", "t"},
      {"check", "t", "1 + 1 = ?", "extra"},
      {"show", "t"},
      {"LIST", "t"},
      {"--help", "t"},
      {"--version", "t"},
      {"-V"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kUsage);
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
      EXPECT_EQ(result.err, "错误：无效的用户名: " + name + "\n" + kUsage);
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
