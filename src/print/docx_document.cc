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
constexpr char kCompatibilityNamespace[] =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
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
// Under a section head beside its marking box, so that what follows
// starts below the box.
constexpr int kBoxClearance = 560;
// The room of the numbers of questions, "10．" at 12 points.
constexpr int kNumberIndent = 500;

// The printed paper's blank after " = ", or a line to write on where it
// leaves room instead.
std::string_view LineBlankOf(const LaidOutPaper& paper) {
  const std::string_view blank = LayoutStyleOf(paper).line_blank;
  return blank.empty() ? kLineBlank : blank;
}

// <w:r> with `text`, in `color` and at `half_points` (0: the paragraph's)
// when given.
void TextRun(XmlWriter& xml, std::string_view text, const char* color = nullptr,
             int half_points = 0) {
  if (text.empty()) return;
  xml.Start("w:r");
  if (color != nullptr || half_points > 0) {
    xml.Start("w:rPr");
    if (color != nullptr) xml.Empty("w:color", "w:val", color);
    if (half_points > 0) {
      xml.Empty("w:sz", "w:val", std::to_string(half_points));
      xml.Empty("w:szCs", "w:val", std::to_string(half_points));
    }
    xml.End();
  }
  xml.Start("w:t");
  xml.Attribute("xml:space", "preserve");
  xml.Text(ValidUtf8(text));
  xml.End();
  xml.End();
}

// A paragraph of one line of text in `style` (empty: Normal), centred when
// `centred`, its text at `half_points` when given.
void TextParagraph(XmlWriter& xml, std::string_view text, const char* style,
                   bool centred, int space_after = -1, int half_points = 0) {
  xml.Start("w:p");
  xml.Start("w:pPr");
  if (style != nullptr) xml.Empty("w:pStyle", "w:val", style);
  if (space_after >= 0) {
    xml.Empty("w:spacing", "w:after", std::to_string(space_after));
  }
  if (centred) xml.Empty("w:jc", "w:val", "center");
  xml.End();
  TextRun(xml, text, nullptr, half_points);
  xml.End();
}

// The size in half points, below `largest`, at which `text` fits on a line
// `width` twips wide, reckoning a character of ASCII half an em wide and
// any other a whole em (as the glyphs of a CJK font are): Word cannot be
// asked to shrink a line to fit, so the title is set smaller where it
// would break. At least kSmallestTitle; 0 when it fits at `largest`.
int FittingSize(std::string_view text, int width, int largest) {
  constexpr int kSmallestTitle = 24;  // 12 points
  double ems = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80   ? 1
                               : byte < 0xE0 ? 2
                               : byte < 0xF0 ? 3
                                             : 4;
    ems += length == 1 ? 0.5 : 1;
    i += length;
  }
  if (ems == 0) return 0;
  // twips / 10 are half points; a little room is left for rounding.
  const int fitting = static_cast<int>(width * 0.95 / 10 / ems);
  if (fitting >= largest) return 0;
  return std::max(fitting, kSmallestTitle);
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

  // Writes the paper and its page set-up: as the body's last child when
  // `last`, else in a paragraph of its own that ends the paper's section,
  // so that the next paper starts on a new page.
  void Write(bool last = true) {
    TextParagraph(xml_, texts_.title, "Title", true, -1,
                  FittingSize(texts_.title, ContentWidth(), kTitleHalfPoints));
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
        // A head beside its marking box leaves room under it for the box.
        const bool box = HasMarkingBox(paper_, paper_.edition);
        if (box) MarkingBox();
        TextParagraph(xml_, SectionHeadText(section, ++numeral), "Heading1",
                      false, box ? kBoxClearance : -1);
      }
      if (paper_.layout == PaperLayout::kDrill) {
        DrillTable(section);
      } else {
        for (const LaidOutQuestion& question : section.questions) {
          QuestionParagraph(section, question);
        }
      }
    }
    if (last) {
      PageSetUp();
      return;
    }
    xml_.Start("w:p");
    xml_.Start("w:pPr");
    PageSetUp();
    xml_.End();
    xml_.End();
  }

 private:
  void Cell(std::string_view text, int width, int half_points = 0) {
    xml_.Start("w:tc");
    xml_.Start("w:tcPr");
    xml_.Start("w:tcW");
    xml_.Attribute("w:w", std::to_string(width));
    xml_.Attribute("w:type", "dxa");
    xml_.End();
    xml_.End();
    TextParagraph(xml_, text, nullptr, true, -1, half_points);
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

  // The marking box of a section head: 得分 | 评卷人 over two empty cells,
  // a table floating at the left of the head, which stands beside it.
  void MarkingBox() {
    constexpr int kColumns[] = {800, 1000};  // 14 mm and 18 mm
    constexpr int kMarkRowHeight = 454;      // 8 mm
    constexpr int kHeadsSize = 18;           // 9 points
    xml_.Start("w:tbl");
    xml_.Start("w:tblPr");
    xml_.Empty("w:tblStyle", "w:val", "TableGrid");
    xml_.Start("w:tblpPr");
    xml_.Attribute("w:leftFromText", "0");
    xml_.Attribute("w:rightFromText", "170");
    xml_.Attribute("w:vertAnchor", "text");
    xml_.Attribute("w:horzAnchor", "margin");
    xml_.Attribute("w:tblpY", "1");
    xml_.End();
    xml_.Start("w:tblW");
    xml_.Attribute("w:w", std::to_string(kColumns[0] + kColumns[1]));
    xml_.Attribute("w:type", "dxa");
    xml_.End();
    xml_.End();
    xml_.Start("w:tblGrid");
    for (const int width : kColumns) {
      xml_.Empty("w:gridCol", "w:w", std::to_string(width));
    }
    xml_.End();
    for (int row = 0; row < 2; ++row) {
      xml_.Start("w:tr");
      if (row == 1) {
        xml_.Start("w:trPr");
        xml_.Empty("w:trHeight", "w:val", std::to_string(kMarkRowHeight));
        xml_.End();
      }
      for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        Cell(row == 0 ? kMarkingBoxHeads[i] : "", kColumns[i], kHeadsSize);
      }
      xml_.End();
    }
    xml_.End();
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
    // The number hangs left of the question, which, wrapped or followed by
    // the teacher's result, keeps its own left edge.
    xml_.Start("w:ind");
    xml_.Attribute("w:left", std::to_string(kNumberIndent));
    xml_.Attribute("w:hanging", std::to_string(kNumberIndent));
    xml_.End();
    xml_.End();
    TextRun(xml_, QuestionNumberText(question.number));
    xml_.Start("w:r");
    xml_.Empty("w:tab");
    xml_.End();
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
  return WriteAll({paper}, xml);
}

bool DocxDocument::WriteAll(const std::vector<LaidOutPaper>& papers,
                            std::string* xml) {
  XmlWriter writer;
  writer.Start("w:document");
  writer.Attribute("xmlns:w", kWordNamespace);
  writer.Attribute("xmlns:m", kMathNamespace);
  writer.Attribute("xmlns:r", kRelationshipsNamespace);
  writer.Attribute("xmlns:mc", kCompatibilityNamespace);
  writer.Start("w:body");
  for (std::size_t i = 0; i < papers.size(); ++i) {
    BodyWriter(writer, papers[i]).Write(i + 1 == papers.size());
  }
  writer.End();
  writer.End();
  return writer.Finish(xml);
}
