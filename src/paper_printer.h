#ifndef PAPER_PRINTER_H_
#define PAPER_PRINTER_H_

#include <string>
#include <vector>

// What one printed paper shows: its level, its time stamp and its questions,
// and for the teacher's answer sheet one answer text per question.
struct PrintedPaper {
  std::string level_name;  // "小学", "初中" or "高中"
  std::string stamp;       // the paper's time stamp, 20261222_024024
  std::vector<std::string> questions;  // question texts, in paper order
  // True for the teacher's answer sheet, which shows answers[i] after
  // question i; false for the pupils' paper, which leaves room to write.
  bool answer_sheet = false;
  std::vector<std::string> answers;
};

// Typesets a paper in school notation as a print-ready PDF: A4 portrait with
// margins of 20 mm and nothing drawn outside them, a header with the title of
// the level, a line for class, name, number and score, the date and the
// number of questions, the questions numbered from 1 (each with " = " and
// room to write, or with its answer on the answer sheet), never split across
// pages, and "第 i 页 / 共 n 页" at the foot of every page. Text is laid out
// by Pango in Noto Serif CJK SC and written by Cairo, which embeds the
// subset of the font that the paper uses. Holds no state; writes no file.
class PaperPrinter {
 public:
  PaperPrinter() = default;

  // True when the font that papers are set in has Chinese glyphs. Else false
  // with a message in `error` that names the package to install.
  bool CheckFont(std::string* error) const;

  // Typesets `paper` and stores the whole PDF file in `pdf`. False with a
  // message in `error` when the font lacks Chinese glyphs or Cairo fails;
  // `pdf` is then left empty.
  // REQUIRES: for an answer sheet, one answer per question.
  bool Print(const PrintedPaper& paper, std::string* pdf,
             std::string* error) const;

 private:
  PaperPrinter(const PaperPrinter&) = delete;
  PaperPrinter& operator=(const PaperPrinter&) = delete;
};

#endif  // PAPER_PRINTER_H_
