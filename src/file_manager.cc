#include "file_manager.h"

// ---- Writing side: directory and file names, saving papers. ----

// ---- Reading side: saved papers and the duplicate check. ----

#include <algorithm>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

namespace {
namespace reader {

// A line holding this anywhere is a separator line; the first one ends the
// header of a paper.
constexpr std::string_view kSeparatorMarker = "==============================";
// A question line starts with this at byte 0 ...
constexpr std::string_view kQuestionLineStart = "第";
// ... and its question text follows the first occurrence of this.
constexpr std::string_view kQuestionMarker = "题: ";
constexpr std::string_view kPaperSuffix = ".txt";
constexpr char kDirectorySeparator[] = "/";
// The first read asks for this much: a whole paper the generators make.
constexpr std::size_t kFirstReadSize = 16 * 1024;

// Reads `file` from its position to its end and returns the bytes read. They
// stand in `first` when they fit, else in `overflow`, grown as needed; a paper
// takes one read call and one that meets the end. A read error ends reading;
// what came before it stays.
std::string_view ReadToEnd(std::istream& file, std::span<char> first,
                           std::unique_ptr<char[]>& overflow) {
  char* bytes = first.data();
  std::size_t capacity = first.size();
  std::size_t filled = 0;
  for (;;) {
    file.read(bytes + filled, static_cast<std::streamsize>(capacity - filled));
    filled += static_cast<std::size_t>(file.gcount());
    if (filled < capacity) break;
    std::unique_ptr<char[]> larger =
        std::make_unique_for_overwrite<char[]>(capacity * 2);
    std::copy_n(bytes, filled, larger.get());
    overflow = std::move(larger);
    bytes = overflow.get();
    capacity *= 2;
  }
  return std::string_view(bytes, filled);
}

// The question text of a question line, CR and all; empty for any other line.
std::string_view QuestionTextOfLine(std::string_view line) {
  if (!line.starts_with(kQuestionLineStart)) return {};
  const std::size_t marker = line.find(kQuestionMarker);
  if (marker == std::string_view::npos) return {};
  return line.substr(marker + kQuestionMarker.size());
}

}  // namespace reader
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
    if (!filename.ends_with(reader::kPaperSuffix)) continue;
    // Follows a symbolic link, as the directory attribute of its target says.
    std::error_code type_ec;
    if (listing->is_directory(type_ec)) continue;
    ProcessQuestionFile(dir_path, filename, questions);
  }
  return questions;
}

void FileManager::ProcessQuestionFile(const std::string& dir_path,
                                      const std::string& filename,
                                      std::vector<std::string>& questions) {
  // The bytes are read straight into the reader's own buffer, so the stream
  // needs none of its own.
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(dir_path + reader::kDirectorySeparator + filename);
  if (!file.is_open()) return;
  ExtractQuestionsFromFile(file, questions);
}

void FileManager::ExtractQuestionsFromFile(
    std::ifstream& file, std::vector<std::string>& questions) {
  char first[reader::kFirstReadSize];
  std::unique_ptr<char[]> overflow;
  std::string_view rest = reader::ReadToEnd(file, first, overflow);
  bool in_questions_section = false;
  while (!rest.empty()) {
    const std::size_t line_end = rest.find('\n');
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(line_end == std::string_view::npos ? rest.size()
                                                          : line_end + 1);
    if (line.find(reader::kSeparatorMarker) != std::string_view::npos) {
      in_questions_section = true;
      continue;
    }
    if (!in_questions_section || line.empty()) continue;
    const std::string_view text = reader::QuestionTextOfLine(line);
    if (text.empty()) continue;
    std::string question = CleanQuestionText(std::string(text));
    if (!question.empty()) questions.push_back(std::move(question));
  }
}

std::string FileManager::ExtractQuestionFromLine(const std::string& line) {
  return CleanQuestionText(std::string(reader::QuestionTextOfLine(line)));
}

std::string FileManager::CleanQuestionText(std::string question_text) {
  if (!question_text.empty() && question_text.back() == '\r') {
    question_text.pop_back();
  }
  return question_text;
}
