#include "print/docx_document.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "print/omml_writer.h"
#include "print/page_style.h"
#include "print/paper_texts.h"
#include "print/school_typography.h"
#include "print/typesetter.h"
#include "print/xml_writer.h"

namespace {

constexpr char kWordNamespace[] =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr char kMathNamespace[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/math";
constexpr char kRelationshipsNamespace[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The blank after " = " of a paper that leaves room to write instead.
constexpr std::string_view kLineBlank = "____";
// What closes the text of a question before its line blank: " = ", and
// the ideographic blanks between an equation and the line of its solution.
constexpr std::string_view kClosingText[] = {" ", "=", "　"};
constexpr char kAnswerRed[] = "C00000";

// Page set-up in twentieths of a point.
constexpr int kA4Short = 11906, kA4Long = 16838;
constexpr int kA3Long = 23811;
constexpr int kMarginTwips = 1134;  // 20 mm
constexpr int kColumnGap = 720;     // between an A3 page's two columns
constexpr int kTwipsPerPoint = 20;
constexpr int kTableGap = 240;  // above the score table

// The printed paper's blank after " = ", or a line to write on where it
// leaves room instead.
std::string_view LineBlankOf(const LaidOutPaper& paper) {
  const std::string_view blank = LayoutStyleOf(paper).line_blank;
  return blank.empty() ? kLineBlank : blank;
}

// <w:r> with `text`.
void TextRun(XmlWriter& xml, std::string_view text,
             const char* color = nullptr) {
  if (text.empty()) return;
  xml.Start("w:r");
  if (color != nullptr) {
    xml.Start("w:rPr");
    xml.Empty("w:color", "w:val", color);
    xml.End();
  }
  xml.Start("w:t");
  xml.Attribute("xml:space", "preserve");
  xml.Text(ValidUtf8(text));
  xml.End();
  xml.End();
}

// A paragraph of one line of text in `style` (empty: Normal), centred when
// `centred`.
void TextParagraph(XmlWriter& xml, std::string_view text, const char* style,
                   bool centred, int space_after = -1) {
  xml.Start("w:p");
  xml.Start("w:pPr");
  if (style != nullptr) xml.Empty("w:pStyle", "w:val", style);
  if (space_after >= 0) {
    xml.Empty("w:spacing", "w:after", std::to_string(space_after));
  }
  if (centred) xml.Empty("w:jc", "w:val", "center");
  xml.End();
  TextRun(xml, text);
  xml.End();
}

// Writes one question: its text as equations, a blank of its own at the
// top level as text, an answer in its blank in red on the teacher's
// edition.
class QuestionWriter {
 public:
  QuestionWriter(XmlWriter& xml, const LaidOutPaper& paper)
      : xml_(xml),
        answer_color_(paper.edition == PrintEdition::kTeacher ? kAnswerRed
                                                              : nullptr),
        mixed_numbers_(paper.level_name == "小学"),
        line_blank_(LineBlankOf(paper)),
        answers_(paper.edition != PrintEdition::kPupil) {}

  // Writes `question`; one worked out step by step (`step_work`) alone,
  // without its blank, and on the teacher's edition "= " and its answer on
  // the line under it.
  void Write(const LaidOutQuestion& question, bool step_work = false) {
    const std::string text = ValidUtf8(question.text);
    const std::string answer =
        answers_ ? ValidUtf8(question.answer) : std::string();
    if (!step_work) {
      WriteRow(SchoolTypography::Question(text, question.form, answer,
                                          mixed_numbers_));
      return;
    }
    WriteRow(SchoolTypography::Expression(text, question.form));
    if (answer.empty()) return;
    xml_.Start("w:r");
    xml_.Empty("w:br");
    xml_.End();
    WriteRow(SchoolTypography::Result(answer, mixed_numbers_));
  }

 private:
  // The items of `row` as equations and, for its blanks, text.
  void WriteRow(NotationRow row) {
    NotationRow math;
    for (NotationItem& item : row) {
      if (item.kind == NotationItem::Kind::kBox ||
          item.kind == NotationItem::Kind::kLine) {
        MathThenText(std::move(math));
        math.clear();
        Blank(item);
      } else {
        math.push_back(std::move(item));
      }
    }
    MathThenText(std::move(math));
  }

  // The row as an equation, but for the blanks and " = " that close it,
  // which go after it as text: an equation that ends in its relation is not
  // a whole one, and editors mark it as an error.
  void MathThenText(NotationRow row) {
    std::string tail;
    if (!row.empty() && row.back().kind == NotationItem::Kind::kText) {
      std::string& text = row.back().text;
      std::size_t cut = text.size();
      for (bool more = true; more;) {
        more = false;
        for (std::string_view end : kClosingText) {
          if (std::string_view(text).substr(0, cut).ends_with(end)) {
            cut -= end.size();
            more = true;
          }
        }
      }
      tail = text.substr(cut);
      text.resize(cut);
      if (text.empty()) row.pop_back();
    }
    OmmlWriter::WriteRow(xml_, row, nullptr, answer_color_);
    TextRun(xml_, tail);
  }

  void Blank(const NotationItem& item) {
    const bool line = item.kind == NotationItem::Kind::kLine;
    if (line && !item.text.empty()) {
      NotationRow unknown;
      NotationLayout::AddText(unknown, item.text,
                              NotationItem::Style::kVariable);
      OmmlWriter::WriteRow(xml_, unknown);
      TextRun(xml_, " = ");
    }
    if (item.rows.empty()) {
      TextRun(xml_, line ? line_blank_ : kEmptyBracket);
      return;
    }
    if (!line) TextRun(xml_, kBracketOpen);
    // An answer of plain text ("56", "3……2", "无意义") is a text run, whose
    // colour every editor shows; fractions and roots need an equation.
    std::string plain;
    if (PlainText(item.rows[0], &plain)) {
      TextRun(xml_, plain, answer_color_);
    } else {
      OmmlWriter::WriteRow(xml_, item.rows[0], answer_color_);
    }
    if (!line) TextRun(xml_, kBracketClose);
  }

  // The text of `row` in *text when it is upright text alone.
  static bool PlainText(const NotationRow& row, std::string* text) {
    for (const NotationItem& item : row) {
      if (item.kind != NotationItem::Kind::kText ||
          item.style != NotationItem::Style::kPlain) {
        return false;
      }
      *text += item.text;
    }
    return true;
  }

  XmlWriter& xml_;
  const char* answer_color_;
  bool mixed_numbers_;
  std::string_view line_blank_;
  bool answers_;
};

class BodyWriter {
 public:
  BodyWriter(XmlWriter& xml, const LaidOutPaper& paper)
      : xml_(xml),
        paper_(paper),
        texts_(HeaderTextsOf(paper)),
        style_(LayoutStyleOf(paper)),
        questions_(xml, paper) {}

  void Write() {
    TextParagraph(xml_, texts_.title, "Title", true);
    if (!texts_.name_line.empty()) {
      TextParagraph(xml_, texts_.name_line, nullptr, true);
    }
    // The score table stands a little below the facts, as on the PDF.
    TextParagraph(xml_, texts_.facts, nullptr, true,
                  texts_.score_heads.empty() ? -1 : kTableGap);
    if (!texts_.score_heads.empty()) ScoreTable();
    int numeral = 0;
    for (const LaidOutSection& section : paper_.sections) {
      if (!section.heading.empty()) {
        TextParagraph(xml_, SectionHeadText(section, ++numeral), "Heading1",
                      false);
      }
      if (paper_.layout == PaperLayout::kDrill) {
        DrillTable(section);
      } else {
        for (const LaidOutQuestion& question : section.questions) {
          QuestionParagraph(section, question);
        }
      }
    }
    PageSetUp();
  }

 private:
  void Cell(std::string_view text, int width) {
    xml_.Start("w:tc");
    xml_.Start("w:tcPr");
    xml_.Start("w:tcW");
    xml_.Attribute("w:w", std::to_string(width));
    xml_.Attribute("w:type", "dxa");
    xml_.End();
    xml_.End();
    TextParagraph(xml_, text, nullptr, true);
    xml_.End();
  }

  void TableStart(const char* style, int columns, int column_width,
                  bool centred) {
    xml_.Start("w:tbl");
    xml_.Start("w:tblPr");
    xml_.Empty("w:tblStyle", "w:val", style);
    if (centred) xml_.Empty("w:jc", "w:val", "center");
    xml_.Start("w:tblW");
    xml_.Attribute("w:w", "0");
    xml_.Attribute("w:type", "auto");
    xml_.End();
    xml_.End();
    xml_.Start("w:tblGrid");
    for (int i = 0; i < columns; ++i) {
      xml_.Empty("w:gridCol", "w:w", std::to_string(column_width));
    }
    xml_.End();
  }

  // 题号 | 一 | 二 | … | 总分, then 得分 and empty cells.
  void ScoreTable() {
    const std::vector<std::string>& heads = texts_.score_heads;
    constexpr int kCellWidth = 1000;
    TableStart("TableGrid", static_cast<int>(heads.size()), kCellWidth, true);
    xml_.Start("w:tr");
    for (const std::string& head : heads) Cell(head, kCellWidth);
    xml_.End();
    xml_.Start("w:tr");
    Cell(texts_.score_label, kCellWidth);
    for (std::size_t i = 1; i < heads.size(); ++i) Cell("", kCellWidth);
    xml_.End();
    xml_.End();
    TextParagraph(xml_, "", nullptr, false);
  }

  // The width of the text, or of one of the two columns of an A3 page.
  int ContentWidth() const {
    if (paper_.paper == PaperSize::kA3) {
      return (kA3Long - 2 * kMarginTwips - kColumnGap) / 2;
    }
    return kA4Short - 2 * kMarginTwips;
  }

  // As many columns as the widest question allows: 2 to 5 on A4 portrait.
  int DrillColumns(const LaidOutSection& section) const {
    std::size_t widest = 1;
    for (const LaidOutQuestion& question : section.questions) {
      widest = std::max(widest, question.text.size());
    }
    const int columns = widest <= 12   ? 5
                        : widest <= 18 ? 4
                        : widest <= 26 ? 3
                                       : 2;
    return paper_.paper == PaperSize::kA3 ? std::max(2, columns - 1) : columns;
  }

  void DrillTable(const LaidOutSection& section) {
    if (section.questions.empty()) return;
    const int columns = DrillColumns(section);
    const int width = ContentWidth() / columns;
    TableStart("DrillGrid", columns, width, false);
    const std::size_t count = section.questions.size();
    for (std::size_t row = 0; row * columns < count; ++row) {
      xml_.Start("w:tr");
      for (int column = 0; column < columns; ++column) {
        const std::size_t at = row * columns + static_cast<std::size_t>(column);
        xml_.Start("w:tc");
        xml_.Start("w:tcPr");
        xml_.Start("w:tcW");
        xml_.Attribute("w:w", std::to_string(width));
        xml_.Attribute("w:type", "dxa");
        xml_.End();
        xml_.End();
        xml_.Start("w:p");
        if (at < count) questions_.Write(section.questions[at]);
        xml_.End();
        xml_.End();
      }
      xml_.End();
    }
    xml_.End();
  }

  void QuestionParagraph(const LaidOutSection& section,
                         const LaidOutQuestion& question) {
    double space = 0;
    if (style_.work_space && paper_.edition != PrintEdition::kKey) {
      space = WorkSpaceOf(section, question);
    }
    xml_.Start("w:p");
    xml_.Start("w:pPr");
    xml_.Start("w:spacing");
    xml_.Attribute("w:before", "120");
    xml_.Attribute("w:after",
                   std::to_string(static_cast<int>(space * kTwipsPerPoint)));
    xml_.End();
    xml_.End();
    TextRun(xml_, QuestionNumberText(question.number));
    questions_.Write(question, paper_.edition != PrintEdition::kKey &&
                                   IsStepWork(paper_, section));
    xml_.End();
  }

  void PageSetUp() {
    const bool a3 = paper_.paper == PaperSize::kA3;
    xml_.Start("w:sectPr");
    xml_.Start("w:pgSz");
    xml_.Attribute("w:w", std::to_string(a3 ? kA3Long : kA4Short));
    // A3 landscape is as high as A4 portrait is long.
    xml_.Attribute("w:h", std::to_string(kA4Long));
    if (a3) xml_.Attribute("w:orient", "landscape");
    xml_.End();
    xml_.Start("w:pgMar");
    for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"}) {
      xml_.Attribute(side, std::to_string(kMarginTwips));
    }
    xml_.Attribute("w:header", "567");
    xml_.Attribute("w:footer", "567");
    xml_.Attribute("w:gutter", "0");
    xml_.End();
    xml_.Start("w:cols");
    xml_.Attribute("w:num", a3 ? "2" : "1");
    xml_.Attribute("w:space", std::to_string(kColumnGap));
    xml_.End();
    xml_.End();
  }

  XmlWriter& xml_;
  const LaidOutPaper& paper_;
  const HeaderTexts texts_;
  const LayoutStyle style_;
  QuestionWriter questions_;
};

}  // namespace

bool DocxDocument::Write(const LaidOutPaper& paper, std::string* xml) {
  XmlWriter writer;
  writer.Start("w:document");
  writer.Attribute("xmlns:w", kWordNamespace);
  writer.Attribute("xmlns:m", kMathNamespace);
  writer.Attribute("xmlns:r", kRelationshipsNamespace);
  writer.Start("w:body");
  BodyWriter(writer, paper).Write();
  writer.End();
  writer.End();
  return writer.Finish(xml);
}
