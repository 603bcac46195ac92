/*
 * Picks one saved paper from a teacher's directory and loads its questions. The requested name is
 * checked for form before the disk is touched, then the directory is listed, and the result is
 * filled in only once a paper has been chosen. Separately, the level of a paper is told from marks
 * in its question texts.
 */
#include "paper_selection.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "file_manager.h"

namespace {

constexpr std::string_view kPaperSuffix = ".txt";
constexpr std::size_t kStampLength = 15;

// Eight digits, an underscore and six digits; whether they form a real date is not checked. The
// length test comes first so that text[8] exists.
bool IsStamp(std::string_view text) {
  if (text.size() != kStampLength || text[8] != '_') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 8 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace

PaperChoice SelectPaper(const std::string& username, const std::string& paper,
                        SelectedPaper* selected, std::string* error) {
  std::string_view stamp = paper;
  if (stamp.ends_with(kPaperSuffix)) stamp.remove_suffix(kPaperSuffix.size());
  // Tests the argument as given: an empty one means the newest paper, while ".txt" alone leaves an
  // empty stamp and is malformed.
  if (!paper.empty() && !IsStamp(stamp)) {
    *error = "错误：试卷应以时间戳指定，例如 20261222_024024: " + paper;
    return PaperChoice::kMalformedName;
  }
  FileManager manager;
  const std::string dir = manager.TeacherDirectory(username);
  std::vector<std::string> stamps;
  std::error_code ec;
  // With an error code, a directory that cannot be opened skips the loop and ends as "no papers"
  // instead of throwing.
  std::filesystem::directory_iterator listing(dir, ec);
  for (; !ec && listing != std::filesystem::directory_iterator();
       listing.increment(ec)) {
    const std::string filename = listing->path().filename().string();
    std::string_view name = filename;
    if (!name.ends_with(kPaperSuffix)) continue;
    name.remove_suffix(kPaperSuffix.size());
    // Kept apart from ec, so a failed type query skips one entry without ending the listing.
    std::error_code type_ec;
    if (IsStamp(name) && listing->is_regular_file(type_ec)) {
      stamps.emplace_back(name);
    }
  }
  if (stamps.empty()) {
    *error = "错误：该教师还没有试卷: " + username;
    return PaperChoice::kNotFound;
  }
  std::string chosen;
  if (paper.empty()) {
    // Directory order is unspecified, but stamps have fixed width, so the greatest text is the
    // latest stamp.
    chosen = *std::max_element(stamps.begin(), stamps.end());
  } else if (std::find(stamps.begin(), stamps.end(), stamp) != stamps.end()) {
    chosen = stamp;
  } else {
    *error = "错误：没有这份试卷: " + std::string(stamp);
    return PaperChoice::kNotFound;
  }
  selected->stamp = chosen;
  selected->teacher_dir = dir;
  selected->questions =
      manager.LoadPaperQuestions(username, chosen + std::string(kPaperSuffix));
  return PaperChoice::kFound;
}

std::string LevelOfQuestions(const std::vector<std::string>& questions) {
  auto any_holds = [&](std::initializer_list<std::string_view> marks) {
    return std::any_of(questions.begin(), questions.end(),
                       [&](const std::string& q) {
                         for (std::string_view mark : marks) {
                           if (q.find(mark) != std::string::npos) return true;
                         }
                         return false;
                       });
  };
  // The highest level is tested first: a paper with both "sin(" and "sqrt(" is 高中.
  if (any_holds({"sin(", "cos(", "tan("})) return "高中";
  if (any_holds({"sqrt(", "^2"})) return "初中";
  return "小学";
}
