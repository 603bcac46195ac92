#ifndef PAPERS_ANSWERS_H_
#define PAPERS_ANSWERS_H_

// The "index" and "answers" commands of varneth-papers:
//
//   index USER              one line per saved paper, oldest first:
//                           time stamp, tab, level, tab, number of questions
//   answers USER [PAPER]    "第N题: " and the answer of each question of the
//                           paper PAPER (a time stamp, with or without
//                           ".txt"), by default the newest
//
// They compose their output in memory and leave writing it to the caller.

#include <string>
#include <string_view>
#include <vector>

#include "store/file_manager.h"
#include "store/paper_scanner.h"

// The exit status of a command that could not read every paper it needed
// (one too large to be a paper, or unreadable): what it printed is
// incomplete.
inline constexpr int kExitUnreadPaper = 4;

// What a command wants printed, and its exit status: 0 done, 1 no such paper
// or no papers, kExitUnreadPaper a paper it needed could not be read.
struct PaperCommandResult {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error, Chinese, each line ending in \n
};

// One paper chosen on the command line, with its questions.
struct ChosenPaper {
  std::string filename;  // the paper file name, "20261222_024024.txt"
  std::vector<std::string> questions;
};

// True when `paper` has the form of a PAPER argument, a time stamp with or
// without ".txt"; else false with a usage message (ending in a line feed).
bool CheckPaperArgument(const std::string& paper, std::string* message);

// Stores in *chosen the paper of `username` that `paper` names (nullptr: the
// newest) and its questions. False when there is no such paper or no paper
// at all, with the message and exit status 1 in *failure; false when it
// cannot be read whole, with the message and kExitUnreadPaper.
// REQUIRES: `paper` is null or passes CheckPaperArgument.
bool ChoosePaper(FileManager& manager, const std::string& username,
                 const std::string* paper, ChosenPaper* chosen,
                 PaperCommandResult* failure);

// What names a paper of `teacher_dir` (or the directory itself) that could
// not be read whole, and why, in Chinese without a line feed: the text of
// the warning or error line a command prints about it.
std::string UnreadPaperText(const std::string& teacher_dir,
                            const PaperScanner::UnreadPaper& paper);
// The warning line (ending in a line feed) of a command that goes on past
// such a paper: "警告：" and UnreadPaperText.
std::string UnreadPaperWarning(const std::string& teacher_dir,
                               const PaperScanner::UnreadPaper& paper);

// True when `command` is "index" or "answers".
bool IsAnswerCommand(std::string_view command);

// Checks the number and form of the arguments of an answer command, args[0]
// being its name. On a usage error stores a message saying what is wrong
// (ending in a line feed) and returns false. Looks neither at the user name
// nor at the disk.
bool CheckAnswerCommandArgs(const std::vector<std::string>& args,
                            std::string* message);

// Runs the answer command `args` on the papers in "exams" of the working
// directory. Changes nothing on disk.
// REQUIRES: CheckAnswerCommandArgs(args) and args[1] a valid user name.
PaperCommandResult RunAnswerCommand(FileManager& manager,
                                    const std::vector<std::string>& args);

#endif  // PAPERS_ANSWERS_H_
