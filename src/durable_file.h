#ifndef DURABLE_FILE_H_
#define DURABLE_FILE_H_

#include <string>
#include <string_view>

// The steps that make a file write survive a crash, shared by everything
// that replaces or creates a file atomically: write every byte, and flush a
// directory so that a new or renamed entry in it is on disk. Holds no state.
class DurableFile {
 public:
  // Writes all of `data` to `fd`, retrying short and interrupted writes.
  // False, with errno set, on any failed or empty write.
  static bool WriteAll(int fd, std::string_view data);

  // Flushes the entries of directory `dir` to disk. A file system that
  // cannot flush a directory (EINVAL) has nothing to lose and counts as
  // success. False, with errno set, otherwise.
  static bool FlushDirectory(const std::string& dir);

 private:
  DurableFile() = delete;
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;
};

#endif  // DURABLE_FILE_H_
