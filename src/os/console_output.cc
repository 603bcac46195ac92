#include "os/console_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view kOutputFailed = "错误：无法写入标准输出\n";

// The errno of the first failure of standard output; 0 while none failed.
int failure_errno = 0;

// True when standard output is a pipe or socket that nobody reads any more.
// Asked of the descriptor itself, since the EPIPE of a write that failed
// inside a buffered stream may be long gone from errno.
bool ReaderHasGone() {
  if (failure_errno == EPIPE) return true;
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0) return false;
  if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)) return false;
  pollfd output = {STDOUT_FILENO, POLLOUT, 0};
  return poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP));
}

}  // namespace

bool ConsoleOutput::Start() {
  std::signal(SIGPIPE, SIG_IGN);
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    failure_errno = errno;
    return false;
  }
  return true;
}

bool ConsoleOutput::Flush() {
  if (failure_errno != 0) return false;
  errno = 0;
  std::cout.flush();
  const bool written =
      std::fflush(stdout) == 0 && !std::ferror(stdout) && !std::cout.fail();
  if (!written) failure_errno = errno != 0 ? errno : EIO;
  return written;
}

void ConsoleOutput::RecordFailure(int error_number) {
  if (failure_errno == 0)
    failure_errno = error_number != 0 ? error_number : EIO;
}

int ConsoleOutput::Finish(int status) {
  if (Flush()) return status;
  if (ReaderHasGone()) return kExitReaderGone;
  std::fwrite(kOutputFailed.data(), 1, kOutputFailed.size(), stderr);
  std::fflush(stderr);
  return kExitOutputFailed;
}
