#ifndef STORE_PAPER_INDEX_H_
#define STORE_PAPER_INDEX_H_

#include <string>
#include <string_view>
#include <vector>

#include "store/paper_outline.h"

// What the command line tools tell about saved papers without touching the
// disk: which file names are papers, which paper a teacher's argument means,
// and the school level of a paper told from its questions. Holds no state.
class PaperIndex {
 public:
  // Stores in *filename the paper file name that `argument` means: a time
  // stamp with or without ".txt". False, leaving *filename alone, for
  // anything else (so no argument can name a file outside the papers).
  static bool PaperFileNameOf(std::string_view argument, std::string* filename);
  // The time stamp of a paper file name. REQUIRES: IsPaperFileName(name).
  static std::string_view StampOf(std::string_view name);
  // The level name of a paper: "高中" when any question holds "sin", "cos" or
  // "tan", else "初中" when any holds "sqrt" or "^2", else "小学".
  static std::string_view LevelOf(const std::vector<std::string>& questions);
  // The level name of a paper from its outline: the one its 学段 line
  // names, else as LevelOf tells it from its questions.
  static std::string_view LevelOf(const PaperOutline& outline);
  // The number of questions of all sections of `outline`.
  static std::size_t QuestionCount(const PaperOutline& outline);

 private:
  PaperIndex() = delete;
  PaperIndex(const PaperIndex&) = delete;
  PaperIndex& operator=(const PaperIndex&) = delete;
};

#endif  // STORE_PAPER_INDEX_H_
