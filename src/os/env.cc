#include "os/env.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// How many symbolic links a path may pass through before the write gives up.
constexpr int kMaxSymlinks = 40;
// How many names an atomic write tries for its temporary file.
constexpr int kMaxTempAttempts = 100;
// A named temporary file whose writer is gone is removed after this long.
constexpr std::time_t kStaleAfterSeconds = 60;
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kStampLength = 15;
// The first read of a file asks for its size and this much more, so that it
// meets the end in the second call even if the file grew.
constexpr std::size_t kReadSlack = 512;

bool Fail(Env::Error* error, Env::Step step) {
  error->step = step;
  return false;
}

bool IsUnsupported(int number) {
  return number == EOPNOTSUPP || number == EISDIR || number == EINVAL ||
         number == ENOSYS;
}

// The longest target name a temporary file's name carries as it is: the
// rest of the name takes at most 35 bytes (".", ".", the stamp, "-", ten
// digits of pid, "-", two of attempt, ".tmp") of the 255 an entry holds.
constexpr std::size_t kMaxTaggedTarget = 255 - 35;

// What a temporary file's name tells: the process that made it and the
// target it was made for (empty in the older form ".<stamp>-<pid>-<n>.tmp",
// which names no target).
struct TemporaryOwner {
  pid_t pid = 0;  // 0: not the name of a temporary file
  std::string_view tag;
};

// The part of a temporary file's name that stands for `target`.
std::string TargetTag(std::string_view target) {
  if (target.size() <= kMaxTaggedTarget) return std::string(target);
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : target) {
    digest = (digest ^ c) * 1099511628211ull;
  }
  char hex[17];
  for (int i = 15; i >= 0; --i, digest >>= 4) {
    hex[i] = "0123456789abcdef"[digest & 0xf];
  }
  return std::string(hex, 16);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// Reads a name made by Env::TemporaryName (or its older form), from the end.
TemporaryOwner ReadTemporaryName(std::string_view name) {
  constexpr std::string_view suffix = kTempSuffix;
  if (!name.starts_with('.') || !name.ends_with(suffix)) return {};
  std::string_view rest = name.substr(1, name.size() - 1 - suffix.size());
  const std::size_t attempt_dash = rest.rfind('-');
  if (attempt_dash == std::string_view::npos ||
      !AllDigits(rest.substr(attempt_dash + 1))) {
    return {};
  }
  rest = rest.substr(0, attempt_dash);
  const std::size_t pid_dash = rest.rfind('-');
  if (pid_dash == std::string_view::npos || pid_dash < kStampLength) return {};
  const std::string_view digits = rest.substr(pid_dash + 1);
  pid_t pid = 0;
  auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (!AllDigits(digits) || ec != std::errc() ||
      end != digits.data() + digits.size() || pid <= 0) {
    return {};
  }
  const std::size_t stamp_start = pid_dash - kStampLength;
  if (stamp_start == 0) return {pid, {}};
  if (stamp_start < 2 || rest[stamp_start - 1] != '.') return {};
  return {pid, rest.substr(0, stamp_start - 1)};
}

}  // namespace

std::string Env::DirectoryOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Env::BaseOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.rfind('/', end - 1);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end - start);
}

std::string Env::TemporaryName(std::string_view target, std::string_view stamp,
                               pid_t pid, int attempt) {
  // Appended piece by piece: GCC 12 misreads "." + std::string at -O3 as an
  // overlapping copy (-Wrestrict).
  std::string name(".");
  name.append(TargetTag(target)).append(".").append(stamp).append("-");
  name.append(std::to_string(pid)).append("-");
  name.append(std::to_string(attempt)).append(kTempSuffix);
  return name;
}

namespace {

// A file of more than `max_size` bytes: refused as too large.
bool TooLarge(std::string_view name, std::size_t max_size, Env::Error* error) {
  error->number = EFBIG;
  error->message = std::string(name) + ": larger than " +
                   std::to_string(max_size) + " bytes";
  return Fail(error, Env::Step::kTooLarge);
}

// The most bytes a read of a file of at most `max_size` bytes holds at
// once: some more than it takes (in whole 8-byte words, as /proc files
// want their reads), so that a read going past `max_size` shows a file too
// large.
std::size_t ReadLimit(std::size_t max_size) {
  return max_size > SIZE_MAX - kReadSlack ? SIZE_MAX : max_size + kReadSlack;
}

// Whether the open file `fd` is a regular file of at most `max_size` bytes
// by its size; if not, fills *error as ReadFile reports a refused file.
// Stores what fstat says in *info.
bool CheckRegular(Env* env, int fd, const char* name, std::size_t max_size,
                  Env::FileInfo* info, Env::Error* error) {
  if (!env->StatFd(fd, info, error)) return Fail(error, Env::Step::kStat);
  if (info->type == Env::EntryType::kRegular) {
    return static_cast<std::uintmax_t>(info->identity.size) <= max_size ||
           TooLarge(name, max_size, error);
  }
  const bool directory = info->type == Env::EntryType::kDirectory;
  error->number = directory ? EISDIR : EINVAL;
  error->message =
      std::string(name) +
      (directory ? ": is a directory, not a file" : ": not a regular file");
  return Fail(error, Env::Step::kNotRegularFile);
}

// The size of a buffer of `size` bytes grown for a read, by doubling, to
// `limit` at most.
std::size_t Grown(std::size_t size, std::size_t limit) {
  return size > limit / 2 ? limit : size * 2;
}

}  // namespace

bool Env::ReadFile(const std::string& path, std::string* content,
                   Error* error) {
  return ReadFile(path, SIZE_MAX, content, error);
}

bool Env::ReadFile(const std::string& path, std::size_t max_size,
                   std::string* content, Error* error) {
  content->clear();
  int fd;
  if (!OpenForReading(path, &fd, error)) return Fail(error, Step::kOpen);
  FileInfo info;
  Error unused;
  if (!CheckRegular(this, fd, path.c_str(), max_size, &info, error)) {
    Close(fd, &unused);
    return false;
  }
  const std::size_t limit = ReadLimit(max_size);
  std::size_t filled = 0;
  content->resize(std::min(
      static_cast<std::size_t>(info.identity.size) + kReadSlack, limit));
  for (;;) {
    if (filled == content->size()) {
      content->resize(Grown(content->size(), limit));
    }
    std::size_t got;
    if (!Read(fd, content->data() + filled, content->size() - filled, &got,
              error)) {
      content->resize(filled);
      Close(fd, &unused);
      error->message = path + ": " + error->message;
      return Fail(error, Step::kRead);
    }
    if (got == 0) break;
    filled += got;
    if (filled > max_size) {
      content->clear();
      Close(fd, &unused);
      return TooLarge(path, max_size, error);
    }
  }
  content->resize(filled);
  Close(fd, &unused);
  return true;
}

bool Env::ReadFileAt(int dir_fd, const char* name, bool listed_regular,
                     std::size_t max_size, std::string* buffer,
                     std::size_t* size, Error* error) {
  *size = 0;
  int fd;
  if (!OpenAtForReading(dir_fd, name, /*follow_links=*/!listed_regular, &fd,
                        error)) {
    return Fail(error, Step::kOpen);
  }
  Error unused;
  FileInfo info;
  bool checked = false;
  if (!listed_regular) {
    if (!CheckRegular(this, fd, name, max_size, &info, error)) {
      Close(fd, &unused);
      return false;
    }
    checked = true;
  }
  const std::size_t limit = ReadLimit(max_size);
  if (buffer->empty()) buffer->resize(std::min(kReadSlack, limit));
  for (;;) {
    // A buffer kept from larger reads is filled no further than the limit.
    const std::size_t room = std::min(buffer->size(), limit) - *size;
    std::size_t got;
    if (!Read(fd, buffer->data() + *size, room, &got, error)) {
      Close(fd, &unused);
      error->message = std::string(name) + ": " + error->message;
      return Fail(error, Step::kRead);
    }
    *size += got;
    bool fits = *size <= max_size || TooLarge(name, max_size, error);
    if (fits && got < room) break;
    // The file fills the buffer: make sure it is one that ends and is not
    // too large before reading on, then make room for the rest.
    if (fits && !checked) {
      fits = CheckRegular(this, fd, name, max_size, &info, error);
      checked = true;
    }
    if (!fits) {
      Close(fd, &unused);
      *size = 0;
      return false;
    }
    buffer->resize(Grown(buffer->size(), limit));
  }
  Close(fd, &unused);
  return true;
}

bool Env::MakeDirectory(const std::string& path, mode_t mode, bool* existed,
                        Error* error) {
  *existed = false;
  if (!MakeDirectoryOnly(path, mode, error)) {
    if (error->number != EEXIST) return Fail(error, Step::kMakeDirectory);
    *existed = true;
    *error = Error();
    return true;
  }
  int parent_fd;
  bool flushed = OpenDirectory(DirectoryOf(path), &parent_fd, error);
  if (flushed) {
    flushed = SyncDirectory(parent_fd, error);
    Error unused;
    Close(parent_fd, &unused);
  }
  if (!flushed) {
    Error unused;
    RemoveDirectory(path, &unused);
    return Fail(error, Step::kFlushParent);
  }
  return true;
}

bool Env::Stat(const std::string& path, bool follow_links, FileInfo* info,
               Error* error) {
  if (!StatAt(AT_FDCWD, path, follow_links, info, error)) {
    return Fail(error, Step::kStat);
  }
  return true;
}

bool Env::GetFileIdentity(const std::string& path, FileIdentity* identity,
                          Error* error) {
  FileInfo info;
  if (!Stat(path, /*follow_links=*/true, &info, error)) return false;
  *identity = info.identity;
  return true;
}

bool Env::RemoveFile(const std::string& path, Error* error) {
  if (!Remove(AT_FDCWD, path, error)) return Fail(error, Step::kRemove);
  return true;
}

bool Env::CurrentStamp(std::string* stamp) {
  return LocalStamp(NowSeconds(), stamp);
}

bool Env::LockFile(const std::string& path, int* lock_fd, Error* error) {
  Error unused;
  for (;;) {
    int fd;
    if (!OpenForReading(path, &fd, error)) return Fail(error, Step::kLock);
    FileInfo locked;
    if (!LockExclusive(fd, error) || !StatFd(fd, &locked, error)) {
      Close(fd, &unused);
      return Fail(error, Step::kLock);
    }
    FileInfo named;
    if (StatAt(AT_FDCWD, path, /*follow_links=*/true, &named, error) &&
        named.identity.device == locked.identity.device &&
        named.identity.inode == locked.identity.inode) {
      *lock_fd = fd;
      return true;
    }
    // The file was replaced or removed while we waited: lock what the name
    // shows now.
    Close(fd, &unused);
    if (error->number != 0 && error->number != ENOENT) {
      return Fail(error, Step::kLock);
    }
    *error = Error();
  }
}

void Env::UnlockFile(int lock_fd) {
  Error unused;
  Close(lock_fd, &unused);
}

bool Env::ResolveSymlinks(const std::string& path, std::string* resolved,
                          Error* error) {
  *resolved = path;
  for (int hops = 0; hops <= kMaxSymlinks; ++hops) {
    FileInfo info;
    if (!StatAt(AT_FDCWD, *resolved, /*follow_links=*/false, &info, error)) {
      if (error->number == ENOENT) {
        *error = Error();
        return true;
      }
      return Fail(error, Step::kStat);
    }
    if (info.type != EntryType::kSymlink) return true;
    std::string link;
    if (!ReadLink(*resolved, &link, error)) return Fail(error, Step::kStat);
    *resolved =
        link.starts_with('/') ? link : DirectoryOf(*resolved) + "/" + link;
  }
  error->number = ELOOP;
  error->message = path + ": too many levels of symbolic links";
  return Fail(error, Step::kStat);
}

bool Env::WriteIntoFile(const std::string& path, std::string_view data,
                        Error* error) {
  int fd;
  if (!OpenForWriting(path, &fd, error)) return Fail(error, Step::kOpen);
  Error unused;
  FileInfo info;
  if (!StatFd(fd, &info, error)) {
    Close(fd, &unused);
    return Fail(error, Step::kStat);
  }
  if (info.type == EntryType::kRegular || info.type == EntryType::kDirectory) {
    Close(fd, &unused);
    const bool directory = info.type == EntryType::kDirectory;
    error->number = directory ? EISDIR : EEXIST;
    error->message = path + (directory ? ": is a directory"
                                       : ": a regular file, to be replaced");
    return Fail(error, Step::kNotStream);
  }
  if (!Write(fd, data, error)) {
    Close(fd, &unused);
    error->message = path + ": " + error->message;
    return Fail(error, Step::kWrite);
  }
  if (!Close(fd, error)) return Fail(error, Step::kWrite);
  return true;
}

namespace {

// The steps of one atomic write, sharing the open directory and what has
// been made so far, so that every failure can undo exactly that.
class AtomicWrite {
 public:
  AtomicWrite(Env* env, const Env::WriteOptions& options, Env::Error* error)
      : env_(env), options_(options), error_(error) {}
  ~AtomicWrite() {
    Env::Error unused;
    if (fd_ >= 0) env_->Close(fd_, &unused);
    if (dir_fd_ >= 0) env_->Close(dir_fd_, &unused);
  }

  bool Run(const std::string& path, std::string_view data) {
    std::string target = path;
    if (options_.follow_symlink &&
        !env_->ResolveSymlinks(path, &target, error_)) {
      return false;
    }
    dir_ = Env::DirectoryOf(target);
    name_ = Env::BaseOf(target);
    if (!env_->OpenDirectory(dir_, &dir_fd_, error_)) {
      return Fail(error_, Env::Step::kOpen);
    }
    if (options_.replace) RemoveAbandonedTemporaries();
    if (!LookAtOldFile() || !CreateTemporary()) return false;
    if (!GiveAttributes()) return Abandon(Env::Step::kKeepAttributes);
    if (!env_->Write(fd_, data, error_)) return Abandon(Env::Step::kWrite);
    if (!env_->SyncFile(fd_, error_)) return Abandon(Env::Step::kFlushFile);
    if (!Publish()) return Abandon(Env::Step::kPublish);
    const bool closed = env_->Close(fd_, error_);
    fd_ = -1;
    if (!closed) return Withdraw(Env::Step::kWrite);
    if (!env_->SyncDirectory(dir_fd_, error_)) {
      return Withdraw(Env::Step::kFlushDirectory);
    }
    Env::Error unused;
    if (!backup_name_.empty()) env_->Remove(dir_fd_, backup_name_, &unused);
    return true;
  }

 private:
  bool LookAtOldFile() {
    if (!options_.replace) return true;
    Env::FileInfo info;
    if (!env_->StatAt(dir_fd_, name_, /*follow_links=*/false, &info, error_)) {
      if (error_->number == ENOENT) {
        *error_ = Env::Error();
        return true;
      }
      return Fail(error_, Env::Step::kStat);
    }
    old_exists_ = info.type != Env::EntryType::kDirectory;
    old_info_ = info;
    return true;
  }

  bool CreateTemporary() {
    if (env_->CreateUnnamedFile(dir_fd_, options_.mode, &fd_, error_)) {
      return true;
    }
    fd_ = -1;
    if (!IsUnsupported(error_->number)) {
      return Fail(error_, Env::Step::kCreateTemporary);
    }
    if (!env_->LocalStamp(env_->NowSeconds(), &stamp_)) {
      stamp_ = std::string(kStampLength, '0');
    }
    if (options_.remove_stale_temporaries) RemoveStaleTemporaries();
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
      std::string name =
          Env::TemporaryName(name_, stamp_, env_->ProcessId(), attempt);
      if (env_->CreateNamedFile(dir_fd_, name, options_.mode, &fd_, error_)) {
        temp_name_ = std::move(name);
        return true;
      }
      fd_ = -1;
      if (error_->number != EEXIST) break;
    }
    return Fail(error_, Env::Step::kCreateTemporary);
  }

  // Whether `owner` names a process other than this one that is gone.
  bool WriterGone(const TemporaryOwner& owner) {
    return owner.pid != 0 && owner.pid != env_->ProcessId() &&
           !env_->ProcessExists(owner.pid);
  }

  // Removes the temporary files made for this target by writers that are
  // gone, whatever their age: the name says whose they are.
  void RemoveAbandonedTemporaries() {
    // Collects the names of this target's temporary files as the listing
    // goes, without a string for any other entry.
    class Collector : public Env::ListingReceiver {
     public:
      explicit Collector(std::string tag) : tag_(std::move(tag)) {}
      bool TakeEntry(std::string_view name, Env::EntryType type) override {
        if (type != Env::EntryType::kDirectory &&
            ReadTemporaryName(name).tag == tag_) {
          names.emplace_back(name);
        }
        return true;
      }
      std::vector<std::string> names;

     private:
      const std::string tag_;
    };
    Collector collector(TargetTag(name_));
    Env::Error unused;
    if (!env_->ListOpenDirectory(dir_fd_, &collector, &unused)) return;
    for (const std::string& name : collector.names) {
      Env::FileInfo info;
      if (WriterGone(ReadTemporaryName(name)) &&
          env_->StatAt(dir_fd_, name, /*follow_links=*/false, &info, &unused) &&
          info.type == Env::EntryType::kRegular) {
        env_->Remove(dir_fd_, name, &unused);
      }
    }
  }

  // Removes the temporary files of any target in the directory whose
  // writers are gone and which are older than a minute.
  void RemoveStaleTemporaries() {
    std::vector<Env::DirectoryEntry> entries;
    Env::Error unused;
    if (!env_->ListDirectory(dir_, &entries, &unused)) return;
    const std::time_t now = env_->NowSeconds();
    for (const Env::DirectoryEntry& entry : entries) {
      if (!WriterGone(ReadTemporaryName(entry.name))) continue;
      Env::FileInfo info;
      if (env_->StatAt(dir_fd_, entry.name, /*follow_links=*/false, &info,
                       &unused) &&
          info.type == Env::EntryType::kRegular &&
          info.identity.mtime_seconds + kStaleAfterSeconds < now) {
        env_->Remove(dir_fd_, entry.name, &unused);
      }
    }
  }

  bool GiveAttributes() {
    if (options_.keep_attributes && old_exists_) {
      return env_->SetAttributes(fd_, old_info_.owner, old_info_.group,
                                 old_info_.permissions, error_);
    }
    if (options_.mode_ignores_umask) {
      return env_->SetAttributes(fd_, static_cast<uid_t>(-1),
                                 static_cast<gid_t>(-1), options_.mode, error_);
    }
    return true;
  }

  bool Publish() {
    if (!options_.replace) return PublishNoReplace();
    std::string from = temp_name_;
    if (from.empty() && !NameUnnamedFile(&from)) return false;
    Env::Error unused;
    if (old_exists_) {
      // A second name for the old file, to put it back should the
      // directory flush fail after the rename.
      for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
        std::string name =
            Env::TemporaryName(name_, Stamp(), env_->ProcessId(), attempt);
        if (name == from) continue;
        if (env_->Link(dir_fd_, name_, name, &unused)) {
          backup_name_ = std::move(name);
          break;
        }
        if (unused.number != EEXIST) break;
      }
    }
    if (!env_->Rename(dir_fd_, from, name_, error_)) {
      env_->Remove(dir_fd_, from, &unused);
      temp_name_.clear();
      DropBackup();
      return false;
    }
    published_ = true;
    temp_name_.clear();
    return true;
  }

  bool PublishNoReplace() {
    if (temp_name_.empty()) {
      // linkat refuses a taken name, so this cannot replace anything.
      if (!env_->LinkUnnamedFile(fd_, dir_fd_, name_, error_)) return false;
      published_ = true;
      return true;
    }
    if (!env_->RenameNoReplace(dir_fd_, temp_name_, name_, error_)) {
      if (!IsUnsupported(error_->number)) return false;
      // The file system cannot rename without replacing: a hard link
      // refuses a taken name just the same.
      if (!env_->Link(dir_fd_, temp_name_, name_, error_)) return false;
      Env::Error unused;
      env_->Remove(dir_fd_, temp_name_, &unused);
    }
    published_ = true;
    temp_name_.clear();
    return true;
  }

  // Links the unnamed file under a temporary name, for a rename over the
  // old file.
  bool NameUnnamedFile(std::string* name) {
    for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
      *name = Env::TemporaryName(name_, Stamp(), env_->ProcessId(), attempt);
      if (env_->LinkUnnamedFile(fd_, dir_fd_, *name, error_)) return true;
      if (error_->number != EEXIST) return false;
    }
    return false;
  }

  const std::string& Stamp() {
    if (stamp_.empty() && !env_->LocalStamp(env_->NowSeconds(), &stamp_)) {
      stamp_ = std::string(kStampLength, '0');
    }
    return stamp_;
  }

  void DropBackup() {
    Env::Error unused;
    if (!backup_name_.empty()) env_->Remove(dir_fd_, backup_name_, &unused);
    backup_name_.clear();
  }

  // Before publishing: removes the temporary file.
  bool Abandon(Env::Step step) {
    Env::Error unused;
    if (!temp_name_.empty()) env_->Remove(dir_fd_, temp_name_, &unused);
    temp_name_.clear();
    return Fail(error_, step);
  }

  // After publishing: takes the new file back and puts the old one back.
  // Where the old file could not be kept under a second name, the new one
  // stays rather than leave no file at all.
  bool Withdraw(Env::Step step) {
    Env::Error unused;
    if (published_) {
      if (!backup_name_.empty()) {
        env_->Rename(dir_fd_, backup_name_, name_, &unused);
        backup_name_.clear();
      } else if (!old_exists_) {
        env_->Remove(dir_fd_, name_, &unused);
      }
    }
    return Fail(error_, step);
  }

  Env* env_;
  const Env::WriteOptions& options_;
  Env::Error* error_;
  std::string dir_;
  std::string name_;
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string stamp_;
  std::string temp_name_;  // empty for an unnamed temporary file
  std::string backup_name_;
  bool old_exists_ = false;
  Env::FileInfo old_info_;
  bool published_ = false;
};

}  // namespace

bool Env::WriteFileAtomically(const std::string& path, std::string_view data,
                              const WriteOptions& options, Error* error) {
  AtomicWrite write(this, options, error);
  return write.Run(path, data);
}
