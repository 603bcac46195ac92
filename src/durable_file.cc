/*
 * Two independent helpers over raw system calls: one loops on the caller's descriptor and leaves
 * it open, the other opens and closes its own.
 */
#include "durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

bool DurableFile::WriteAll(int fd, std::string_view data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After 4 of 10 bytes, the next pass writes 6 from offset 4.
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool DurableFile::FlushDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
  // Saved because a successful close() may still change errno, which must tell why fsync() failed.
  const int saved_errno = errno;
  if (::close(fd) != 0) return false;
  errno = saved_errno;
  return flushed;
}
