#ifndef PRINT_PAPER_HEADER_H_
#define PRINT_PAPER_HEADER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "print/laid_out_paper.h"
#include "print/typesetter.h"

// The head of every page of a printed paper: the title (with the full marks
// on an exam, and the edition), the line for the pupil's name (not on the
// answer sheet), on the first page the paper's facts (school, grade, time
// allowed, date, number of questions) and on an exam the score table, then
// a rule. Its words are those HeaderTextsOf gives, which the Word file
// uses too. Each line stays one line: a line too wide is set smaller until
// it fits, so that the title of the teacher's edition takes the room of the
// pupils'. One walk over its rows both measures and draws it, so that the
// room the pages leave for it is the room it takes.
class PaperHeader {
 public:
  // Lays out the header `paper` has in `edition` for a width of `width`
  // points.
  PaperHeader(Typesetter& typesetter, const LaidOutPaper& paper,
              PrintEdition edition, double width);

  // The height of the header on page `page` (from 0), gaps included.
  double Height(int page) const;
  // Draws the header of page `page` with its top left corner at (x, y).
  void Draw(Typesetter& typesetter, int page, double x, double y) const;

  // The title the paper's metadata carries too.
  const std::string& title() const { return title_; }

 private:
  PaperHeader(const PaperHeader&) = delete;
  PaperHeader& operator=(const PaperHeader&) = delete;

  struct Row {
    enum class Kind { kText, kRule, kScoreTable };
    Kind kind = Kind::kText;
    LayoutPtr text;
    // The line's height at the size asked for, also where the text was
    // set smaller to fit: each edition's header takes the same room.
    double height = 0;
    double gap_before = 0;  // from the row above; none for the first
    double gap_after = 0;
    bool first_page_only = false;
  };

  // Measures the rows of page `page` and, with a typesetter, draws them;
  // returns their height.
  double Walk(Typesetter* typesetter, int page, double x, double y) const;
  double DrawScoreTable(Typesetter* typesetter, double x, double y) const;
  // One band of the score table: the label column, then `count` columns
  // from score_cells_[first + 1] on, each `cell` wide.
  void DrawScoreBand(Typesetter& typesetter, double x, double y,
                     std::size_t first, std::size_t count, double cell) const;

  std::string title_;
  double width_;
  std::vector<Row> rows_;
  std::vector<LayoutPtr> score_cells_;  // 题号, 一, 二, …, 总分, 得分
};

#endif  // PRINT_PAPER_HEADER_H_
