#ifndef PRINT_PAPER_TEXTS_H_
#define PRINT_PAPER_TEXTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "print/laid_out_paper.h"

// The words of a paper's header and section heads, computed once from the
// laid-out paper for every output format: the PDF printer and the Word
// writer both take them from here, so the two cannot word a paper
// differently. Plain values; nothing of a typesetting library.

struct HeaderTexts {
  // "三年级期末测试 A卷（满分100分）（教师版）": the recipe's title or the
  // level's ("初中数学练习"), the version of a paper composed in several,
  // the full marks on an exam whose sections give points (not on the answer
  // sheet), and the edition.
  std::string title;
  // The line for the pupil's name, by layout; empty on the answer sheet. A
  // drill card's has a 日期 field when the paper shows no date.
  std::string name_line;
  // "学校：…   年级：…   限时：60分钟   2026年12月22日   共50题", each
  // part only when the paper has it.
  std::string facts;
  // On an exam's pupils' paper and teacher's edition, the score table's
  // first row: 题号, one numeral per titled section, 总分; else empty.
  std::vector<std::string> score_heads;
  // The label of the score table's second row, whose other cells are empty.
  std::string score_label;
};

HeaderTexts HeaderTextsOf(const LaidOutPaper& paper);
// The header texts `paper` has in `edition`, whatever its own.
HeaderTexts HeaderTextsOf(const LaidOutPaper& paper, PrintEdition edition);

// "一、口算（每题1分，共20分）" for the section counted `numeral` among the
// titled ones; "一、口算" when it gives no points.
std::string SectionHeadText(const LaidOutSection& section, int numeral);

// The heads of the small box beside each section head of an exam (its
// 大题), in which the marker writes the section's score and signs: 得分 |
// 评卷人 over two empty cells.
inline constexpr std::string_view kMarkingBoxHeads[] = {"得分", "评卷人"};

// True when the section heads of `paper` in `edition` carry the marking
// box: on an exam, but for the answer sheet.
bool HasMarkingBox(const LaidOutPaper& paper, PrintEdition edition);

// "12．": the number of a question as a paper prints it, with the
// full-width full stop of Chinese papers. Its full width stands between the
// number and the question, so that "2．15 ÷ 8" never reads as 2.15 the way
// "2. 15 ÷ 8" can; "(2)" is left to the parts of one question.
std::string QuestionNumberText(int number);

// The blank of a bracket: in place of □ and around each part of a
// remainder, empty or holding its answer.
inline constexpr std::string_view kEmptyBracket = "（　　）";
inline constexpr std::string_view kBracketOpen = "（";
inline constexpr std::string_view kBracketClose = "）";
// The room inside an empty bracket.
inline constexpr std::string_view kBracketRoom = "　　";

#endif  // PRINT_PAPER_TEXTS_H_
