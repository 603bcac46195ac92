#ifndef PAPERS_PRINT_H_
#define PAPERS_PRINT_H_

#include <string>
#include <string_view>
#include <vector>

#include "os/env.h"

// The print command of varneth-papers:
//   print USER [PAPER] [--key | --teacher] [--layout drill|exam]
//         [--paper A4|A3] [--date YYYY-MM-DD] [--docx] [-o FILE]
// typesets one saved paper of USER (PAPER is its time stamp, with or without
// ".txt"; left out, the newest paper) as a PDF, the pupils' paper, with
// --key the teacher's answer sheet, with --teacher the teacher's edition, in
// the paper's layout or the one asked for (see print_choices.h); with
// --docx, or an -o name ending in ".docx", the same laid-out paper as a Word
// file instead (--docx with an -o name ending in ".pdf" is a usage error).
// By default the file goes beside the paper as exams/<dir>/<stamp>.pdf,
// <stamp>-key.pdf or <stamp>-teacher.pdf (.docx for a Word file) and its
// path is printed; -o FILE writes it to FILE instead (see OutputTarget:
// never a paper or the accounts setting; a FIFO or device is written into),
// -o - to standard output. A file is written atomically: it holds the whole
// file or is left as it was, and a replaced one keeps its mode, owner and
// group. "--" ends the options: every argument after it is USER or PAPER.
// PAPER may name a class set instead ("S" and a stamp, as compose --class
// prints it): its papers, by 学号, all go into one PDF or Word file
// (exams/<dir>/<set>.pdf or .docx by default), each starting on a new page.
//
// `args` are the command's arguments after "print"; the disk is reached
// through `env`. Returns the exit status:
// 0 written, 1 no such paper or no papers (or no such teacher, see
// CheckTeacherKnown), 2 usage error (what was wrong, then `usage`), 3 the
// file could not be made (for a PDF: a question too long for a page, no
// Chinese font) or written. Every message goes to standard error,
// in Chinese.
int RunPrintCommand(const std::vector<std::string>& args,
                    std::string_view usage, Env* env);

#endif  // PAPERS_PRINT_H_
