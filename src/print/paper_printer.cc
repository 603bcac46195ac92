#include "print/paper_printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "print/page_flow.h"
#include "print/page_style.h"
#include "print/paper_header.h"
#include "print/paper_texts.h"
#include "print/school_typography.h"
#include "print/typesetter.h"
#include "print/vertical_working.h"
#include "text/unicode_text.h"

namespace {

// The 密封线: the fields a pupil fills in, the dashed line and its words,
// measured from the left edge of the page.
constexpr double kSealFieldsLeft = 9 * kPointsPerMm;
constexpr double kSealLine = 23 * kPointsPerMm;
constexpr double kSealDash = 4;
constexpr double kSealLineWidth = 0.6;
constexpr double kSealSize = 10.5;
constexpr std::string_view kSealWords = "密 封 线 内 不 要 答 题";
constexpr std::string_view kSealFields =
    "学校：__________    班级：__________    姓名：__________    "
    "学号：__________";

constexpr double kFooterSize = 10;
constexpr double kFooterGap = 12;  // between the body and the footer
constexpr double kHeadSize = 13;   // section heads
constexpr double kHeadGap = 4;     // below a section head
// The marking box beside an exam's section head: its heads' size, the
// widths of its two columns, the heights of its two rows, its lines, and
// the gap between it and the head's text.
constexpr double kBoxSize = 9;
constexpr double kBoxColumns[] = {13 * kPointsPerMm, 15 * kPointsPerMm};
constexpr double kBoxHeadRow = 5.5 * kPointsPerMm;
constexpr double kBoxMarkRow = 8 * kPointsPerMm;
constexpr double kBoxLine = 0.6;
constexpr double kBoxGap = 3 * kPointsPerMm;
// Above the teacher's result line under a question worked out step by
// step.
constexpr double kResultGap = 3;
// A 竖式: the width of its columns and the height of its rows, in ems of
// the questions' size (room for a pupil's hand on the pupils' paper), the
// gap above it, its rules and the bracket of a long division.
constexpr double kVerticalColumnEm = 1.1;
constexpr double kVerticalRowEm = 1.6;
constexpr double kVerticalGap = 6;
constexpr double kVerticalRule = 0.7;
// Between a long division's divisor and its bracket.
constexpr double kDivisorGapEm = 0.25;
// The most questions of a 竖式 section a row holds.
constexpr int kMostVerticalColumns = 4;
// How far the room to work under questions may grow to spread them over
// their pages: up to twice what the section asks.
constexpr double kMostRoomGrowth = 2;
// How far the rows of a drill card may spread beyond their pitch to fill
// its page.
constexpr double kMostDrillSpread = 1.6;
// The size at which a drill card's questions are measured for sizing it.
constexpr double kMeasureSize = 10;
// How many times a drill card too tall for its page is set smaller again.
constexpr int kMostDrillTries = 8;

// Characters of the fixed texts of every paper: the font must have them.
constexpr std::string_view kChineseSample =
    "练习班级姓名学号得分共题第页参考答案密封线评卷人．";

constexpr std::string_view kMissingFont =
    "错误：没有可用的中文字体（Noto Serif CJK SC），无法打印试卷。"
    "请安装软件包 fonts-noto-cjk（例如 apt-get install fonts-noto-cjk）。";
constexpr std::string_view kCairoFailed = "错误：无法生成 PDF：";
constexpr std::string_view kTooLong = "题太长，一页纸放不下，无法打印：";
// How much of a question too long for a page its message quotes.
constexpr std::size_t kQuotedChars = 40;

// "错误：第4题太长，一页纸放不下，无法打印：sqrt(99) * sqrt(99) * …", the
// question quoted up to kQuotedChars characters.
std::string TooLongMessage(int number, const std::string& question) {
  std::string quoted = ValidUtf8(question);
  const char* end = quoted.c_str();
  std::size_t chars = 0;
  while (*end != '\0' && chars < kQuotedChars) {
    end = g_utf8_next_char(end);
    ++chars;
  }
  const bool cut = *end != '\0';
  quoted.resize(static_cast<std::size_t>(end - quoted.c_str()));
  if (cut) quoted += "…";
  return "错误：第" + std::to_string(number) + std::string(kTooLong) + quoted;
}

// False when `question` has more characters that show than a frame of
// `width` x `height` points could hold, however narrow: glyphs at least
// 2 points wide, lines at least `size` high. Such a question is refused
// before it is typeset, as Pango lays out one paragraph in time that grows
// with the square of its attributes; every question it is given is thus of
// bounded length.
bool MightFit(std::string_view question, double width, double height,
              double size) {
  constexpr double kNarrowestGlyph = 2.0;
  const auto most =
      static_cast<std::size_t>((width / kNarrowestGlyph) * (height / size));
  // Blanks may be set narrower, so they are not counted.
  const auto blanks = static_cast<std::size_t>(
      std::count(question.begin(), question.end(), ' '));
  return UnicodeText::CountCharacters(question) - blanks <= most;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The baseline of the first line of `layout`, from its top.
double BaselineOf(PangoLayout* layout) {
  return static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
}

// "2026-12-22T02:40:24" for the stamp 20261222_024024; empty when
// malformed.
std::string IsoDateOf(std::string_view stamp) {
  if (stamp.size() != 15 || stamp[8] != '_') return "";
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !IsDigit(stamp[i])) return "";
  }
  const std::string s(stamp);
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "T" +
         s.substr(9, 2) + ":" + s.substr(11, 2) + ":" + s.substr(13, 2);
}

cairo_status_t AppendToString(void* closure, const unsigned char* data,
                              unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(
        reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

using SurfacePtr =
    std::unique_ptr<cairo_surface_t,
                    FreeWith<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, FreeWith<cairo_t, cairo_destroy>>;
using FontPtr = std::unique_ptr<
    PangoFontDescription,
    FreeWith<PangoFontDescription, pango_font_description_free>>;
using LoadedFontPtr = std::unique_ptr<PangoFont, UnrefGObject>;

// The edition set in the places of `edition`, page for page, so that a
// teacher can lay one over the other: the teacher's edition for the pupils'
// paper and the pupils' paper for the teacher's edition; none for the
// answer sheet, which is set on its own.
std::optional<PrintEdition> TwinOf(PrintEdition edition) {
  switch (edition) {
    case PrintEdition::kPupil:
      return PrintEdition::kTeacher;
    case PrintEdition::kTeacher:
      return PrintEdition::kPupil;
    case PrintEdition::kKey:
      break;
  }
  return std::nullopt;
}

// One row of the body: a section head, or questions side by side.
struct BodyRow {
  LayoutPtr head;
  bool marking_box = false;  // beside the head
  struct Cell {
    LayoutPtr number;
    std::unique_ptr<TextBlock> text;
    double x = 0;  // from the frame's left edge
    // The baseline of the number and of the text's first line, from the
    // row's top: the lower of the two editions'.
    double baseline = 0;
    // The teacher's "= 235" under a question worked out step by step, its
    // top `result_y` below the row's.
    std::unique_ptr<TextBlock> result;
    double result_y = 0;
    // A question worked in columns: its 竖式, drawn `working_y` below the
    // row's top in `working_ink` when `show_working` (the pupils' paper
    // leaves its room).
    std::optional<WorkedVertical> working;
    double working_y = 0;
    bool show_working = false;
    Ink working_ink;
  };
  std::vector<Cell> cells;
  double height = 0;
  double stretch = 0;    // the room to work under it, which may grow
  int first_number = 0;  // of its first question
  const std::string* first_text = nullptr;
};

// Lays out a whole paper, flows it into pages and draws them.
class PaperLayouter {
 public:
  PaperLayouter(const LaidOutPaper& paper, cairo_t* cr)
      : paper_(paper),
        style_(LayoutStyleOf(paper)),
        geometry_(PageGeometryOf(paper, style_)),
        typesetter_(cr),
        twin_(TwinOf(paper.edition)),
        header_(typesetter_, paper, paper.edition, geometry_.ContentWidth()) {
    if (twin_.has_value()) {
      twin_header_.emplace(typesetter_, paper, *twin_,
                           geometry_.ContentWidth());
    }
  }

  const std::string& title() const { return header_.title(); }

  // Lays out the body and gives every row its place; false with a message
  // when a question cannot fit a page.
  bool Paginate(std::string* error);
  void DrawPage(int page);
  int page_count() const { return page_count_; }

 private:
  double FooterHeight();
  // The room the header of page `page` takes: the larger of this edition's
  // and its twin's, so that their bodies start level.
  double HeaderHeight(int page) const {
    const double own = header_.Height(page);
    return twin_header_.has_value() ? std::max(own, twin_header_->Height(page))
                                    : own;
  }
  double FrameHeight(int page) {
    return geometry_.page_height - 2 * kMargin - HeaderHeight(page) -
           FooterHeight() - kFooterGap;
  }
  void AddHead(const LaidOutSection& section, int numeral);
  // How many columns questions get whose widest text is `widest_text`.
  int ColumnsFor(double widest_text) const;
  void AddSection(const LaidOutSection& section, int numeral);
  // The text of `question` in `edition`; a question worked out step by
  // step (`step_work`) alone, without its blank.
  RichText QuestionText(const LaidOutQuestion& question, PrintEdition edition,
                        bool step_work, double size = 0);
  // The teacher's "= 235" of a question worked out step by step.
  RichText ResultText(const LaidOutQuestion& question);
  // The line of a question worked in columns in `edition`: "345 + 278 ="
  // and, but on the pupils' paper, its answer.
  RichText VerticalText(const WorkedVertical& working, PrintEdition edition);
  // The width and height of `working` as DrawWorking draws it.
  double WorkingWidth(const WorkedVertical& working) const {
    return working.columns * kVerticalColumnEm * style_.size;
  }
  double WorkingHeight(const WorkedVertical& working) const {
    return static_cast<double>(working.rows.size()) * kVerticalRowEm *
           style_.size;
  }
  // Draws `working` with its top left corner at (x, y), every digit
  // centred in its column.
  void DrawWorking(const WorkedVertical& working, double x, double y, Ink ink);
  // The layout of one character of a 竖式, made once for the paper.
  PangoLayout* WorkingGlyph(std::string_view text);
  RichText::Blanks BlanksOf(PrintEdition edition) const;
  void DrawSeal();
  // The width and height of the marking box.
  static double BoxWidth() { return kBoxColumns[0] + kBoxColumns[1]; }
  static double BoxHeight() { return kBoxHeadRow + kBoxMarkRow; }
  // Draws the marking box with its top left corner at (x, y).
  void DrawMarkingBox(double x, double y);
  void DrawRow(const BodyRow& row, double x, double y);
  std::string Footer(int page) const;

  // Chooses the columns, size, blanks and pitch of a drill card's questions
  // (not of its answer sheet, which stays compact) to fill its page at the
  // largest size up to the comfortable one for its grade, at most
  // `most_scale` of that; stores them in style_, drill_blank_, drill_pitch_
  // and rows_per_frame_. Returns the scale taken, and in *one_page whether
  // the card fits one page at it.
  double SizeDrill(double most_scale, bool* one_page);
  // Lays out every section into rows_.
  void AddSections();
  // The rows to flow: rows_, a drill card's rows at its pitch, spreading
  // and opening each frame's share.
  std::vector<PageFlow::Row> FlowRows() const;
  PageFlow::Frames FramesOf();

  const LaidOutPaper& paper_;
  LayoutStyle style_;
  const PageGeometry geometry_;
  Typesetter typesetter_;
  const std::optional<PrintEdition> twin_;
  PaperHeader header_;
  std::optional<PaperHeader> twin_header_;
  double number_width_ = 0;
  double footer_height_ = -1;
  // A drill card sized by SizeDrill: the text of its blanks, the pitch of
  // its rows and how many rows each frame holds (0: as many as fit).
  bool sized_drill_ = false;
  std::string drill_blank_;
  double drill_pitch_ = 0;
  int rows_per_frame_ = 0;
  std::vector<BodyRow> rows_;
  std::vector<PageFlow::Place> places_;
  std::map<std::string, LayoutPtr, std::less<>> working_glyphs_;
  int page_count_ = 1;
};

double PaperLayouter::FooterHeight() {
  if (footer_height_ < 0) {
    footer_height_ = Typesetter::Height(typesetter_
                                            .Layout(Footer(0), kFooterSize,
                                                    PANGO_ALIGN_CENTER,
                                                    geometry_.ContentWidth())
                                            .get());
  }
  return footer_height_;
}

std::string PaperLayouter::Footer(int page) const {
  const std::string at = std::to_string(page + 1);
  const std::string of = std::to_string(page_count_);
  // A class set's paper names its pupil on every page by its serial.
  std::string serial;
  if (!paper_.serial.empty()) {
    serial = "    " + paper_.serial + " " + paper_.pupil_name;
  }
  if (style_.footer_in_brackets) {
    return "第 " + at + " 页（共 " + of + " 页）" + serial;
  }
  return "第 " + at + " 页 / 共 " + of + " 页" + serial;
}

RichText::Blanks PaperLayouter::BlanksOf(PrintEdition edition) const {
  const bool teacher = edition == PrintEdition::kTeacher;
  RichText::Blanks blanks;
  blanks.line = style_.line_blank;
  blanks.answer_ink = teacher ? kRedInk : kBlackInk;
  blanks.underline_answers = teacher && !style_.line_blank.empty();
  blanks.show_answers = edition != PrintEdition::kPupil;
  return blanks;
}

RichText PaperLayouter::QuestionText(const LaidOutQuestion& question,
                                     PrintEdition edition, bool step_work,
                                     double size) {
  RichText text = typesetter_.Text(size > 0 ? size : style_.size);
  const std::string valid = ValidUtf8(question.text);
  if (step_work) {
    text.AddRow(SchoolTypography::Expression(valid, question.form), kBlackInk,
                BlanksOf(edition));
    return text;
  }
  // The pupils' paper is set with the answers it does not show, so that its
  // brackets are as wide as the teacher's edition makes them.
  const std::string answer = ValidUtf8(question.answer);
  text.AddRow(SchoolTypography::Question(valid, question.form, answer,
                                         paper_.level_name == "小学"),
              kBlackInk, BlanksOf(edition));
  return text;
}

RichText PaperLayouter::ResultText(const LaidOutQuestion& question) {
  RichText text = typesetter_.Text(style_.size);
  text.AddRow(SchoolTypography::Result(ValidUtf8(question.answer),
                                       paper_.level_name == "小学"),
              kBlackInk, BlanksOf(PrintEdition::kTeacher));
  return text;
}

RichText PaperLayouter::VerticalText(const WorkedVertical& working,
                                     PrintEdition edition) {
  RichText text = typesetter_.Text(style_.size);
  text.AddPlain(VerticalWorking::ExpressionOf(working) + " =", kBlackInk);
  if (edition != PrintEdition::kPupil) {
    text.AddPlain(" " + working.answer, BlanksOf(edition).answer_ink);
  }
  return text;
}

PangoLayout* PaperLayouter::WorkingGlyph(std::string_view text) {
  auto found = working_glyphs_.find(text);
  if (found == working_glyphs_.end()) {
    found = working_glyphs_
                .emplace(
                    std::string(text),
                    typesetter_.Layout(text, style_.size, PANGO_ALIGN_LEFT, -1))
                .first;
  }
  return found->second.get();
}

void PaperLayouter::DrawWorking(const WorkedVertical& working, double x,
                                double y, Ink ink) {
  const double column = kVerticalColumnEm * style_.size;
  const double pitch = kVerticalRowEm * style_.size;
  // Every character ends where a digit 0 centred in its column would, so
  // that the digits of one place share their right edge.
  const double end = (column + Typesetter::Width(WorkingGlyph("0"))) / 2;
  const auto show = [&](std::string_view text, int at, double top) {
    PangoLayout* layout = WorkingGlyph(text);
    typesetter_.Show(layout, x + at * column + end - Typesetter::Width(layout),
                     top + (pitch - Typesetter::Height(layout)) / 2, ink);
  };
  for (std::size_t r = 0; r < working.rows.size(); ++r) {
    const WorkedRow& row = working.rows[r];
    const double top = y + static_cast<double>(r) * pitch;
    const std::string_view sign =
        row.lead.size() == 1 ? VerticalWorking::SignOf(row.lead[0]) : "";
    if (!sign.empty()) {
      show(sign, row.lead_column, top);
    } else if (!row.lead.empty()) {
      // A divisor is written as a number, close to the bracket.
      LayoutPtr divisor =
          typesetter_.Layout(row.lead, style_.size, PANGO_ALIGN_LEFT, -1);
      const int after = row.lead_column + static_cast<int>(row.lead.size());
      typesetter_.Show(divisor.get(),
                       x + after * column - kDivisorGapEm * style_.size -
                           Typesetter::Width(divisor.get()),
                       top + (pitch - Typesetter::Height(divisor.get())) / 2,
                       ink);
    }
    for (std::size_t i = 0; i < row.digits.size(); ++i) {
      show(row.digits.substr(i, 1), row.column + static_cast<int>(i), top);
    }
    if (row.rule_to >= row.rule_from) {
      typesetter_.Rule(x + row.rule_from * column, top + pitch,
                       x + (row.rule_to + 1) * column, top + pitch,
                       kVerticalRule, ink);
    }
  }
  if (working.bracket_row >= 0) {
    // The roof over the dividend and the stroke falling from its left end
    // between the divisor and the dividend: 厂.
    const double top = y + working.bracket_row * pitch;
    const double left = x + working.bracket_from * column;
    typesetter_.Rule(left, top, x + (working.bracket_to + 1) * column, top,
                     kVerticalRule, ink);
    typesetter_.Curve(left, top, left, top + 0.5 * pitch, left - 0.04 * column,
                      top + 0.8 * pitch, left - 0.16 * column, top + pitch,
                      kVerticalRule, ink);
  }
}

void PaperLayouter::AddHead(const LaidOutSection& section, int numeral) {
  const std::string head = SectionHeadText(section, numeral);
  BodyRow row;
  // Both editions that pupils and teachers mark carry the box, so that they
  // still match.
  row.marking_box = HasMarkingBox(paper_, paper_.edition);
  const double box = row.marking_box ? BoxWidth() + kBoxGap : 0;
  row.head = typesetter_.Layout(ValidUtf8(head), kHeadSize, PANGO_ALIGN_LEFT,
                                geometry_.FrameWidth() - box);
  row.height = Typesetter::Height(row.head.get());
  if (row.marking_box) row.height = std::max(row.height, BoxHeight());
  row.height += kHeadGap;
  rows_.push_back(std::move(row));
}

int PaperLayouter::ColumnsFor(double widest_text) const {
  const double cell = number_width_ + style_.number_gap + widest_text;
  const int columns =
      static_cast<int>((geometry_.FrameWidth() + style_.column_gap) /
                       (cell + style_.column_gap));
  return std::clamp(columns, style_.min_columns, style_.max_columns);
}

void PaperLayouter::AddSection(const LaidOutSection& section, int numeral) {
  if (!section.heading.empty()) AddHead(section, numeral);
  if (section.questions.empty()) return;
  // The pupils' paper and the teacher's edition are set alike, in the
  // pupils' columns: each row is as tall as either edition needs it (it
  // grows where an answer is taller than its line, a stacked fraction, in
  // both), and each question stands on the lower of their baselines, so
  // that the two match page for page.
  // A question worked out step by step has no blank; the teacher's edition
  // writes its result under it, where the room to work begins, and the
  // pupils' paper leaves the room that takes.
  // A question worked in columns (竖式) stands in a line without blank, its
  // working under it; the pupils' paper leaves the room the working takes.
  const bool key = paper_.edition == PrintEdition::kKey;
  const bool vertical = IsVertical(paper_, section);
  std::vector<RichText> texts;
  std::vector<RichText> twins;
  std::vector<std::optional<WorkedVertical>> workings;
  double widest = 0;
  for (const LaidOutQuestion& question : section.questions) {
    WorkedVertical working;
    const bool worked =
        vertical && VerticalWorking::Work(ValidUtf8(question.text), &working);
    const bool step_work = !key && IsStepWork(paper_, section);
    if (worked) {
      texts.push_back(VerticalText(working, paper_.edition));
      if (twin_.has_value()) twins.push_back(VerticalText(working, *twin_));
      widest = std::max(widest, WorkingWidth(working));
      workings.emplace_back(std::move(working));
    } else {
      texts.push_back(QuestionText(question, paper_.edition, step_work));
      if (twin_.has_value()) {
        twins.push_back(QuestionText(question, *twin_, step_work));
      }
      workings.emplace_back();
    }
    if (style_.max_columns > 1) {
      RichText& pupils = paper_.edition == PrintEdition::kTeacher
                             ? twins.back()
                             : texts.back();
      widest = std::max(widest, pupils.NaturalWidth());
      // The answer after a worked question's "=" stays on its line in
      // the teacher's edition too.
      if (workings.back().has_value() && twin_.has_value()) {
        RichText& other = paper_.edition == PrintEdition::kTeacher
                              ? texts.back()
                              : twins.back();
        widest = std::max(widest, other.NaturalWidth());
      }
    }
  }
  int columns = ColumnsFor(widest);
  if (vertical) columns = std::min(columns, kMostVerticalColumns);
  const double column_width =
      (geometry_.FrameWidth() - style_.column_gap * (columns - 1)) / columns;
  const double text_width = column_width - number_width_ - style_.number_gap;
  const bool room = style_.work_space && paper_.edition != PrintEdition::kKey;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const LaidOutQuestion& question = section.questions[i];
    const int column = static_cast<int>(i % static_cast<std::size_t>(columns));
    if (column == 0) {
      rows_.emplace_back();
      rows_.back().first_number = question.number;
      rows_.back().first_text = &question.text;
    }
    BodyRow::Cell cell;
    cell.x = column * (column_width + style_.column_gap);
    if (style_.numbered) {
      cell.number =
          typesetter_.Layout(QuestionNumberText(question.number), style_.size,
                             PANGO_ALIGN_RIGHT, number_width_);
    }
    cell.text = texts[i].Build(text_width);
    const std::unique_ptr<TextBlock> twin =
        twin_.has_value() ? twins[i].Build(text_width) : nullptr;
    // What the cell holds: its number, its text and its twin's text, each
    // with its height and first baseline.
    std::vector<std::pair<double, double>> parts;
    if (cell.number != nullptr) {
      parts.emplace_back(Typesetter::Height(cell.number.get()),
                         BaselineOf(cell.number.get()));
    }
    for (const TextBlock* block : {cell.text.get(), twin.get()}) {
      if (block != nullptr) parts.emplace_back(block->height, block->baseline);
    }
    for (const auto& [height, baseline] : parts) {
      cell.baseline = std::max(cell.baseline, baseline);
    }
    double line_bottom = 0;
    for (const auto& [part_height, baseline] : parts) {
      line_bottom =
          std::max(line_bottom, cell.baseline - baseline + part_height);
    }
    double space = room ? WorkSpaceOf(section, question) : 0;
    double below = space;
    if (workings[i].has_value()) {
      cell.working = std::move(workings[i]);
      cell.working_y = line_bottom + kVerticalGap;
      cell.show_working = paper_.edition != PrintEdition::kPupil;
      cell.working_ink = BlanksOf(paper_.edition).answer_ink;
      const double working = kVerticalGap + WorkingHeight(*cell.working);
      below = std::max(below, working);
      if (room) space = std::max(space, working);
    }
    if (!key && IsStepWork(paper_, section)) {
      std::unique_ptr<TextBlock> result =
          ResultText(question).Build(text_width);
      if (result != nullptr) {
        cell.result_y = line_bottom + kResultGap;
        below = std::max(below, kResultGap + result->height);
        if (paper_.edition == PrintEdition::kTeacher) {
          cell.result = std::move(result);
        }
      }
    }
    BodyRow& row = rows_.back();
    row.height = std::max(row.height, line_bottom + below);
    row.stretch = std::max(row.stretch, space);
    row.cells.push_back(std::move(cell));
  }
}

bool PaperLayouter::Paginate(std::string* error) {
  const double text_width = geometry_.FrameWidth();
  const double page_room = FrameHeight(1);
  for (const LaidOutSection& section : paper_.sections) {
    for (const LaidOutQuestion& question : section.questions) {
      if (!MightFit(question.text, text_width, page_room, style_.size)) {
        *error = TooLongMessage(question.number, question.text);
        return false;
      }
    }
  }
  number_width_ = style_.least_number_width;
  if (style_.numbered) {
    int largest = 1;
    for (const LaidOutSection& section : paper_.sections) {
      for (const LaidOutQuestion& question : section.questions) {
        largest = std::max(largest, question.number);
      }
    }
    LayoutPtr widest = typesetter_.Layout(QuestionNumberText(largest),
                                          style_.size, PANGO_ALIGN_LEFT, -1);
    number_width_ = std::max(number_width_, Typesetter::Width(widest.get()));
  }
  const PageFlow::Frames frames = FramesOf();
  // The gap between rows: the answer sheet's, else the style's (which a
  // drill card's sizing sets).
  auto row_gap = [&] {
    return paper_.edition == PrintEdition::kKey ? style_.key_row_gap
                                                : style_.row_gap;
  };
  std::vector<PageFlow::Row> flow;
  if (paper_.layout == PaperLayout::kDrill &&
      paper_.edition != PrintEdition::kKey) {
    // A drill card meant for one page that its rows still overflow (a
    // question taller than measured) is set smaller until it fits.
    double most = 1;
    for (int i = 0; i < kMostDrillTries; ++i) {
      bool one_page = false;
      const double scale = SizeDrill(most, &one_page);
      AddSections();
      flow = FlowRows();
      int pages = 0;
      std::size_t too_tall = 0;
      if (!one_page || (PageFlow::Flow(flow, frames, row_gap(), &places_,
                                       &pages, &too_tall) &&
                        pages == 1)) {
        break;
      }
      most = scale * 0.95;
    }
  } else {
    AddSections();
    flow = FlowRows();
  }
  const double gap = row_gap();
  // The room to work (and a drill card's rows) grows to spread the
  // questions over the pages they take, so that the last page holds its
  // share.
  flow = PageFlow::Stretched(
      flow,
      PageFlow::Balance(flow, frames, gap,
                        sized_drill_ ? kMostDrillSpread : kMostRoomGrowth));
  std::size_t too_tall = 0;
  if (!PageFlow::Flow(flow, frames, gap, &places_, &page_count_, &too_tall)) {
    const BodyRow& row = rows_[too_tall];
    *error = TooLongMessage(row.first_number,
                            row.first_text != nullptr ? *row.first_text : "");
    return false;
  }
  return true;
}

void PaperLayouter::AddSections() {
  rows_.clear();
  int numeral = 0;
  for (const LaidOutSection& section : paper_.sections) {
    AddSection(section, section.heading.empty() ? numeral : ++numeral);
  }
}

PageFlow::Frames PaperLayouter::FramesOf() {
  PageFlow::Frames frames;
  frames.per_page = geometry_.frames;
  frames.first_page_height = FrameHeight(0);
  frames.later_page_height = FrameHeight(1);
  // The columns of an A3 page start level with each other.
  frames.level = true;
  return frames;
}

std::vector<PageFlow::Row> PaperLayouter::FlowRows() const {
  std::vector<PageFlow::Row> flow;
  flow.reserve(rows_.size());
  int questions = 0;  // rows of questions so far
  for (const BodyRow& row : rows_) {
    PageFlow::Row flowing{row.height, row.head != nullptr, row.stretch};
    if (sized_drill_ && row.head == nullptr) {
      // A drill card's rows stand at its pitch, which may spread to fill
      // the page, and each frame takes its share of them.
      flowing.height = std::max(row.height, drill_pitch_);
      flowing.stretch = flowing.height;
      flowing.new_frame = rows_per_frame_ > 0 && questions > 0 &&
                          questions % rows_per_frame_ == 0;
      ++questions;
    }
    flow.push_back(flowing);
  }
  return flow;
}

double PaperLayouter::SizeDrill(double most_scale, bool* one_page) {
  const DrillComfort comfort = DrillComfortOf(paper_);
  // The widest question and the tallest, measured at kMeasureSize without
  // their blanks (the pupils' texts, which both editions are set by).
  const LayoutStyle measuring = style_;
  style_.line_blank = "";
  double widest = 0;
  double tallest = 0;
  double heads = 0;
  int numeral = 0;
  for (const LaidOutSection& section : paper_.sections) {
    if (!section.heading.empty()) {
      LayoutPtr head = typesetter_.Layout(
          ValidUtf8(SectionHeadText(section, ++numeral)), kHeadSize,
          PANGO_ALIGN_LEFT, geometry_.FrameWidth());
      heads += Typesetter::Height(head.get()) + kHeadGap;
    }
    for (const LaidOutQuestion& question : section.questions) {
      RichText text =
          QuestionText(question, PrintEdition::kPupil, false, kMeasureSize);
      widest = std::max(widest, text.NaturalWidth());
      const std::unique_ptr<TextBlock> block = text.Build(-1);
      if (block != nullptr) tallest = std::max(tallest, block->height);
    }
  }
  style_ = measuring;
  // At scale k the questions are k * comfort.size, their blanks k *
  // comfort.blank wide and their rows k times the higher of the pitch and
  // the tallest question. The columns are those that allow the largest
  // scale on one page; of those allowing the same, the ones whose rows,
  // spread as far as they may, fill most of the page, then the most.
  const double size_per_measure = comfort.size / kMeasureSize;
  const double cell = widest * size_per_measure + comfort.blank;
  const double pitch = std::max(comfort.pitch, tallest * size_per_measure);
  const double room = FrameHeight(0) - heads;
  const double width = geometry_.FrameWidth();
  auto rows_for = [&](int columns) {
    int rows = 0;
    for (const LaidOutSection& section : paper_.sections) {
      const int count = static_cast<int>(section.questions.size());
      rows += (count + columns - 1) / columns;
    }
    return rows;
  };
  // Widths are not quite in proportion to sizes (glyphs stand on whole
  // units): a little is kept in hand, so that no question wraps.
  constexpr double kWidthInHand = 0.97;
  auto scale_across = [&](int columns) {
    return kWidthInHand * (width - style_.column_gap * (columns - 1)) /
           (columns * cell);
  };
  int columns = style_.min_columns;
  double scale = -1;
  double fill = -1;
  for (int c = style_.min_columns; c <= style_.max_columns; ++c) {
    const int per_frame =
        (rows_for(c) + geometry_.frames - 1) / geometry_.frames;
    if (per_frame == 0) continue;
    const double k =
        std::min({most_scale, scale_across(c), room / (per_frame * pitch)});
    const double filled =
        std::min(room, per_frame * k * pitch * kMostDrillSpread) / room;
    constexpr double kSame = 1e-9;
    if (k > scale + kSame || (k > scale - kSame && filled >= fill - kSame)) {
      scale = k;
      fill = filled;
      columns = c;
    }
  }
  const double smallest = kSmallestDrillSize / comfort.size;
  *one_page = scale >= smallest;
  if (!*one_page) {
    // More than one page holds: as large as the width allows, down to the
    // smallest size, the pages as many as it takes.
    columns = style_.min_columns;
    scale = -1;
    for (int c = style_.min_columns; c <= style_.max_columns; ++c) {
      const double k = std::min(most_scale, scale_across(c));
      if (k >= scale - 1e-9) {
        scale = k;
        columns = c;
      }
    }
    scale = std::max(scale, smallest);
  }
  style_.size = scale * comfort.size;
  style_.min_columns = columns;
  style_.max_columns = columns;
  style_.row_gap = 0;
  // The blank: as many underscores as its width holds.
  LayoutPtr underscore =
      typesetter_.Layout("_", style_.size, PANGO_ALIGN_LEFT, -1);
  const double underscore_width = Typesetter::Width(underscore.get());
  const int underscores =
      std::max(3, static_cast<int>(scale * comfort.blank / underscore_width));
  drill_blank_.assign(static_cast<std::size_t>(underscores), '_');
  style_.line_blank = drill_blank_;
  drill_pitch_ = scale * pitch;
  const int rows = rows_for(columns);
  rows_per_frame_ =
      *one_page ? (rows + geometry_.frames - 1) / geometry_.frames : 0;
  sized_drill_ = true;
  return scale;
}

void PaperLayouter::DrawRow(const BodyRow& row, double x, double y) {
  if (row.head != nullptr) {
    if (!row.marking_box) {
      typesetter_.Show(row.head.get(), x, y);
      return;
    }
    // The head stands on the middle of the box beside it.
    DrawMarkingBox(x, y);
    typesetter_.Show(
        row.head.get(), x + BoxWidth() + kBoxGap,
        y + (BoxHeight() - Typesetter::Height(row.head.get())) / 2);
    return;
  }
  for (const BodyRow::Cell& cell : row.cells) {
    // The number and the text's first line stand on the cell's baseline,
    // which a stacked fraction lowers.
    if (cell.number != nullptr) {
      typesetter_.Show(cell.number.get(), x + cell.x,
                       y + cell.baseline - BaselineOf(cell.number.get()));
    }
    const double text_x = x + cell.x + number_width_ + style_.number_gap;
    if (cell.text != nullptr) {
      typesetter_.Draw(*cell.text, text_x,
                       y + cell.baseline - cell.text->baseline);
    }
    if (cell.result != nullptr) {
      typesetter_.Draw(*cell.result, text_x, y + cell.result_y);
    }
    if (cell.working.has_value() && cell.show_working) {
      DrawWorking(*cell.working, text_x, y + cell.working_y, cell.working_ink);
    }
  }
}

static_assert(std::size(kBoxColumns) == std::size(kMarkingBoxHeads));

void PaperLayouter::DrawMarkingBox(double x, double y) {
  const double width = BoxWidth();
  const double height = BoxHeight();
  for (const double line_y : {y, y + kBoxHeadRow, y + height}) {
    typesetter_.Rule(x, line_y, x + width, line_y, kBoxLine);
  }
  double cell_x = x;
  for (std::size_t i = 0; i <= std::size(kBoxColumns); ++i) {
    typesetter_.Rule(cell_x, y, cell_x, y + height, kBoxLine);
    if (i == std::size(kBoxColumns)) break;
    LayoutPtr label =
        typesetter_.Layout(kMarkingBoxHeads[i], kBoxSize, PANGO_ALIGN_LEFT, -1);
    typesetter_.Show(
        label.get(),
        cell_x + (kBoxColumns[i] - Typesetter::Width(label.get())) / 2,
        y + (kBoxHeadRow - Typesetter::Height(label.get())) / 2);
    cell_x += kBoxColumns[i];
  }
}

// Along the left edge: the pupil's fields, then the dashed line broken by
// its words, all turned to read from the bottom up.
void PaperLayouter::DrawSeal() {
  const double top = kMargin;
  const double bottom = geometry_.page_height - kMargin;
  const double middle = (top + bottom) / 2;
  LayoutPtr fields =
      typesetter_.Layout(kSealFields, kSealSize, PANGO_ALIGN_LEFT, -1);
  typesetter_.ShowTurned(fields.get(), kSealFieldsLeft,
                         middle + Typesetter::Width(fields.get()) / 2);
  LayoutPtr words =
      typesetter_.Layout(kSealWords, kSealSize, PANGO_ALIGN_LEFT, -1);
  const double words_length = Typesetter::Width(words.get());
  const double words_depth = Typesetter::Height(words.get());
  typesetter_.ShowTurned(words.get(), kSealLine - words_depth / 2,
                         middle + words_length / 2);
  constexpr double kWordsClearance = 6;
  typesetter_.DashedRule(kSealLine, top, kSealLine,
                         middle - words_length / 2 - kWordsClearance,
                         kSealLineWidth, kSealDash);
  typesetter_.DashedRule(kSealLine, middle + words_length / 2 + kWordsClearance,
                         kSealLine, bottom, kSealLineWidth, kSealDash);
}

void PaperLayouter::DrawPage(int page) {
  header_.Draw(typesetter_, page, geometry_.left, kMargin);
  if (style_.seal && page % 2 == 0 && paper_.edition != PrintEdition::kKey) {
    DrawSeal();
  }
  const double body_top = kMargin + HeaderHeight(page);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (places_[i].page != page) continue;
    DrawRow(rows_[i], geometry_.FrameLeft(places_[i].frame),
            body_top + places_[i].y);
  }
  LayoutPtr footer = typesetter_.Layout(
      Footer(page), kFooterSize, PANGO_ALIGN_CENTER, geometry_.ContentWidth());
  typesetter_.Show(footer.get(), geometry_.left,
                   geometry_.page_height - kMargin - FooterHeight());
}

// The title, the creator and, from the paper's stamp, the creation date, so
// that printing one paper twice gives the same file.
void SetMetadata(cairo_surface_t* surface, const std::string& title,
                 std::string_view stamp) {
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                 title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                 "Varneth");
  const std::string created = IsoDateOf(stamp);
  if (!created.empty()) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                   created.c_str());
  }
}

// Ends the document, which writes out the rest of the PDF; false with a
// message when Cairo failed at any step.
bool Finish(cairo_surface_t* surface, std::string* error) {
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = std::string(kCairoFailed) + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace

bool PaperPrinter::CheckFont(std::string* error) const {
  PangoFontMap* font_map = pango_cairo_font_map_get_default();
  ContextPtr context(pango_font_map_create_context(font_map));
  pango_context_set_language(context.get(),
                             pango_language_from_string("zh-cn"));
  FontPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(),
                                    std::string(kFontFamily).c_str());
  pango_font_description_set_size(description.get(), 12 * PANGO_SCALE);
  LoadedFontPtr font(
      pango_font_map_load_font(font_map, context.get(), description.get()));
  bool covered = font != nullptr;
  for (const char* p = kChineseSample.data();
       covered && p < kChineseSample.data() + kChineseSample.size();
       p = g_utf8_next_char(p)) {
    covered = pango_font_has_char(font.get(), g_utf8_get_char(p));
  }
  if (!covered) *error = kMissingFont;
  return covered;
}

bool PaperPrinter::Print(const LaidOutPaper& paper, std::string* pdf,
                         std::string* error) const {
  return PrintAll({paper}, pdf, error);
}

bool PaperPrinter::PrintAll(const std::vector<LaidOutPaper>& papers,
                            std::string* pdf, std::string* error) const {
  pdf->clear();
  if (papers.empty()) {
    *error = "错误：没有要打印的试卷";
    return false;
  }
  if (!CheckFont(error)) return false;

  std::string bytes;
  const PageGeometry first =
      PageGeometryOf(papers[0], LayoutStyleOf(papers[0]));
  SurfacePtr surface(cairo_pdf_surface_create_for_stream(
      AppendToString, &bytes, first.page_width, first.page_height));
  CairoPtr cr(cairo_create(surface.get()));
  for (std::size_t i = 0; i < papers.size(); ++i) {
    const LaidOutPaper& paper = papers[i];
    // Each paper's pages take its own size, and start on a page of their
    // own.
    const PageGeometry page = PageGeometryOf(paper, LayoutStyleOf(paper));
    cairo_pdf_surface_set_size(surface.get(), page.page_width,
                               page.page_height);
    PaperLayouter layouter(paper, cr.get());  // lays out the header
    if (!layouter.Paginate(error)) return false;
    if (i == 0) SetMetadata(surface.get(), layouter.title(), paper.stamp);
    for (int p = 0; p < layouter.page_count(); ++p) {
      layouter.DrawPage(p);
      cairo_show_page(cr.get());
    }
  }
  cr.reset();
  if (!Finish(surface.get(), error)) return false;
  *pdf = std::move(bytes);
  return true;
}
