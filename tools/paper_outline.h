#ifndef PAPER_OUTLINE_H_
#define PAPER_OUTLINE_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

// What printing needs of a paper file beyond its questions: the header's
// keyed lines ("方案: …", "版式: 试卷", …) and the section lines between the
// questions, each with the number of questions under it. Papers saved by the
// console have neither. A reading of the composed paper's lines for the
// printer alone, kept apart so that the paper format's own reader can take
// its place.
struct PaperOutline {
  struct Section {
    std::string heading;  // "口算" of "一、口算（每题1分，共50分）"
    int points = 0;       // per question; 0 when the line shows none
    int questions = 0;    // 第N题 lines under it
  };
  std::map<std::string, std::string> header;  // "方案" -> the title
  std::vector<Section> sections;
  int questions_before_sections = 0;  // 第N题 lines above the first section
};

// Reads the outline of the paper file `bytes`. Lines it does not recognise
// are passed over; it never fails.
PaperOutline ReadPaperOutline(std::string_view bytes);

#endif  // PAPER_OUTLINE_H_
