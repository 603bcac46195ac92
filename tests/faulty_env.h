#ifndef FAULTY_ENV_H_
#define FAULTY_ENV_H_

#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/env_wrapper.h"

// A file-system layer for tests: passes every primitive step on to a real
// layer (as the EnvWrapper it is), except the calls it was told to fail,
// which fail with a chosen errno without touching the disk. It also runs a
// chosen action just before a chosen call (to take a name between check and
// publish, say) and records the durable steps in the order they happen.
// Thread-safe.
class FaultyEnv : public EnvWrapper {
 public:
  // The primitive steps that can be failed or counted.
  enum class Op {
    kOpenForReading,  // OpenForReading and OpenAtForReading
    kOpenForWriting,
    kOpenDirectory,
    kStat,  // StatAt
    kRead,
    kList,  // ListDirectory and ListOpenDirectory
    kMakeDirectory,
    kCreateUnnamedFile,
    kCreateNamedFile,
    kSetAttributes,
    kWrite,
    kSyncFile,
    kSyncDirectory,
    kLinkUnnamedFile,
    kRename,
    kRenameNoReplace,
    kLink,
    kRemove,
    kLockExclusive,
    kUseOwnDescriptorTable,  // called once by every reading thread
  };

  explicit FaultyEnv(Env* target = Env::Default()) : EnvWrapper(target) {}

  // Makes call number `nth` (from 1) of `op` fail with errno `number`;
  // `nth` 0 fails every call.
  void FailCall(Op op, int nth, int number);
  // Runs `action` just before call number `nth` of `op` goes ahead.
  void BeforeCall(Op op, int nth, std::function<void()> action);
  // Makes the calendar clock stand still at `when`.
  void FixClock(std::time_t when) { fixed_now_ = when; }
  // Lets each read return at most `bytes` bytes.
  void LimitReads(std::size_t bytes) { read_limit_ = bytes; }
  // Makes AvailableCores() report `cores` (0: what the real layer says).
  void ReportCores(int cores) { cores_ = cores; }

  // How often `op` was called (failed calls included).
  int Calls(Op op) const;
  // The durable steps so far, in order: "write", "flush file",
  // "publish NAME" (a file given its final or a temporary name NAME),
  // "flush directory".
  std::vector<std::string> DurableSteps() const;
  // The paths of the directories flushed so far, in order.
  std::vector<std::string> FlushedDirectories() const;

  bool OpenForReading(const std::string& path, int* fd, Error* error) override;
  bool OpenForWriting(const std::string& path, int* fd, Error* error) override;
  bool OpenDirectory(const std::string& path, int* dir_fd,
                     Error* error) override;
  bool OpenAtForReading(int dir_fd, const char* name, bool follow_links,
                        int* fd, Error* error) override;
  bool StatAt(int dir_fd, const std::string& name, bool follow_links,
              FileInfo* info, Error* error) override;
  bool Read(int fd, char* buffer, std::size_t size, std::size_t* got,
            Error* error) override;
  bool ListDirectory(const std::string& path,
                     std::vector<DirectoryEntry>* entries,
                     Error* error) override;
  bool ListOpenDirectory(int dir_fd, ListingReceiver* receiver,
                         Error* error) override;
  bool MakeDirectoryOnly(const std::string& path, mode_t mode,
                         Error* error) override;
  bool CreateUnnamedFile(int dir_fd, mode_t mode, int* fd,
                         Error* error) override;
  bool CreateNamedFile(int dir_fd, const std::string& name, mode_t mode,
                       int* fd, Error* error) override;
  bool SetAttributes(int fd, uid_t owner, gid_t group, mode_t mode,
                     Error* error) override;
  bool Write(int fd, std::string_view data, Error* error) override;
  bool SyncFile(int fd, Error* error) override;
  bool SyncDirectory(int dir_fd, Error* error) override;
  bool LinkUnnamedFile(int fd, int dir_fd, const std::string& name,
                       Error* error) override;
  bool Rename(int dir_fd, const std::string& from, const std::string& to,
              Error* error) override;
  bool RenameNoReplace(int dir_fd, const std::string& from,
                       const std::string& to, Error* error) override;
  bool Link(int dir_fd, const std::string& from, const std::string& to,
            Error* error) override;
  bool Remove(int dir_fd, const std::string& name, Error* error) override;
  bool LockExclusive(int fd, Error* error) override;
  bool Close(int fd, Error* error) override;
  int AvailableCores() override;
  bool UseOwnDescriptorTable(Error* error) override;

  std::time_t NowSeconds() override;
  // With the clock standing still, moves it on to `second` at once.
  void WaitForSecond(std::time_t second) override;

 private:
  FaultyEnv(const FaultyEnv&) = delete;
  FaultyEnv& operator=(const FaultyEnv&) = delete;

  // Counts a call of `op`, runs its action, and says whether it is to fail;
  // if so fills *error.
  bool Injected(Op op, Error* error);
  void Record(std::string step);

  std::size_t read_limit_ = 0;
  std::atomic<std::time_t> fixed_now_{-1};
  int cores_ = 0;
  mutable std::mutex mutex_;
  std::map<Op, int> calls_;
  std::map<std::pair<Op, int>, int> failures_;
  std::map<std::pair<Op, int>, std::function<void()>> actions_;
  std::vector<std::string> durable_steps_;
  std::map<int, std::string> open_directories_;
  std::vector<std::string> flushed_directories_;
};

#endif  // FAULTY_ENV_H_
