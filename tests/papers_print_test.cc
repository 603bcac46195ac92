// varneth-papers print run as a program in a scratch working directory: where
// the PDF goes, what is printed, the exit statuses, and that a failed print
// leaves nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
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

constexpr char kOlder[] = "20261221_090000";
constexpr char kNewer[] = "20261222_024024";

void WritePaper(const std::string& stamp, const Questions& questions) {
  const std::string text =
      testing_support::PaperText(questions, {"王五1 (wangwu1)", stamp});
  std::filesystem::create_directories("exams/wangwu1");
  ASSERT_TRUE(WriteFile("exams/wangwu1/" + stamp + ".txt", text));
}

class PapersPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePaper(kOlder, {"1 + 2 = ?", "7 * 8 = ?"});
    WritePaper(kNewer, {"12 * sqrt(42) - 5^2 / tan(30°) = ?",
                        "sqrt(8) * sqrt(2) = ?", "1 / cos(90°) = ?"});
  }

  ProcessResult Run(std::vector<std::string> args,
                    const std::map<std::string, std::string>& env = {}) {
    args.insert(args.begin(), {VARNETH_PAPERS_BINARY, "print"});
    return RunProcess(args, "", scratch_.path(), env);
  }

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
       "1. 12 × √42 − 52 ÷ tan 30° =\n"},
      {{"王五1", "--key"},
       newer + "-key.pdf",
       "高中数学练习（参考答案）",
       "2. √8 × √2 = 4\n"},
      {{"--key", "王五1"},
       newer + "-key.pdf",
       "高中数学练习（参考答案）",
       "3. 1 ÷ cos 90° = 无意义\n"},
      {{"王五1", kOlder}, older + ".pdf", "小学数学练习", "2. 7 × 8 =\n"},
      {{"王五1", std::string(kOlder) + ".txt", "--key"},
       older + "-key.pdf",
       "小学数学练习（参考答案）",
       "2. 7 × 8 = 56\n"},
      {{"王五1", "-o", "out.pdf"}, "out.pdf", "高中数学练习", "2. √8 × √2 =\n"},
      {{"王五1", "-o", "exams/x.pdf", kOlder, "--key"},
       "exams/x.pdf",
       "小学数学练习（参考答案）",
       "1. 1 + 2 = 3\n"},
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
      pdf_check::Text(scratch_.path() + "/piped.pdf").find("2. √8 × √2 = 4\n"),
      std::string::npos);
  EXPECT_EQ(TeacherFiles().size(), 2u);
}

TEST_F(PapersPrintTest, MissingPapersExit1) {
  std::filesystem::create_directories("exams/lisi1");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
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
  const ProcessResult help =
      RunProcess({VARNETH_PAPERS_BINARY, "--help"}, "", ".");
  ASSERT_EQ(help.exit_code, 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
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
    EXPECT_EQ(result.err, c.message + help.out);
    EXPECT_EQ(result.exit_code, 2);
  }
  EXPECT_EQ(TeacherFiles().size(), 2u);
  EXPECT_EQ(ListDirectory(".").size(), 1u);  // only "exams"
}

TEST_F(PapersPrintTest, UnwritableOutputExits3AndLeavesNothing) {
  std::filesystem::create_directories("a-directory");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"王五1", "-o", "missing/x.pdf"}, "错误：无法写入文件: missing/x.pdf\n"},
      {{"王五1", "-o", "a-directory"}, "错误：无法写入文件: a-directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 3);
  }
  EXPECT_EQ(ListDirectory("a-directory"), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory("."),
            (std::vector<std::string>{"a-directory", "exams"}));
  EXPECT_EQ(TeacherFiles().size(), 2u);

  // Standard output that takes nothing: the same failure.
  const ProcessResult full =
      RunProcess({"/bin/sh", "-c", "exec \"$0\" print 王五1 -o - >/dev/full",
                  VARNETH_PAPERS_BINARY},
                 "", scratch_.path());
  EXPECT_EQ(full.err, "错误：无法写入标准输出\n");
  EXPECT_EQ(full.exit_code, 3);
}

// With fonts that have no Chinese glyphs, print refuses instead of setting
// empty boxes, and says which package to install.
TEST_F(PapersPrintTest, RefusesWithoutAChineseFont) {
  const std::string fonts_dir = scratch_.path() + "/fonts";
  std::filesystem::create_directories(fonts_dir);
  std::vector<std::string> latin_fonts = {"/usr/share/fonts/truetype/dejavu"};
  for (const std::vector<std::string>& dirs :
       {std::vector<std::string>{}, latin_fonts}) {
    SCOPED_TRACE(testing::PrintToString(dirs));
    std::string config =
        "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + fonts_dir + "</dir>\n";
    for (const std::string& dir : dirs) config += "<dir>" + dir + "</dir>\n";
    config +=
        "<cachedir>" + scratch_.path() + "/cache</cachedir>\n</fontconfig>\n";
    ASSERT_TRUE(WriteFile("fonts.conf", config));
    const ProcessResult result =
        Run({"王五1"}, {{"FONTCONFIG_FILE", scratch_.path() + "/fonts.conf"}});
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("fonts-noto-cjk"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(TeacherFiles().size(), 2u);
  }
}

// varneth-papers hands print to a program of its own; where that program
// cannot be found, print says so and fails as an unmade PDF does, leaving
// nothing behind.
TEST_F(PapersPrintTest, WithoutThePrintProgramPrintFailsAndSaysWhy) {
  const std::string alone = scratch_.path() + "/bin/varneth-papers";
  std::filesystem::create_directories(scratch_.path() + "/bin");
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
