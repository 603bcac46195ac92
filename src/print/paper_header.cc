#include "print/paper_header.h"

#include <algorithm>
#include <string_view>

#include "print/paper_texts.h"

namespace {

constexpr double kTitleSize = 20;
constexpr double kLineSize = 11;
constexpr double kFactsSize = 12;
constexpr double kLaidOutFactsSize = 11;  // beside a drill's or exam's fields
constexpr double kSmallestSize = 8;
constexpr double kLineGap = 10;  // between the header's lines
constexpr double kRuleGap = 14;  // around the rule below the header
constexpr double kRuleWidth = 0.6;
constexpr double kTableGap = 12;  // above the score table

// The score table: a label column, one column per section and the total.
constexpr double kTableLabelWidth = 48;
constexpr double kTableCellWidth = 56;
constexpr double kTableRowHeight = 22;
constexpr double kTableLine = 0.6;
// Narrower cells than this go into a further band of the table.
constexpr double kTableNarrowestCell = 30;
constexpr double kTableBandGap = 6;

}  // namespace

PaperHeader::PaperHeader(Typesetter& typesetter, const LaidOutPaper& paper,
                         PrintEdition edition, double width)
    : width_(width) {
  const HeaderTexts texts = HeaderTextsOf(paper, edition);
  title_ = texts.title;
  // A line of the header set smaller, down to kSmallestSize, where it
  // would not fit the width on one line. The width of a text is not quite
  // in proportion to its size (glyphs are placed on whole units), so the
  // size is brought down until the line fits.
  auto text_row = [&](std::string_view text, double size) {
    const std::string valid = ValidUtf8(text);
    Row row;
    row.text = typesetter.Layout(valid, size, PANGO_ALIGN_CENTER, -1);
    row.height = Typesetter::Height(row.text.get());
    constexpr int kMostTries = 8;
    for (int i = 0; i < kMostTries && size > kSmallestSize; ++i) {
      const double natural = Typesetter::Width(row.text.get());
      if (natural <= width) break;
      size = std::max(kSmallestSize, size * width / natural - 0.1 * (i + 1));
      row.text = typesetter.Layout(valid, size, PANGO_ALIGN_CENTER, -1);
    }
    row.text = typesetter.Layout(valid, size, PANGO_ALIGN_CENTER, width);
    row.height = std::max(row.height, Typesetter::Height(row.text.get()));
    row.gap_before = kLineGap;
    return row;
  };
  rows_.push_back(text_row(title_, kTitleSize));
  if (!texts.name_line.empty()) {
    rows_.push_back(text_row(texts.name_line, kLineSize));
  }
  Row facts = text_row(
      texts.facts, paper.layout.has_value() ? kLaidOutFactsSize : kFactsSize);
  facts.first_page_only = true;
  rows_.push_back(std::move(facts));
  if (!texts.score_heads.empty()) {
    Row table;
    table.kind = Row::Kind::kScoreTable;
    table.first_page_only = true;
    table.gap_before = kTableGap;
    rows_.push_back(std::move(table));
    for (const std::string& head : texts.score_heads) {
      score_cells_.push_back(
          typesetter.Layout(head, kLineSize, PANGO_ALIGN_CENTER, -1));
    }
    score_cells_.push_back(typesetter.Layout(texts.score_label, kLineSize,
                                             PANGO_ALIGN_CENTER, -1));
  }
  Row rule;
  rule.kind = Row::Kind::kRule;
  rule.gap_before = kRuleGap;
  rule.gap_after = kRuleGap;
  rows_.push_back(std::move(rule));
}

double PaperHeader::Height(int page) const { return Walk(nullptr, page, 0, 0); }

void PaperHeader::Draw(Typesetter& typesetter, int page, double x,
                       double y) const {
  Walk(&typesetter, page, x, y);
}

double PaperHeader::Walk(Typesetter* typesetter, int page, double x,
                         double y) const {
  const double top = y;
  for (const Row& row : rows_) {
    if (row.first_page_only && page != 0) continue;
    // The first row is the title, which is on every page, so the header starts at y with no gap
    // above it.
    if (&row != &rows_.front()) y += row.gap_before;
    switch (row.kind) {
      case Row::Kind::kText:
        if (typesetter != nullptr) {
          // A line set smaller stands on the middle of its room.
          typesetter->Show(
              row.text.get(), x,
              y + (row.height - Typesetter::Height(row.text.get())) / 2);
        }
        y += row.height;
        break;
      case Row::Kind::kRule:
        if (typesetter != nullptr) {
          typesetter->Rule(x, y, x + width_, y, kRuleWidth);
        }
        // The rule itself adds no height; only its gaps above and below count.
        break;
      case Row::Kind::kScoreTable:
        y += DrawScoreTable(typesetter, x, y);
        break;
    }
    y += row.gap_after;
  }
  return y - top;
}

double PaperHeader::DrawScoreTable(Typesetter* typesetter, double x,
                                   double y) const {
  // The columns after the label: the sections' numerals and 总分, in as
  // many bands, one under the other, as the width needs.
  const std::size_t columns = score_cells_.size() - 2;
  // A width of 450 gives (450 - 48) / 30 = 13 columns a band. The floor of 1 keeps the next
  // division from dividing by zero where not even one cell fits.
  const auto per_band = std::max<std::size_t>(
      1, static_cast<std::size_t>((width_ - kTableLabelWidth) /
                                  kTableNarrowestCell));
  // Rounds up: 15 columns at 13 a band make (15 + 12) / 13 = 2 bands, and a height of 2 * 44 + 6 =
  // 94.
  const std::size_t bands = (columns + per_band - 1) / per_band;
  const double band_height = 2 * kTableRowHeight;
  const double height = static_cast<double>(bands) * band_height +
                        static_cast<double>(bands - 1) * kTableBandGap;
  if (typesetter == nullptr) return height;
  const std::size_t widest_band = std::min(columns, per_band);
  // Sized by the fullest band, so that cells are equally wide in all bands. In a width of 450, 13
  // columns get 402 / 13 = 30.9 each, while 5 columns stay at kTableCellWidth.
  const double cell =
      std::min(kTableCellWidth,
               (width_ - kTableLabelWidth) / static_cast<double>(widest_band));
  for (std::size_t band = 0; band < bands; ++band) {
    const std::size_t first = band * per_band;
    // The last band takes what is left: with 15 columns at 13 a band, it starts at 13 and holds 2.
    DrawScoreBand(*typesetter, x, y, first, std::min(per_band, columns - first),
                  cell);
    y += band_height + kTableBandGap;
  }
  return height;
}

void PaperHeader::DrawScoreBand(Typesetter& typesetter, double x, double y,
                                std::size_t first, std::size_t count,
                                double cell) const {
  const double table_width =
      kTableLabelWidth + cell * static_cast<double>(count);
  // Each band is centred by its own width, so a shorter last band does not line up with the left
  // edge of the one above.
  const double left = x + (width_ - table_width) / 2;
  auto centre = [&](PangoLayout* layout, double cx, double cy) {
    typesetter.Show(layout, cx - Typesetter::Width(layout) / 2,
                    cy - Typesetter::Height(layout) / 2);
  };
  for (int line = 0; line <= 2; ++line) {
    const double ly = y + line * kTableRowHeight;
    typesetter.Rule(left, ly, left + table_width, ly, kTableLine);
  }
  // Starts at the right edge of the label column, so `count` cells need count + 1 lines; the
  // table's left edge is drawn separately below.
  for (std::size_t column = 0; column <= count; ++column) {
    const double lx =
        left + kTableLabelWidth + cell * static_cast<double>(column);
    typesetter.Rule(lx, y, lx, y + 2 * kTableRowHeight, kTableLine);
  }
  typesetter.Rule(left, y, left, y + 2 * kTableRowHeight, kTableLine);
  centre(score_cells_[0].get(), left + kTableLabelWidth / 2,
         y + kTableRowHeight / 2);
  for (std::size_t column = 0; column < count; ++column) {
    // The 1 skips the corner head at index 0; the 0.5 moves from the cell's left edge to its
    // middle.
    centre(score_cells_[first + column + 1].get(),
           left + kTableLabelWidth + cell * (static_cast<double>(column) + 0.5),
           y + kTableRowHeight / 2);
  }
  centre(score_cells_.back().get(), left + kTableLabelWidth / 2,
         y + 1.5 * kTableRowHeight);
}
