#include "store/paper_index.h"

#include "accounts/difficulty_level.h"
#include "store/paper_format.h"

namespace {

bool Holds(const std::vector<std::string>& questions,
           std::initializer_list<std::string_view> marks) {
  for (const std::string& question : questions) {
    for (std::string_view mark : marks) {
      if (question.find(mark) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

bool PaperIndex::PaperFileNameOf(std::string_view argument,
                                 std::string* filename) {
  if (argument.ends_with(PaperFormat::kPaperSuffix)) {
    argument.remove_suffix(PaperFormat::kPaperSuffix.size());
  }
  if (!PaperFormat::IsStamp(argument)) return false;
  *filename = PaperFormat::PaperFileName(argument);
  return true;
}

std::string_view PaperIndex::StampOf(std::string_view name) {
  return name.substr(0, name.size() - PaperFormat::kPaperSuffix.size());
}

std::string_view PaperIndex::LevelOf(
    const std::vector<std::string>& questions) {
  if (Holds(questions, {"sin", "cos", "tan"})) return kSeniorLevel.name;
  if (Holds(questions, {"sqrt", "^2"})) return kJuniorLevel.name;
  return kPrimaryLevel.name;
}

std::string_view PaperIndex::LevelOf(const PaperOutline& outline) {
  if (outline.design.has_value()) {
    const DifficultyLevel* level = FindLevelByCode(outline.design->level);
    if (level != nullptr) return level->name;
  }
  std::vector<std::string> questions;
  for (const PaperSection& section : outline.sections) {
    questions.insert(questions.end(), section.questions.begin(),
                     section.questions.end());
  }
  return LevelOf(questions);
}

std::size_t PaperIndex::QuestionCount(const PaperOutline& outline) {
  std::size_t count = 0;
  for (const PaperSection& section : outline.sections) {
    count += section.questions.size();
  }
  return count;
}
