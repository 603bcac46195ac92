#include "faulty_env.h"

#include <cerrno>
#include <cstring>

void FaultyEnv::FailCall(Op op, int nth, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later plan for the same call replaces the earlier one. A number of 0 means no failure, so
  // FailCall(op, 0, EIO) followed by FailCall(op, 2, 0) fails every call but the second.
  failures_[{op, nth}] = number;
}

void FaultyEnv::BeforeCall(Op op, int nth, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counting starts at 1, so an action stored under 0 would never run; unlike in FailCall, 0 is no
  // wildcard here.
  actions_[{op, nth}] = std::move(action);
}

int FaultyEnv::Calls(Op op) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks up with find because operator[] would insert an entry and cannot be used in a const
  // method.
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

std::vector<std::string> FaultyEnv::DurableSteps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return durable_steps_;
}

std::vector<std::string> FaultyEnv::FlushedDirectories() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flushed_directories_;
}

// Call this once per operation, before forwarding it: each call advances the count. When it
// returns true, *error is filled and the caller must return false without touching the target;
// otherwise *error is left alone.
bool FaultyEnv::Injected(Op op, Error* error) {
  std::function<void()> action;
  int number = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int nth = ++calls_[op];
    auto act = actions_.find({op, nth});
    // The action can be moved out because the count only rises, so this entry is not looked up
    // again.
    if (act != actions_.end()) action = std::move(act->second);
    auto fail = failures_.find({op, nth});
    // A plan for this exact call wins over the plan for all calls.
    if (fail == failures_.end()) fail = failures_.find({op, 0});
    if (fail != failures_.end()) number = fail->second;
  }
  // The lock is released here, so the action may itself use this object without deadlocking. The
  // failure was already chosen above, so a FailCall made by the action affects later calls, not
  // this one.
  if (action) action();
  if (number == 0) return false;
  // Sets errno as a failing system call would, besides reporting the number through *error.
  errno = number;
  error->number = number;
  error->message = std::string("injected: ") + std::strerror(number);
  return true;
}

void FaultyEnv::Record(std::string step) {
  std::lock_guard<std::mutex> lock(mutex_);
  durable_steps_.push_back(std::move(step));
}

bool FaultyEnv::OpenForReading(const std::string& path, int* fd, Error* error) {
  if (Injected(Op::kOpenForReading, error)) return false;
  return target()->OpenForReading(path, fd, error);
}

bool FaultyEnv::OpenForWriting(const std::string& path, int* fd, Error* error) {
  if (Injected(Op::kOpenForWriting, error)) return false;
  return target()->OpenForWriting(path, fd, error);
}

bool FaultyEnv::OpenDirectory(const std::string& path, int* dir_fd,
                              Error* error) {
  if (Injected(Op::kOpenDirectory, error)) return false;
  if (!target()->OpenDirectory(path, dir_fd, error)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored only after success, when *dir_fd holds a real descriptor. Assignment also replaces any
  // old path kept under a reused number.
  open_directories_[*dir_fd] = path;
  return true;
}

bool FaultyEnv::OpenAtForReading(int dir_fd, const char* name,
                                 bool follow_links, int* fd, Error* error) {
  // Shares its count with OpenForReading: a path open followed by this one makes this call number
  // 2.
  if (Injected(Op::kOpenForReading, error)) return false;
  return target()->OpenAtForReading(dir_fd, name, follow_links, fd, error);
}

bool FaultyEnv::StatAt(int dir_fd, const std::string& name, bool follow_links,
                       FileInfo* info, Error* error) {
  if (Injected(Op::kStat, error)) return false;
  return target()->StatAt(dir_fd, name, follow_links, info, error);
}

bool FaultyEnv::Read(int fd, char* buffer, std::size_t size, std::size_t* got,
                     Error* error) {
  if (Injected(Op::kRead, error)) return false;
  // Shrinking the request forces short reads: with a limit of 4096, a request for 65536 bytes asks
  // for 4096, and one for 100 is unchanged. A limit of 0 means none.
  if (read_limit_ != 0 && size > read_limit_) size = read_limit_;
  return target()->Read(fd, buffer, size, got, error);
}

bool FaultyEnv::ListDirectory(const std::string& path,
                              std::vector<DirectoryEntry>* entries,
                              Error* error) {
  if (Injected(Op::kList, error)) return false;
  return target()->ListDirectory(path, entries, error);
}

bool FaultyEnv::ListOpenDirectory(int dir_fd, ListingReceiver* receiver,
                                  Error* error) {
  if (Injected(Op::kList, error)) return false;
  return target()->ListOpenDirectory(dir_fd, receiver, error);
}

bool FaultyEnv::MakeDirectoryOnly(const std::string& path, mode_t mode,
                                  Error* error) {
  if (Injected(Op::kMakeDirectory, error)) return false;
  return target()->MakeDirectoryOnly(path, mode, error);
}

bool FaultyEnv::CreateUnnamedFile(int dir_fd, mode_t mode, int* fd,
                                  Error* error) {
  if (Injected(Op::kCreateUnnamedFile, error)) return false;
  return target()->CreateUnnamedFile(dir_fd, mode, fd, error);
}

bool FaultyEnv::CreateNamedFile(int dir_fd, const std::string& name,
                                mode_t mode, int* fd, Error* error) {
  if (Injected(Op::kCreateNamedFile, error)) return false;
  return target()->CreateNamedFile(dir_fd, name, mode, fd, error);
}

bool FaultyEnv::SetAttributes(int fd, uid_t owner, gid_t group, mode_t mode,
                              Error* error) {
  if (Injected(Op::kSetAttributes, error)) return false;
  return target()->SetAttributes(fd, owner, group, mode, error);
}

bool FaultyEnv::Write(int fd, std::string_view data, Error* error) {
  if (Injected(Op::kWrite, error)) return false;
  // Logged before forwarding, so the entry stays even if the target then fails; an injected
  // failure leaves none.
  Record("write");
  return target()->Write(fd, data, error);
}

bool FaultyEnv::SyncFile(int fd, Error* error) {
  if (Injected(Op::kSyncFile, error)) return false;
  Record("flush file");
  return target()->SyncFile(fd, error);
}

bool FaultyEnv::SyncDirectory(int dir_fd, Error* error) {
  if (Injected(Op::kSyncDirectory, error)) return false;
  Record("flush directory");
  {
    // Locks in a block of its own: Record() takes the same non-recursive mutex, and the flush
    // below should not run under it. A descriptor that was not opened through OpenDirectory() is
    // logged as "?".
    std::lock_guard<std::mutex> lock(mutex_);
    auto dir = open_directories_.find(dir_fd);
    flushed_directories_.push_back(
        dir == open_directories_.end() ? "?" : dir->second);
  }
  return target()->SyncDirectory(dir_fd, error);
}

bool FaultyEnv::LinkUnnamedFile(int fd, int dir_fd, const std::string& name,
                                Error* error) {
  if (Injected(Op::kLinkUnnamedFile, error)) return false;
  // The log entry waits for success, so a name that was already taken does not appear as
  // published.
  if (!target()->LinkUnnamedFile(fd, dir_fd, name, error)) return false;
  Record("publish " + name);
  return true;
}

bool FaultyEnv::Rename(int dir_fd, const std::string& from,
                       const std::string& to, Error* error) {
  if (Injected(Op::kRename, error)) return false;
  if (!target()->Rename(dir_fd, from, to, error)) return false;
  // Logs the new name, since that is the one the rename makes visible.
  Record("publish " + to);
  return true;
}

bool FaultyEnv::RenameNoReplace(int dir_fd, const std::string& from,
                                const std::string& to, Error* error) {
  // Has its own count, so it can be made to fail while a plain Rename still goes through.
  if (Injected(Op::kRenameNoReplace, error)) return false;
  if (!target()->RenameNoReplace(dir_fd, from, to, error)) return false;
  Record("publish " + to);
  return true;
}

bool FaultyEnv::Link(int dir_fd, const std::string& from, const std::string& to,
                     Error* error) {
  if (Injected(Op::kLink, error)) return false;
  if (!target()->Link(dir_fd, from, to, error)) return false;
  Record("publish " + to);
  return true;
}

bool FaultyEnv::Remove(int dir_fd, const std::string& name, Error* error) {
  if (Injected(Op::kRemove, error)) return false;
  return target()->Remove(dir_fd, name, error);
}

bool FaultyEnv::LockExclusive(int fd, Error* error) {
  if (Injected(Op::kLockExclusive, error)) return false;
  return target()->LockExclusive(fd, error);
}

bool FaultyEnv::Close(int fd, Error* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the real close: once the descriptor is free, another thread's
    // OpenDirectory() may get the same number, and erasing afterwards would drop its new entry.
    // For descriptors of ordinary files this does nothing.
    open_directories_.erase(fd);
  }
  return target()->Close(fd, error);
}

int FaultyEnv::AvailableCores() {
  return cores_ != 0 ? cores_ : target()->AvailableCores();
}

bool FaultyEnv::UseOwnDescriptorTable(Error* error) {
  if (Injected(Op::kUseOwnDescriptorTable, error)) return false;
  return target()->UseOwnDescriptorTable(error);
}

void FaultyEnv::WaitForSecond(std::time_t second) {
  if (fixed_now_ == -1) return target()->WaitForSecond(second);
  std::time_t now = fixed_now_.load();
  while (second > now && !fixed_now_.compare_exchange_weak(now, second)) {
  }
}

std::time_t FaultyEnv::NowSeconds() {
  const std::time_t fixed = fixed_now_.load();
  return fixed != -1 ? fixed : target()->NowSeconds();
}
