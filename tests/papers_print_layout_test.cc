// varneth-papers print run as a program on papers saved by the console and on
// composed papers: layouts, editions, paper sizes and the header's fields as
// a reader of the PDF sees them, and the papers it refuses to print.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "docx_check.h"
#include "pdf_check.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Each test writes a paper as plain text under exams/zhangsan1, runs the print command on it and
// judges what comes back: the exit status and output streams, then the text, word positions or
// page size of the PDF, or the directory listing after a refusal. One helper builds the header
// every paper shares, and two wrappers use it for a composed paper with sections and for a plain
// list. Papers are written and PDFs opened by relative names, so the tests and the program have to
// work in the same directory. PDF text and the lines expected in it are compared with blanks
// removed from both.
constexpr char kStamp[] = "20261222_101010";

// Writes the paper file `stamp`.txt of 张三1 with `extra` header lines and
// then `body` (questions and section lines) after the separator.
void WritePaper(const std::string& stamp, int count, const std::string& extra,
                const std::string& body) {
  // `count` goes into the header as given and is not compared with `body`, so the caller keeps the
  // two in step. Each line in `extra` needs its own newline, because the separator follows it
  // directly.
  const std::string text = "用户名: 张三1 (zhangsan1)\n生成时间: " + stamp +
                           "\n题目数量: " + std::to_string(count) + "\n" +
                           extra + "==============================\n\n" + body;
  std::filesystem::create_directories("exams/zhangsan1");
  // A fatal assertion here returns from this helper only; the test that called it carries on.
  ASSERT_TRUE(WriteFile("exams/zhangsan1/" + stamp + ".txt", text));
}

class PrintLayoutTest : public testing::Test {
 protected:
  ProcessResult Run(std::vector<std::string> args) {
    // `args` is a copy, so the inserted program name and command do not show up in the case tables
    // that the tests still read after the run.
    args.insert(args.begin(), {VARNETH_PAPERS_BINARY, "print"});
    return RunProcess(args, "", scratch_.path());
  }

  ScopedTempDir scratch_;
};

constexpr char kComposed[] = "20261222_111111";

// A composed exam paper of two sections, as the composer saves it.
void WriteComposedPaper() {
  // The header itself names the exam layout and A4, so a print without options has to take both
  // from the paper. The points follow from the sections: 2 questions of 2 make 4 and 3 questions
  // of 5 make 15, which gives the 19 expected in the title.
  WritePaper(kComposed, 5,
             "方案: 三年级期末测试\n学段: 小学\n版本: A\n种子: 7\n"
             "版式: 试卷\n纸张: A4\n学校: 实验小学\n年级: 三年级\n"
             "限时: 60分钟\n留白: - 25\n",
             "一、口算（每题2分，共4分）\n\n第1题: 20 + 31 = ?\n\n"
             "第2题: 7 * 8 = ?\n\n二、四则混合运算（每题5分，共15分）\n\n"
             "第3题: 2 + 5 * 3 - 1 = ?\n\n第4题: 45 / 4 - 1 = ?\n\n"
             "第5题: 60 - 8 * 7 + 2 = ?\n\n");
}

// A paper as the console saves it.
void WriteConsolePaper() {
  // With no extra header lines the paper says nothing of layout, paper size or points, so what is
  // printed shows the defaults and the effect of the options.
  WritePaper(kStamp, 3, "",
             "第1题: 1 + 2 = ?\n\n第2题: 7 * 8 = ?\n\n第3题: 9 - 3 = ?\n\n");
}

// The text of the PDF `path` without blanks: pdftotext keeps or drops the
// blanks between Chinese and other characters by their width.
std::string PdfText(const std::string& path) {
  std::string text =
      pdf_check::Text(std::filesystem::current_path().string() + "/" + path);
  // Only the space character goes. Line ends stay, so an expected "1. 1 + 2 =\n" also proves that
  // no answer or blank rule follows the equals sign.
  std::erase(text, ' ');
  return text;
}

bool InOrder(const std::string& text, std::vector<std::string> lines,
             std::string* missing) {
  // The expected lines lose their blanks as the PDF's text did: "1. 20 + 31 = 51" is looked for as
  // "1.20+31=51". This works on copies, so the case tables stay readable.
  for (std::string& line : lines) std::erase(line, ' ');
  return pdf_check::InOrder(text, lines, missing);
}

struct EditionCase {
  std::vector<std::string> args;
  std::string path;
  std::vector<std::string> lines;  // in this order in the PDF's text
  std::string absent;              // nowhere in it
};

TEST_F(PrintLayoutTest, ComposedPaperPrintsItsLayoutSectionsAndFacts) {
  WriteComposedPaper();
  const std::string base = std::string("exams/zhangsan1/") + kComposed;
  const EditionCase cases[] = {
      {{"张三1"},
       base + ".pdf",
       {"三年级期末测试（满分19分）", "学校：实验小学", "年级：三年级",
        "限时：60分钟", "2026年12月22日", "题号 一 二 总分",
        "一、口算（每题2分，共4分）", "1． 20 + 31 = ________",
        "二、四则混合运算（每题5分，共15分）", "3． 2 + 5 × 3 − 1",
        "第 1 页（共 1 页）"},
       "5×3−1="},
      {{"张三1", "--teacher"},
       base + "-teacher.pdf",
       {"三年级期末测试（满分19分）（教师版）", "1． 20 + 31 = 51",
        "2． 7 × 8 = 56", "3． 2 + 5 × 3 − 1", "5． 60 − 8 × 7 + 2", "= 16",
        "= 6"},
       "=________"},
      {{"张三1", "--key", "--date", "2027-01-08"},
       base + "-key.pdf",
       {"三年级期末测试（参考答案）", "2027年1月8日 共5题",
        "一、口算（每题2分，共4分）", "1． 20 + 31 = 51",
        "二、四则混合运算（每题5分，共15分）", "3． 2 + 5 × 3 − 1 = 16"},
       "姓名"},
  };
  for (const EditionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, c.path + "\n");
    const std::string text = PdfText(c.path);
    std::string missing;
    EXPECT_TRUE(InOrder(text, c.lines, &missing))
        << "missing " << missing << " in\n"
        << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
}

// The room to work the paper gives its second section (25 mm) stands under
// each row of its questions.
TEST_F(PrintLayoutTest, ComposedPaperLeavesTheRoomItsSectionsAsk) {
  std::string body =
      "一、口算（每题2分，共4分）\n\n第1题: 20 + 31 = ?\n\n"
      "第2题: 7 * 8 = ?\n\n二、四则混合运算（每题5分，共30分）\n\n";
  for (int i = 3; i <= 8; ++i) {
    body += "第" + std::to_string(i) + "题: 2 + " + std::to_string(i) +
            " * 3 - 1 = ?\n\n";
  }
  WritePaper(kComposed, 8,
             "方案: 三年级期末测试\n学段: 小学\n版本: A\n种子: 7\n"
             "版式: 试卷\n纸张: A4\n留白: - 25\n",
             body);
  ASSERT_EQ(Run({"张三1", "-o", "exam.pdf"}).exit_code, 0);
  // The bottom of the row of 3 and the top of the next row of the section.
  double third = -1;
  double next = -1;
  const std::vector<pdf_check::Word> words =
      pdf_check::Words(std::filesystem::current_path().string() + "/exam.pdf");
  for (const pdf_check::Word& word : words) {
    if (word.text == "3．") third = word.y1;
  }
  ASSERT_GT(third, 0);
  for (const pdf_check::Word& word : words) {
    if (word.text.ends_with("．") && word.y0 > third &&
        (next < 0 || word.y0 < next)) {
      next = word.y0;
    }
  }
  ASSERT_GT(next, 0);
  EXPECT_GE(next - third, 25 * 72.0 / 25.4);
}

// The version of a paper composed in several stands in the title of every
// edition and of the Word file; a paper of one version shows none. The
// 版本数 line tells; for a paper saved before it was written, a version
// other than A, or an A with a paper of its title and seed in another
// version beside it (the versions composed together), is one of several.
TEST_F(PrintLayoutTest, VersionsOfAPaperAreMarkedInEveryTitle) {
  const std::string kExamLines = "版式: 试卷\n纸张: A4\n";
  const std::string body = "第1题: 7 * 8 = ?\n\n";
  struct Paper {
    std::string stamp;
    std::string design;  // 方案 to 种子
  };
  struct Case {
    std::string name;
    std::vector<Paper> papers;  // the first is printed
    std::string mark;           // after the title; empty: none
  };
  const Case cases[] = {
      {"TwoVersionsComposedTogether",
       {{"20261222_100001", "方案: 口算测试\n版本: B\n版本数: 2\n种子: 5\n"}},
       " B卷"},
      {"OneVersion",
       {{"20261222_100001", "方案: 口算测试\n版本: A\n版本数: 1\n种子: 5\n"},
        {"20261222_100002", "方案: 口算测试\n版本: B\n版本数: 2\n种子: 5\n"}},
       ""},
      {"OlderPaperBesideItsOtherVersion",
       {{"20261222_100001", "方案: 口算测试\n版本: A\n种子: 5\n"},
        {"20261222_100002", "方案: 口算测试\n版本: B\n种子: 5\n"}},
       " A卷"},
      {"OlderPaperOfAnotherSeed",
       {{"20261222_100001", "方案: 口算测试\n版本: A\n种子: 5\n"},
        {"20261222_100002", "方案: 口算测试\n版本: B\n种子: 6\n"},
        {"20261222_100003", "方案: 另一测试\n版本: B\n种子: 5\n"}},
       ""},
      {"OlderPaperAlone",
       {{"20261222_100001", "方案: 口算测试\n版本: A\n种子: 5\n"}},
       ""},
      {"OlderThirdVersion",
       {{"20261222_100001", "方案: 口算测试\n版本: C\n种子: 5\n"}},
       " C卷"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("exams");
    for (const Paper& paper : c.papers) {
      WritePaper(paper.stamp, 1, paper.design + kExamLines, body);
    }
    const std::string stamp = c.papers[0].stamp;
    const std::string title = "口算测试" + c.mark;
    const struct {
      std::vector<std::string> args;
      std::string title;
    } editions[] = {
        {{"张三1", stamp, "-o", "pupil.pdf"}, title},
        {{"张三1", stamp, "--key", "-o", "key.pdf"}, title + "（参考答案）"},
        {{"张三1", stamp, "--teacher", "-o", "teacher.pdf"},
         title + "（教师版）"},
    };
    for (const auto& edition : editions) {
      ASSERT_EQ(Run(edition.args).exit_code, 0);
      std::string first_line = pdf_check::Text(edition.args.back(), 1, 1);
      first_line = first_line.substr(0, first_line.find('\n'));
      std::erase(first_line, ' ');
      std::string expected = edition.title;
      std::erase(expected, ' ');
      EXPECT_EQ(first_line, expected) << edition.args.back();
    }
    ASSERT_EQ(Run({"张三1", stamp, "--teacher", "-o", "paper.docx"}).exit_code,
              0);
    const docx_check::XmlPart document(
        docx_check::ZipEntry(ReadFile("paper.docx"), "word/document.xml"));
    EXPECT_EQ(document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Title']"),
              std::vector<std::string>{title + "（教师版）"});
  }
}

// True when `word` is (a piece of) a blank, which the teacher's edition
// fills: underscores, brackets, the ellipsis of a remainder.
bool IsBlank(const std::string& word) {
  std::string rest = word;
  for (const std::string_view mark : {"_", "（", "）", "…", "　"}) {
    for (std::size_t at = rest.find(mark); at != std::string::npos;
         at = rest.find(mark)) {
      rest.erase(at, mark.size());
    }
  }
  return rest.empty();
}

// Expects the teacher's edition `teacher` to lie over the pupils' paper
// `pupil` page for page: as many pages, and every word of the pupils' pages
// (but the title, which names the edition, and the blanks, which the
// teacher's edition fills) at the same place of the same page of the
// teacher's, to half a point.
void ExpectTeacherLiesOverPupils(const std::string& pupil,
                                 const std::string& teacher) {
  ASSERT_EQ(pdf_check::PageCount(teacher), pdf_check::PageCount(pupil));
  const std::vector<pdf_check::Word> pupil_words = pdf_check::Words(pupil);
  const std::vector<pdf_check::Word> teacher_words = pdf_check::Words(teacher);
  ASSERT_FALSE(pupil_words.empty());
  int compared = 0;
  int title_page = 0;
  double title_top = 0;
  for (const pdf_check::Word& word : pupil_words) {
    // The first word of a page stands on its title line.
    if (word.page != title_page) {
      title_page = word.page;
      title_top = word.y0;
    }
    if (std::abs(word.y0 - title_top) < 1 || IsBlank(word.text)) continue;
    ++compared;
    const bool matched = std::any_of(
        teacher_words.begin(), teacher_words.end(),
        [&](const pdf_check::Word& other) {
          return other.page == word.page && other.text == word.text &&
                 std::abs(other.x0 - word.x0) <= 0.5 &&
                 std::abs(other.y0 - word.y0) <= 0.5;
        });
    EXPECT_TRUE(matched) << "page " << word.page << ": \"" << word.text
                         << "\" at " << word.x0 << ", " << word.y0;
  }
  EXPECT_GT(compared, 100);
}

// Two composed papers with answers of every height (whole numbers, stacked
// fractions and mixed numbers, radicals over fractions, remainders,
// brackets) under a title long enough that the teacher's edition must set
// it smaller, in each layout and on each paper size: the teacher's edition
// lies over the pupils' paper page for page.
TEST_F(PrintLayoutTest, TeacherEditionLiesOverThePupilsPaperPageForPage) {
  const std::vector<std::string> primary = {
      "12 + 7 = ?",          "45 / 4 = ?",
      "17 / 5 = ?……?",       "□ + 5 = 12",
      "100 - 37 = ?",        "7 / 8 = ?",
      "(2 + 5) * 3 - 1 = ?", "90 / (6 * 3) * 47 = ?",
      "60 - 8 * 7 + 2 = ?",  "44 / 6 = ?……?",
      "13 * 7 = ?",          "□ - 28 = 45"};
  const std::vector<std::string> senior = {"sin(45°) * sin(30°) * 2 = ?",
                                           "2 - cos(60°) = ?",
                                           "cos(90°) - tan(30°) = ?",
                                           "sqrt(376) * sqrt(181) = ?",
                                           "12 / 17 = ?",
                                           "sqrt(205) - 2 * sqrt(42) = ?",
                                           "7 - sin(30°) = ?",
                                           "tan(60°) / 3 + 1 = ?"};
  struct PaperCase {
    std::string level;
    const std::vector<std::string>* questions;
    int repeat;
  };
  const PaperCase papers[] = {{"小学", &primary, 4}, {"高中", &senior, 5}};
  for (const PaperCase& paper : papers) {
    std::string body =
        "一、口算与计算（每题2分，共" +
        std::to_string(4 * paper.questions->size() * paper.repeat / 2) +
        "分）\n\n";
    int number = 0;
    const int count = static_cast<int>(paper.questions->size()) * paper.repeat;
    for (int i = 0; i < count; ++i) {
      if (i == count / 2)
        body +=
            "二、再算一算（每题2分，共" + std::to_string(count) + "分）\n\n";
      body += "第" + std::to_string(++number) +
              "题: " + (*paper.questions)[i % paper.questions->size()] + "\n\n";
    }
    std::filesystem::remove_all("exams");
    WritePaper(
        kComposed, count,
        "方案: 实验学校二〇二七学年第一学期期末质量检测数学试卷\n学段: " +
            paper.level +
            "\n版本: A\n版本数: 2\n种子: 7\n"
            "版式: 试卷\n纸张: A4\n学校: 实验学校\n限时: 90分钟\n",
        body);
    for (const std::string layout : {"exam", "drill"}) {
      for (const std::string size : {"A4", "A3"}) {
        SCOPED_TRACE(paper.level + " " + layout + " " + size);
        const std::vector<std::string> choices = {"--layout", layout, "--paper",
                                                  size};
        std::vector<std::string> pupil = {"张三1", "-o", "pupil.pdf"};
        std::vector<std::string> teacher = {"张三1", "--teacher", "-o",
                                            "teacher.pdf"};
        pupil.insert(pupil.end(), choices.begin(), choices.end());
        teacher.insert(teacher.end(), choices.begin(), choices.end());
        ASSERT_EQ(Run(pupil).exit_code, 0);
        ASSERT_EQ(Run(teacher).exit_code, 0);
        ExpectTeacherLiesOverPupils(scratch_.path() + "/pupil.pdf",
                                    scratch_.path() + "/teacher.pdf");
      }
    }
  }
}

// A paper of 竖式 sections, of every operator, and a section of 口算: the
// teacher's edition, which works each 竖式 out in red in the room the
// pupils' paper leaves under it, lies over the pupils' paper page for page
// in every layout and on each paper size.
TEST_F(PrintLayoutTest, TeacherEditionOfVerticalWorkingLiesOverThePupils) {
  const std::vector<std::string> vertical = {
      "345 + 278 = ?", "1000 - 1 = ?",  "23 * 45 = ?",  "123 * 40 = ?",
      "612 / 6 = ?",   "44 / 6 = ?……?", "756 / 36 = ?", "9 * 7 = ?"};
  std::string body = "一、口算（每题2分，共8分）\n\n";
  int number = 0;
  for (const std::string question :
       {"12 + 7 = ?", "45 / 5 = ?", "17 / 5 = ?……?", "□ + 5 = 12"}) {
    body += "第" + std::to_string(++number) + "题: " + question + "\n\n";
  }
  body += "二、竖式计算（每题4分，共96分）\n\n";
  for (int i = 0; i < 24; ++i) {
    body += "第" + std::to_string(++number) +
            "题: " + vertical[static_cast<std::size_t>(i) % vertical.size()] +
            "\n\n";
  }
  WritePaper(kComposed, number,
             "方案: 三年级竖式计算\n学段: 小学\n版本: A\n种子: 7\n"
             "版式: 试卷\n纸张: A4\n算式: 横式 竖式\n",
             body);
  for (const std::string layout : {"exam", "drill"}) {
    for (const std::string size : {"A4", "A3"}) {
      SCOPED_TRACE(layout + " " + size);
      ASSERT_EQ(
          Run({"张三1", "-o", "pupil.pdf", "--layout", layout, "--paper", size})
              .exit_code,
          0);
      ASSERT_EQ(Run({"张三1", "--teacher", "-o", "teacher.pdf", "--layout",
                     layout, "--paper", size})
                    .exit_code,
                0);
      ExpectTeacherLiesOverPupils(scratch_.path() + "/pupil.pdf",
                                  scratch_.path() + "/teacher.pdf");
    }
  }
  // The pupils' paper asks each 竖式 without its answer or working.
  ASSERT_EQ(Run({"张三1", "-o", "pupil.pdf"}).exit_code, 0);
  const std::string pupils = PdfText("pupil.pdf");
  std::string missing;
  EXPECT_TRUE(InOrder(pupils, {"5．345 + 278 =", "6．1000 − 1 ="}, &missing))
      << missing << "\n"
      << pupils;
  EXPECT_EQ(pupils.find("623"), std::string::npos) << pupils;
}

// The key of a paper of one 竖式 question as the PDF's own text boxes place
// it: `picture` is each row of the working on a grid, a column to a
// character, "." where a column is empty; the signs as the programmer
// notation writes them; a long division's divisor, which is written as a
// number close to the bracket rather than in the columns, before a "|".
struct WorkingCase {
  std::string question;
  std::string answer;
  std::vector<std::string> picture;
};

// The school sign of what a picture writes as '+', '-' or '*'.
std::string SchoolCharacter(char c) {
  switch (c) {
    case '-':
      return "−";
    case '*':
      return "×";
    default:
      return std::string(1, c);
  }
}

// The key prints every digit of the working in its column: the rows read
// as the exact arithmetic has them, and every word of a row that ends in a
// digit ends where that digit's column does, the columns evenly spaced, so
// that the digits of one place stand at one x.
TEST_F(PrintLayoutTest, KeyPlacesEveryDigitOfAWorkingInItsColumn) {
  const WorkingCase cases[] = {
      {"345 + 278 = ?", "623", {".345", "+278", ".623"}},
      {"1000 - 1 = ?", "999", {".1000", "-...1", "..999"}},
      {"23 * 45 = ?", "1035", {"..23", ".*45", ".115", ".92.", "1035"}},
      {"123 * 40 = ?", "4920", {".123", "*.40", "4920"}},
      {"612 / 6 = ?", "102", {".102", "6|612", ".6..", "..12", "..12", "...0"}},
      {"44 / 6 = ?……?", "7……2", {"..7", "6|44", ".42", "..2"}},
      {"756 / 36 = ?",
       "21",
       {"...21", "36|756", "..72.", "...36", "...36", "....0"}},
  };
  for (const WorkingCase& c : cases) {
    SCOPED_TRACE(c.question);
    std::filesystem::remove_all("exams");
    WritePaper(kComposed, 1,
               "方案: 竖式\n学段: 小学\n版本: A\n种子: 7\n版式: 试卷\n"
               "纸张: A4\n算式: 竖式\n",
               "一、竖式计算\n\n第1题: " + c.question + "\n\n");
    ASSERT_EQ(Run({"张三1", "--key", "-o", "key.pdf"}).exit_code, 0);
    const std::vector<pdf_check::Word> words =
        pdf_check::Words(scratch_.path() + "/key.pdf");
    // The question's line, then the working's rows under it.
    const auto line = std::find_if(
        words.begin(), words.end(),
        [](const pdf_check::Word& word) { return word.text == "1．"; });
    ASSERT_NE(line, words.end());
    std::vector<std::vector<pdf_check::Word>> rows;
    std::string question_line;
    for (auto it = line; it != words.end() && it->page == 1; ++it) {
      if (std::abs(it->y0 - line->y0) < 1) {
        question_line += it->text;
        continue;
      }
      if (it->y0 < line->y0) continue;
      if (rows.empty() || std::abs(it->y0 - rows.back()[0].y0) >= 1) {
        rows.emplace_back();
      }
      rows.back().push_back(*it);
    }
    std::string expression = c.question.substr(0, c.question.find(" = "));
    for (const auto& [ascii, school] :
         {std::pair<std::string, std::string>{"-", "−"},
          {"*", "×"},
          {"/", "÷"},
          {" ", ""}}) {
      for (std::size_t at = expression.find(ascii); at != std::string::npos;
           at = expression.find(ascii)) {
        expression.replace(at, ascii.size(), school);
      }
    }
    EXPECT_EQ(question_line, "1．" + expression + "=" + c.answer);
    ASSERT_GE(rows.size(), c.picture.size());
    // Where each word ending in a digit ends: its column and its x.
    std::vector<std::pair<int, double>> ends;
    for (std::size_t r = 0; r < c.picture.size(); ++r) {
      const std::string& picture = c.picture[r];
      std::vector<int> columns;  // of the row's characters, in order
      std::string expected;
      const std::size_t bar = picture.find('|');
      for (std::size_t i = 0, col = 0; i < picture.size(); ++i) {
        if (picture[i] == '|') continue;
        if (picture[i] != '.') {
          // The divisor's characters have no column.
          columns.push_back(
              bar != std::string::npos && i < bar ? -1 : static_cast<int>(col));
          expected += SchoolCharacter(picture[i]);
        }
        ++col;
      }
      std::sort(rows[r].begin(), rows[r].end(),
                [](const pdf_check::Word& a, const pdf_check::Word& b) {
                  return a.x0 < b.x0;
                });
      std::string read;
      std::size_t characters = 0;
      for (const pdf_check::Word& word : rows[r]) {
        read += word.text;
        characters += static_cast<std::size_t>(
            std::count_if(word.text.begin(), word.text.end(),
                          [](char ch) { return (ch & 0xC0) != 0x80; }));
        const char last = word.text.back();
        if (last >= '0' && last <= '9' && characters <= columns.size() &&
            columns[characters - 1] >= 0) {
          ends.emplace_back(columns[characters - 1], word.x1);
        }
      }
      EXPECT_EQ(read, expected) << "row " << r;
    }
    // One pitch for every pair of columns: x = first + column * pitch.
    ASSERT_FALSE(ends.empty());
    const auto [far_column, far_x] =
        *std::max_element(ends.begin(), ends.end());
    double pitch = 0;
    for (const auto& [column, x] : ends) {
      if (column == far_column) {
        EXPECT_NEAR(x, far_x, 0.5) << "column " << column;
      } else if (pitch == 0) {
        pitch = (far_x - x) / (far_column - column);
        EXPECT_GT(pitch, 5);
      } else {
        EXPECT_NEAR(far_x - x, pitch * (far_column - column), 0.5)
            << "column " << column;
      }
    }
  }
}

// A card of 100 sums and differences within 20, zeros and repeated steps
// allowed, fits one A4 page whatever the draw, in the pupils' edition and
// the teacher's (some draws held a question wide enough to leave only four
// columns, and ran onto a second page).
TEST_F(PrintLayoutTest, HundredQuestionDrillCardFitsOneA4PageForEveryDraw) {
  ASSERT_TRUE(WriteFile("accounts.conf",
                        "张三1 primary " +
                            testing_support::CachedFixtureHash("fixture-zs1") +
                            "\n"));
  ASSERT_TRUE(WriteFile("card.toml",
                        "title = \"二年级 20以内加减法\"\n"
                        "level = \"primary\"\nlayout = \"drill\"\n"
                        "grade = \"二年级\"\n\n[[section]]\n"
                        "heading = \"口算\"\ncount = 100\n"
                        "operators = [\"+\", \"-\"]\nsteps = [1, 1]\n"
                        "operand = [0, 20]\nresult = [0, 20]\n"
                        "trivial = true\n"));
  for (int seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    const ProcessResult composed =
        RunProcess({VARNETH_PAPERS_BINARY, "compose", "张三1", "card.toml",
                    "--seed", std::to_string(seed), "--allow-repeats"},
                   "", scratch_.path());
    ASSERT_EQ(composed.exit_code, 0) << composed.err;
    const std::string stamp =
        std::filesystem::path(composed.out.substr(0, composed.out.find('\n')))
            .stem()
            .string();
    for (const bool teacher : {false, true}) {
      std::vector<std::string> args = {"张三1", stamp, "-o", "card.pdf"};
      if (teacher) args.push_back("--teacher");
      ASSERT_EQ(Run(args).exit_code, 0);
      const std::string path = scratch_.path() + "/card.pdf";
      EXPECT_EQ(pdf_check::PageCount(path), 1)
          << (teacher ? "teacher's edition" : "pupils' paper");
      // No question wraps: each "=" stands on the line of the number
      // before it.
      const std::vector<pdf_check::Word> words = pdf_check::Words(path);
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i].text == "=") {
          EXPECT_NEAR(words[i].y0, words[i - 1].y0, 1) << words[i - 1].text;
        }
      }
    }
  }
}

// A drill card grows to fill its page up to the size comfortable for its
// grade: 30 questions for 一二年级 with blanks of at least 15 mm in rows at
// least 12 mm apart, reaching down the page; on A3 in both halves, each
// half's first row level with the other's. Either the date is printed or
// the pupil has a 日期 field, never both.
TEST_F(PrintLayoutTest, DrillCardFillsThePageAtTheSizeOfItsGrade) {
  constexpr double kMm = 72.0 / 25.4;
  struct Case {
    std::string grade;
    int count;
    std::string paper;
    double blank_mm;  // at least
    double pitch_mm;  // at least
  };
  const Case cases[] = {{"一年级", 30, "A4", 15, 12},
                        {"二年级", 30, "A4", 15, 12},
                        {"一年级", 30, "A3", 15, 12},
                        {"四年级", 30, "A4", 12, 10},
                        {"二年级", 60, "A3", 12, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grade + " " + std::to_string(c.count) + " " + c.paper);
    std::filesystem::remove_all("exams");
    std::string body = "一、口算\n\n";
    for (int i = 1; i <= c.count; ++i) {
      body += "第" + std::to_string(i) + "题: " + std::to_string(i % 9 + 1) +
              (i % 2 == 0 ? " + " : " - ") + std::to_string(i % 7) + " = ?\n\n";
    }
    WritePaper(kComposed, c.count,
               "方案: 口算卡\n学段: 小学\n版本: A\n版本数: 1\n种子: 7\n"
               "版式: 口算卡\n纸张: " +
                   c.paper + "\n年级: " + c.grade + "\n",
               body);
    ASSERT_EQ(Run({"张三1", "-o", "card.pdf"}).exit_code, 0);
    const std::string path = scratch_.path() + "/card.pdf";
    ASSERT_EQ(pdf_check::PageCount(path), 1);
    std::vector<pdf_check::Word> blanks;
    for (const pdf_check::Word& word : pdf_check::Words(path)) {
      if (word.text.size() >= 3 &&
          word.text.find_first_not_of('_') == std::string::npos) {
        blanks.push_back(word);
      }
    }
    ASSERT_EQ(blanks.size(), static_cast<std::size_t>(c.count));
    const bool a3 = c.paper == "A3";
    const double page_width = a3 ? 1190.55 : 595.28;
    std::vector<double> left_rows;
    std::vector<double> right_rows;
    double lowest = 0;
    for (const pdf_check::Word& blank : blanks) {
      EXPECT_GE(blank.x1 - blank.x0, c.blank_mm * kMm);
      std::vector<double>& rows =
          blank.x0 < page_width / 2 ? left_rows : right_rows;
      if (std::none_of(rows.begin(), rows.end(),
                       [&](double y) { return std::abs(y - blank.y0) < 1; })) {
        rows.push_back(blank.y0);
      }
      lowest = std::max(lowest, blank.y1);
    }
    std::sort(left_rows.begin(), left_rows.end());
    for (std::size_t i = 1; i < left_rows.size(); ++i) {
      EXPECT_GE(left_rows[i] - left_rows[i - 1], c.pitch_mm * kMm);
    }
    // The rows reach down the page, past three quarters of its height.
    EXPECT_GT(lowest, 0.75 * 841.89);
    if (a3) {
      ASSERT_FALSE(right_rows.empty());
      std::sort(right_rows.begin(), right_rows.end());
      EXPECT_NEAR(right_rows[0], left_rows[0], 0.5);
      EXPECT_LE(std::abs(static_cast<int>(left_rows.size()) -
                         static_cast<int>(right_rows.size())),
                1);
    }
    // No date chosen: the 日期 field and no date; a date chosen: the date
    // and no field.
    std::string text = PdfText("card.pdf");
    EXPECT_NE(text.find("日期____"), std::string::npos) << text;
    EXPECT_EQ(text.find("2026年12月"), std::string::npos) << text;
    ASSERT_EQ(
        Run({"张三1", "--date", "2027-03-02", "-o", "card.pdf"}).exit_code, 0);
    text = PdfText("card.pdf");
    EXPECT_EQ(text.find("日期____"), std::string::npos) << text;
    EXPECT_NE(text.find("2027年3月2日"), std::string::npos) << text;
  }
}

// An exam without a section that sets its room gives questions of two
// or more operators room to work under their row, and questions of one
// operator none: the first row of each paper below is as tall as its
// questions ask.
TEST_F(PrintLayoutTest, ExamGivesRoomToWorkToQuestionsOfTwoOperatorsOrMore) {
  struct Case {
    std::string first;  // the first question; the others have one operator
    bool room;
  };
  const Case cases[] = {
      {"20 + 31 = ?", false},
      {"2 + 5 - 1 = ?", true},
      {"12 / 4 * 3 = ?", true},
      {"60 - 8 * 7 + 2 = ?", true},
  };
  double plain_gap = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    WritePaper(kStamp, 4, "",
               "第1题: " + c.first +
                   "\n\n第2题: 7 * 8 = ?\n\n"
                   "第3题: 9 - 3 = ?\n\n第4题: 6 + 2 = ?\n\n");
    ASSERT_EQ(Run({"张三1", "--layout", "exam", "-o", "exam.pdf"}).exit_code,
              0);
    double first_row = -1;
    double second_row = -1;
    for (const pdf_check::Word& word : pdf_check::Words(
             std::filesystem::current_path().string() + "/exam.pdf")) {
      if (word.text == "1．") first_row = word.y0;
      if (word.text == "3．") second_row = word.y0;
    }
    ASSERT_GT(first_row, 0);
    ASSERT_GT(second_row, first_row);
    const double gap = second_row - first_row;
    if (!c.room) {
      plain_gap = gap;
      continue;
    }
    ASSERT_GT(plain_gap, 0);
    EXPECT_GE(gap - plain_gap, 10 * 72.0 / 25.4);
  }
}

TEST_F(PrintLayoutTest, ConsolePaperKeepsItsListUnlessALayoutIsAsked) {
  WriteConsolePaper();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::string absent;
    std::string page_size;
  };
  const Case cases[] = {
      {{"张三1", "-o", "list.pdf"},
       {"小学数学练习", "班级：________ 姓名：________", "2026年12月22日 共3题",
        "1． 1 + 2 =\n", "2． 7 × 8 =\n", "第 1 页 / 共 1 页"},
       "=____",
       "595.28 x 841.89 pts (A4)"},
      {{"张三1", "--layout", "drill", "-o", "drill.pdf"},
       {"小学数学练习", "姓名____ 班级____", "1 + 2 = ___", "7 × 8 = ___",
        "第 1 页（共 1 页）"},
       "1．",
       "595.28 x 841.89 pts (A4)"},
      {{"张三1", "--layout", "exam", "--paper", "A3", "-o", "exam.pdf"},
       {"小学数学练习", "题号 总分", "得分", "1． 1 + 2 = ________",
        "第 1 页（共 1 页）"},
       "满分",
       "1190.55 x 841.89 pts (A3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string path = c.args.back();
    const std::string text = PdfText(path);
    std::string missing;
    EXPECT_TRUE(InOrder(text, c.lines, &missing))
        << "missing " << missing << " in\n"
        << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    EXPECT_NE(
        pdf_check::Info(std::filesystem::current_path().string() + "/" + path)
            .find(c.page_size),
        std::string::npos);
  }
}

TEST_F(PrintLayoutTest, UsageErrorsOfTheLayoutOptionsExit2AndWriteNothing) {
  WriteConsolePaper();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"张三1", "--layout"},
       "错误：--layout 后面应为 drill（口算卡）或 exam（试卷）: \n"},
      {{"张三1", "--layout", "poster"},
       "错误：--layout 后面应为 drill（口算卡）或 exam（试卷）: poster\n"},
      {{"张三1", "--layout", "drill", "--layout", "exam"},
       "错误：--layout 只能给出一次\n"},
      {{"张三1", "--paper", "A5"}, "错误：--paper 后面应为 A4 或 A3: A5\n"},
      {{"张三1", "--paper", "A3", "--paper", "A4"},
       "错误：--paper 只能给出一次\n"},
      {{"张三1", "--date", "2027-02-29"},
       "错误：--date 后面应为日期，如 2027-01-08: 2027-02-29\n"},
      {{"张三1", "--date", "1900-02-29"},
       "错误：--date 后面应为日期，如 2027-01-08: 1900-02-29\n"},
      {{"张三1", "--date", "2027-1-8"},
       "错误：--date 后面应为日期，如 2027-01-08: 2027-1-8\n"},
      {{"张三1", "--date", "2028-02-29", "--date", "2027-01-08"},
       "错误：--date 只能给出一次\n"},
      {{"张三1", "--key", "--teacher"},
       "错误：--key 与 --teacher 只能选一个\n"},
      {{"张三1", "--docx", "-o", "paper.pdf"},
       "错误：--docx 生成 Word 文件，输出文件名不能以 .pdf 结尾: paper.pdf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.message + "用法见 varneth-papers --help\n");
    EXPECT_EQ(result.exit_code, 2);
  }
  EXPECT_EQ(ListDirectory("exams/zhangsan1"),
            std::vector<std::string>{std::string(kStamp) + ".txt"});
  // A leap day is a date: of a year divisible by 4, and of a century
  // divisible by 400.
  for (const std::string year : {"2028", "2000"}) {
    EXPECT_EQ(
        Run({"张三1", "--date", year + "-02-29", "-o", "leap.pdf"}).exit_code,
        0)
        << year;
    EXPECT_NE(PdfText("leap.pdf").find(year + "年2月29日共3题"),
              std::string::npos)
        << year;
  }
}

// A question no page can hold is refused by its number, with nothing
// written, whatever the edition.
TEST_F(PrintLayoutTest, QuestionTallerThanAPageIsRefusedAndNothingWritten) {
  std::string huge;
  // 2000 factors of 11 characters each make a question of about 22,000 characters. It stands
  // third, after two short ones, so the message has to find the right number.
  for (int i = 0; i < 2000; ++i) huge += "sqrt(99) * ";
  WritePaper(
      kStamp, 3, "",
      "第1题: 1 + 2 = ?\n\n第2题: 3 + 4 = ?\n\n第3题: " + huge + "1 = ?\n\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"张三1"},
        std::vector<std::string>{"张三1", "--key"},
        std::vector<std::string>{"张三1", "-o", "-"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.out, "");
    // The message quotes the first 40 characters of the question: three times the 11 of "sqrt(99)
    // * " and then the 7 of "sqrt(99", followed by the ellipsis.
    EXPECT_EQ(result.err,
              "错误：第3题太长，一页纸放不下，无法打印：sqrt(99) * sqrt(99) * "
              "sqrt(99) * sqrt(99…\n");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(ListDirectory("exams/zhangsan1"),
              std::vector<std::string>{std::string(kStamp) + ".txt"});
  }
}

}  // namespace
