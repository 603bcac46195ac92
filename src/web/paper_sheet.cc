#include "web/paper_sheet.h"

#include <utility>

#include "store/paper_format.h"
#include "store/paper_index.h"

void PaperSheet::Parse(std::string_view paper, PaperSheet* sheet) {
  FromOutline(PaperFormat::ReadOutline(paper), sheet);
}

void PaperSheet::FromOutline(const PaperOutline& outline, PaperSheet* sheet) {
  *sheet = PaperSheet();
  if (outline.design.has_value()) {
    sheet->title = outline.design->title;
    // A paper composed alone is no version of anything.
    if (outline.design->version_count > 1) {
      sheet->version = outline.design->version;
    }
  }
  sheet->level_name = PaperIndex::LevelOf(outline);
  int headed = 0;
  for (const PaperSection& section : outline.sections) {
    Section shown;
    if (!section.heading.empty()) {
      shown.heading = PaperFormat::SectionLine(++headed, section);
    }
    for (const std::string& question : section.questions) {
      shown.questions.push_back({++sheet->question_count, question});
    }
    sheet->sections.push_back(std::move(shown));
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
