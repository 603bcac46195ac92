// PaperPrinter's PDF as a reader sees it through poppler-utils: page size and
// count, embedded fonts, the text in reading order, page by page, and the
// rendered pages.

#include "print/paper_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf_check.h"
#include "print/school_typography.h"
#include "test_support.h"

namespace {

using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr char kInfoLine[] =
    "班级：________ 姓名：________ 学号：________ 得分：________";
constexpr double kPointsPerMm = 72.0 / 25.4;

// Questions of all three levels, longest forms included.
const std::vector<std::string> kQuestions = {
    "12 * sqrt(42) - 5^2 / tan(30°) = ?",
    "23 + 5 * 7 = ?",
    "sqrt(100) * sqrt(100) * sqrt(100) * sqrt(100) * sqrt(100) = ?",
    "tan(90°) / cos(90°) - sin(90°) * tan(45°) + cos(60°) = ?",
    "100 / 100 - 100 * 100 + 100 = ?",
    "7^2 - 10^2 = ?",
};

// A paper as the console saves it: one untitled section of `questions`,
// each with the answer of the same index (the pupils' paper: none).
LaidOutPaper ListPaper(const std::vector<std::string>& questions,
                       const std::vector<std::string>& answers = {}) {
  LaidOutPaper paper;
  paper.level_name = "高中";
  paper.stamp = "20261222_024024";
  paper.date = "2026年12月22日";
  paper.edition = answers.empty() ? PrintEdition::kPupil : PrintEdition::kKey;
  paper.sections.emplace_back();
  for (std::size_t i = 0; i < questions.size(); ++i) {
    LaidOutQuestion question;
    question.number = static_cast<int>(i + 1);
    question.text = questions[i];
    question.answer = i < answers.size() ? answers[i] : "";
    paper.sections[0].questions.push_back(question);
  }
  return paper;
}

std::vector<std::string> Repeat(const std::vector<std::string>& questions,
                                std::size_t count) {
  std::vector<std::string> repeated;
  for (std::size_t i = 0; i < count; ++i) {
    repeated.push_back(questions[i % questions.size()]);
  }
  return repeated;
}

class PaperPrinterTest : public testing::Test {
 protected:
  // Prints `paper` into pdf_path_; fails the test when printing fails.
  void Print(const LaidOutPaper& paper) {
    std::string pdf;
    std::string error;
    ASSERT_TRUE(printer_.Print(paper, &pdf, &error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_TRUE(pdf.starts_with("%PDF-"));
    ASSERT_TRUE(WriteFile(pdf_path_, pdf));
  }

  static LaidOutPaper Paper(std::size_t count, bool answer_sheet = false,
                            const std::string& answer = "43 + √42 ≈ 49.48") {
    LaidOutPaper paper = ListPaper(Repeat(kQuestions, count));
    if (answer_sheet) {
      paper.edition = PrintEdition::kKey;
      for (LaidOutQuestion& question : paper.sections[0].questions) {
        question.answer = answer;
      }
    }
    return paper;
  }

  ScopedTempDir scratch_;
  const std::string pdf_path_ = scratch_.path() + "/paper.pdf";
  PaperPrinter printer_;
};

TEST_F(PaperPrinterTest, FontWithChineseGlyphsIsInstalled) {
  std::string error;
  EXPECT_TRUE(printer_.CheckFont(&error)) << error;
}

TEST_F(PaperPrinterTest, ThirtyQuestionsFillTwoA4PagesWithTheFontEmbedded) {
  Print(Paper(30));
  EXPECT_NE(pdf_check::Info(pdf_path_).find(
                "Page size:       595.28 x 841.89 pts (A4)"),
            std::string::npos)
      << pdf_check::Info(pdf_path_);
  EXPECT_EQ(pdf_check::PageCount(pdf_path_), 2);
  // Below the two header lines, one line per font: each a Noto CJK font,
  // embedded as a subset.
  const std::string fonts = pdf_check::Fonts(pdf_path_);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < fonts.size(); start = end + 1) {
    end = fonts.find('\n', start);
    lines.push_back(fonts.substr(start, end - start));
  }
  ASSERT_GE(lines.size(), 3u) << fonts;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    EXPECT_NE(lines[i].find("+NotoSerifCJK"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(" yes yes yes "), std::string::npos) << lines[i];
  }
}

TEST_F(PaperPrinterTest, ReadsInOrderInSchoolNotation) {
  LaidOutPaper paper = Paper(3);
  paper.level_name = "初中";
  paper.date = "2026年3月5日";
  Print(paper);
  const std::string text = pdf_check::Text(pdf_path_);
  std::string missing;
  EXPECT_TRUE(pdf_check::InOrder(
      text,
      {"初中数学练习\n", kInfoLine, "2026年3月5日 共3题",
       // The raised 2 of 5² is read as a plain 2 after the 5.
       "1． 12 × √42 − 52 ÷ tan 30° =\n", "2． 23 + 5 × 7 =\n",
       "3．√100 × √100 × √100 × √100 × √100 =\n", "第1页/共1页"},
      &missing))
      << "missing " << missing << " in\n"
      << text;
  EXPECT_EQ(text.find("sqrt"), std::string::npos);
  EXPECT_EQ(text.find('*'), std::string::npos);
  EXPECT_EQ(text.find('?'), std::string::npos);
}

TEST_F(PaperPrinterTest, TitleFollowsTheLevelAndMarksTheAnswerSheet) {
  struct Case {
    const char* level;
    bool answer_sheet;
    const char* title;
  };
  for (const Case& c : {Case{"小学", false, "小学数学练习\n"},
                        Case{"初中", false, "初中数学练习\n"},
                        Case{"高中", false, "高中数学练习\n"},
                        Case{"小学", true, "小学数学练习（参考答案）\n"},
                        Case{"高中", true, "高中数学练习（参考答案）\n"}}) {
    LaidOutPaper paper = Paper(2, c.answer_sheet);
    paper.level_name = c.level;
    Print(paper);
    const std::string text = pdf_check::Text(pdf_path_);
    EXPECT_TRUE(text.starts_with(std::string(" ") + c.title) ||
                text.starts_with(c.title))
        << text;
    // pdfinfo aligns its values; the title is the rest of its line.
    const std::string info = pdf_check::Info(pdf_path_);
    const std::size_t line = info.find("Title:");
    ASSERT_NE(line, std::string::npos) << info;
    const std::size_t value = info.find_first_not_of(' ', line + 6);
    EXPECT_EQ(info.substr(value, info.find('\n', value) + 1 - value), c.title);
  }
}

TEST_F(PaperPrinterTest, AnswerSheetSetsEachAnswerAfterItsQuestion) {
  std::vector<std::string> questions = Repeat(kQuestions, 4);
  questions[2] = "sin(1°) - 3 = ?";
  const LaidOutPaper paper = ListPaper(
      questions, {"-25√3 + 12√42 ≈ 34.47", "58", "≈ -2.98", "无意义"});
  Print(paper);
  const std::string text = pdf_check::Text(pdf_path_);
  std::string missing;
  // A decimal-only answer stands as "≈ value" after the question.
  EXPECT_TRUE(pdf_check::InOrder(
      text,
      {"1． 12 × √42 − 52 ÷ tan 30° = −25√3 + 12√42 ≈ 34.47\n",
       "2． 23 + 5 × 7 = 58\n", "3． sin 1° − 3 ≈ −2.98\n",
       "4． tan 90° ÷ cos 90° − sin 90° × tan 45° + cos 60° = 无意义\n",
       "第1页/共1页"},
      &missing))
      << "missing " << missing << " in\n"
      << text;
}

// A long answer sheet: every question lies whole on one page, the pages
// follow one another in number order, and each page has its own footer.
TEST_F(PaperPrinterTest, LongAnswerSheetSpansPagesWithoutSplittingAQuestion) {
  const std::string answer = "-73/76 + 2√3/3 - 45√93 ≈ -432.77";
  const LaidOutPaper paper = Paper(30, true, answer);
  Print(paper);
  const int pages = pdf_check::PageCount(pdf_path_);
  ASSERT_GE(pages, 2);
  int next_number = 1;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = "\n" + pdf_check::Text(pdf_path_, page, page);
    auto starts_a_line = [&](int number) {
      const std::string label = std::to_string(number) + "．";
      return text.find("\n" + label) != std::string::npos ||
             text.find("\n " + label) != std::string::npos;
    };
    int on_page = 0;
    while (next_number <= 30 && starts_a_line(next_number)) {
      ++next_number;
      ++on_page;
    }
    EXPECT_GT(on_page, 0) << "page " << page << ":\n" << text;
    // The answer ends the question, so a question split across pages would
    // leave its number on one page and its last answer on the next.
    std::size_t answers = 0;
    for (std::size_t at = text.find("≈ −432.77"); at != std::string::npos;
         at = text.find("≈ −432.77", at + 1)) {
      ++answers;
    }
    EXPECT_EQ(answers, static_cast<std::size_t>(on_page)) << text;
    EXPECT_NE(text.find("第" + std::to_string(page) + "页/共" +
                        std::to_string(pages) + "页"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(next_number, 31);
}

// Renders every page of pdf_path and checks that each shows ink and none
// in the 20 mm band at its edges, and that the ink of the paper reaches
// that band on every side (within kMarginSlackMm): margins wider than
// promised fail as narrower ones do.
constexpr double kMarginMm = 20;
constexpr double kMarginSlackMm = 3;

void ExpectInkOnlyInsideTheMargins(const std::string& pdf_path) {
  const int pages = pdf_check::PageCount(pdf_path);
  ASSERT_GE(pages, 1);
  const int margin = static_cast<int>(kMarginMm * kPointsPerMm);
  const int slack = static_cast<int>(kMarginSlackMm * kPointsPerMm);
  // The ink's extremes over all pages: left, top, right, bottom.
  int left = 1 << 20;
  int top = 1 << 20;
  int right = -1;
  int bottom = -1;
  pdf_check::GreyPage grey;
  for (int page = 1; page <= pages; ++page) {
    ASSERT_TRUE(pdf_check::Render(pdf_path, page, &grey)) << page;
    // 595.28 x 841.89 points, rounded up or down to whole pixels.
    ASSERT_NEAR(grey.width, 595, 1);
    ASSERT_NEAR(grey.height, 842, 1);
    int ink = 0;
    int ink_outside = 0;
    for (int y = 0; y < grey.height; ++y) {
      for (int x = 0; x < grey.width; ++x) {
        if (grey.pixels[static_cast<std::size_t>(y * grey.width + x)] == 255) {
          continue;
        }
        ++ink;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        if (x < margin || y < margin || x >= grey.width - margin ||
            y >= grey.height - margin) {
          ++ink_outside;
        }
      }
    }
    EXPECT_GT(ink, 100) << "page " << page << " looks empty";
    EXPECT_EQ(ink_outside, 0) << "page " << page;
  }
  EXPECT_LE(left, margin + slack);
  EXPECT_LE(top, margin + slack);
  EXPECT_GE(right, grey.width - margin - slack);
  EXPECT_GE(bottom, grey.height - margin - slack);
}

TEST_F(PaperPrinterTest, PagesRenderWithNothingInTheMargins) {
  for (bool answer_sheet : {false, true}) {
    SCOPED_TRACE(answer_sheet);
    Print(Paper(30, answer_sheet, "-73/76 + 2√3/3 - 45√93 ≈ -432.77"));
    ASSERT_GE(pdf_check::PageCount(pdf_path_), 2);
    ExpectInkOnlyInsideTheMargins(pdf_path_);
  }
}

// A paper file edited by hand may hold any line: bytes that are not UTF-8,
// an unclosed root, an empty question, one of many lines. They print as
// written (bad bytes as U+FFFD), a long one wrapped, and still nothing
// reaches into the margins.
TEST_F(PaperPrinterTest, LinesOutsideTheGrammarPrintWithinThePage) {
  std::string long_question;
  for (int i = 0; i < 150; ++i) long_question += "sqrt(99) * ";
  const LaidOutPaper paper =
      ListPaper({"1 + \xff\xfe"
                 "2 = ?",
                 "sqrt(\xe2\x88 = ?", "", long_question + "1 = ?", "3 * 3 = ?"},
                {"\xc3", "无法计算", "无法计算", "无法计算", "9"});
  Print(paper);
  const std::string text = pdf_check::Text(pdf_path_);
  std::string missing;
  EXPECT_TRUE(pdf_check::InOrder(
      text,
      {"1． 1 + \uFFFD\uFFFD2 = \uFFFD\n", "2． sqrt(\uFFFD\uFFFD = 无法计算\n",
       "3． = 无法计算\n", "4．√99 × √99 × ", "5． 3 × 3 = 9\n"},
      &missing))
      << "missing " << missing << " in\n"
      << text;
  // Every one of the 150 roots is printed, none cut off.
  std::size_t roots = 0;
  for (std::size_t at = text.find("√99"); at != std::string::npos;
       at = text.find("√99", at + 1)) {
    ++roots;
  }
  EXPECT_EQ(roots, 150u);
  ExpectInkOnlyInsideTheMargins(pdf_path_);
}

// A question taller than a page is refused, naming it, rather than cut.
TEST_F(PaperPrinterTest, QuestionTallerThanAPageIsRefused) {
  std::string huge;
  for (int i = 0; i < 1500; ++i) huge += "sqrt(99) * ";
  for (bool answer_sheet : {false, true}) {
    std::vector<std::string> questions = Repeat(kQuestions, 3);
    questions.insert(questions.begin() + 1, huge + "1 = ?");
    const LaidOutPaper paper =
        answer_sheet ? ListPaper(questions, std::vector<std::string>(4, "9"))
                     : ListPaper(questions);
    std::string pdf = "stale";
    std::string error;
    EXPECT_FALSE(printer_.Print(paper, &pdf, &error));
    EXPECT_EQ(pdf, "");
    EXPECT_EQ(error,
              "错误：第2题太长，一页纸放不下，无法打印：sqrt(99) * sqrt(99) "
              "* sqrt(99) * sqrt(99…");
  }
}

// ---- Questions of the whole notation. ----

std::string WithoutBlanks(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\n') kept += c;
  }
  return kept;
}

// The words of `words` named `text` that stand above the footer, which
// opens with "第".
std::vector<pdf_check::Word> Named(const std::vector<pdf_check::Word>& words,
                                   const std::string& text) {
  double footer = 1e9;
  for (const pdf_check::Word& word : words) {
    if (word.text == "第") footer = std::min(footer, word.y0);
  }
  std::vector<pdf_check::Word> named;
  for (const pdf_check::Word& word : words) {
    if (word.text == text && word.y1 < footer) named.push_back(word);
  }
  return named;
}

// The one word `text` of the body; a test failure when there is not one.
pdf_check::Word Only(const std::vector<pdf_check::Word>& words,
                     const std::string& text) {
  const std::vector<pdf_check::Word> named = Named(words, text);
  EXPECT_EQ(named.size(), 1u) << text;
  return named.empty() ? pdf_check::Word{} : named[0];
}

double Middle(const pdf_check::Word& word) { return (word.y0 + word.y1) / 2; }

// `top` stands over `bottom`: wholly above it, the two overlapping across.
bool StandsOver(const pdf_check::Word& top, const pdf_check::Word& bottom) {
  return top.y1 <= bottom.y0 + 1 && top.x0 < bottom.x1 && bottom.x0 < top.x1;
}

// Every sign in school notation, read in order: × ÷ and the minus sign,
// negative numbers in their brackets, bars of absolute values, angles,
// lg, coefficients without ×, x in an equation with room for its solution,
// brackets nested as ( ) in [ ] in { }.
TEST_F(PaperPrinterTest, QuestionsOfTheWholeNotationReadInSchoolNotation) {
  LaidOutPaper paper = ListPaper({
      "3.25 + 0.5 * 2 = ?",
      "3 - (-7) / 2 = ?",
      "abs(-5) - abs(3 - 7) = ?",
      "sin(150°) + cos(-60°) * tan(45°) = ?",
      "lg(100) - 2sqrt(3) * 3 = ?",
      "3 * (x - 2) = x + 4",
      "-2 * x + 3 * (-2) = 6",
      "□ + 5 = 12",
      "17 / 5 = ?……?",
      "2 * (40 - (3 + (6 - 2)) * 5) = ?",
  });
  for (LaidOutQuestion& question : paper.sections[0].questions) {
    question.form = SchoolTypography::FormOf(question.text);
  }
  Print(paper);
  const std::string text = WithoutBlanks(pdf_check::Text(pdf_path_));
  std::string missing;
  EXPECT_TRUE(pdf_check::InOrder(
      text,
      {"1．3.25+0.5×2=", "2．3−(−7)÷2=", "3．|−5|−|3−7|=",
       "4．sin150°+cos(−60°)×tan45°=", "5．lg100−2√3×3=", "6．3(x−2)=x+4x=",
       "7．−2x+3×(−2)=6x=", "8．", "+5=12", "9．17÷5=", "……",
       "10．2×{40−[3+(6−2)]×5}=", "第1页/共1页"},
      &missing))
      << "missing " << missing << " in\n"
      << text;
  const std::string questions = text.substr(0, text.find("第1页"));
  for (const char* programmer : {"*", "/", "-", "sqrt", "abs", "lg(", "?"}) {
    EXPECT_EQ(questions.find(programmer), std::string::npos) << programmer;
  }
}

// A stacked fraction stands over its denominator, the text beside it on
// the line between them; a mixed number's whole part stands before it.
TEST_F(PaperPrinterTest, FractionsInQuestionsAreStacked) {
  Print(ListPaper({"frac(3,4) + 1 = ?", "mixed(6,5,7) = ?"}));
  const std::vector<pdf_check::Word> words = pdf_check::Words(pdf_path_);
  const pdf_check::Word three = Only(words, "3");
  const pdf_check::Word four = Only(words, "4");
  const pdf_check::Word one = Only(words, "1");
  EXPECT_TRUE(StandsOver(three, four));
  EXPECT_GT(Middle(one), Middle(three));
  EXPECT_LT(Middle(one), Middle(four));
  EXPECT_GT(one.x0, three.x1);
  const pdf_check::Word six = Only(words, "6");
  const pdf_check::Word five = Only(words, "5");
  const pdf_check::Word seven = Only(words, "7");
  EXPECT_TRUE(StandsOver(five, seven));
  EXPECT_LT(six.x1, five.x0 + 1);
  EXPECT_GT(Middle(six), Middle(five));
  EXPECT_LT(Middle(six), Middle(seven));
}

// Exponents stand raised after their base, a stacked one too; the base of
// a logarithm is lowered.
TEST_F(PaperPrinterTest, ExponentsAreRaisedAndTheBaseOfALogLowered) {
  Print(ListPaper({"2^(-3) + 8^frac(5,7) = ?", "log(4,9) = ?"}));
  const std::vector<pdf_check::Word> words = pdf_check::Words(pdf_path_);
  const pdf_check::Word two = Only(words, "2");
  const pdf_check::Word minus_three = Only(words, "−3");
  EXPECT_LT(minus_three.y1, two.y1 - 3);
  EXPECT_GE(minus_three.x0, two.x1 - 1);
  const pdf_check::Word eight = Only(words, "8");
  const pdf_check::Word five = Only(words, "5");
  const pdf_check::Word seven = Only(words, "7");
  EXPECT_TRUE(StandsOver(five, seven));
  EXPECT_LT(seven.y1, eight.y1 - 3);
  EXPECT_GE(five.x0, eight.x1 - 1);
  const pdf_check::Word log = Only(words, "log");
  const pdf_check::Word four = Only(words, "4");
  const pdf_check::Word nine = Only(words, "9");
  EXPECT_GT(four.y0, log.y0 + 3);
  EXPECT_GE(four.y1, nine.y1);
  EXPECT_LT(log.x1, four.x0 + 1);
  EXPECT_LT(four.x1, nine.x0 + 1);
}

// The bar of a radical over a stacked fraction reaches over its numerator,
// above it: a row of ink across the numerator's whole box.
TEST_F(PaperPrinterTest, ARadicalOverAFractionHasItsBarAboveIt) {
  Print(ListPaper({"sqrt(frac(1,7)) = ?"}));
  const std::vector<pdf_check::Word> words = pdf_check::Words(pdf_path_);
  const pdf_check::Word one = Only(words, "1");
  EXPECT_TRUE(StandsOver(one, Only(words, "7")));
  pdf_check::GreyPage grey;
  ASSERT_TRUE(pdf_check::Render(pdf_path_, 1, &grey));
  auto inked_across = [&](int y) {
    for (int x = static_cast<int>(one.x0) + 1; x < static_cast<int>(one.x1);
         ++x) {
      if (grey.pixels[static_cast<std::size_t>(y * grey.width + x)] > 230) {
        return false;
      }
    }
    return true;
  };
  // Above the middle of the numerator's box: its ink and the fraction's
  // own bar lie lower.
  bool bar = false;
  for (int y = static_cast<int>(one.y0) - 4; y < static_cast<int>(Middle(one));
       ++y) {
    bar = bar || inked_across(y);
  }
  EXPECT_TRUE(bar);
}

TEST_F(PaperPrinterTest, SamePaperPrintsTheSameBytes) {
  std::string first;
  std::string second;
  std::string error;
  ASSERT_TRUE(printer_.Print(Paper(10), &first, &error));
  ASSERT_TRUE(printer_.Print(Paper(10), &second, &error));
  EXPECT_EQ(first, second);
}

}  // namespace
