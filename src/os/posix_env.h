#ifndef OS_POSIX_ENV_H_
#define OS_POSIX_ENV_H_

#include "os/env.h"

// The primitive steps of Env on a POSIX system (Linux: O_TMPFILE, linkat,
// renameat2). Each is the one system call its contract in env.h names;
// every failure fills the Error with errno and a message naming the call
// and the path. Holds no state.
class PosixEnv : public Env {
 public:
  PosixEnv() = default;

  bool OpenForReading(const std::string& path, int* fd, Error* error) override;
  bool OpenDirectory(const std::string& path, int* dir_fd,
                     Error* error) override;
  bool OpenAtForReading(int dir_fd, const char* name, bool follow_links,
                        int* fd, Error* error) override;
  bool StatFd(int fd, FileInfo* info, Error* error) override;
  bool StatAt(int dir_fd, const std::string& name, bool follow_links,
              FileInfo* info, Error* error) override;
  bool OpenForWriting(const std::string& path, int* fd, Error* error) override;
  bool RealPath(const std::string& path, std::string* resolved,
                Error* error) override;
  bool Read(int fd, char* buffer, std::size_t size, std::size_t* got,
            Error* error) override;
  bool ListDirectory(const std::string& path,
                     std::vector<DirectoryEntry>* entries,
                     Error* error) override;
  bool ListOpenDirectory(int dir_fd, ListingReceiver* receiver,
                         Error* error) override;
  bool MakeDirectoryOnly(const std::string& path, mode_t mode,
                         Error* error) override;
  bool RemoveDirectory(const std::string& path, Error* error) override;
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
  bool ReadLink(const std::string& path, std::string* target,
                Error* error) override;
  bool LockExclusive(int fd, Error* error) override;
  bool Close(int fd, Error* error) override;

  bool ProcessExists(pid_t pid) override;
  pid_t ProcessId() override;
  int AvailableCores() override;
  bool UseOwnDescriptorTable(Error* error) override;
  std::time_t NowSeconds() override;
  void WaitForSecond(std::time_t second) override;
  bool LocalStamp(std::time_t when, std::string* stamp) override;
  std::uint64_t MonotonicNanoseconds() override;

 private:
  PosixEnv(const PosixEnv&) = delete;
  PosixEnv& operator=(const PosixEnv&) = delete;
};

#endif  // OS_POSIX_ENV_H_
