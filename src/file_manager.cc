#include "file_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "durable_file.h"

// ---- Writing side: directory and file names, saving papers. ----

namespace {

constexpr char kRootDirectory[] = "exams";
constexpr char kSeparator[] = "/";
constexpr char kPaperSuffix[] = ".txt";
constexpr char kStampPattern[] = "%Y%m%d_%H%M%S";

// The paper file format. The header ends at the separator line; a reader
// takes any line holding the separator for one.
constexpr std::string_view kUserHeader = "用户名: ";
constexpr std::string_view kTimeHeader = "生成时间: ";
constexpr std::string_view kCountHeader = "题目数量: ";
constexpr std::string_view kSeparatorMarker = "==============================";
// A question line starts with this at byte 0 ...
constexpr std::string_view kQuestionLineStart = "第";
// ... and its question text follows the first occurrence of this, after the
// question number.
constexpr std::string_view kQuestionMarker = "题: ";
constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kPaperMode = 0644;
// How many later seconds a save tries when its own second's name is taken.
constexpr int kMaxNameAttempts = 3600;
// How many temporary names a save tries before it gives up creating one.
constexpr int kMaxTempAttempts = 100;

constexpr char kEmptyListMessage[] = "错误：问题列表为空";
constexpr char kNoDirectoryMessage[] = "错误：无法创建用户目录: ";
constexpr char kNoFileMessage[] = "错误：无法创建文件: ";
constexpr char kWriteFailedMessage[] = "错误：无法写入文件: ";
constexpr char kSavedMessage[] = "✓ 题目已保存至: ";

// Writes one line to `stream` and flushes it at once.
void ReportLine(std::ostream& stream, const std::string& text) {
  stream << text << '\n' << std::flush;
}

// The time stamp of `when` in local time; false when `when` is the clock's
// failure value or cannot be converted or formatted.
bool FormatStamp(std::time_t when, std::string& stamp) {
  if (when == static_cast<std::time_t>(-1)) return false;
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return false;
  char buffer[80];
  std::size_t length =
      std::strftime(buffer, sizeof buffer, kStampPattern, &local);
  if (length == 0) return false;
  stamp.assign(buffer, length);
  return true;
}

// The whole paper file: header, separator, numbered questions.
std::string ComposePaper(const std::string& username,
                         const std::string& directory_name,
                         const std::string& stamp,
                         const std::vector<std::string>& questions) {
  std::string paper;
  paper.append(kUserHeader).append(username).append(" (");
  paper.append(directory_name).append(")\n");
  paper.append(kTimeHeader).append(stamp).append("\n");
  paper.append(kCountHeader).append(std::to_string(questions.size()));
  paper.append("\n").append(kSeparatorMarker).append("\n\n");
  for (std::size_t k = 0; k < questions.size(); ++k) {
    paper.append(kQuestionLineStart).append(std::to_string(k + 1));
    paper.append(kQuestionMarker).append(questions[k]).append("\n\n");
  }
  return paper;
}

// Creates a new, empty temporary file in `teacher_dir` whose name does not
// end in ".txt" and stores its path. Returns its descriptor, or -1.
int CreateTempFile(const std::string& teacher_dir, const std::string& stamp,
                   std::string& temp_path) {
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    temp_path = teacher_dir + kSeparator + "." + stamp + "-" +
                std::to_string(::getpid()) + "-" + std::to_string(attempt) +
                ".tmp";
    int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    kPaperMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives `from` the name `to` unless `to` exists; errno EEXIST when it does.
bool MoveNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // The file system cannot rename without replacing: a hard link refuses an
  // existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

enum class WriteOutcome { kSaved, kNameTaken, kCreateFailed, kWriteFailed };

// Writes `paper` to a temporary file in `teacher_dir`, flushes it to disk and
// moves it to `paper_path` unless that name is taken. On every outcome but
// kSaved nothing of the paper is left on disk.
WriteOutcome WritePaperFile(const std::string& teacher_dir,
                            const std::string& stamp,
                            const std::string& paper_path,
                            const std::string& paper) {
  std::string temp_path;
  int fd = CreateTempFile(teacher_dir, stamp, temp_path);
  if (fd < 0) return WriteOutcome::kCreateFailed;
  bool written = DurableFile::WriteAll(fd, paper) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(temp_path.c_str());
    return WriteOutcome::kWriteFailed;
  }
  if (!MoveNoReplace(temp_path, paper_path)) {
    bool taken = errno == EEXIST;
    ::unlink(temp_path.c_str());
    return taken ? WriteOutcome::kNameTaken : WriteOutcome::kWriteFailed;
  }
  if (!DurableFile::FlushDirectory(teacher_dir)) {
    ::unlink(paper_path.c_str());
    return WriteOutcome::kWriteFailed;
  }
  return WriteOutcome::kSaved;
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Writes the paper into `teacher_dir` under the first free name from the
// current second on, and reports the outcome on the console. The time stamp
// in the header is always the one of the name the paper gets.
bool SaveUnderFreeName(const std::string& username,
                       const std::string& directory_name,
                       const std::string& teacher_dir,
                       const std::vector<std::string>& questions) {
  // The one clock reading of the save.
  const std::time_t now = std::time(nullptr);
  std::string paper_path;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string stamp;
    if (!FormatStamp(now + attempt, stamp)) {
      // Without a time stamp there is no name to create.
      ReportLine(std::cerr, kNoFileMessage + teacher_dir + kSeparator);
      return false;
    }
    paper_path = teacher_dir + kSeparator + stamp + kPaperSuffix;
    if (EntryExists(paper_path)) continue;
    std::string paper =
        ComposePaper(username, directory_name, stamp, questions);
    switch (WritePaperFile(teacher_dir, stamp, paper_path, paper)) {
      case WriteOutcome::kSaved:
        ReportLine(std::cout, kSavedMessage + paper_path);
        return true;
      case WriteOutcome::kNameTaken:
        continue;
      case WriteOutcome::kCreateFailed:
        ReportLine(std::cerr, kNoFileMessage + paper_path);
        return false;
      case WriteOutcome::kWriteFailed:
        ReportLine(std::cerr, kWriteFailedMessage + paper_path);
        return false;
    }
  }
  ReportLine(std::cerr, kNoFileMessage + paper_path);
  return false;
}

}  // namespace

std::string FileManager::UsernameToPinyin(const std::string& username) {
  static const std::unordered_map<std::string, std::string> name_map = {
      {"张三1", "zhangsan1"}, {"张三2", "zhangsan2"}, {"张三3", "zhangsan3"},
      {"李四1", "lisi1"},     {"李四2", "lisi2"},     {"李四3", "lisi3"},
      {"王五1", "wangwu1"},   {"王五2", "wangwu2"},   {"王五3", "wangwu3"},
  };
  auto entry = name_map.find(username);
  return entry != name_map.end() ? entry->second : username;
}

std::string FileManager::GetUserDirectoryPath(const std::string& username) {
  return std::string(kRootDirectory) + kSeparator + UsernameToPinyin(username);
}

bool FileManager::DirectoryExists(const std::string& dir_path) {
  struct stat info;
  return ::stat(dir_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileManager::CreateUserDirectory(const std::string& username) {
  std::string teacher_dir = GetUserDirectoryPath(username);
  // The root usually exists already; a real problem shows at the next level.
  ::mkdir((std::string(kRootDirectory) + kSeparator).c_str(), kDirectoryMode);
  return ::mkdir(teacher_dir.c_str(), kDirectoryMode) == 0 || errno == EEXIST;
}

// Empty when the clock cannot be read or converted to local time.
std::string FileManager::GenerateFilename() {
  std::string stamp;
  if (!FormatStamp(std::time(nullptr), stamp)) return "";
  return stamp + kPaperSuffix;
}

bool FileManager::SaveQuestions(const std::string& username,
                                const std::vector<std::string>& questions) {
  if (questions.empty()) {
    ReportLine(std::cerr, kEmptyListMessage);
    return false;
  }
  if (!CreateUserDirectory(username)) {
    ReportLine(std::cerr, kNoDirectoryMessage + username);
    return false;
  }
  return SaveUnderFreeName(username, UsernameToPinyin(username),
                           GetUserDirectoryPath(username), questions);
}

// ---- Reading side: saved papers and the duplicate check. ----

namespace {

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
    // Follows a symbolic link, as the directory attribute of its target says.
    std::error_code type_ec;
    if (listing->is_directory(type_ec)) continue;
    ProcessQuestionFile(dir_path, filename, questions);
  }
  return questions;
}

std::string FileManager::TeacherDirectory(const std::string& username) {
  return GetUserDirectoryPath(username);
}

void FileManager::ProcessQuestionFile(const std::string& dir_path,
                                      const std::string& filename,
                                      std::vector<std::string>& questions) {
  // The bytes are read straight into the reader's own buffer, so the stream
  // needs none of its own.
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(dir_path + kSeparator + filename);
  if (!file.is_open()) return;
  ExtractQuestionsFromFile(file, questions);
}

void FileManager::ExtractQuestionsFromFile(
    std::ifstream& file, std::vector<std::string>& questions) {
  char first[kFirstReadSize];
  std::unique_ptr<char[]> overflow;
  std::string_view rest = ReadToEnd(file, first, overflow);
  bool in_questions_section = false;
  while (!rest.empty()) {
    const std::size_t line_end = rest.find('\n');
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(line_end == std::string_view::npos ? rest.size()
                                                          : line_end + 1);
    if (line.find(kSeparatorMarker) != std::string_view::npos) {
      in_questions_section = true;
      continue;
    }
    if (!in_questions_section || line.empty()) continue;
    const std::string_view text = QuestionTextOfLine(line);
    if (text.empty()) continue;
    std::string question = CleanQuestionText(std::string(text));
    if (!question.empty()) questions.push_back(std::move(question));
  }
}

std::string FileManager::ExtractQuestionFromLine(const std::string& line) {
  return CleanQuestionText(std::string(QuestionTextOfLine(line)));
}

std::string FileManager::CleanQuestionText(std::string question_text) {
  if (!question_text.empty() && question_text.back() == '\r') {
    question_text.pop_back();
  }
  return question_text;
}

std::vector<std::string> FileManager::ListPaperFiles(
    const std::string& username) {
  std::vector<std::string> names;
  const std::string dir_path = GetUserDirectoryPath(username);
  if (!DirectoryExists(dir_path)) return names;
  std::error_code ec;
  std::filesystem::directory_iterator listing(dir_path, ec);
  for (; !ec && listing != std::filesystem::directory_iterator();
       listing.increment(ec)) {
    std::string filename = listing->path().filename().string();
    std::error_code type_ec;
    if (!filename.ends_with(kPaperSuffix) || listing->is_directory(type_ec)) {
      continue;
    }
    names.push_back(std::move(filename));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FileManager::LoadPaperQuestions(const std::string& username,
                                     const std::string& filename,
                                     std::vector<std::string>* questions) {
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(GetUserDirectoryPath(username) + kSeparator + filename);
  if (!file.is_open()) return false;
  ExtractQuestionsFromFile(file, *questions);
  return true;
}
