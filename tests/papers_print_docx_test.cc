// varneth-papers print run as a program for Word files: each edition and
// layout by its default name and by -o, the equations of the package read
// back (a radical per root, a superscript per square of the paper), the
// header worded as the PDF words it, the names it refuses, and LibreOffice's
// conversion of a composed exam and a drill card.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "docx_check.h"
#include "notation_show.h"
#include "pdf_check.h"
#include "print/school_typography.h"
#include "test_support.h"

namespace {

using docx_check::XmlPart;
using docx_check::ZipEntry;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kExam[] = "20261222_111111";
constexpr char kDrill[] = "20261222_121212";
constexpr char kFormulas[] = "20261222_131313";
constexpr char kDir[] = "exams/zhangsan1/";
constexpr char kUsageHint[] = "用法见 varneth-papers --help\n";

// Every answer of these papers is a whole number or a remainder, so that
// each radical and superscript of a file belongs to a question.
const std::vector<std::string>& ExamQuestions() {
  static const std::vector<std::string> questions = {
      "sqrt(16) + 3^2 = ?", "2 * sqrt(49) = ?", "6^2 - sqrt(25) = ?",
      "□ + 5 = 12", "17 / 5 = ?……?"};
  return questions;
}

// A junior drill card of 30 short questions: squares, roots and sums.
const std::vector<std::string>& DrillQuestions() {
  static const std::vector<std::string> questions = [] {
    std::vector<std::string> made;
    for (int i = 0; i < 30; ++i) {
      const int n = i % 9 + 2;
      if (i % 3 == 0) made.push_back(std::to_string(n) + "^2 = ?");
      if (i % 3 == 1) made.push_back("sqrt(" + std::to_string(n * n) + ") = ?");
      if (i % 3 == 2) {
        made.push_back(std::to_string(n) + " + " + std::to_string(i) + " = ?");
      }
    }
    return made;
  }();
  return questions;
}

std::string Numbered(const std::vector<std::string>& questions,
                     std::size_t from, std::size_t to) {
  std::string body;
  for (std::size_t i = from; i < to; ++i) {
    body += "第" + std::to_string(i + 1) + "题: " + questions[i] + "\n\n";
  }
  return body;
}

// The composed exam and drill card of 张三1, as the composer saves them (the
// drill card, version B of a paper saved before the 版本数 line was written,
// prints as the B卷 it is).
void WritePapers() {
  std::filesystem::create_directories(kDir);
  const std::string head = "用户名: 张三1 (zhangsan1)\n生成时间: ";
  ASSERT_TRUE(WriteFile(
      std::string(kDir) + kExam + ".txt",
      head + kExam +
          "\n题目数量: 5\n方案: 八年级 平方与平方根\n学段: 初中\n版本: A\n"
          "种子: 7\n版式: 试卷\n纸张: A4\n学校: 实验中学\n限时: 40分钟\n"
          "留白: - 20\n==============================\n\n"
          "一、平方与开方（每题2分，共6分）\n\n" +
          Numbered(ExamQuestions(), 0, 3) +
          "二、求未知数与有余数的除法（每题4分，共8分）\n\n" +
          Numbered(ExamQuestions(), 3, 5)));
  ASSERT_TRUE(WriteFile(
      std::string(kDir) + kDrill + ".txt",
      head + kDrill +
          "\n题目数量: 30\n方案: 八年级 口算\n学段: 初中\n版本: B\n"
          "种子: 9\n版式: 口算卡\n纸张: A4\n"
          "==============================\n\n一、口算（每题1分，共30分）\n\n" +
          Numbered(DrillQuestions(), 0, 30)));
}

std::size_t CountOf(const std::vector<std::string>& questions,
                    const std::string& needle) {
  std::size_t count = 0;
  for (const std::string& question : questions) {
    for (std::size_t at = question.find(needle); at != std::string::npos;
         at = question.find(needle, at + 1)) {
      ++count;
    }
  }
  return count;
}

std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

class PrintDocxTest : public testing::Test {
 protected:
  void SetUp() override { WritePapers(); }

  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {VARNETH_PAPERS_BINARY, "print"});
    return RunProcess(args, "", scratch_.path());
  }

  ScopedTempDir scratch_;
};

struct FileCase {
  std::vector<std::string> args;
  std::string path;  // printed and written
  std::string title;
  std::string page_width;  // in twips: A4 portrait 11906, A3 landscape 23811
  bool answers;            // in the file (red in the teacher's edition)
  bool red;
};

TEST_F(PrintDocxTest, EachEditionAndLayoutIsAWordFileByDefaultNameAndByO) {
  const std::string exam = std::string(kDir) + kExam;
  const std::string drill = std::string(kDir) + kDrill;
  const FileCase cases[] = {
      {{"张三1", kExam, "--docx"},
       exam + ".docx",
       "八年级 平方与平方根（满分14分）",
       "11906",
       false,
       false},
      {{"张三1", kExam, "--key", "--docx"},
       exam + "-key.docx",
       "八年级 平方与平方根（参考答案）",
       "11906",
       true,
       false},
      {{"张三1", kExam, "--docx", "--teacher"},
       exam + "-teacher.docx",
       "八年级 平方与平方根（满分14分）（教师版）",
       "11906",
       true,
       true},
      {{"张三1", kExam, "--paper", "A3", "-o", "exam-a3.docx"},
       "exam-a3.docx",
       "八年级 平方与平方根（满分14分）",
       "23811",
       false,
       false},
      {{"张三1", kDrill, "--docx"},
       drill + ".docx",
       "八年级 口算 B卷",
       "11906",
       false,
       false},
      {{"张三1", kDrill, "--key", "-o", "card-key.docx"},
       "card-key.docx",
       "八年级 口算 B卷（参考答案）",
       "11906",
       true,
       false},
      {{"张三1", kDrill, "--teacher", "-o", "Card.DOCX"},
       "Card.DOCX",
       "八年级 口算 B卷（教师版）",
       "11906",
       true,
       true},
      {{"张三1", kDrill, "--docx", "-o", "card"},
       "card",
       "八年级 口算 B卷",
       "11906",
       false,
       false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, c.path + "\n");
    EXPECT_EQ(result.err, "");
    const XmlPart document(ZipEntry(ReadFile(scratch_.path() + "/" + c.path),
                                    "word/document.xml"));
    ASSERT_TRUE(document.parsed());
    const bool is_drill = c.args[1] == kDrill;
    const std::vector<std::string>& questions =
        is_drill ? DrillQuestions() : ExamQuestions();
    EXPECT_GE(document.Count("//m:oMath"), questions.size());
    EXPECT_EQ(document.Count("//m:rad"), CountOf(questions, "sqrt("));
    EXPECT_EQ(document.Count("//m:sSup"), CountOf(questions, "^2"));
    EXPECT_EQ(document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Title']"),
              std::vector<std::string>{c.title});
    EXPECT_EQ(document.Texts("//w:sectPr/w:pgSz/@w:w"),
              std::vector<std::string>{c.page_width});
    // A drill card's questions stand in the cells of a table.
    EXPECT_EQ(document.Count("//w:tc//m:oMath") >= questions.size(), is_drill);
    // The pupils' paper has a blank for every question and no answer.
    const std::string text = document.Texts("//w:body")[0];
    EXPECT_EQ(text.find(is_drill ? "= ___" : "= ________") != std::string::npos,
              !c.answers)
        << text;
    const std::string answer = is_drill ? "82 = 64" : "（3）……（2）";
    EXPECT_EQ(text.find(answer) != std::string::npos, c.answers) << text;
    EXPECT_EQ(document.Count("//w:color[@w:val='C00000']") > 0, c.red);
  }
  EXPECT_EQ(ListDirectory(kDir),
            (std::vector<std::string>{
                std::string(kExam) + "-key.docx",
                std::string(kExam) + "-teacher.docx",
                std::string(kExam) + ".docx", std::string(kExam) + ".txt",
                std::string(kDrill) + ".docx", std::string(kDrill) + ".txt"}));
}

// The title, the name line, the facts, the score table and the section
// heads (with their marking boxes) of the Word file are those of the PDF of
// the same edition.
TEST_F(PrintDocxTest, HeaderIsWordedAsInThePdf) {
  for (const std::string edition : {"--teacher", "--key"}) {
    SCOPED_TRACE(edition);
    ASSERT_EQ(Run({"张三1", kExam, edition, "-o", "exam.pdf"}).exit_code, 0);
    ASSERT_EQ(Run({"张三1", kExam, edition, "-o", "exam.docx"}).exit_code, 0);
    const XmlPart document(ZipEntry(ReadFile(scratch_.path() + "/exam.docx"),
                                    "word/document.xml"));
    std::vector<std::string> lines =
        document.Texts("/w:document/w:body/w:p[w:pPr/w:jc/@w:val='center']");
    ASSERT_EQ(lines.size(), edition == "--key" ? 2u : 3u);
    // The cells of the score table and of each head's marking box, and
    // the heads, in the order of the document.
    for (const std::string& cell :
         document.Texts("/w:document/w:body/w:tbl//w:tc | "
                        "//w:p[w:pPr/w:pStyle/@w:val='Heading1']")) {
      lines.push_back(cell);
    }
    EXPECT_EQ(lines.back(), "二、求未知数与有余数的除法（每题4分，共8分）");
    for (std::string& line : lines) line = WithoutBlanks(line);
    const std::string text =
        WithoutBlanks(pdf_check::Text(scratch_.path() + "/exam.pdf"));
    std::string missing;
    EXPECT_TRUE(pdf_check::InOrder(text, lines, &missing))
        << "missing " << missing << " in\n"
        << text;
  }
}

TEST_F(PrintDocxTest, DashWritesTheWordFileToStandardOutputOnly) {
  const ProcessResult result = Run({"张三1", kExam, "--docx", "-o", "-"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const XmlPart document(ZipEntry(result.out, "word/document.xml"));
  EXPECT_EQ(document.Count("//m:rad"), 3u);
  EXPECT_EQ(ListDirectory(kDir).size(), 2u);
}

// Printing again replaces the file whole and keeps the mode a teacher gave
// it.
TEST_F(PrintDocxTest, PrintingAgainReplacesTheFileAndKeepsItsMode) {
  const std::string path = std::string(kDir) + kExam + ".docx";
  ASSERT_TRUE(WriteFile(path, "an older file"));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const ProcessResult result = Run({"张三1", kExam, "--docx"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(
      XmlPart(ZipEntry(ReadFile(path), "word/document.xml")).Count("//m:rad"),
      3u);
  EXPECT_EQ(ListDirectory(kDir).size(), 3u);
}

TEST_F(PrintDocxTest, RefusedNamesExitWithNothingWritten) {
  const std::string paper = std::string(kDir) + kExam + ".txt";
  const std::string paper_text = ReadFile(paper);
  ASSERT_EQ(::symlink(paper.c_str(), "linked.docx"), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {{"张三1", "-o", "linked.docx"},
       "错误：输出文件就是一份已保存的试卷，不能覆盖: linked.docx\n" +
           std::string(kUsageHint),
       2},
      {{"张三1", "--docx", "-o", paper},
       "错误：输出文件不能以 .txt 结尾，以免覆盖试卷: " + paper + "\n" +
           kUsageHint,
       2},
      {{"张三1", "--docx", "-o", "week3/"},
       "错误：输出文件名不能以 / 结尾（应为文件，而不是目录）: week3/\n" +
           std::string(kUsageHint),
       2},
      {{"张三1", "--docx", "-o", "week3.pdf"},
       "错误：--docx 生成 Word 文件，输出文件名不能以 .pdf 结尾: week3.pdf\n" +
           std::string(kUsageHint),
       2},
      {{"张三1", "-o", "Week3.PDF", "--docx"},
       "错误：--docx 生成 Word 文件，输出文件名不能以 .pdf 结尾: Week3.PDF\n" +
           std::string(kUsageHint),
       2},
      {{"张三1", "--docx", "--teacher", "--key"},
       "错误：--key 与 --teacher 只能选一个\n" + std::string(kUsageHint),
       2},
      {{"张三1", "-o", "missing/week3.docx"},
       "错误：无法写入文件: missing/week3.docx\n",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.exit_code, c.status);
  }
  EXPECT_EQ(ReadFile(paper), paper_text);
  EXPECT_EQ(ListDirectory(kDir).size(), 2u);
  EXPECT_EQ(ListDirectory(".").size(), 2u);  // exams and the link
}

// The points of a rendered page that are clearly red.
int RedPoints(const pdf_check::ColourPage& page) {
  int red = 0;
  for (std::size_t i = 0; i + 2 < page.pixels.size(); i += 3) {
    if (page.pixels[i] > 150 && page.pixels[i + 1] < 90 &&
        page.pixels[i + 2] < 90) {
      ++red;
    }
  }
  return red;
}

// LibreOffice, headless with a profile of its own, converts the Word files
// of a composed exam and of a drill card's teacher's edition, and the PDF's
// text holds every heading and every question (a square's raised 2 beside
// its base or on a line of its own, as the fonts installed set it); the
// teacher's answers
// show in red, answers that are equations too, the pupils' paper has none;
// the equations' digits are as large as the text's. One run for all: it is
// slow to start.
TEST_F(PrintDocxTest, LibreOfficeConvertsAnExamAndADrillCardWithEveryQuestion) {
  ASSERT_TRUE(std::filesystem::exists(kSoffice))
      << "LibreOffice is needed: scripts/install-deps installs "
         "libreoffice-writer-nogui and libreoffice-math-nogui";
  ASSERT_EQ(Run({"张三1", kExam, "--docx"}).exit_code, 0);
  ASSERT_EQ(
      Run({"张三1", kExam, "--teacher", "-o", "exam-teacher.docx"}).exit_code,
      0);
  ASSERT_EQ(Run({"张三1", kDrill, "--teacher", "-o", "drill.docx"}).exit_code,
            0);
  // A teacher's edition whose every answer is an equation: a fraction, a
  // root, a sum with a root.
  ASSERT_TRUE(WriteFile(
      std::string(kDir) + kFormulas + ".txt",
      "用户名: 张三1 (zhangsan1)\n生成时间: " + std::string(kFormulas) +
          "\n题目数量: 3\n方案: 八年级 二次根式\n学段: 初中\n版本: A\n"
          "版本数: 1\n种子: 7\n版式: 试卷\n纸张: A4\n"
          "==============================\n\n一、化简计算（每题5分，共15分）"
          "\n\n第1题: 12 / 17 = ?\n\n第2题: sqrt(376) * sqrt(181) = ?\n\n"
          "第3题: sqrt(267) + 76 = ?\n\n"));
  ASSERT_EQ(
      Run({"张三1", kFormulas, "--teacher", "-o", "formulas.docx"}).exit_code,
      0);
  const std::string dir = scratch_.path();
  const ProcessResult result = RunProcess(
      {kSoffice, "-env:UserInstallation=file://" + dir + "/profile",
       "--headless", "--convert-to", "pdf", "--outdir", dir + "/converted",
       dir + "/" + kDir + kExam + ".docx", dir + "/exam-teacher.docx",
       dir + "/drill.docx", dir + "/formulas.docx"},
      "", dir);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  struct Converted {
    std::string pdf;
    std::vector<std::string> heads;
    const std::vector<std::string>& questions;
  };
  const Converted converted[] = {
      {std::string(kExam) + ".pdf",
       {"八年级平方与平方根（满分14分）", "题号一二总分",
        "一、平方与开方（每题2分，共6分）",
        "二、求未知数与有余数的除法（每题4分，共8分）"},
       ExamQuestions()},
      {"drill.pdf",
       {"八年级口算B卷（教师版）", "一、口算（每题1分，共30分）"},
       DrillQuestions()},
  };
  for (const Converted& c : converted) {
    SCOPED_TRACE(c.pdf);
    const std::string text =
        WithoutBlanks(pdf_check::Text(dir + "/converted/" + c.pdf));
    ASSERT_FALSE(text.empty());
    for (const std::string& head : c.heads) {
      EXPECT_NE(text.find(head), std::string::npos) << head << " in\n" << text;
    }
    for (const std::string& question : c.questions) {
      for (const std::string& expected :
           notation_show::PatternsBetweenBlanks(SchoolTypography::Question(
               question, SchoolTypography::FormOf(question), "", false))) {
        EXPECT_TRUE(std::regex_search(text, std::regex(expected)))
            << question << ": " << expected << " in\n"
            << text;
      }
    }
  }
  EXPECT_EQ(pdf_check::PageCount(dir + "/converted/drill.pdf"), 1);
  pdf_check::ColourPage teacher, pupil;
  ASSERT_TRUE(
      pdf_check::RenderColour(dir + "/converted/drill.pdf", 1, &teacher));
  ASSERT_TRUE(
      pdf_check::RenderColour(dir + "/converted/" + kExam + ".pdf", 1, &pupil));
  EXPECT_GT(RedPoints(teacher), 200);
  EXPECT_EQ(RedPoints(pupil), 0);
  // The red shows on answers that are equations too.
  pdf_check::ColourPage formulas;
  ASSERT_TRUE(
      pdf_check::RenderColour(dir + "/converted/formulas.pdf", 1, &formulas));
  EXPECT_GT(RedPoints(formulas), 200);
  // An equation's digits are as large as the text's beside it: the 2 of
  // "2 × √49" as wide as either digit of the answer 13 (digits of one
  // width, as text fonts have them).
  double equation_digit = 0;
  double text_digits = 0;
  const std::vector<pdf_check::Word> words =
      pdf_check::Words(dir + "/converted/exam-teacher.pdf");
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].text == "2" && i + 1 < words.size() &&
        words[i + 1].text == "×") {
      equation_digit = words[i].x1 - words[i].x0;
    }
    if (words[i].text == "13") text_digits = words[i].x1 - words[i].x0;
  }
  ASSERT_GT(equation_digit, 0);
  ASSERT_GT(text_digits, 0);
  EXPECT_NEAR(equation_digit / (text_digits / 2), 1, 0.04);
}

}  // namespace
