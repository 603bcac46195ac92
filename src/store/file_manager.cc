#include "store/file_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "accounts/default_accounts.h"
#include "os/env.h"
#include "store/paper_format.h"

// ---- Writing side: directory and file names, saving papers. ----

namespace {

constexpr char kRootDirectory[] = "exams";
constexpr char kSeparator[] = "/";
constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kPaperMode = 0644;
// How many seconds a save tries, one after the other as the clock reaches
// them, when the name of its own second is taken.
constexpr int kMaxNameAttempts = 60;

constexpr char kEmptyListMessage[] = "错误：问题列表为空";
constexpr char kNoDirectoryMessage[] = "错误：无法创建用户目录: ";
constexpr char kNoFileMessage[] = "错误：无法创建文件: ";
constexpr char kWriteFailedMessage[] = "错误：无法写入文件: ";
constexpr char kSavedMessage[] = "✓ 题目已保存至: ";

// Writes one line to `stream` and flushes it at once.
void ReportLine(std::ostream& stream, const std::string& text) {
  stream << text << '\n' << std::flush;
}

enum class WriteOutcome {
  kSaved,
  kNameTaken,
  kNoDirectory,
  kCreateFailed,
  kWriteFailed
};

// Writes `paper` as the new file `paper_path` unless that name is taken. On
// every outcome but kSaved nothing of the paper is left on disk.
WriteOutcome WritePaperFile(Env* env, const std::string& paper_path,
                            const std::string& paper) {
  Env::WriteOptions options;
  options.replace = false;
  options.mode = kPaperMode;
  options.remove_stale_temporaries = true;
  Env::Error error;
  if (env->WriteFileAtomically(paper_path, paper, options, &error)) {
    return WriteOutcome::kSaved;
  }
  switch (error.step) {
    case Env::Step::kPublish:
      return error.number == EEXIST ? WriteOutcome::kNameTaken
                                    : WriteOutcome::kWriteFailed;
    case Env::Step::kOpen:
      return WriteOutcome::kNoDirectory;
    case Env::Step::kCreateTemporary:
      return WriteOutcome::kCreateFailed;
    default:
      return WriteOutcome::kWriteFailed;
  }
}

bool EntryExists(Env* env, const std::string& path) {
  Env::FileInfo info;
  Env::Error error;
  return env->Stat(path, /*follow_links=*/false, &info, &error);
}

// Writes the paper into `teacher_dir` under the first free name from the
// current second on, and reports the outcome on the console. The time stamp
// in the header is always the one of the name the paper gets, and never
// one the clock has not reached: when a second's name is taken, the save
// waits for the next second (at most kMaxNameAttempts of them) rather than
// stamp a paper ahead of the clock. The teacher directory is made with
// `make_directory` when the write finds it missing, so that a save into an
// existing directory costs no extra look-up. `compose` gives the paper's bytes
// for the time stamp of its name. On success *saved_path holds the paper's
// path; the confirmation line is the caller's.
bool SaveUnderFreeName(
    Env* env, const std::string& username, const std::string& teacher_dir,
    const std::function<std::string(const std::string&)>& compose,
    const std::function<bool()>& make_directory, std::string* saved_path) {
  const std::time_t first = env->NowSeconds();
  bool directory_made = false;
  std::string paper_path;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    // The second of this attempt: the first one's, then each next one once
    // the clock shows it. A clock set back while waiting leaves the save
    // without a second it may take.
    if (attempt > 0) env->WaitForSecond(first + attempt);
    const std::time_t now = attempt == 0 ? first : env->NowSeconds();
    std::string stamp;
    if (now == static_cast<std::time_t>(-1) || now < first + attempt ||
        !env->LocalStamp(first + attempt, &stamp)) {
      // Without a time stamp there is no name to create.
      ReportLine(std::cerr, kNoFileMessage + teacher_dir + kSeparator);
      return false;
    }
    // A taken name shows when the paper is published (the publishing step
    // refuses to replace), so the first choice is not looked up first; once
    // it was taken, later names are, so that a busy second costs look-ups
    // rather than whole writes.
    paper_path = teacher_dir + kSeparator + PaperFormat::PaperFileName(stamp);
    if (attempt > 0 && EntryExists(env, paper_path)) continue;
    switch (WritePaperFile(env, paper_path, compose(stamp))) {
      case WriteOutcome::kSaved:
        *saved_path = paper_path;
        return true;
      case WriteOutcome::kNameTaken:
        continue;
      case WriteOutcome::kNoDirectory:
        if (!directory_made) {
          if (!make_directory()) {
            ReportLine(std::cerr, kNoDirectoryMessage + username);
            return false;
          }
          directory_made = true;
          --attempt;  // the same name again, now that there is a directory
          continue;
        }
        [[fallthrough]];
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
  static const std::unordered_map<std::string, std::string> name_map = [] {
    std::unordered_map<std::string, std::string> map;
    for (const DefaultAccount& account : kDefaultAccounts) {
      map.emplace(account.username, account.directory_name);
    }
    return map;
  }();
  auto entry = name_map.find(username);
  return entry != name_map.end() ? entry->second : username;
}

std::string FileManager::GetUserDirectoryPath(const std::string& username) {
  return std::string(kRootDirectory) + kSeparator + UsernameToPinyin(username);
}

bool FileManager::DirectoryExists(const std::string& dir_path) {
  Env::FileInfo info;
  Env::Error error;
  return env_->Stat(dir_path, /*follow_links=*/true, &info, &error) &&
         info.type == Env::EntryType::kDirectory;
}

bool FileManager::CreateUserDirectory(const std::string& username) {
  std::string teacher_dir = GetUserDirectoryPath(username);
  bool existed;
  Env::Error error;
  if (env_->MakeDirectory(teacher_dir, kDirectoryMode, &existed, &error)) {
    return true;
  }
  // Make the root where it is missing and try once more; a root that
  // cannot be made shows as the teacher directory's failure.
  env_->MakeDirectory(kRootDirectory, kDirectoryMode, &existed, &error);
  return env_->MakeDirectory(teacher_dir, kDirectoryMode, &existed, &error);
}

// Empty when the clock cannot be read or converted to local time.
std::string FileManager::GenerateFilename() {
  std::string stamp;
  if (!env_->CurrentStamp(&stamp)) return "";
  return PaperFormat::PaperFileName(stamp);
}

bool FileManager::SaveQuestions(const std::string& username,
                                const std::vector<std::string>& questions) {
  if (questions.empty()) {
    ReportLine(std::cerr, kEmptyListMessage);
    return false;
  }
  const std::string directory_name = UsernameToPinyin(username);
  std::string paper_path;
  if (!SavePaper(
          username,
          [&](const std::string& stamp) {
            return PaperFormat::Compose(username, directory_name, stamp,
                                        questions);
          },
          &paper_path)) {
    return false;
  }
  ReportLine(std::cout, kSavedMessage + paper_path);
  return true;
}

bool FileManager::SaveDesignedPaper(const std::string& username,
                                    const PaperDesign& design,
                                    const std::vector<PaperSection>& sections,
                                    std::string* paper_path) {
  const std::string directory_name = UsernameToPinyin(username);
  return SavePaper(
      username,
      [&](const std::string& stamp) {
        return PaperFormat::ComposeDesigned(username, directory_name, stamp,
                                            design, sections);
      },
      paper_path);
}

bool FileManager::SavePaper(
    const std::string& username,
    const std::function<std::string(const std::string&)>& compose,
    std::string* paper_path) {
  // The teacher directory is made as CreateUserDirectory makes it, once the
  // write has found it missing (or not a directory).
  return SaveUnderFreeName(
      env_, username, GetUserDirectoryPath(username), compose,
      [&] { return CreateUserDirectory(username); }, paper_path);
}

bool FileManager::RemovePaper(const std::string& paper_path) {
  Env::Error error;
  return env_->RemoveFile(paper_path, &error);
}

// ---- Reading side: saved papers and the duplicate check. ----

namespace {

// Keeps the papers a scan could not read whole, where asked to.
class UnreadList {
 public:
  explicit UnreadList(std::vector<PaperScanner::UnreadPaper>* unread)
      : unread_(unread) {}
  void Add(const PaperScanner::UnreadPaper& paper) {
    if (unread_ != nullptr) unread_->push_back(paper);
  }

 private:
  std::vector<PaperScanner::UnreadPaper>* const unread_;  // may be null
};

// Takes questions until one contains `question` or is contained in it.
class ContainmentSink : public PaperScanner::Sink {
 public:
  ContainmentSink(std::string_view question,
                  std::vector<PaperScanner::UnreadPaper>* unread)
      : question_(question), unread_(unread) {}

  bool Take(std::string_view block) override {
    return PaperScanner::ForEachQuestion(block, [this](std::string_view saved) {
      return saved.find(question_) == std::string_view::npos &&
             question_.find(saved) == std::string_view::npos;
    });
  }
  void TakeUnread(const PaperScanner::UnreadPaper& paper) override {
    unread_.Add(paper);
  }

 private:
  ContainmentSink(const ContainmentSink&) = delete;
  ContainmentSink& operator=(const ContainmentSink&) = delete;

  const std::string_view question_;
  UnreadList unread_;
};

// Keeps every question as a string of its own.
class ListSink : public PaperScanner::Sink {
 public:
  ListSink(std::vector<std::string>* questions,
           std::vector<PaperScanner::UnreadPaper>* unread)
      : questions_(questions), unread_(unread) {}

  bool Take(std::string_view block) override {
    return PaperScanner::ForEachQuestion(block, [this](std::string_view text) {
      questions_->emplace_back(text);
      return true;
    });
  }
  void TakeUnread(const PaperScanner::UnreadPaper& paper) override {
    unread_.Add(paper);
  }

 private:
  ListSink(const ListSink&) = delete;
  ListSink& operator=(const ListSink&) = delete;

  std::vector<std::string>* const questions_;
  UnreadList unread_;
};

// Whether a failed look at the teacher directory means there is none (no
// entry, or a file on the way) rather than one that cannot be reached.
bool IsMissing(int number) { return number == ENOENT || number == ENOTDIR; }

}  // namespace

// The comparisons stop at the first match, and so does the reading: what
// is left unread could not change the answer.
bool FileManager::IsQuestionExists(const std::string& username,
                                   const std::string& question) {
  return IsQuestionExists(username, question, nullptr);
}

bool FileManager::IsQuestionExists(
    const std::string& username, const std::string& question,
    std::vector<PaperScanner::UnreadPaper>* unread) {
  ContainmentSink sink(question, unread);
  return !ScanQuestions(username, &sink);
}

std::vector<std::string> FileManager::LoadExistingQuestions(
    const std::string& username) {
  return LoadExistingQuestions(username, nullptr);
}

std::vector<std::string> FileManager::LoadExistingQuestions(
    const std::string& username,
    std::vector<PaperScanner::UnreadPaper>* unread) {
  std::vector<std::string> questions;
  ListSink sink(&questions, unread);
  ScanQuestions(username, &sink);
  return questions;
}

std::string FileManager::TeacherDirectory(const std::string& username) {
  return GetUserDirectoryPath(username);
}

bool FileManager::ScanQuestions(const std::string& username,
                                PaperScanner::Sink* sink) {
  const std::string dir_path = GetUserDirectoryPath(username);
  Env::FileInfo info;
  Env::Error error;
  if (!env_->Stat(dir_path, /*follow_links=*/true, &info, &error)) {
    // A directory that is there but cannot be reached is told of.
    if (!IsMissing(error.number)) {
      sink->TakeUnread({"", Env::Step::kStat, error.number});
    }
    return true;
  }
  if (info.type != Env::EntryType::kDirectory) return true;
  PaperScanner scanner(env_, reading_);
  return scanner.Scan(dir_path, sink);
}

void FileManager::ProcessQuestionFile(const std::string& dir_path,
                                      const std::string& filename,
                                      std::vector<std::string>& questions) {
  std::string paper;
  Env::Error error;
  if (!env_->ReadFile(dir_path + kSeparator + filename,
                      PaperScanner::kMaxPaperBytes, &paper, &error)) {
    paper.resize(PaperFormat::WholeLines(paper).size());
  }
  ExtractQuestionsFromFile(paper, questions);
}

void FileManager::ExtractQuestionsFromFile(
    std::string_view paper, std::vector<std::string>& questions) {
  PaperFormat::AppendQuestions(paper, &questions);
}

std::string FileManager::ExtractQuestionFromLine(const std::string& line) {
  return CleanQuestionText(std::string(PaperFormat::QuestionTextOfLine(line)));
}

std::string FileManager::CleanQuestionText(std::string question_text) {
  return std::string(PaperFormat::WithoutCarriageReturn(question_text));
}

std::vector<std::string> FileManager::ListPaperFiles(
    const std::string& username) {
  std::vector<std::string> names;
  const std::string dir_path = GetUserDirectoryPath(username);
  if (!DirectoryExists(dir_path)) return names;
  std::vector<Env::DirectoryEntry> entries;
  Env::Error error;
  env_->ListDirectory(dir_path, &entries, &error);
  for (Env::DirectoryEntry& entry : entries) {
    if (!entry.name.ends_with(PaperFormat::kPaperSuffix)) continue;
    if (entry.type == Env::EntryType::kDirectory) continue;
    names.push_back(std::move(entry.name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FileManager::LoadPaperQuestions(const std::string& username,
                                     const std::string& filename,
                                     std::vector<std::string>* questions) {
  PaperScanner::UnreadPaper unread;
  return LoadPaperQuestions(username, filename, questions, &unread);
}

bool FileManager::LoadPaperQuestions(const std::string& username,
                                     const std::string& filename,
                                     std::vector<std::string>* questions,
                                     PaperScanner::UnreadPaper* unread) {
  *unread = PaperScanner::UnreadPaper();
  std::string paper;
  if (!ReadPaper(username, filename, &paper, unread)) return false;
  ExtractQuestionsFromFile(paper, *questions);
  return true;
}

bool FileManager::LoadPaperOutline(const std::string& username,
                                   const std::string& filename,
                                   PaperOutline* outline,
                                   PaperScanner::UnreadPaper* unread) {
  *unread = PaperScanner::UnreadPaper();
  std::string paper;
  if (!ReadPaper(username, filename, &paper, unread)) return false;
  *outline = PaperFormat::ReadOutline(paper);
  return true;
}

bool FileManager::ReadPaper(const std::string& username,
                            const std::string& filename, std::string* paper,
                            PaperScanner::UnreadPaper* unread) {
  const std::string directory = GetUserDirectoryPath(username);
  // A link leading out of the directory is no paper, as for a scan.
  if (!PaperScanner::StaysInDirectory(env_, directory, filename)) {
    *unread = {filename, Env::Step::kNotRegularFile, EXDEV};
    return false;
  }
  Env::Error error;
  if (!env_->ReadFile(directory + kSeparator + filename,
                      PaperScanner::kMaxPaperBytes, paper, &error)) {
    *unread = {filename, error.step, error.number};
    // Nothing read: the file could not be opened, is no regular file or is
    // too large.
    if (error.step != Env::Step::kRead) return false;
    paper->resize(PaperFormat::WholeLines(*paper).size());
  }
  return true;
}
