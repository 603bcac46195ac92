#ifndef PRINT_PAPER_PRINTER_H_
#define PRINT_PAPER_PRINTER_H_

#include <string>
#include <vector>

#include "print/laid_out_paper.h"

// Typesets a laid-out paper in school notation as a print-ready PDF, in one
// pipeline for every layout and edition: the header of each page, the
// questions flowed into the pages' columns, each page drawn, the document
// finished.
//
// - The one-column list of papers saved by the console (no layout): A4
//   portrait, margins of 20 mm, the questions numbered down the page, each
//   followed by " = " and room to write, "第 i 页 / 共 n 页" at the foot.
// - 口算卡 (drill): questions in 2 to 5 columns, each followed by its
//   blank, grown to fill the page up to the size comfortable for the
//   paper's grade (DrillComfortOf) and set smaller as more questions need
//   room, so that 100 short questions fit one A4 page; the answer sheet
//   stays compact.
// - 试卷 (exam): section heads with their points, the score table, room to
//   work under questions of two or more operators, a 密封线 along the left
//   edge of every odd page; "第 i 页（共 n 页）" at the foot.
// - A3 pages are landscape, in two columns; a drill card's rows are shared
//   between them, and a column that continues the section of its
//   neighbour's head starts level with the row under that head.
// - The answer sheet sets each answer after its question; the teacher's
//   edition is the pupils' paper with every answer in its blank, in red,
//   and lies over it page for page: both are set from the room either
//   needs (a row as tall as a stacked answer, a bracket as wide as its
//   answer, a header as tall as the longer title), so that every question
//   stands at the same place of the same page in both.
//   Questions and answers are in school typography: fractions stacked,
//   exponents raised, radicals and brackets grown over what they hold, an
//   equation followed by the pupil's "x = ____", at primary level an
//   improper fraction of an answer also as a mixed number.
//
// Every page carries the title and, but on the answer sheet, the line for
// the pupil's name. Nothing is drawn within 20 mm of an edge but the
// 密封线. A question is never split across pages or columns; one that no
// page can hold is refused. Text is laid out by Pango in Noto Serif CJK SC
// and written by Cairo, which embeds the subset of the font that the paper
// uses. Holds no state; writes no file.
class PaperPrinter {
 public:
  PaperPrinter() = default;

  // True when the font that papers are set in has Chinese glyphs. Else false
  // with a message in `error` that names the package to install.
  bool CheckFont(std::string* error) const;

  // Typesets `paper` and stores the whole PDF file in `pdf`. False with a
  // message in `error` when the font lacks Chinese glyphs, a question cannot
  // fit a page (the message names it) or Cairo fails; `pdf` is then left
  // empty.
  bool Print(const LaidOutPaper& paper, std::string* pdf,
             std::string* error) const;

  // As Print, for `papers` one after another in one PDF file, each paper
  // starting on a page of its own with its own page numbers. False, with
  // `pdf` empty, when any of them cannot be printed or there is none.
  bool PrintAll(const std::vector<LaidOutPaper>& papers, std::string* pdf,
                std::string* error) const;

 private:
  PaperPrinter(const PaperPrinter&) = delete;
  PaperPrinter& operator=(const PaperPrinter&) = delete;
};

#endif  // PRINT_PAPER_PRINTER_H_
