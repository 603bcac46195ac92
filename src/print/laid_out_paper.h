#ifndef PRINT_LAID_OUT_PAPER_H_
#define PRINT_LAID_OUT_PAPER_H_

#include <optional>
#include <string>
#include <vector>

#include "notation/question_text.h"
#include "store/paper_outline.h"

// A paper as every printed edition shows it, whatever the output format:
// what the page header says, the sections in order and, for each question,
// its number, its text in the paper's programmer notation, its form and its
// answer. The PDF printer and the Word writer both take this one model; it
// holds plain values only, nothing of a typesetting library, and is made
// once from a saved paper (and the evaluator's answers) by the print
// command.

// Which edition of a paper is printed.
enum class PrintEdition {
  kPupil,    // the pupils' paper: blanks to fill in, room to work
  kKey,      // the answer sheet: each question with its answer, no blanks
  kTeacher,  // 教师版: the pupils' paper with every answer in its blank
};

struct LaidOutQuestion {
  int number = 0;    // 第N题, counted through all sections from 1
  std::string text;  // "17 / 5 = ?……?", "□ + 5 = 12", "3 * sqrt(4) = ?"
  QuestionForm form = QuestionForm::kResult;
  // The evaluator's answer text ("3……2", "7/2 = 3.50", "无意义"); empty
  // when not known. The pupils' paper does not show it, but leaves the room
  // it takes in the teacher's edition, so that the two editions match.
  std::string answer;
  friend bool operator==(const LaidOutQuestion&,
                         const LaidOutQuestion&) = default;
};

struct LaidOutSection {
  // "口算"; empty for the one untitled section of a paper saved by the
  // console, which shows no section head.
  std::string heading;
  int points = 0;               // per question; 0: no points shown
  std::optional<int> space_mm;  // room to work under each question
  std::vector<LaidOutQuestion> questions;
  // 竖式: each question of one operator is worked in columns under it.
  SectionLayout layout = SectionLayout::kInline;
  friend bool operator==(const LaidOutSection&,
                         const LaidOutSection&) = default;
};

struct LaidOutPaper {
  // The recipe's title; empty for a paper saved by the console, which is
  // titled after its level ("初中数学练习").
  std::string title;
  std::string level_name;  // "小学", "初中" or "高中"
  // Unset: the one-column list that papers saved by the console get.
  std::optional<PaperLayout> layout;
  PaperSize paper = PaperSize::kA4;
  PrintEdition edition = PrintEdition::kPupil;
  std::string school;          // empty: not shown
  std::string grade;           // 年级; empty: not shown
  std::optional<int> minutes;  // time allowed; unset: not shown
  // The date shown, "2027年1月8日": the teacher's choice, else the day the
  // paper was made; empty: none, and a drill card then has a 日期 field for
  // the pupil instead.
  std::string date;
  std::string stamp;  // the paper's time stamp, 20261222_024024
  // The version of a paper composed in several ("A" to "D"), which its
  // title shows as "A卷"; empty for a paper of one version.
  std::string version;
  // The pupil a paper of a class set was made for, written into the name
  // line's fields, and the paper's serial ("<set>-<学号>") that every page
  // shows; all empty for any other paper.
  std::string class_name;
  std::string pupil_number;
  std::string pupil_name;
  std::string serial;
  std::vector<LaidOutSection> sections;
  friend bool operator==(const LaidOutPaper&, const LaidOutPaper&) = default;
};

#endif  // PRINT_LAID_OUT_PAPER_H_
