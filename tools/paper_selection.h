#ifndef PAPER_SELECTION_H_
#define PAPER_SELECTION_H_

#include <string>
#include <vector>

// One saved paper of a teacher, chosen on the command line.
struct SelectedPaper {
  std::string stamp;        // "20261222_024024"
  std::string teacher_dir;  // "exams/zhangsan1"
  std::vector<std::string> questions;
};

enum class PaperChoice { kFound, kNotFound, kMalformedName };

// Chooses the paper `paper` of `username` (a time stamp, with or without
// ".txt"; empty: the newest paper) and reads its questions into `selected`.
// kNotFound or kMalformedName with a message in `error` otherwise.
PaperChoice SelectPaper(const std::string& username, const std::string& paper,
                        SelectedPaper* selected, std::string* error);

// The level a paper's questions belong to: "高中" when any holds sin, cos or
// tan, else "初中" when any holds sqrt or ^2, else "小学".
std::string LevelOfQuestions(const std::vector<std::string>& questions);

#endif  // PAPER_SELECTION_H_
