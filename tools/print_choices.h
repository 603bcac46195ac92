#ifndef PRINT_CHOICES_H_
#define PRINT_CHOICES_H_

// The layout and edition options of varneth-papers print, and the laid-out
// paper they make of a saved paper:
//   --layout drill|exam   口算卡 or 试卷, for any paper (a composed paper
//                         has its own; a console paper is a list without)
//   --paper A4|A3         the paper size (A3 is landscape, two columns)
//   --date YYYY-MM-DD     the date printed instead of the day of the paper
//                         (a drill card prints a 日期 field without it)
//   --teacher             the teacher's edition: answers in their blanks
//   --docx                a Word file instead of a PDF (so does -o NAME.docx)

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/recipe.h"
#include "print/laid_out_paper.h"

struct PrintChoices {
  std::optional<PaperLayout> layout;
  std::optional<PaperSize> paper;
  std::string date;  // "2027年1月8日"; empty: the day the paper was made
  bool teacher = false;
  bool docx = false;  // a Word file instead of the PDF
};

// When args[*i] is one of the options above, takes it and its value
// (advancing *i past the value) into `choices` and returns 1; returns 0 for
// any other argument. On a usage error returns -1 with a message (ending in
// a line feed) in `message`.
int TakePrintChoice(const std::vector<std::string>& args, std::size_t* i,
                    PrintChoices* choices, std::string* message);

// Settles the choices with the rest of the command line: false with a
// message when they contradict `key` (the answer sheet asked for too), or
// --docx meets an `output` name ending in ".pdf" (in any case; null: the
// default name). An `output` name ending in ".docx" asks for a Word file as
// --docx does, and sets choices->docx.
bool SettlePrintChoices(bool key, const std::string* output,
                        PrintChoices* choices, std::string* message);

// The edition `key` or the choices ask for.
PrintEdition EditionOf(bool key, const PrintChoices& choices);

// The name of the file beside the paper `stamp`: "<stamp>.pdf",
// "<stamp>-key.pdf" or "<stamp>-teacher.pdf", and the same ending in
// ".docx" for a Word file.
std::string DefaultOutputName(std::string_view stamp, bool key,
                              const PrintChoices& choices);

// The version a composed paper of `design` prints in its title ("A"), or
// empty for a paper of one version. Its 版本数 line tells; a paper saved
// before that line was written is one of several when its version is not
// A (a B is only ever composed beside an A), or when a paper of
// `other_designs` (called only then: the designs of the teacher's other
// papers) has its title and seed and another version, as the versions
// composed together have.
std::string VersionShown(
    const PaperDesign& design,
    const std::function<std::vector<PaperDesign>()>& other_designs);

// The paper `stamp` with `questions` (as the paper reader gave them) and
// the file's bytes `paper_file` (for its header and section lines), laid
// out as `choices` ask, in the edition `key` or the choices ask, with the
// evaluator's answer for each question (which the pupils' paper does not
// show but makes room for), and its version as VersionShown gives it with
// `other_designs`.
LaidOutPaper LayOutPaper(
    const std::string& stamp, const std::vector<std::string>& questions,
    std::string_view paper_file, bool key, const PrintChoices& choices,
    const std::function<std::vector<PaperDesign>()>& other_designs);

#endif  // PRINT_CHOICES_H_
