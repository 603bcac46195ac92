#include "paper_index.h"

#include "difficulty_level.h"

namespace {

constexpr std::string_view kPaperSuffix = ".txt";
constexpr std::size_t kStampLength = 15;  // YYYYmmdd_HHMMSS
constexpr std::size_t kUnderscoreAt = 8;

bool IsStamp(std::string_view text) {
  if (text.size() != kStampLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ok =
        i == kUnderscoreAt ? text[i] == '_' : text[i] >= '0' && text[i] <= '9';
    if (!ok) return false;
  }
  return true;
}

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

bool PaperIndex::IsPaperFileName(std::string_view name) {
  return name.ends_with(kPaperSuffix) &&
         IsStamp(name.substr(0, name.size() - kPaperSuffix.size()));
}

bool PaperIndex::PaperFileNameOf(std::string_view argument,
                                 std::string* filename) {
  if (argument.ends_with(kPaperSuffix)) {
    argument.remove_suffix(kPaperSuffix.size());
  }
  if (!IsStamp(argument)) return false;
  *filename = std::string(argument) + std::string(kPaperSuffix);
  return true;
}

std::string_view PaperIndex::StampOf(std::string_view name) {
  return name.substr(0, kStampLength);
}

std::string_view PaperIndex::LevelOf(
    const std::vector<std::string>& questions) {
  // The senior marks go first: "sin(30) + 3^2" holds marks of both lists and must count as senior.
  if (Holds(questions, {"sin", "cos", "tan"})) return kSeniorLevel.name;
  if (Holds(questions, {"sqrt", "^2"})) return kJuniorLevel.name;
  return kPrimaryLevel.name;
}
