#ifndef PRINT_PAGE_STYLE_H_
#define PRINT_PAGE_STYLE_H_

#include <string_view>

#include "print/laid_out_paper.h"

// What each layout of a printed paper looks like: how its questions are set
// (size, columns, numbers, blanks, room to work) and where the frames of its
// pages lie (paper size, margins, columns of the page). Plain values, in
// points; the printer's pipeline is the same for all of them.

inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline constexpr double kMargin = 20 * kPointsPerMm;  // on every side

struct LayoutStyle {
  double size = 12;     // of the questions
  int min_columns = 1;  // per frame, as the widest question allows
  int max_columns = 1;
  double column_gap = 0;
  bool numbered = true;  // a number before each question
  // The column of the numbers: as wide as the widest number, at least this.
  double least_number_width = 0;
  double number_gap = 2;  // beside the blank half of the number's "．"
  double row_gap = 0;
  double key_row_gap = 0;
  std::string_view line_blank;  // after " = "; empty: room to write
  bool work_space = false;      // room under questions of two or more steps
  bool seal = false;            // the 密封线 on odd pages
  bool footer_in_brackets = false;
};

// Where the pages' frames (their columns) lie.
struct PageGeometry {
  double page_width = 0;
  double page_height = 0;
  double left = kMargin;
  double right = kMargin;  // from the right edge
  int frames = 1;
  double gutter = 0;

  double ContentWidth() const { return page_width - left - right; }
  double FrameWidth() const {
    return (ContentWidth() - gutter * (frames - 1)) / frames;
  }
  double FrameLeft(int frame) const {
    return left + frame * (FrameWidth() + gutter);
  }
};

// The style of `paper`'s layout: the list of papers saved by the console
// when it has none, else its 口算卡 or 试卷.
LayoutStyle LayoutStyleOf(const LaidOutPaper& paper);

// What the questions of a drill card grow to where the page has room, a
// size comfortable for a pupil of the paper's grade: the size of their
// text, the width of their blanks and the pitch of their rows, in points.
// Cards with more questions are set smaller, down to kSmallestDrillSize.
struct DrillComfort {
  double size = 0;
  double blank = 0;
  double pitch = 0;
};
DrillComfort DrillComfortOf(const LaidOutPaper& paper);
inline constexpr double kSmallestDrillSize = 9;

// The pages of `paper` in `style`: A4 portrait in one frame, or A3
// landscape in two; an exam keeps a wider left margin for its 密封线.
PageGeometry PageGeometryOf(const LaidOutPaper& paper,
                            const LayoutStyle& style);

// The room to work under `question` of `section` on an exam: the section's,
// else 15 mm under a question of two or more operators (none under a
// remainder, which has one).
double WorkSpaceOf(const LaidOutSection& section,
                   const LaidOutQuestion& question);

// True when the questions of `section` of `paper` are worked out step by
// step (脱式计算): on an exam, a section of results of two or more operators
// each. The pupil writes the steps under each question, every line
// beginning with "=", so it has no blank of its own; the teacher's edition
// writes "= " and the answer where the steps begin.
bool IsStepWork(const LaidOutPaper& paper, const LaidOutSection& section);

// True when the questions of `section` of `paper` are worked in columns
// (竖式计算): a section of an exam that asks it. Each question the working
// model can work out stands as "345 + 278 =" with its 竖式 under it (in the
// key and the teacher's edition) or the room for it (on the pupils'
// paper); any other is set as in a line.
bool IsVertical(const LaidOutPaper& paper, const LaidOutSection& section);

#endif  // PRINT_PAGE_STYLE_H_
