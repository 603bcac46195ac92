#ifndef WEB_PAPER_SHEET_H_
#define WEB_PAPER_SHEET_H_

#include <string>
#include <string_view>
#include <vector>

#include "store/paper_outline.h"

// One saved paper as the web pages show it: what its header says (the
// recipe's title, level and version when it was composed from a recipe),
// and its questions grouped under their section lines as printed (with
// their points), numbered through the whole paper. Read by the paper
// format's outline reader, so the questions are exactly those the paper
// store's reader returns, in the same order; a console paper has one
// section without a heading. Built by Parse from the file's bytes; no I/O.
struct PaperSheet {
  struct Question {
    int number = 0;    // from 1, through all sections
    std::string text;  // in the paper's notation, "3 + 5 = ?"
  };
  struct Section {
    std::string heading;  // the section line as printed; empty for none
    std::vector<Question> questions;
  };

  std::string title;       // "方案: " of the header; empty for none
  std::string level_name;  // "学段: ", else told from the questions
  // "版本: " of a paper composed as one of several versions ("版本数: "
  // of 2 or more); empty for a paper that has no versions.
  std::string version;
  std::vector<Section> sections;
  int question_count = 0;

  // Reads `paper`, the bytes of a paper file, into *sheet. Never fails: a
  // file without a separator line has no questions.
  static void Parse(std::string_view paper, PaperSheet* sheet);
  // The same from the outline the paper format's reader made of a paper.
  static void FromOutline(const PaperOutline& outline, PaperSheet* sheet);
  // The question texts of every section, in paper order.
  std::vector<std::string> QuestionTexts() const;
};

#endif  // WEB_PAPER_SHEET_H_
