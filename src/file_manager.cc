#include "file_manager.h"

// ---- Writing side: directory and file names, saving papers. ----

// ---- Reading side: saved papers and the duplicate check. ----

#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// A line holding this anywhere is a separator line; the first one ends the
// header of a paper.
constexpr std::string_view kSeparatorMarker = "==============================";
// A question line starts with this at byte 0 ...
constexpr std::string_view kQuestionLineStart = "第";
// ... and its question text follows the first occurrence of this.
constexpr std::string_view kQuestionMarker = "题: ";
constexpr std::string_view kPaperSuffix = ".txt";

}  // namespace

bool FileManager::IsQuestionExists(const std::string& username,
                                   const std::string& question) {
  const std::vector<std::string> existing_questions =
      LoadExistingQuestions(username);
  for (const std::string& existing : existing_questions) {
    if (existing.find(question) != std::string::npos ||
        question.find(existing) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> FileManager::LoadExistingQuestions(
    const std::string& username) {
  std::vector<std::string> questions;
  const std::string dir_path = GetUserDirectoryPath(username);
  if (!DirectoryExists(dir_path)) return questions;

  std::error_code ec;
  std::filesystem::directory_iterator listing(dir_path, ec);
  for (; !ec && listing != std::filesystem::directory_iterator();
       listing.increment(ec)) {
    const std::string filename = listing->path().filename().string();
    if (!filename.ends_with(kPaperSuffix)) continue;
    std::error_code type_ec;
    if (listing->is_directory(type_ec)) continue;
    ProcessQuestionFile(dir_path, filename, questions);
  }
  return questions;
}

void FileManager::ProcessQuestionFile(const std::string& dir_path,
                                      const std::string& filename,
                                      std::vector<std::string>& questions) {
  std::ifstream file(dir_path + "/" + filename);
  if (!file.is_open()) return;
  ExtractQuestionsFromFile(file, questions);
}

void FileManager::ExtractQuestionsFromFile(
    std::ifstream& file, std::vector<std::string>& questions) {
  bool in_questions_section = false;
  std::string line;
  while (std::getline(file, line)) {
    if (line.find(kSeparatorMarker) != std::string::npos) {
      in_questions_section = true;
      continue;
    }
    if (!in_questions_section || line.empty()) continue;
    std::string question = ExtractQuestionFromLine(line);
    if (!question.empty()) questions.push_back(std::move(question));
  }
}

std::string FileManager::ExtractQuestionFromLine(const std::string& line) {
  if (!line.starts_with(kQuestionLineStart)) return std::string();
  const std::size_t marker = line.find(kQuestionMarker);
  if (marker == std::string::npos) return std::string();
  return CleanQuestionText(line.substr(marker + kQuestionMarker.size()));
}

std::string FileManager::CleanQuestionText(std::string question_text) {
  if (!question_text.empty() && question_text.back() == '\r') {
    question_text.pop_back();
  }
  return question_text;
}
