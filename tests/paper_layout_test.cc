// The drill and exam layouts, A3 pages and the three editions, as a reader of
// the PDF sees them through poppler-utils: pages, columns, heads, blanks,
// answers, the 密封线, and where the ink lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf_check.h"
#include "print/paper_printer.h"
#include "test_support.h"

namespace {

using pdf_check::Word;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr double kPointsPerMm = 72.0 / 25.4;

LaidOutSection Section(const std::string& heading, int points,
                       const std::vector<std::string>& questions, int* number) {
  LaidOutSection section;
  section.heading = heading;
  section.points = points;
  for (const std::string& text : questions) {
    LaidOutQuestion question;
    question.number = ++*number;
    question.text = text;
    section.questions.push_back(question);
  }
  return section;
}

// 100 short sums and differences, as a 20以内加减法 drill card holds them.
LaidOutPaper DrillPaper() {
  LaidOutPaper paper;
  paper.title = "二年级 20以内加减法";
  paper.level_name = "小学";
  paper.layout = PaperLayout::kDrill;
  paper.date = "2026年12月22日";
  std::vector<std::string> questions;
  for (int i = 0; i < 100; ++i) {
    const int a = 11 + i % 9;
    const int b = 1 + i % 8;
    questions.push_back(std::to_string(a) + (i % 2 == 0 ? " + " : " - ") +
                        std::to_string(b) + " = ?");
  }
  int number = 0;
  paper.sections.push_back(Section("口算", 1, questions, &number));
  return paper;
}

// Three sections of 40 questions in all: sums, quotients and two-step
// questions that get room to work (35 mm), over three A4 pages.
LaidOutPaper ExamPaper() {
  LaidOutPaper paper;
  paper.title = "三年级期末测试";
  paper.level_name = "小学";
  paper.layout = PaperLayout::kExam;
  paper.school = "实验小学";
  paper.grade = "三年级";
  paper.minutes = 60;
  paper.date = "2027年1月8日";
  std::vector<std::string> sums;
  std::vector<std::string> quotients;
  std::vector<std::string> mixed;
  for (int i = 0; i < 20; ++i) {
    sums.push_back(std::to_string(20 + i) + " + " + std::to_string(31 + i) +
                   " = ?");
  }
  for (int i = 0; i < 10; ++i) {
    quotients.push_back(std::to_string(12 + 3 * i) + " / 3 = ?");
    mixed.push_back("(" + std::to_string(2 + i) + " + 5) * 3 - 1 = ?");
  }
  int number = 0;
  paper.sections.push_back(Section("口算", 1, sums, &number));
  paper.sections.push_back(Section("除法", 2, quotients, &number));
  paper.sections.push_back(Section("四则混合运算", 6, mixed, &number));
  paper.sections.back().space_mm = 35;
  return paper;
}

// The paper in its teacher's edition or answer sheet: each question answered
// as the evaluator answers it (a + b, a / 3, (a + 5) * 3 - 1).
LaidOutPaper Answered(LaidOutPaper paper, PrintEdition edition) {
  paper.edition = edition;
  for (LaidOutSection& section : paper.sections) {
    for (LaidOutQuestion& question : section.questions) {
      const std::string& text = question.text;
      int a = 0;
      int b = 0;
      char op = 0;
      if (text[0] == '(') {
        a = std::stoi(text.substr(1));
        question.answer = std::to_string((a + 5) * 3 - 1);
        continue;
      }
      if (std::sscanf(text.c_str(), "%d %c %d", &a, &op, &b) != 3 || b == 0) {
        continue;
      }
      question.answer = std::to_string(op == '+'   ? a + b
                                       : op == '-' ? a - b
                                                   : a / b);
    }
  }
  return paper;
}

// `paper` with a section of the bracketed forms, 求未知数 and 有余数的除法,
// answered as given (empty: unanswered).
LaidOutPaper WithBrackets(LaidOutPaper paper, const std::string& unknown,
                          const std::string& remainder) {
  int number = 40;
  LaidOutSection section =
      Section("填空", 2, {"□ + 5 = 12", "17 / 5 = ?……?"}, &number);
  section.questions[0].form = QuestionForm::kUnknown;
  section.questions[0].answer = unknown;
  section.questions[1].form = QuestionForm::kRemainder;
  section.questions[1].answer = remainder;
  paper.sections.push_back(section);
  return paper;
}

std::vector<Word> WordsOn(const std::vector<Word>& words, int page) {
  std::vector<Word> on;
  for (const Word& word : words) {
    if (word.page == page) on.push_back(word);
  }
  return on;
}

std::vector<Word> WordsNamed(const std::vector<Word>& words,
                             const std::string& text) {
  std::vector<Word> named;
  for (const Word& word : words) {
    if (word.text == text) named.push_back(word);
  }
  return named;
}

// The number of columns the words `words` stand in: clusters of their left
// edges more than `gap` apart.
int Columns(std::vector<Word> words, double gap) {
  std::sort(words.begin(), words.end(),
            [](const Word& a, const Word& b) { return a.x0 < b.x0; });
  int columns = words.empty() ? 0 : 1;
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].x0 - words[i - 1].x0 > gap) ++columns;
  }
  return columns;
}

// Expects that no two word boxes of one page overlap (beyond rounding).
void ExpectNoOverlap(const std::vector<Word>& words) {
  constexpr double kSlack = 0.5;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const Word& a = words[i];
      const Word& b = words[j];
      if (a.page != b.page) continue;
      const bool apart = a.x1 <= b.x0 + kSlack || b.x1 <= a.x0 + kSlack ||
                         a.y1 <= b.y0 + kSlack || b.y1 <= a.y0 + kSlack;
      EXPECT_TRUE(apart) << "page " << a.page << ": \"" << a.text
                         << "\" overlaps \"" << b.text << "\"";
    }
  }
}

// Expects no ink within 20 mm of any edge of any page, but for the
// 密封线, which may come within 8 mm of the left edge of odd pages; and
// ink near the 20 mm line at the top and bottom (margins not wider).
void ExpectInkWithinTheMargins(const std::string& pdf_path, bool seal) {
  const int pages = pdf_check::PageCount(pdf_path);
  ASSERT_GE(pages, 1);
  const int margin = static_cast<int>(20 * kPointsPerMm);
  const int seal_margin = static_cast<int>(8 * kPointsPerMm);
  const int slack = static_cast<int>(3 * kPointsPerMm);
  for (int page = 1; page <= pages; ++page) {
    pdf_check::GreyPage grey;
    ASSERT_TRUE(pdf_check::Render(pdf_path, page, &grey)) << page;
    const int left = seal && page % 2 == 1 ? seal_margin : margin;
    int outside = 0;
    int top = grey.height;
    int bottom = -1;
    int seal_ink = 0;
    for (int y = 0; y < grey.height; ++y) {
      for (int x = 0; x < grey.width; ++x) {
        if (grey.pixels[static_cast<std::size_t>(y * grey.width + x)] == 255) {
          continue;
        }
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        if (x < margin) ++seal_ink;
        if (x < left || y < margin || x >= grey.width - margin ||
            y >= grey.height - margin) {
          ++outside;
        }
      }
    }
    EXPECT_EQ(outside, 0) << "page " << page;
    EXPECT_LE(top, margin + slack) << "page " << page;
    EXPECT_GE(bottom, grey.height - margin - slack) << "page " << page;
    // The 密封线 is drawn on odd pages only, and drawn there.
    if (seal) {
      EXPECT_EQ(seal_ink > 100, page % 2 == 1) << "page " << page;
    }
  }
}

class PaperLayoutTest : public testing::Test {
 protected:
  void Print(const LaidOutPaper& paper) {
    std::string pdf;
    std::string error;
    ASSERT_TRUE(printer_.Print(paper, &pdf, &error)) << error;
    ASSERT_TRUE(WriteFile(pdf_path_, pdf));
  }

  ScopedTempDir scratch_;
  const std::string pdf_path_ = scratch_.path() + "/paper.pdf";
  PaperPrinter printer_;
};

TEST_F(PaperLayoutTest, DrillOfAHundredShortQuestionsFillsOnePageInColumns) {
  Print(DrillPaper());
  EXPECT_NE(pdf_check::Info(pdf_path_).find(
                "Page size:       595.28 x 841.89 pts (A4)"),
            std::string::npos);
  EXPECT_EQ(pdf_check::PageCount(pdf_path_), 1);
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  // The blanks grow with the card (at least the three underscores of the
  // smallest).
  std::vector<Word> blanks;
  for (const Word& word : words) {
    if (word.text.size() >= 3 &&
        word.text.find_first_not_of('_') == std::string::npos) {
      blanks.push_back(word);
    }
  }
  EXPECT_EQ(blanks.size(), 100u);
  EXPECT_EQ(Columns(blanks, 40), 5);
  const std::string text = pdf_check::Text(pdf_path_);
  std::string missing;
  // The card shows its date, so the pupil has no 日期 field to fill in.
  EXPECT_TRUE(pdf_check::InOrder(
      text,
      {"二年级 20以内加减法", "姓名____ 班级____ 用时____ 对题____道",
       "2026年12月22日 共100题", "一、口算（每题1分，共100分）", "11 + 1 = ___",
       "12 − 2 = ___", "第 1 页（共 1 页）"},
      &missing))
      << "missing " << missing << " in\n"
      << text;
  ExpectNoOverlap(words);
  ExpectInkWithinTheMargins(pdf_path_, false);
}

TEST_F(PaperLayoutTest, DrillAnswerSheetIsCompactColumnsWithoutNameLine) {
  Print(Answered(DrillPaper(), PrintEdition::kKey));
  EXPECT_EQ(pdf_check::PageCount(pdf_path_), 1);
  const std::string text = pdf_check::Text(pdf_path_);
  EXPECT_EQ(text.find("___"), std::string::npos) << text;
  EXPECT_EQ(text.find("姓名"), std::string::npos) << text;
  EXPECT_NE(text.find("二年级 20以内加减法（参考答案）"), std::string::npos);
  EXPECT_NE(text.find("11 + 1 = 12 12 − 2 = 10"), std::string::npos) << text;
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  EXPECT_EQ(Columns(WordsNamed(words, "="), 40), 5);
  ExpectNoOverlap(words);
}

TEST_F(PaperLayoutTest, ExamHasHeadsScoreTableAndASealOnOddPages) {
  Print(ExamPaper());
  const int pages = pdf_check::PageCount(pdf_path_);
  ASSERT_GE(pages, 3);
  const std::string first = pdf_check::Text(pdf_path_, 1, 1);
  std::string missing;
  EXPECT_TRUE(pdf_check::InOrder(
      first,
      {"三年级期末测试（满分100分）", "姓名：", "学校：实验小学",
       "年级：三年级", "限时：60分钟", "2027年1月8日", "共40题", "题号", "一",
       "二", "三", "总分", "得分", "一、口算（每题1分，共20分）",
       "1． 20 + 31 = ________"},
      &missing))
      << "missing " << missing << " in\n"
      << first;
  const std::string all = pdf_check::Text(pdf_path_);
  // Every question has its blank, but the ten of two steps: they are worked
  // out step by step (脱式), the steps written under them.
  EXPECT_EQ(WordsNamed(pdf_check::Words(pdf_path_), "________").size(), 30u);
  EXPECT_NE(all.find("二、除法（每题2分，共20分）"), std::string::npos);
  EXPECT_NE(all.find("三、四则混合运算（每题6分，共60分）"), std::string::npos);
  EXPECT_NE(all.find("31． (2 + 5) × 3 − 1"), std::string::npos);
  EXPECT_EQ(all.find("31． (2 + 5) × 3 − 1 ="), std::string::npos);
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const std::string text = pdf_check::Text(pdf_path_, page, page);
    // Every page: the title, the name line and its own footer.
    EXPECT_NE(text.find("三年级期末测试（满分100分）"), std::string::npos);
    EXPECT_NE(text.find("姓名："), std::string::npos);
    EXPECT_NE(text.find("第 " + std::to_string(page) + " 页（共 " +
                        std::to_string(pages) + " 页）"),
              std::string::npos)
        << text;
    // The seal's words stand left of the page's 20 mm margin on odd pages.
    const std::vector<Word> seal = WordsNamed(WordsOn(words, page), "密");
    EXPECT_EQ(seal.size(), page % 2 == 1 ? 1u : 0u);
    for (const Word& word : seal) EXPECT_LT(word.x1, 30 * kPointsPerMm);
  }
  // The score table and the facts are on the first page only.
  EXPECT_EQ(pdf_check::Text(pdf_path_, 2, 2).find("题号"), std::string::npos);
  ExpectNoOverlap(words);
  ExpectInkWithinTheMargins(pdf_path_, true);
}

TEST_F(PaperLayoutTest, ExamLeavesTheSectionsRoomToWorkUnderItsQuestions) {
  Print(ExamPaper());
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  // The tops of the questions' lines: consecutive rows of the last section
  // (its short questions stand two to a row, 31 beside 32 and above 33) lie
  // at least the section's 35 mm apart.
  auto top_of = [&](const std::string& number) {
    const std::vector<Word> found = WordsNamed(words, number);
    return found.empty() ? Word{} : found.front();
  };
  const Word q31 = top_of("31．");
  const Word q33 = top_of("33．");
  ASSERT_EQ(q31.page, q33.page);
  EXPECT_GE(q33.y0 - q31.y1, 35 * kPointsPerMm);
  // Sums of one step have none: their rows are close.
  const Word q1 = top_of("1．");
  const Word q3 = top_of("3．");
  EXPECT_LT(q3.y0 - q1.y1, 8 * kPointsPerMm);
}

// Fifteen questions of several steps, too wide to stand two to a row, with
// 30 mm of room each, as the 四则混合运算 recipe asks: worked out step by
// step, without blanks, and
// spread over their pages so that the last holds its share (the room grew
// for that; it never shrinks below what the section asks).
TEST_F(PaperLayoutTest, StepWorkSpreadsOverItsPages) {
  LaidOutPaper paper;
  paper.title = "四年级 四则混合运算（带括号）";
  paper.level_name = "小学";
  paper.layout = PaperLayout::kExam;
  paper.grade = "四年级";
  paper.date = "2027年1月8日";
  std::vector<std::string> questions;
  for (int i = 0; i < 15; ++i) {
    questions.push_back("(" + std::to_string(912 + i) +
                        " + 128) / (16 * 13) * " + std::to_string(47 + i) +
                        " - 125 + " + std::to_string(3604 + i) + " = ?");
  }
  int number = 0;
  paper.sections.push_back(Section("脱式计算", 6, questions, &number));
  paper.sections.back().space_mm = 30;
  for (const PaperSize size : {PaperSize::kA4, PaperSize::kA3}) {
    SCOPED_TRACE(size == PaperSize::kA4 ? "A4" : "A3");
    paper.paper = size;
    Print(paper);
    const std::vector<Word> words = pdf_check::Words(pdf_path_);
    EXPECT_TRUE(WordsNamed(words, "________").empty());
    EXPECT_TRUE(WordsNamed(words, "=").empty());
    const int pages = pdf_check::PageCount(pdf_path_);
    std::vector<int> on_page(static_cast<std::size_t>(pages));
    std::vector<Word> numbers;
    for (int n = 1; n <= 15; ++n) {
      const std::vector<Word> found =
          WordsNamed(words, std::to_string(n) + "．");
      ASSERT_EQ(found.size(), 1u) << n;
      numbers.push_back(found[0]);
      ++on_page[static_cast<std::size_t>(found[0].page - 1)];
    }
    const int most = *std::max_element(on_page.begin(), on_page.end());
    EXPECT_GE(2 * on_page.back(), most) << testing::PrintToString(on_page);
    // Under each question at least the 30 mm the section asks.
    for (const Word& question : numbers) {
      for (const Word& below : numbers) {
        if (below.page == question.page &&
            std::abs(below.x0 - question.x0) < 1 && below.y0 > question.y1) {
          EXPECT_GE(below.y0 - question.y1, 30 * kPointsPerMm);
        }
      }
    }
  }
}

TEST_F(PaperLayoutTest, TeacherEditionWritesRedAnswersIntoThePupilsPage) {
  Print(ExamPaper());
  const std::vector<Word> pupil_words = pdf_check::Words(pdf_path_);
  const std::string pupil_text = pdf_check::Text(pdf_path_);
  pdf_check::ColourPage pupil;
  ASSERT_TRUE(pdf_check::RenderColour(pdf_path_, 1, &pupil));
  Print(Answered(ExamPaper(), PrintEdition::kTeacher));
  const std::vector<Word> teacher_words = pdf_check::Words(pdf_path_);
  const std::string teacher_text = pdf_check::Text(pdf_path_);
  EXPECT_NE(teacher_text.find("三年级期末测试（满分100分）（教师版）"),
            std::string::npos);
  // 20 + 31 = 51: in the teacher's edition only.
  for (const char* answer : {"1． 20 + 31 = 51", "21． 12 ÷ 3 = 4"}) {
    EXPECT_NE(teacher_text.find(answer), std::string::npos) << answer;
    EXPECT_EQ(pupil_text.find(answer), std::string::npos) << answer;
  }
  // (2 + 5) × 3 − 1, worked out step by step, has "= 20" on the line under
  // it, in the teacher's edition only.
  auto result_under_31 = [](const std::vector<Word>& words) {
    const std::vector<Word> number = WordsNamed(words, "31．");
    if (number.size() != 1) return false;
    const Word& q31 = number[0];
    const std::vector<Word> twenty = WordsNamed(words, "20");
    return std::any_of(twenty.begin(), twenty.end(), [&](const Word& word) {
      return word.page == q31.page && word.y0 >= q31.y1 - 1 &&
             word.y0 < q31.y1 + 10 && word.x0 > q31.x1 && word.x0 < q31.x1 + 30;
    });
  };
  EXPECT_TRUE(result_under_31(teacher_words)) << teacher_text;
  EXPECT_FALSE(result_under_31(pupil_words));
  EXPECT_EQ(pupil_text.find("= 20"), std::string::npos);
  // Every question number stands where it stands on the pupils' paper.
  std::vector<Word> pupil_numbers;
  std::vector<Word> teacher_numbers;
  for (int n = 1; n <= 40; ++n) {
    const std::string label = std::to_string(n) + "．";
    const std::vector<Word> p = WordsNamed(pupil_words, label);
    const std::vector<Word> t = WordsNamed(teacher_words, label);
    ASSERT_EQ(p.size(), 1u) << label;
    ASSERT_EQ(t.size(), 1u) << label;
    EXPECT_EQ(p[0].page, t[0].page) << label;
    EXPECT_NEAR(p[0].x0, t[0].x0, 0.5) << label;
    EXPECT_NEAR(p[0].y0, t[0].y0, 0.5) << label;
  }
  // Red ink on the teacher's page, none on the pupils'.
  pdf_check::ColourPage teacher;
  ASSERT_TRUE(pdf_check::RenderColour(pdf_path_, 1, &teacher));
  auto red_pixels = [](const pdf_check::ColourPage& page) {
    int red = 0;
    for (std::size_t i = 0; i + 2 < page.pixels.size(); i += 3) {
      if (page.pixels[i] > 150 && page.pixels[i + 1] < 90 &&
          page.pixels[i + 2] < 90) {
        ++red;
      }
    }
    return red;
  };
  EXPECT_EQ(red_pixels(pupil), 0);
  EXPECT_GT(red_pixels(teacher), 200);
}

TEST_F(PaperLayoutTest, BracketsAreBlanksThatTakeTheirAnswers) {
  Print(WithBrackets(ExamPaper(), "", ""));
  std::string text = pdf_check::Text(pdf_path_);
  std::erase(text, ' ');
  EXPECT_NE(text.find("四、填空（每题2分，共4分）"), std::string::npos) << text;
  EXPECT_NE(text.find("41．（）+5=12"), std::string::npos) << text;
  EXPECT_NE(text.find("42．17÷5=（）……（）"), std::string::npos) << text;
  // One font, embedded as a subset: blanks, brackets and signs included.
  const std::string fonts = pdf_check::Fonts(pdf_path_);
  std::size_t embedded = 0;
  for (std::size_t at = fonts.find('+'); at != std::string::npos;
       at = fonts.find('+', at + 1)) {
    EXPECT_EQ(fonts.substr(at, 13), "+NotoSerifCJK") << fonts;
    ++embedded;
  }
  EXPECT_EQ(embedded, 1u) << fonts;
  Print(
      WithBrackets(Answered(ExamPaper(), PrintEdition::kTeacher), "7", "3……2"));
  text = pdf_check::Text(pdf_path_);
  std::erase(text, ' ');
  EXPECT_NE(text.find("41．（7）+5=12"), std::string::npos) << text;
  EXPECT_NE(text.find("42．17÷5=（3）……（2）"), std::string::npos) << text;
}

// A table too wide for the page goes on in further bands, every cell
// readable.
TEST_F(PaperLayoutTest, ScoreTableOfManySectionsGoesOnInBands) {
  LaidOutPaper paper = ExamPaper();
  paper.sections.clear();
  int number = 0;
  for (int s = 0; s < 20; ++s) {
    paper.sections.push_back(Section("第" + std::to_string(s + 1) + "部分", 1,
                                     {std::to_string(s) + " + 1 = ?"},
                                     &number));
  }
  Print(paper);
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  ExpectNoOverlap(words);
  const std::vector<Word> totals = WordsNamed(words, "总分");
  ASSERT_EQ(totals.size(), 1u);
  // The last band holds 二十 and 总分, below the first band's 一.
  const std::vector<Word> first = WordsNamed(words, "一");
  const std::vector<Word> last = WordsNamed(words, "二十");
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_GT(last[0].y0, first[0].y1);
  EXPECT_NEAR(last[0].y0, totals[0].y0, 1);
  // 得分 heads each band's second row, and each section head's marking box.
  EXPECT_EQ(WordsNamed(words, "得分").size(), 2u + 20u);
  ExpectInkWithinTheMargins(pdf_path_, true);
}

// Beside each section head of an exam, at its left and level with it, the
// small 得分 | 评卷人 box in which the marker writes the section's score and
// signs; in the pupils' paper and the teacher's edition alike, not on the
// answer sheet, and not on a drill card.
TEST_F(PaperLayoutTest, ExamSectionHeadsCarryTheMarkingBox) {
  const struct {
    PrintEdition edition;
    std::optional<PaperLayout> layout;
    bool boxes;
  } cases[] = {{PrintEdition::kPupil, PaperLayout::kExam, true},
               {PrintEdition::kTeacher, PaperLayout::kExam, true},
               {PrintEdition::kKey, PaperLayout::kExam, false},
               {PrintEdition::kPupil, PaperLayout::kDrill, false}};
  for (const auto& c : cases) {
    LaidOutPaper paper = Answered(ExamPaper(), c.edition);
    paper.layout = c.layout;
    Print(paper);
    const std::vector<Word> words = pdf_check::Words(pdf_path_);
    const std::vector<Word> markers = WordsNamed(words, "评卷人");
    ASSERT_EQ(markers.size(), c.boxes ? 3u : 0u);
    if (!c.boxes) continue;
    ExpectNoOverlap(words);
    for (const char* head :
         {"一、口算（每题1分，共20分）", "二、除法（每题2分，共20分）",
          "三、四则混合运算（每题6分，共60分）"}) {
      SCOPED_TRACE(head);
      const std::vector<Word> found = WordsNamed(words, head);
      ASSERT_EQ(found.size(), 1u);
      // Its box: 得分 and 评卷人 side by side, left of the head, their row
      // within the height of the head's line or just above it.
      const bool boxed =
          std::any_of(markers.begin(), markers.end(), [&](const Word& marker) {
            return marker.page == found[0].page && marker.x1 < found[0].x0 &&
                   marker.y1 > found[0].y0 - 20 && marker.y0 < found[0].y1;
          });
      EXPECT_TRUE(boxed);
    }
  }
}

TEST_F(PaperLayoutTest, A3IsLandscapeInTwoColumns) {
  LaidOutPaper paper = ExamPaper();
  paper.paper = PaperSize::kA3;
  Print(paper);
  EXPECT_NE(pdf_check::Info(pdf_path_).find(
                "Page size:       1190.55 x 841.89 pts (A3)"),
            std::string::npos)
      << pdf_check::Info(pdf_path_);
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  int left = 0;
  int right = 0;
  // The tops of the first questions of each half: level with each other,
  // though the left half opens with the section's head.
  double left_top = 1e9;
  double right_top = 1e9;
  for (const Word& word : WordsOn(words, 1)) {
    if (word.text.ends_with("．") &&
        word.text.size() <= std::string("99．").size()) {
      const bool on_left = word.x0 < 1190.55 / 2;
      (on_left ? left : right) += 1;
      double& top = on_left ? left_top : right_top;
      top = std::min(top, word.y0);
    }
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_NEAR(left_top, right_top, 0.5);
  ExpectNoOverlap(words);
  ExpectInkWithinTheMargins(pdf_path_, true);
}

TEST_F(PaperLayoutTest, AnswersStackTheirFractionsAndMixThemAtPrimaryLevel) {
  LaidOutPaper paper;
  paper.level_name = "小学";
  paper.layout = PaperLayout::kExam;
  paper.edition = PrintEdition::kKey;
  int number = 0;
  paper.sections.push_back(Section("除法", 0, {"45 / 4 = ?"}, &number));
  paper.sections[0].questions[0].answer = "45/4 = 11.25";
  Print(paper);
  const std::vector<Word> words = pdf_check::Words(pdf_path_);
  const std::vector<Word> numerator = WordsNamed(words, "45");
  const std::vector<Word> denominators = WordsNamed(words, "4");
  ASSERT_EQ(numerator.size(), 2u);  // the question's and the fraction's
  // The fraction's 45 stands over a 4, the mixed number's 1 over another.
  auto stands_over = [&](const Word& top, const std::vector<Word>& below) {
    for (const Word& bottom : below) {
      if (bottom.y0 >= top.y1 - 1 && bottom.x0 < top.x1 && top.x0 < bottom.x1) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(stands_over(numerator[1], denominators));
  const std::string text = pdf_check::Text(pdf_path_);
  EXPECT_NE(text.find("11.25"), std::string::npos) << text;
  EXPECT_NE(text.find("11"), text.rfind("11.25")) << text;
  const std::vector<Word> ones = WordsNamed(words, "1");
  ASSERT_FALSE(ones.empty()) << text;
  EXPECT_TRUE(std::any_of(ones.begin(), ones.end(), [&](const Word& one) {
    return stands_over(one, denominators);
  })) << text;
}

}  // namespace
