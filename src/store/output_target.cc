#include "store/output_target.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "store/paper_format.h"

namespace {

// The names that stand for standard output, as "-" does.
constexpr std::array<std::string_view, 4> kStandardOutputNames = {
    "-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};
// A made file's permission bits, less the umask, as a new file gets.
constexpr mode_t kNewFileMode = 0666;

constexpr std::string_view kTrailingSlash =
    "错误：输出文件名不能以 / 结尾（应为文件，而不是目录）: ";
constexpr std::string_view kNamesPaperFile =
    "错误：输出文件不能以 .txt 结尾，以免覆盖试卷: ";
constexpr std::string_view kLeadsToPaperFile =
    "错误：输出文件经符号链接指向 .txt 文件，为免覆盖试卷不予写入: ";
constexpr std::string_view kIsPaper =
    "错误：输出文件就是一份已保存的试卷，不能覆盖: ";
constexpr std::string_view kLinkedFromPaper =
    "错误：输出文件是一份已保存的试卷经符号链接指向的文件，不能覆盖: ";
constexpr std::string_view kIsDirectory =
    "错误：输出文件是一个目录，无法写入（请给出文件名）: ";
constexpr std::string_view kIsAccountsSetting =
    "错误：输出文件就是账户设置，不能覆盖: ";
constexpr std::string_view kNotWritten = "错误：无法写入文件: ";
constexpr std::string_view kAttributesNotKept =
    "错误：无法保留原文件的属主、属组和权限（只有其属主或 root "
    "能替换它），未写入: ";
constexpr std::string_view kNoReader =
    "错误：没有程序读取这个命名管道（或设备不可用），无法写入: ";

// The last part of `path` as a file system that ignores case and trailing
// dots and blanks sees it (one that takes "A.TXT." for "a.txt").
std::string FoldedName(const std::string& path) {
  std::string name = Env::BaseOf(path);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    name.pop_back();
  }
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

bool EndsWithPaperSuffix(const std::string& path) {
  // No name ending as paper files end is ever written.
  return FoldedName(path).ends_with(PaperFormat::kPaperSuffix);
}

bool SameFile(const Env::FileInfo& a, const Env::FileInfo& b) {
  return a.identity.device == b.identity.device &&
         a.identity.inode == b.identity.inode;
}

bool Refuse(std::string_view message, const std::string& path,
            std::string* error) {
  *error = std::string(message) + path;
  return false;
}

}  // namespace

OutputTarget::OutputTarget(Env* env, std::string exams_dir,
                           std::string accounts_path)
    : env_(env),
      exams_dir_(std::move(exams_dir)),
      accounts_path_(std::move(accounts_path)) {}

bool OutputTarget::Choose(const std::string& path, std::string* error) {
  path_ = path;
  resolved_ = path;
  kind_ = Kind::kFile;
  replaces_link_ = false;
  for (std::string_view name : kStandardOutputNames) {
    if (path == name) {
      kind_ = Kind::kStandardOutput;
      return true;
    }
  }
  if (path.ends_with('/')) return Refuse(kTrailingSlash, path, error);
  if (EndsWithPaperSuffix(path)) return Refuse(kNamesPaperFile, path, error);
  Env::FileInfo info;
  Env::Error unused;
  if (env_->Stat(path, /*follow_links=*/false, &info, &unused) &&
      info.type == Env::EntryType::kSymlink && InTeacherDirectory(path)) {
    // Whatever a link planted here leads to stays as it is.
    if (RealLocation(path) == RealLocation(accounts_path_)) {
      return Refuse(kIsAccountsSetting, path, error);
    }
    replaces_link_ = true;
    return true;
  }
  if (env_->Stat(path, /*follow_links=*/true, &info, &unused) &&
      info.type == Env::EntryType::kOther) {
    kind_ = IsStandardOutput(info) ? Kind::kStandardOutput : Kind::kStream;
    return true;
  }
  // A name whose links cannot be followed is kept as it is; the write then
  // fails as it follows them no further.
  if (!env_->ResolveSymlinks(path, &resolved_, &unused)) resolved_ = path;
  if (IsPaper(resolved_)) return Refuse(kIsPaper, path, error);
  if (EndsWithPaperSuffix(resolved_)) {
    return Refuse(kLeadsToPaperFile, path, error);
  }
  if (IsAccountsSetting(resolved_)) {
    return Refuse(kIsAccountsSetting, path, error);
  }
  if (IsLinkedFromPaper(resolved_)) {
    return Refuse(kLinkedFromPaper, path, error);
  }
  return true;
}

bool OutputTarget::Write(std::string_view bytes, std::string* error) {
  Env::Error failure;
  if (kind_ == Kind::kStream) {
    if (env_->WriteIntoFile(path_, bytes, &failure)) return true;
    // An open that would wait for a reader fails with ENXIO instead; so
    // does one of a device whose hardware is missing (or of a socket).
    const bool no_reader =
        failure.step == Env::Step::kOpen && failure.number == ENXIO;
    return Refuse(no_reader ? kNoReader : kNotWritten, path_, error);
  }
  Env::WriteOptions options;
  options.replace = true;
  options.mode = kNewFileMode;
  // A link replaced as itself has no attributes worth keeping.
  options.keep_attributes = !replaces_link_;
  // Follows the links again, so that a link that cannot be followed fails
  // the write instead of being replaced.
  options.follow_symlink = !replaces_link_;
  if (env_->WriteFileAtomically(resolved_, bytes, options, &failure)) {
    return true;
  }
  if (failure.step == Env::Step::kKeepAttributes) {
    return Refuse(kAttributesNotKept, path_, error);
  }
  Env::FileInfo info;
  Env::Error unused;
  const bool directory =
      env_->Stat(resolved_, /*follow_links=*/true, &info, &unused) &&
      info.type == Env::EntryType::kDirectory;
  return Refuse(directory ? kIsDirectory : kNotWritten, path_, error);
}

bool OutputTarget::IsStandardOutput(const Env::FileInfo& info) {
  Env::FileInfo output;
  Env::Error unused;
  return env_->StatFd(STDOUT_FILENO, &output, &unused) &&
         output.type != Env::EntryType::kRegular && SameFile(info, output);
}

bool OutputTarget::IsPaper(const std::string& file) {
  return PaperFormat::IsPaperFileName(FoldedName(file)) &&
         InTeacherDirectory(file);
}

bool OutputTarget::InTeacherDirectory(const std::string& file) {
  std::string teacher_dir;
  std::string exams;
  Env::Error unused;
  return env_->RealPath(Env::DirectoryOf(file), &teacher_dir, &unused) &&
         env_->RealPath(exams_dir_, &exams, &unused) &&
         Env::DirectoryOf(teacher_dir) == exams;
}

bool OutputTarget::IsLinkedFromPaper(const std::string& file) {
  Env::FileInfo info;
  Env::Error unused;
  const bool exists = env_->Stat(file, /*follow_links=*/true, &info, &unused);
  const std::string location = exists ? "" : RealLocation(file);
  if (!exists && location.empty()) return false;
  std::vector<Env::DirectoryEntry> teachers;
  if (!env_->ListDirectory(exams_dir_, &teachers, &unused)) return false;
  for (const Env::DirectoryEntry& teacher : teachers) {
    if (teacher.type == Env::EntryType::kRegular ||
        teacher.type == Env::EntryType::kOther) {
      continue;
    }
    const std::string dir = exams_dir_ + "/" + teacher.name;
    std::vector<Env::DirectoryEntry> entries;
    if (!env_->ListDirectory(dir, &entries, &unused)) continue;
    for (const Env::DirectoryEntry& entry : entries) {
      // Only a link leads elsewhere; a paper's own file is its name.
      const bool maybe_link = entry.type == Env::EntryType::kSymlink ||
                              entry.type == Env::EntryType::kUnknown;
      if (maybe_link && PaperFormat::IsPaperFileName(entry.name) &&
          LeadsTo(dir + "/" + entry.name, exists, info, location)) {
        return true;
      }
    }
  }
  return false;
}

bool OutputTarget::LeadsTo(const std::string& paper, bool exists,
                           const Env::FileInfo& info,
                           const std::string& location) {
  Env::FileInfo paper_info;
  Env::Error unused;
  if (env_->Stat(paper, /*follow_links=*/true, &paper_info, &unused)) {
    return exists && SameFile(paper_info, info);
  }
  // A paper whose link leads to no file yet: the write would make it.
  std::string end;
  return !exists && env_->ResolveSymlinks(paper, &end, &unused) &&
         RealLocation(end) == location;
}

bool OutputTarget::IsAccountsSetting(const std::string& file) {
  Env::FileInfo setting;
  Env::FileInfo info;
  Env::Error unused;
  if (env_->Stat(accounts_path_, /*follow_links=*/true, &setting, &unused)) {
    return env_->Stat(file, /*follow_links=*/false, &info, &unused) &&
           SameFile(setting, info);
  }
  // No setting yet: the file must not become it.
  std::string setting_file;
  if (!env_->ResolveSymlinks(accounts_path_, &setting_file, &unused)) {
    return false;
  }
  const std::string location = RealLocation(file);
  return !location.empty() && location == RealLocation(setting_file);
}

std::string OutputTarget::RealLocation(const std::string& file) {
  std::string dir;
  Env::Error unused;
  if (!env_->RealPath(Env::DirectoryOf(file), &dir, &unused)) return "";
  return (dir == "/" ? "" : dir) + "/" + Env::BaseOf(file);
}
