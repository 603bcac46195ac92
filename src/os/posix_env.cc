#include "os/posix_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr char kStampPattern[] = "%Y%m%d_%H%M%S";

// Fills *error from errno for `call` on `what`; returns false.
bool SystemError(Env::Error* error, const char* call, const std::string& what) {
  error->number = errno;
  error->message =
      std::string(call) + " " + what + ": " + std::strerror(error->number);
  return false;
}

Env::EntryType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Env::EntryType::kRegular;
  if (S_ISDIR(mode)) return Env::EntryType::kDirectory;
  if (S_ISLNK(mode)) return Env::EntryType::kSymlink;
  return Env::EntryType::kOther;
}

Env::EntryType TypeOfDirent(unsigned char type) {
  switch (type) {
    case DT_REG:
      return Env::EntryType::kRegular;
    case DT_DIR:
      return Env::EntryType::kDirectory;
    case DT_LNK:
      return Env::EntryType::kSymlink;
    case DT_UNKNOWN:
      return Env::EntryType::kUnknown;
    default:
      return Env::EntryType::kOther;
  }
}

void FillInfo(const struct stat& st, Env::FileInfo* info) {
  info->type = TypeOfMode(st.st_mode);
  info->identity.device = st.st_dev;
  info->identity.inode = st.st_ino;
  info->identity.size = st.st_size;
  info->identity.mtime_seconds = st.st_mtim.tv_sec;
  info->identity.mtime_nanoseconds = st.st_mtim.tv_nsec;
  info->owner = st.st_uid;
  info->group = st.st_gid;
  info->permissions = st.st_mode & 07777;
}

std::string FdName(int fd) { return "fd " + std::to_string(fd); }

}  // namespace

Env* Env::Default() {
  static PosixEnv* const env = new PosixEnv;
  return env;
}

bool PosixEnv::OpenForReading(const std::string& path, int* fd, Error* error) {
  *fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  return *fd >= 0 || SystemError(error, "open", path);
}

bool PosixEnv::OpenDirectory(const std::string& path, int* dir_fd,
                             Error* error) {
  *dir_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return *dir_fd >= 0 || SystemError(error, "open", path);
}

bool PosixEnv::OpenAtForReading(int dir_fd, const char* name, bool follow_links,
                                int* fd, Error* error) {
  *fd = ::openat(dir_fd, name,
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                     (follow_links ? 0 : O_NOFOLLOW));
  return *fd >= 0 || SystemError(error, "open", name);
}

bool PosixEnv::StatFd(int fd, FileInfo* info, Error* error) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return SystemError(error, "fstat", FdName(fd));
  FillInfo(st, info);
  return true;
}

bool PosixEnv::StatAt(int dir_fd, const std::string& name, bool follow_links,
                      FileInfo* info, Error* error) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st,
                follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return SystemError(error, "stat", name);
  }
  FillInfo(st, info);
  return true;
}

bool PosixEnv::OpenForWriting(const std::string& path, int* fd, Error* error) {
  *fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*fd < 0) return SystemError(error, "open", path);
  const int flags = ::fcntl(*fd, F_GETFL);
  if (flags < 0 || ::fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    SystemError(error, "fcntl", path);
    ::close(*fd);
    *fd = -1;
    return false;
  }
  return true;
}

bool PosixEnv::RealPath(const std::string& path, std::string* resolved,
                        Error* error) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return SystemError(error, "realpath", path);
  resolved->assign(real);
  std::free(real);
  return true;
}

bool PosixEnv::Read(int fd, char* buffer, std::size_t size, std::size_t* got,
                    Error* error) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return SystemError(error, "read", FdName(fd));
  }
}

namespace {

// Reads the rest of the listing of `dir` into *entries, then closes `dir`.
bool ReadListing(DIR* dir, const std::string& what,
                 std::vector<Env::DirectoryEntry>* entries, Env::Error* error) {
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries->push_back({std::string(name), TypeOfDirent(entry->d_type)});
  }
  const bool ok = errno == 0 || SystemError(error, "readdir", what);
  ::closedir(dir);
  return ok;
}

}  // namespace

bool PosixEnv::ListDirectory(const std::string& path,
                             std::vector<DirectoryEntry>* entries,
                             Error* error) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return SystemError(error, "opendir", path);
  return ReadListing(dir, path, entries, error);
}

bool PosixEnv::ListOpenDirectory(int dir_fd, ListingReceiver* receiver,
                                 Error* error) {
  // The listing takes a descriptor of its own, so `dir_fd` stays open, and
  // starts from the beginning whatever was read through `dir_fd` before.
  const int listing_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return SystemError(error, "dup", FdName(dir_fd));
  DIR* dir = ::fdopendir(listing_fd);
  if (dir == nullptr) {
    SystemError(error, "fdopendir", FdName(dir_fd));
    ::close(listing_fd);
    return false;
  }
  ::rewinddir(dir);
  bool ok = true;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0 || SystemError(error, "readdir", FdName(dir_fd));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!receiver->TakeEntry(name, TypeOfDirent(entry->d_type))) break;
  }
  ::closedir(dir);
  return ok;
}

bool PosixEnv::MakeDirectoryOnly(const std::string& path, mode_t mode,
                                 Error* error) {
  return ::mkdir(path.c_str(), mode) == 0 || SystemError(error, "mkdir", path);
}

bool PosixEnv::RemoveDirectory(const std::string& path, Error* error) {
  return ::rmdir(path.c_str()) == 0 || SystemError(error, "rmdir", path);
}

bool PosixEnv::CreateUnnamedFile(int dir_fd, mode_t mode, int* fd,
                                 Error* error) {
#ifdef O_TMPFILE
  *fd = ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  return *fd >= 0 || SystemError(error, "open O_TMPFILE", FdName(dir_fd));
#else
  (void)dir_fd, (void)mode, (void)fd;
  errno = EOPNOTSUPP;
  return SystemError(error, "open O_TMPFILE", FdName(dir_fd));
#endif
}

bool PosixEnv::CreateNamedFile(int dir_fd, const std::string& name, mode_t mode,
                               int* fd, Error* error) {
  *fd = ::openat(dir_fd, name.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  return *fd >= 0 || SystemError(error, "open", name);
}

bool PosixEnv::SetAttributes(int fd, uid_t owner, gid_t group, mode_t mode,
                             Error* error) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return SystemError(error, "fstat", FdName(fd));
  const bool same_owner = owner == static_cast<uid_t>(-1) || owner == st.st_uid;
  const bool same_group = group == static_cast<gid_t>(-1) || group == st.st_gid;
  if ((!same_owner || !same_group) && ::fchown(fd, owner, group) != 0) {
    return SystemError(error, "fchown", FdName(fd));
  }
  // After fchown, which may clear the set-id bits.
  return ::fchmod(fd, mode) == 0 || SystemError(error, "fchmod", FdName(fd));
}

bool PosixEnv::Write(int fd, std::string_view data, Error* error) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError(error, "write", FdName(fd));
    if (n == 0) {
      errno = EIO;
      return SystemError(error, "write", FdName(fd));
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool PosixEnv::SyncFile(int fd, Error* error) {
  return ::fsync(fd) == 0 || SystemError(error, "fsync", FdName(fd));
}

bool PosixEnv::SyncDirectory(int dir_fd, Error* error) {
  return ::fsync(dir_fd) == 0 || errno == EINVAL ||
         SystemError(error, "fsync", FdName(dir_fd));
}

bool PosixEnv::LinkUnnamedFile(int fd, int dir_fd, const std::string& name,
                               Error* error) {
  // Linking by descriptor is the cheaper call but needs CAP_DAC_READ_SEARCH
  // (ENOENT without it); the /proc path works for every user. Remember
  // which one works, so each save makes one call.
  static std::atomic<bool> by_descriptor{true};
  if (by_descriptor.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0) {
      return true;
    }
    if (errno != ENOENT && errno != EPERM) {
      return SystemError(error, "linkat", name);
    }
    by_descriptor.store(false, std::memory_order_relaxed);
  }
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc_path.c_str(), dir_fd, name.c_str(),
                  AT_SYMLINK_FOLLOW) == 0 ||
         SystemError(error, "linkat", name);
}

bool PosixEnv::Rename(int dir_fd, const std::string& from,
                      const std::string& to, Error* error) {
  return ::renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0 ||
         SystemError(error, "rename", to);
}

bool PosixEnv::RenameNoReplace(int dir_fd, const std::string& from,
                               const std::string& to, Error* error) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(dir_fd, from.c_str(), dir_fd, to.c_str(),
                     RENAME_NOREPLACE) == 0 ||
         SystemError(error, "renameat2", to);
#else
  (void)dir_fd, (void)from;
  errno = ENOSYS;
  return SystemError(error, "renameat2", to);
#endif
}

bool PosixEnv::Link(int dir_fd, const std::string& from, const std::string& to,
                    Error* error) {
  return ::linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) == 0 ||
         SystemError(error, "link", to);
}

bool PosixEnv::Remove(int dir_fd, const std::string& name, Error* error) {
  return ::unlinkat(dir_fd, name.c_str(), 0) == 0 ||
         SystemError(error, "unlink", name);
}

bool PosixEnv::ReadLink(const std::string& path, std::string* target,
                        Error* error) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return SystemError(error, "readlink", path);
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *target = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool PosixEnv::LockExclusive(int fd, Error* error) {
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return true;
    if (errno != EINTR) return SystemError(error, "flock", FdName(fd));
  }
}

bool PosixEnv::Close(int fd, Error* error) {
  return ::close(fd) == 0 || SystemError(error, "close", FdName(fd));
}

bool PosixEnv::ProcessExists(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

pid_t PosixEnv::ProcessId() { return ::getpid(); }

#if defined(__SANITIZE_THREAD__)
#define VARNETH_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNETH_THREAD_SANITIZER 1
#endif
#endif

bool PosixEnv::UseOwnDescriptorTable(Error* error) {
#ifdef VARNETH_THREAD_SANITIZER
  // ThreadSanitizer tracks descriptors by number for the whole process, so
  // equal numbers in two tables would look like a race on one descriptor.
  errno = ENOSYS;
  return SystemError(error, "unshare", "CLONE_FILES (thread sanitizer)");
#else
  return ::unshare(CLONE_FILES) == 0 ||
         SystemError(error, "unshare", "CLONE_FILES");
#endif
}

int PosixEnv::AvailableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count > 0) return count;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

std::time_t PosixEnv::NowSeconds() { return std::time(nullptr); }

void PosixEnv::WaitForSecond(std::time_t second) {
  timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec < second) {
    // Up to the start of `second` as the clock reads now: one sleep, so a
    // clock set back meanwhile cannot stretch it.
    const std::int64_t nanoseconds =
        (static_cast<std::int64_t>(second) - now.tv_sec) * 1000000000 -
        now.tv_nsec;
    timespec wait{static_cast<std::time_t>(nanoseconds / 1000000000),
                  static_cast<long>(nanoseconds % 1000000000)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
  // time(2) reads a coarser clock, a tick behind at most: a few
  // milliseconds more, until NowSeconds shows the second too.
  for (int tick = 0; tick < 100 && NowSeconds() < second; ++tick) {
    timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
}

bool PosixEnv::LocalStamp(std::time_t when, std::string* stamp) {
  if (when == static_cast<std::time_t>(-1)) return false;
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return false;
  char buffer[80];
  const std::size_t length =
      std::strftime(buffer, sizeof buffer, kStampPattern, &local);
  if (length == 0) return false;
  stamp->assign(buffer, length);
  return true;
}

std::uint64_t PosixEnv::MonotonicNanoseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}
