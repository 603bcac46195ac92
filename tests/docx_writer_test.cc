// The Word file of laid-out papers as Word, LibreOffice and python-docx read
// it: the package's parts, the equations of every question (a radical per
// root over its radicand, a superscript per square on its base), headings,
// tables and page set-up read back with libxml2's XPath, then the whole file
// converted by LibreOffice (its text holds every question and heading) and
// opened by python-docx.

#include "print/docx_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "docx_check.h"
#include "notation_show.h"
#include "pdf_check.h"
#include "print/page_style.h"
#include "print/school_typography.h"
#include "print/zip_archive.h"
#include "test_support.h"

namespace {

using docx_check::Entries;
using docx_check::XmlPart;
using docx_check::ZipEntry;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kSystemPython[] = "/usr/bin/python3";

// ---- Fixture papers. ----

LaidOutQuestion Question(int number, std::string text, std::string answer) {
  return {number, text, SchoolTypography::FormOf(text), std::move(answer)};
}

// A junior exam of two sections with every question form, roots, squares
// and a bracket.
LaidOutPaper ExamPaper(PrintEdition edition) {
  LaidOutPaper paper;
  paper.title = "七年级 期中练习";
  paper.level_name = "初中";
  paper.layout = PaperLayout::kExam;
  paper.edition = edition;
  paper.school = "实验中学";
  paper.minutes = 40;
  paper.date = "2026年12月22日";
  paper.stamp = "20261222_101010";
  LaidOutSection roots{"平方与平方根", 2, std::nullopt, {}};
  roots.questions = {
      Question(1, "12 * sqrt(42) - 5^2 / tan(30°) = ?",
               "-25√3 + 12√42 ≈ 34.47"),
      Question(2, "sqrt(49) + 3^2 = ?", "16"),
      Question(3, "(sqrt(8) - sqrt(2)) * 4^2 = ?", "16√2 ≈ 22.63"),
  };
  LaidOutSection forms{"求未知数与有余数的除法", 3, 20, {}};
  forms.questions = {
      Question(4, "□ + 5 = 12", "7"),
      Question(5, "17 / 5 = ?……?", "3……2"),
      Question(6, "7 / 2 = ?", "7/2 = 3.50"),
  };
  paper.sections = {roots, forms};
  return paper;
}

// A primary drill card of `count` short questions in one section.
LaidOutPaper DrillPaper(int count, PaperSize size) {
  LaidOutPaper paper;
  paper.title = "二年级 20以内加减法";
  paper.level_name = "小学";
  paper.layout = PaperLayout::kDrill;
  paper.paper = size;
  paper.date = "2026年12月22日";
  LaidOutSection section{"口算", 1, std::nullopt, {}};
  for (int i = 1; i <= count; ++i) {
    section.questions.push_back(Question(
        i, std::to_string(i % 10 + 1) + " + " + std::to_string(i % 9) + " = ?",
        std::to_string(i % 10 + 1 + i % 9)));
  }
  paper.sections = {section};
  return paper;
}

// A paper saved by the console: no layout, one untitled section.
LaidOutPaper ConsolePaper() {
  LaidOutPaper paper;
  paper.level_name = "高中";
  paper.date = "2026年12月22日";
  LaidOutSection section;
  section.questions = {Question(1, "sin(30°) + 2 * 3 = ?", ""),
                       Question(2, "cos(45°) / 10^2 = ?", "")};
  paper.sections = {section};
  return paper;
}

std::string Docx(const LaidOutPaper& paper) {
  std::string docx, error;
  EXPECT_TRUE(DocxWriter::Write(paper, &docx, &error)) << error;
  EXPECT_EQ(error, "");
  return docx;
}

// ---- Reading the file back. ----

// The numbers N of every "sqrt(N)" and every "N^2" of the questions of a
// paper, in order.
void RootsAndSquares(const LaidOutPaper& paper, std::vector<std::string>* roots,
                     std::vector<std::string>* bases) {
  for (const LaidOutSection& section : paper.sections) {
    for (const LaidOutQuestion& question : section.questions) {
      const std::string& text = question.text;
      for (std::size_t at = text.find("sqrt("); at != std::string::npos;
           at = text.find("sqrt(", at + 1)) {
        roots->push_back(text.substr(at + 5, text.find(')', at) - at - 5));
      }
      for (std::size_t at = text.find("^2"); at != std::string::npos;
           at = text.find("^2", at + 1)) {
        std::size_t start = at;
        while (start > 0 &&
               std::isdigit(static_cast<unsigned char>(text[start - 1]))) {
          --start;
        }
        bases->push_back(text.substr(start, at - start));
      }
    }
  }
}

std::string WithoutBlanks(const std::string& text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ' && c != '\n' && c != '\t' && c != '\f') kept += c;
  }
  return kept;
}

// ---- The package and its parts. ----

TEST(DocxWriterTest, PackageHoldsEveryPartAndEachIsWellFormedXml) {
  const std::vector<std::pair<std::string, std::string>> entries =
      Entries(Docx(ExamPaper(PrintEdition::kPupil)));
  std::vector<std::string> names;
  for (const auto& [name, content] : entries) {
    names.push_back(name);
    EXPECT_TRUE(XmlPart(content).parsed()) << name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "[Content_Types].xml", "_rels/.rels", "word/document.xml",
                "word/_rels/document.xml.rels", "word/styles.xml",
                "word/fontTable.xml", "docProps/core.xml"}));
}

// Each question of each kind of paper is written as equations; each root is
// one m:rad over exactly its radicand, each square one m:sSup of its base
// raised to 2.
TEST(DocxWriterTest, RootsAreRadicalsAndSquaresSuperscriptsInEveryQuestion) {
  const LaidOutPaper papers[] = {ExamPaper(PrintEdition::kPupil),
                                 ConsolePaper(),
                                 DrillPaper(12, PaperSize::kA4)};
  for (const LaidOutPaper& paper : papers) {
    SCOPED_TRACE(paper.title + paper.level_name);
    const XmlPart document(ZipEntry(Docx(paper), "word/document.xml"));
    ASSERT_TRUE(document.parsed());
    std::vector<std::string> roots, bases;
    RootsAndSquares(paper, &roots, &bases);
    EXPECT_EQ(document.Texts("//m:rad/m:e"), roots);
    EXPECT_EQ(document.Count("//m:rad/m:radPr/m:degHide[@m:val='1']"),
              roots.size());
    EXPECT_EQ(document.Texts("//m:sSup/m:e"), bases);
    for (const std::string& exponent : document.Texts("//m:sSup/m:sup")) {
      EXPECT_EQ(exponent, "2");
    }
    std::size_t questions = 0;
    for (const LaidOutSection& section : paper.sections) {
      questions += section.questions.size();
    }
    EXPECT_EQ(document.Count("//w:p[m:oMath]"), questions);
  }
}

TEST(DocxWriterTest, TimesDivideAndMinusAreSchoolSigns) {
  const XmlPart document(
      ZipEntry(Docx(ExamPaper(PrintEdition::kPupil)), "word/document.xml"));
  std::string math;
  for (const std::string& text : document.Texts("//m:oMath")) math += text;
  EXPECT_NE(math.find("12 × "), std::string::npos) << math;
  EXPECT_NE(math.find(" ÷ tan 30°"), std::string::npos) << math;
  EXPECT_NE(math.find(" − "), std::string::npos) << math;
  EXPECT_EQ(math.find_first_of("*/"), std::string::npos) << math;
  EXPECT_EQ(math.find("sqrt"), std::string::npos) << math;
}

// A senior paper of the whole notation: fractions and mixed numbers,
// powers, roots of both kinds, absolute values, radians, logarithms,
// brackets around a fraction, an unknown in brackets, an equation.
LaidOutPaper NotationPaper(PrintEdition edition) {
  LaidOutPaper paper;
  paper.level_name = "高中";
  paper.edition = edition;
  paper.date = "2027年1月8日";
  LaidOutSection section;
  section.questions = {
      Question(1, "frac(3,4) + mixed(2,1,3) = ?", "37/12"),
      Question(2, "2^(-3) * 8^frac(2,3) = ?", "1/2"),
      Question(3, "cbrt(-8) + abs(-5) - sqrt(frac(1,4)) = ?", "5/2"),
      Question(4, "sin(pi/6) + log(2,8) = ?", "7/2"),
      Question(5, "(frac(1,2) + frac(1,3)) * 6 - (-7) = ?", "12"),
      Question(6, "(□ + 3) * 2 = 16", "5"),
      Question(7, "3 * (x - 2) = x + 4", "x = 5"),
      Question(8, "2x + frac(1,2) = 7", "x = 13/4"),
  };
  paper.sections = {section};
  return paper;
}

TEST(DocxWriterTest, EveryFormOfTheNotationIsOfficeMath) {
  const XmlPart document(
      ZipEntry(Docx(NotationPaper(PrintEdition::kPupil)), "word/document.xml"));
  ASSERT_TRUE(document.parsed());
  // Stacked fractions: 3/4, the mixed number's 1/3 after its 2, the
  // exponent 2/3, 1/4 under its radical, 1/2 and 1/3 in their brackets,
  // π/6, 1/2 of the equation.
  EXPECT_EQ(document.Texts("//m:f/m:num"),
            (std::vector<std::string>{"3", "1", "2", "1", "π", "1", "1", "1"}));
  EXPECT_EQ(document.Texts("//m:f/m:den"),
            (std::vector<std::string>{"4", "3", "3", "4", "6", "2", "3", "2"}));
  // Raised exponents on their bases, the minus raised with its 3.
  EXPECT_EQ(document.Texts("//m:sSup/m:e"),
            (std::vector<std::string>{"2", "8"}));
  EXPECT_EQ(document.Texts("//m:sSup/m:sup"),
            (std::vector<std::string>{"−3", "23"}));
  EXPECT_EQ(document.Count("//m:sSup/m:sup/m:f"), 1u);
  // ∛ with its degree, √ without one, over a fraction.
  EXPECT_EQ(document.Texts("//m:rad[m:deg='3']/m:e"),
            std::vector<std::string>{"−8"});
  EXPECT_EQ(document.Count("//m:rad[m:radPr/m:degHide/@m:val='1']/m:e/m:f"),
            1u);
  // |−5| between bars, log₂8 with its base lowered.
  EXPECT_EQ(document.Texts("//m:d[m:dPr/m:begChr/@m:val='|' and "
                           "m:dPr/m:endChr/@m:val='|']/m:e"),
            std::vector<std::string>{"−5"});
  EXPECT_EQ(document.Texts("//m:sSub/m:e"), std::vector<std::string>{"log"});
  EXPECT_EQ(document.Texts("//m:sSub/m:sub"), std::vector<std::string>{"2"});
  // Brackets grow around fractions; around numbers they are text.
  EXPECT_EQ(document.Count("//m:d[not(m:dPr/m:begChr)]/m:e/m:f"), 2u);
  std::string math;
  for (const std::string& text : document.Texts("//m:oMath")) math += text;
  EXPECT_NE(math.find(" − (−7)"), std::string::npos) << math;
  EXPECT_NE(math.find("3(x − 2) = x + 4"), std::string::npos) << math;
  EXPECT_EQ(math.find_first_of("*/-"), std::string::npos) << math;
  for (const char* name : {"sqrt", "cbrt", "frac", "abs", "pi", "mixed"}) {
    EXPECT_EQ(math.find(name), std::string::npos) << name << " in " << math;
  }
  // x stands in Word's italics, names and π as upright normal text.
  for (const std::string& text :
       document.Texts("//m:r[not(m:rPr/m:nor)]/m:t")) {
    EXPECT_EQ(text.find_first_of("abcdefghijklmnopqrstuvwyz"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("π"), std::string::npos) << text;
  }
  EXPECT_EQ(document.Texts("//m:r[m:rPr/m:nor]/m:t"),
            (std::vector<std::string>{"sin", "π", "log"}));
  // The unknown's bracket stays in its equation; an equation is followed
  // by the pupil's x = and its line.
  EXPECT_EQ(document.Count("//m:oMath/m:r[m:t='（　　）']"), 1u);
  EXPECT_EQ(document.Count("//w:p[m:oMath[.='x']/following-sibling::w:r"
                           "[w:t=' = ']/following-sibling::w:r"
                           "[starts-with(w:t, '____')]]"),
            2u);
  // No equation sets a size of its own: it takes its paragraph's.
  EXPECT_EQ(document.Count("//m:oMath//w:sz"), 0u);
}

// An equation with red in it is written twice: as Word reads it, for
// every reader of Office Math, and with LibreOffice's colour command in
// delimiters of no sign around the red part, for LibreOffice, which takes
// the fallback. An equation without red is written once.
TEST(DocxWriterTest, RedEquationsCarryLibreOfficesColourInTheirFallback) {
  const std::string xml = ZipEntry(Docx(NotationPaper(PrintEdition::kTeacher)),
                                   "word/document.xml");
  const XmlPart whole(xml, XmlPart::Branch::kBoth);
  const std::size_t alternates = whole.Count("//mc:AlternateContent");
  EXPECT_GT(alternates, 0u);
  EXPECT_EQ(whole.Count("//mc:AlternateContent/mc:Choice[@Requires='m']/"
                        "m:oMath"),
            alternates);
  EXPECT_EQ(whole.Count("//mc:AlternateContent/mc:Fallback/m:oMath"),
            alternates);
  // Every red answer of the fallback stands in one colour group.
  const std::string group =
      "//m:d[m:dPr/m:begChr/@m:val='color hex C00000 left none ' and "
      "m:dPr/m:endChr/@m:val=' right none']";
  const XmlPart libreoffice(xml, XmlPart::Branch::kFallback);
  EXPECT_GT(libreoffice.Count(group), 0u);
  EXPECT_EQ(libreoffice.Count(group + "//" + group.substr(2)), 0u);
  EXPECT_EQ(libreoffice.Count("//m:r[w:rPr/w:color]"),
            libreoffice.Count(group + "//m:r[w:rPr/w:color]"));
  // Word's branch has no colour command; its text is the fallback's.
  const XmlPart word(xml);
  EXPECT_EQ(word.Count(group), 0u);
  EXPECT_EQ(word.Texts("//m:oMath"), libreoffice.Texts("//m:oMath"));
  // The pupils' paper has no red: no equation twice.
  const XmlPart pupil(
      ZipEntry(Docx(NotationPaper(PrintEdition::kPupil)), "word/document.xml"),
      XmlPart::Branch::kBoth);
  EXPECT_EQ(pupil.Count("//mc:AlternateContent"), 0u);
}

// In the teacher's edition an answer is red wherever it stands, a
// fraction's bar with it; the question stays black.
TEST(DocxWriterTest, AnswersOfTheNotationAreRedInTheTeachersEdition) {
  const XmlPart document(ZipEntry(Docx(NotationPaper(PrintEdition::kTeacher)),
                                  "word/document.xml"));
  EXPECT_EQ(document.Texts("//m:oMath/m:r[w:rPr/w:color/@w:val='C00000']"),
            std::vector<std::string>{"5"});
  EXPECT_EQ(document.Texts("//m:f[m:fPr/m:ctrlPr/w:rPr/w:color/"
                           "@w:val='C00000']/m:num"),
            (std::vector<std::string>{"37", "1", "5", "7", "13"}));
  EXPECT_EQ(document.Texts("//m:f[not(m:fPr)]/m:num").size(), 8u);
  EXPECT_EQ(document.Texts("//w:r[w:rPr/w:color/@w:val='C00000']"),
            (std::vector<std::string>{"12", "5"}));
}

TEST(DocxWriterTest, SectionHeadsAreHeadingsAndTheScoreTableATable) {
  const XmlPart document(
      ZipEntry(Docx(ExamPaper(PrintEdition::kPupil)), "word/document.xml"));
  EXPECT_EQ(document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Heading1']"),
            (std::vector<std::string>{
                "一、平方与平方根（每题2分，共6分）",
                "二、求未知数与有余数的除法（每题3分，共9分）"}));
  EXPECT_EQ(document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Title']"),
            (std::vector<std::string>{"七年级 期中练习（满分15分）"}));
  EXPECT_EQ(document.Texts("(//w:tbl)[1]/w:tr[1]/w:tc"),
            (std::vector<std::string>{"题号", "一", "二", "总分"}));
  EXPECT_EQ(document.Texts("(//w:tbl)[1]/w:tr[2]/w:tc"),
            (std::vector<std::string>{"得分", "", "", ""}));
  // Each head has its marking box just before it, a table floating at its
  // left: 得分 | 评卷人 over two empty cells.
  const std::string box =
      "//w:p[w:pPr/w:pStyle/@w:val='Heading1']/preceding-sibling::*[1]"
      "[self::w:tbl][w:tblPr/w:tblpPr]";
  EXPECT_EQ(document.Texts(box + "/w:tr[1]/w:tc"),
            (std::vector<std::string>{"得分", "评卷人", "得分", "评卷人"}));
  EXPECT_EQ(document.Texts(box + "/w:tr[2]/w:tc"),
            (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(document.Count("//w:tbl"), 3u);
  const XmlPart styles(
      ZipEntry(Docx(ExamPaper(PrintEdition::kPupil)), "word/styles.xml"));
  EXPECT_EQ(styles.Count("//w:style[@w:styleId='Heading1']/w:pPr/"
                         "w:outlineLvl[@w:val='0']"),
            1u);
}

TEST(DocxWriterTest, TheAnswerSheetHasNoScoreTableAndNoNameLine) {
  const XmlPart document(
      ZipEntry(Docx(ExamPaper(PrintEdition::kKey)), "word/document.xml"));
  EXPECT_EQ(document.Count("//w:tbl"), 0u);
  for (const std::string& text : document.Texts("//w:p")) {
    EXPECT_EQ(text.find("姓名"), std::string::npos) << text;
  }
  EXPECT_EQ(document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Title']"),
            (std::vector<std::string>{"七年级 期中练习（参考答案）"}));
}

// 40 short questions: one table of 5 columns and 8 rows, one question in
// each cell, in the order of the paper.
TEST(DocxWriterTest, DrillQuestionsFillTheColumnsOfATable) {
  const LaidOutPaper paper = DrillPaper(40, PaperSize::kA4);
  const XmlPart document(ZipEntry(Docx(paper), "word/document.xml"));
  EXPECT_EQ(document.Count("//w:tbl"), 1u);
  EXPECT_EQ(document.Count("//w:tbl/w:tblGrid/w:gridCol"), 5u);
  EXPECT_EQ(document.Count("//w:tbl/w:tr"), 8u);
  const std::vector<std::string> cells =
      document.Texts("//w:tbl/w:tr/w:tc/w:p/m:oMath");
  ASSERT_EQ(cells.size(), 40u);
  EXPECT_EQ(cells[0], "2 + 1");
  EXPECT_EQ(cells[39], "1 + 4");
  EXPECT_EQ(document.Count("//w:tbl/w:tr/w:tc/w:p[w:r/w:t=' = ']"
                           "[w:r/w:t='___']"),
            40u);
}

TEST(DocxWriterTest, PageSetUpIsA4PortraitOrA3LandscapeInTwoColumns) {
  struct Case {
    PaperSize size;
    std::string width, height, orient, columns;
  };
  for (const Case& c :
       {Case{PaperSize::kA4, "11906", "16838", "", "1"},
        Case{PaperSize::kA3, "23811", "16838", "landscape", "2"}}) {
    const XmlPart document(
        ZipEntry(Docx(DrillPaper(10, c.size)), "word/document.xml"));
    EXPECT_EQ(document.Texts("//w:sectPr/w:pgSz/@w:w"),
              std::vector<std::string>{c.width});
    EXPECT_EQ(document.Texts("//w:sectPr/w:pgSz/@w:h"),
              std::vector<std::string>{c.height});
    EXPECT_EQ(document.Texts("//w:sectPr/w:pgSz/@w:orient"),
              c.orient.empty() ? std::vector<std::string>{}
                               : std::vector<std::string>{c.orient});
    EXPECT_EQ(document.Texts("//w:sectPr/w:cols/@w:num"),
              std::vector<std::string>{c.columns});
    EXPECT_EQ(document.Texts("//w:sectPr/w:pgMar/@*[local-name()='top' or "
                             "local-name()='left' or local-name()='bottom' "
                             "or local-name()='right']"),
              std::vector<std::string>(4, "1134"));  // 20 mm
  }
}

// Chinese in Noto Serif CJK SC with SimSun to stand in for it; digits and
// letters in Times New Roman, of the Latin script (LibreOffice then sets
// them in the serif of its equations, Word beside Cambria Math), so that
// equations stand at the size of the text around them.
TEST(DocxWriterTest, TheFontIsNamedWithAFallback) {
  const std::string docx = Docx(ConsolePaper());
  const XmlPart styles(ZipEntry(docx, "word/styles.xml"));
  EXPECT_EQ(styles.Texts("//w:docDefaults//w:rFonts/@w:eastAsia"),
            std::vector<std::string>{"Noto Serif CJK SC"});
  for (const char* script : {"ascii", "hAnsi"}) {
    EXPECT_EQ(
        styles.Texts(std::string("//w:docDefaults//w:rFonts/@w:") + script),
        std::vector<std::string>{"Times New Roman"});
  }
  EXPECT_EQ(styles.Texts("//w:docDefaults//w:lang/@w:val"),
            std::vector<std::string>{"en-US"});
  EXPECT_EQ(styles.Texts("//w:docDefaults//w:lang/@w:eastAsia"),
            std::vector<std::string>{"zh-CN"});
  const XmlPart fonts(ZipEntry(docx, "word/fontTable.xml"));
  EXPECT_EQ(fonts.Texts("//w:font[@w:name='Noto Serif CJK SC']/w:altName/"
                        "@w:val"),
            std::vector<std::string>{"SimSun"});
}

// The pupils' paper has blanks and no answer; the teacher's edition has
// every answer in its blank, in red; the answer sheet in black.
TEST(DocxWriterTest, EditionsPutAnswersInTheirBlanks) {
  const XmlPart pupil(
      ZipEntry(Docx(ExamPaper(PrintEdition::kPupil)), "word/document.xml"));
  EXPECT_EQ(pupil.Count("//w:r/w:t[.='（　　）']"), 3u);  // □ and 2 of ?……?
  EXPECT_EQ(pupil.Count("//m:f"), 0u);
  for (const std::string& text : pupil.Texts("//w:p")) {
    EXPECT_EQ(text.find("3.50"), std::string::npos) << text;
  }

  const XmlPart teacher(
      ZipEntry(Docx(ExamPaper(PrintEdition::kTeacher)), "word/document.xml"));
  const std::vector<std::string> red = teacher.Texts(
      "//m:r[w:rPr/w:color/@w:val='C00000'] | "
      "//w:r[w:rPr/w:color/@w:val='C00000']");
  for (const char* answer : {"7", "3", "2", "16"}) {
    EXPECT_NE(std::find(red.begin(), red.end(), answer), red.end()) << answer;
  }
  for (const std::string& text : red) {
    EXPECT_EQ(text.find("×"), std::string::npos) << "question in red: " << text;
  }
  // 7/2 stacked, with 3½ beside it at primary level only: junior here.
  EXPECT_EQ(teacher.Texts("//m:f/m:num"), std::vector<std::string>{"7"});
  EXPECT_EQ(teacher.Texts("//m:f/m:den"), std::vector<std::string>{"2"});
  // The root of the first answer is an equation too: √3 and √42.
  EXPECT_EQ(teacher.Texts("//m:rad/m:e"),
            (std::vector<std::string>{"42", "3", "42", "49", "8", "2", "2"}));

  const XmlPart key(
      ZipEntry(Docx(ExamPaper(PrintEdition::kKey)), "word/document.xml"));
  EXPECT_EQ(key.Count("//w:color"), 0u);
  EXPECT_EQ(key.Texts("//m:f/m:num"), std::vector<std::string>{"7"});
}

// On an exam a question of two or more operators is worked out step by
// step: no blank after it; the teacher's edition writes "= " and the answer
// on the line under it, in red. A question of one operator keeps its blank,
// and the answer sheet writes every answer after its question.
TEST(DocxWriterTest, QuestionsOfSeveralStepsAreWorkedOutStepByStep) {
  // A section of 1: 12 * sqrt(42) - 5^2 / tan(30°) and 3: (sqrt(8) -
  // sqrt(2)) * 4^2, of three and two operators; one of 2: sqrt(49) + 3^2.
  auto paper = [](PrintEdition edition) {
    LaidOutPaper paper = ExamPaper(edition);
    LaidOutSection& steps = paper.sections[0];
    LaidOutSection one_step = steps;
    one_step.questions = {steps.questions[1]};
    steps.questions.erase(steps.questions.begin() + 1);
    paper.sections[1] = one_step;
    return paper;
  };
  auto paragraph = [](const XmlPart& document, int number, const char* what) {
    return document.Texts("//w:p[w:r/w:t='" + std::to_string(number) + "．']" +
                          what);
  };
  const XmlPart pupil(
      ZipEntry(Docx(paper(PrintEdition::kPupil)), "word/document.xml"));
  const std::vector<std::string> first = paragraph(pupil, 1, "");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].find('_'), std::string::npos) << first[0];
  EXPECT_EQ(first[0].find('='), std::string::npos) << first[0];
  EXPECT_TRUE(paragraph(pupil, 1, "//w:br").empty());
  ASSERT_EQ(paragraph(pupil, 2, "").size(), 1u);
  EXPECT_NE(paragraph(pupil, 2, "")[0].find("= ________"), std::string::npos);

  const XmlPart teacher(
      ZipEntry(Docx(paper(PrintEdition::kTeacher)), "word/document.xml"));
  EXPECT_EQ(paragraph(teacher, 1, "//w:br").size(), 1u);
  EXPECT_EQ(paragraph(teacher, 3, "//w:br").size(), 1u);
  EXPECT_TRUE(paragraph(teacher, 2, "//w:br").empty());
  EXPECT_EQ(paragraph(teacher, 1, "/w:r[w:br]/following-sibling::w:r[1]"),
            std::vector<std::string>{"= "});
  EXPECT_EQ(paragraph(teacher, 1,
                      "/w:r[w:br]/following-sibling::mc:AlternateContent[1]"
                      "//m:r[w:rPr/w:color/@w:val='C00000']/m:t"),
            (std::vector<std::string>{"−25", "3", " + 12", "42", " ≈ 34.47"}));

  const XmlPart key(
      ZipEntry(Docx(paper(PrintEdition::kKey)), "word/document.xml"));
  EXPECT_TRUE(paragraph(key, 1, "//w:br").empty());
  EXPECT_NE(paragraph(key, 1, "")[0].find(" = "), std::string::npos);
}

// A 竖式 section: each question is its line "345 + 278 =", and in the key
// and the teacher's edition the working follows as a table of one
// character to a cell, the rules as the bottom borders of the cells under
// them and a long division's bracket over the dividend's; the pupils'
// paper has no table but the room for it.
TEST(DocxWriterTest, VerticalWorkingIsATableOfDigitCells) {
  auto paper = [](PrintEdition edition) {
    LaidOutPaper paper = ExamPaper(edition);
    paper.level_name = "小学";
    LaidOutSection vertical{"竖式计算", 4, std::nullopt, {}};
    vertical.layout = SectionLayout::kVertical;
    vertical.questions = {Question(1, "345 + 278 = ?", "623"),
                          Question(2, "612 / 6 = ?", "102"),
                          Question(3, "3 + 4 + 5 = ?", "12")};
    paper.sections = {vertical};
    return paper;
  };
  // The working's tables, of no style (the score table and the marking
  // boxes have one).
  constexpr char kWorking[] = "//w:tbl[not(w:tblPr/w:tblStyle)]";
  const std::string first_table = "(" + std::string(kWorking) + ")[1]";
  const std::string second_table = "(" + std::string(kWorking) + ")[2]";
  const XmlPart key(
      ZipEntry(Docx(paper(PrintEdition::kKey)), "word/document.xml"));
  ASSERT_EQ(key.Count(kWorking), 2u);
  EXPECT_EQ(key.Texts("//w:p[w:r/w:t='1．']"),
            std::vector<std::string>{"1．345 + 278 = 623"});
  // Row by row, "." for an empty cell.
  auto rows = [&](const XmlPart& document, int table) {
    std::vector<std::string> read;
    const std::string at =
        "(" + std::string(kWorking) + ")[" + std::to_string(table) + "]/w:tr";
    for (std::size_t r = 1; r <= document.Count(at); ++r) {
      std::string row;
      for (const std::string& cell :
           document.Texts(at + "[" + std::to_string(r) + "]/w:tc")) {
        row += cell.empty() ? "." : cell;
      }
      read.push_back(row);
    }
    return read;
  };
  EXPECT_EQ(rows(key, 1), (std::vector<std::string>{".345", "+278", ".623"}));
  EXPECT_EQ(rows(key, 2), (std::vector<std::string>{".102", "6612", ".6..",
                                                    "..12", "..12", "...0"}));
  const std::string bottom =
      "/w:tc[w:tcPr/w:tcBorders/w:bottom/@w:val='single']";
  EXPECT_EQ(key.Count(first_table + "/w:tr[2]" + bottom), 4u);
  EXPECT_EQ(key.Count(first_table + "/w:tr[1]" + bottom), 0u);
  EXPECT_EQ(key.Count(second_table + "/w:tr[3]" + bottom), 1u);
  EXPECT_EQ(key.Count(second_table + "/w:tr[5]" + bottom), 2u);
  EXPECT_EQ(key.Count(second_table + "/w:tr[2]/w:tc[w:tcPr/w:tcBorders/w:top/"
                                     "@w:val='single']"),
            3u);
  EXPECT_EQ(key.Texts(second_table + "/w:tr[2]/w:tc[w:tcPr/w:tcBorders/w:right/"
                                     "@w:val='single']"),
            std::vector<std::string>{"6"});
  // What cannot be worked in columns stays in its line.
  EXPECT_EQ(key.Texts("//w:p[w:r/w:t='3．']"),
            std::vector<std::string>{"3．3 + 4 + 5 = 12"});

  const XmlPart teacher(
      ZipEntry(Docx(paper(PrintEdition::kTeacher)), "word/document.xml"));
  EXPECT_EQ(rows(teacher, 1), rows(key, 1));
  EXPECT_EQ(teacher.Count(first_table + "//w:r[w:rPr/w:color/@w:val='C00000']"),
            10u);

  const XmlPart pupil(
      ZipEntry(Docx(paper(PrintEdition::kPupil)), "word/document.xml"));
  EXPECT_EQ(pupil.Count(kWorking), 0u);
  EXPECT_EQ(pupil.Texts("//w:p[w:r/w:t='1．']"),
            std::vector<std::string>{"1．345 + 278 ="});
  // Room for the three rows of the working under the question.
  const std::vector<std::string> after =
      pupil.Texts("//w:p[w:r/w:t='1．']/w:pPr/w:spacing/@w:after");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_GE(std::stoi(after[0]), 3 * 300);
}

// A title too long for its line at the Title style's 20 points is set
// smaller, as the PDF sets it, rather than broken; a short one keeps the
// style's size. Each question's number hangs left of its text.
TEST(DocxWriterTest, TheTitleFitsItsLineAndNumbersHang) {
  LaidOutPaper paper = ExamPaper(PrintEdition::kTeacher);
  const std::string size =
      "//w:p[w:pPr/w:pStyle/@w:val='Title']/w:r/w:rPr/w:sz/@w:val";
  EXPECT_TRUE(
      XmlPart(ZipEntry(Docx(paper), "word/document.xml")).Texts(size).empty());
  paper.title = "实验学校二〇二七学年第一学期期末质量检测七年级数学试卷";
  const std::vector<std::string> smaller =
      XmlPart(ZipEntry(Docx(paper), "word/document.xml")).Texts(size);
  ASSERT_EQ(smaller.size(), 1u);
  EXPECT_LT(std::stoi(smaller[0]), 40);
  EXPECT_GE(std::stoi(smaller[0]), 24);
  const XmlPart document(ZipEntry(Docx(paper), "word/document.xml"));
  const std::string numbered = "//w:p[w:r[1]/w:t='1．']";
  EXPECT_EQ(document.Texts(numbered + "/w:pPr/w:ind/@w:hanging"),
            document.Texts(numbered + "/w:pPr/w:ind/@w:left"));
  EXPECT_EQ(document.Count(numbered + "/w:r[2]/w:tab"), 1u);
}

// Markup in a title, a heading or a question, bytes that are not UTF-8 and
// a NUL leave the document well-formed, with the text as it was meant.
TEST(DocxWriterTest, HostileTextsLeaveTheXmlWellFormed) {
  LaidOutPaper paper = ExamPaper(PrintEdition::kTeacher);
  paper.title = "<w:p>&amp; \"引号\" ]]> \xFF\xFE";
  paper.sections[0].heading = "</w:t><w:b/>";
  paper.sections[1].questions.push_back(
      Question(7, std::string("1 + 2 <&> = ?\0x", 15), "3 <b>"));
  const std::string docx = Docx(paper);
  for (const auto& [name, content] : Entries(docx)) {
    EXPECT_TRUE(XmlPart(content).parsed()) << name;
  }
  const XmlPart document(ZipEntry(docx, "word/document.xml"));
  const std::vector<std::string> titles =
      document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Title']");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_TRUE(titles[0].starts_with("<w:p>&amp; \"引号\" ]]> ")) << titles[0];
  EXPECT_EQ(document.Texts("//w:p[w:pPr/w:pStyle/@w:val='Heading1']")[0],
            "一、</w:t><w:b/>（每题2分，共6分）");
  std::string math;
  for (const std::string& text : document.Texts("//m:oMath")) math += text;
  EXPECT_NE(math.find("<&>"), std::string::npos) << math;
  EXPECT_NE(math.find("\xEF\xBF\xBDx"), std::string::npos) << math;  // the NUL
}

// Every entry is dated 1980-01-01, so the same paper made in another second
// (as the web front end and the print program may) gives the same bytes.
TEST(ZipArchiveTest, EntriesCarryOneFixedDate) {
  ZipArchive archive;
  archive.Add("word/document.xml", "<w:document/>");
  archive.Add("[Content_Types].xml", "<Types/>");
  std::string bytes;
  std::string error;
  ASSERT_TRUE(archive.Write(&bytes, &error)) << error;
  std::tm day{};
  day.tm_year = 80;
  day.tm_mday = 1;
  day.tm_isdst = -1;
  const std::time_t expected = std::mktime(&day);
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source =
      zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zip_error);
  ASSERT_NE(source, nullptr);
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &zip_error);
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(zip_get_num_entries(zip, 0), 2);
  for (zip_int64_t i = 0; i < 2; ++i) {
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(zip, i, 0, &stat), 0);
    EXPECT_EQ(stat.mtime, expected) << stat.name;
  }
  zip_close(zip);
  zip_error_fini(&zip_error);
}

TEST(DocxWriterTest, NamesOfWordFiles) {
  EXPECT_TRUE(DocxWriter::IsDocxName("week3.docx"));
  EXPECT_TRUE(DocxWriter::IsDocxName("exams/a/Week3.DOCX"));
  EXPECT_FALSE(DocxWriter::IsDocxName(".docx"));
  EXPECT_FALSE(DocxWriter::IsDocxName("week3.doc"));
  EXPECT_FALSE(DocxWriter::IsDocxName("week3.docx.pdf"));
  EXPECT_FALSE(DocxWriter::IsDocxName("-"));
  EXPECT_EQ(DocxWriter::DefaultName("20261222_101010", PrintEdition::kPupil),
            "20261222_101010.docx");
  EXPECT_EQ(DocxWriter::DefaultName("20261222_101010", PrintEdition::kKey),
            "20261222_101010-key.docx");
  EXPECT_EQ(DocxWriter::DefaultName("20261222_101010", PrintEdition::kTeacher),
            "20261222_101010-teacher.docx");
}

// ---- What other programs make of it. ----

class DocxProgramsTest : public testing::Test {
 protected:
  // Writes each paper as <name>.docx in the scratch directory.
  void WriteAll(const std::map<std::string, LaidOutPaper>& papers) {
    for (const auto& [name, paper] : papers) {
      ASSERT_TRUE(
          WriteFile(scratch_.path() + "/" + name + ".docx", Docx(paper)));
    }
  }

  ScopedTempDir scratch_{false};
};

// LibreOffice, headless with a profile of its own, converts each file to
// PDF without complaint, and the PDF's text holds every heading and the text
// of every question (a square's raised 2 beside its base or on a line of its
// own, as the fonts installed set it).
TEST_F(DocxProgramsTest, LibreOfficeConvertsEachFileWithEveryQuestion) {
  ASSERT_TRUE(std::filesystem::exists(kSoffice))
      << "LibreOffice is needed: scripts/install-deps installs "
         "libreoffice-writer-nogui and libreoffice-math-nogui";
  const std::map<std::string, LaidOutPaper> papers = {
      {"exam", ExamPaper(PrintEdition::kPupil)},
      {"drill", DrillPaper(40, PaperSize::kA4)},
      {"console", ConsolePaper()},
      {"a3", DrillPaper(12, PaperSize::kA3)}};
  WriteAll(papers);
  std::vector<std::string> args = {
      kSoffice,
      "-env:UserInstallation=file://" + scratch_.path() + "/profile",
      "--headless",
      "--convert-to",
      "pdf",
      "--outdir",
      scratch_.path()};
  for (const auto& [name, paper] : papers) {
    args.push_back(scratch_.path() + "/" + name + ".docx");
  }
  const ProcessResult result = RunProcess(args, "", scratch_.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  for (const auto& [name, paper] : papers) {
    SCOPED_TRACE(name);
    const std::string text =
        WithoutBlanks(pdf_check::Text(scratch_.path() + "/" + name + ".pdf"));
    ASSERT_FALSE(text.empty());
    int numeral = 0;
    for (const LaidOutSection& section : paper.sections) {
      if (!section.heading.empty()) {
        ++numeral;
        EXPECT_NE(text.find(WithoutBlanks(section.heading)), std::string::npos)
            << section.heading;
      }
      for (const LaidOutQuestion& question : section.questions) {
        // A question worked out step by step stands alone, without " = ".
        const NotationRow row =
            IsStepWork(paper, section)
                ? SchoolTypography::Expression(question.text, question.form)
                : SchoolTypography::Question(question.text, question.form, "",
                                             false);
        for (const std::string& expected :
             notation_show::PatternsBetweenBlanks(row)) {
          EXPECT_TRUE(std::regex_search(text, std::regex(expected)))
              << question.text << ": " << expected;
        }
      }
    }
  }
  EXPECT_EQ(pdf_check::PageCount(scratch_.path() + "/drill.pdf"), 1);
}

// python-docx reads the headings, the tables (the score table and the
// marking box of each of the two heads) and the page.
TEST_F(DocxProgramsTest, PythonDocxOpensItWithItsHeadingsAndTables) {
  ASSERT_TRUE(std::filesystem::exists(kSystemPython));
  WriteAll({{"exam", ExamPaper(PrintEdition::kTeacher)}});
  const std::string script =
      "import sys, docx\n"
      "d = docx.Document(sys.argv[1])\n"
      "for p in d.paragraphs:\n"
      "    if p.style.style_id == 'Heading1': print('H', p.text)\n"
      "print('T', len(d.tables), len(d.tables[0].rows),"
      " len(d.tables[0].columns))\n"
      "s = d.sections[0]\n"
      "print('P', s.page_width.mm.__round__(), s.page_height.mm.__round__())\n";
  const ProcessResult result =
      RunProcess({kSystemPython, "-c", script, scratch_.path() + "/exam.docx"},
                 "", scratch_.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "H 一、平方与平方根（每题2分，共6分）\n"
            "H 二、求未知数与有余数的除法（每题3分，共9分）\n"
            "T 3 2 4\n"
            "P 210 297\n");
}

}  // namespace
