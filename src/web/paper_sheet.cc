#include "web/paper_sheet.h"

#include "paper_format.h"
#include "paper_index.h"

namespace {

constexpr std::string_view kTitleKey = "方案: ";
constexpr std::string_view kLevelKey = "学段: ";
constexpr std::string_view kVersionKey = "版本: ";

// Reads one header line into the sheet when it holds a field it shows.
void ReadHeaderLine(std::string_view line, PaperSheet* sheet) {
  if (line.starts_with(kTitleKey)) {
    sheet->title = line.substr(kTitleKey.size());
  } else if (line.starts_with(kLevelKey)) {
    sheet->level_name = line.substr(kLevelKey.size());
  } else if (line.starts_with(kVersionKey)) {
    sheet->version = line.substr(kVersionKey.size());
  }
}

// Reads one line after the separator: a question, a section line or
// nothing.
void ReadBodyLine(std::string_view line, PaperSheet* sheet) {
  if (line.empty() || PaperFormat::IsSeparatorLine(line)) return;
  // As the paper store's reader takes it: one carriage return off the text.
  const std::string_view text =
      PaperFormat::WithoutCarriageReturn(PaperFormat::QuestionTextOfLine(line));
  const std::string_view heading = PaperFormat::WithoutCarriageReturn(line);
  if (!text.empty()) {
    if (sheet->sections.empty()) sheet->sections.emplace_back();
    sheet->sections.back().questions.push_back(
        {++sheet->question_count, std::string(text)});
  } else if (!heading.empty() && !line.starts_with("第")) {
    sheet->sections.push_back({std::string(heading), {}});
  }
}

}  // namespace

void PaperSheet::Parse(std::string_view paper, PaperSheet* sheet) {
  *sheet = PaperSheet();
  bool in_body = false;
  std::size_t start = 0;
  while (start < paper.size()) {
    std::size_t end = paper.find('\n', start);
    if (end == std::string_view::npos) end = paper.size();
    const std::string_view line = paper.substr(start, end - start);
    start = end + 1;
    if (!in_body) {
      if (PaperFormat::IsSeparatorLine(line)) {
        in_body = true;
      } else {
        ReadHeaderLine(PaperFormat::WithoutCarriageReturn(line), sheet);
      }
    } else {
      ReadBodyLine(line, sheet);
    }
  }
  std::erase_if(sheet->sections, [](const Section& section) {
    return section.questions.empty() && section.heading.empty();
  });
  if (sheet->level_name.empty()) {
    sheet->level_name = PaperIndex::LevelOf(sheet->QuestionTexts());
  }
}

std::vector<std::string> PaperSheet::QuestionTexts() const {
  std::vector<std::string> texts;
  for (const Section& section : sections) {
    for (const Question& question : section.questions) {
      texts.push_back(question.text);
    }
  }
  return texts;
}
