#include "print/page_style.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "accounts/difficulty_level.h"
#include "accounts/school_grade.h"

namespace {

// Page geometry, in points.
constexpr double kA4Width = 595.28;  // 210 mm x 297 mm
constexpr double kA4Height = 841.89;
constexpr double kA3Width = 1190.55;  // landscape: 420 mm x 297 mm
constexpr double kA3Height = 841.89;
// An exam keeps the band left of its pages for the 密封线.
constexpr double kExamLeftMargin = 30 * kPointsPerMm;
constexpr double kA3Gutter = 20 * kPointsPerMm;  // between its two columns

constexpr std::string_view kDrillBlank = "___";
constexpr std::string_view kLineBlank = "____";
constexpr std::string_view kWideLineBlank = "________";

// The operators of a question in the paper's notation, each between blanks.
int OperatorCount(std::string_view text) {
  int count = 0;
  for (std::string_view sign : {" + ", " - ", " * ", " / "}) {
    for (std::size_t at = text.find(sign); at != std::string_view::npos;
         at = text.find(sign, at + 1)) {
      ++count;
    }
  }
  return count;
}

}  // namespace

DrillComfort DrillComfortOf(const LaidOutPaper& paper) {
  // By the grade's school year: 一二年级 write large; then primary school;
  // then junior and senior school. A paper without a grade goes by its
  // level.
  static constexpr struct {
    int last_year;
    DrillComfort comfort;  // in points
  } kComforts[] = {
      {2, {16, 20 * kPointsPerMm, 14 * kPointsPerMm}},
      {6, {14, 17 * kPointsPerMm, 12 * kPointsPerMm}},
      {12, {13, 16 * kPointsPerMm, 11 * kPointsPerMm}},
  };
  int year = SchoolYearOf(paper.grade);
  if (year == 0) year = paper.level_name == kPrimaryLevel.name ? 3 : 7;
  for (const auto& band : kComforts) {
    if (year <= band.last_year) return band.comfort;
  }
  return kComforts[std::size(kComforts) - 1].comfort;
}

LayoutStyle LayoutStyleOf(const LaidOutPaper& paper) {
  LayoutStyle style;
  if (!paper.layout.has_value()) {
    // The one-column list: the number right-aligned in a column of its
    // own, the text beside it, so that a long question wraps under its own
    // first word.
    style.least_number_width = 28;
    style.number_gap = 4;
    style.row_gap = 15;
    style.key_row_gap = 9;
    return style;
  }
  style.footer_in_brackets = true;
  style.line_blank = kLineBlank;
  if (*paper.layout == PaperLayout::kDrill) {
    // Compact, so that 100 short questions fill one A4 page in 5 columns:
    // as on the 口算卡 schools use, the questions go unnumbered in a grid.
    style.numbered = false;
    style.number_gap = 0;
    style.size = 11;
    style.line_blank = kDrillBlank;
    style.min_columns = 2;
    style.max_columns = 5;
    style.column_gap = 8;
    style.row_gap = 4;
    style.key_row_gap = 4;
  } else {
    style.max_columns = 4;
    style.column_gap = 16;
    style.row_gap = 12;
    style.key_row_gap = 8;
    style.line_blank = kWideLineBlank;
    style.work_space = true;
    style.seal = true;
  }
  return style;
}

PageGeometry PageGeometryOf(const LaidOutPaper& paper,
                            const LayoutStyle& style) {
  PageGeometry geometry;
  geometry.page_width = kA4Width;
  geometry.page_height = kA4Height;
  if (paper.paper == PaperSize::kA3) {
    // A3 landscape: 420 mm x 297 mm, in two columns.
    geometry.page_width = kA3Width;
    geometry.page_height = kA3Height;
    geometry.frames = 2;
    geometry.gutter = kA3Gutter;
  }
  if (style.seal) geometry.left = kExamLeftMargin;
  return geometry;
}

double WorkSpaceOf(const LaidOutSection& section,
                   const LaidOutQuestion& question) {
  if (section.space_mm.has_value()) {
    return std::max(0, *section.space_mm) * kPointsPerMm;
  }
  if (question.form == QuestionForm::kRemainder) return 0;
  constexpr double kDefaultSpaceMm = 15;
  return OperatorCount(question.text) >= 2 ? kDefaultSpaceMm * kPointsPerMm : 0;
}

bool IsStepWork(const LaidOutPaper& paper, const LaidOutSection& section) {
  return paper.layout == PaperLayout::kExam && !section.questions.empty() &&
         std::all_of(section.questions.begin(), section.questions.end(),
                     [](const LaidOutQuestion& question) {
                       return question.form == QuestionForm::kResult &&
                              OperatorCount(question.text) >= 2;
                     });
}

bool IsVertical(const LaidOutPaper& paper, const LaidOutSection& section) {
  return paper.layout == PaperLayout::kExam &&
         section.layout == SectionLayout::kVertical;
}
