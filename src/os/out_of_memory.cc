#include "os/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

namespace {

constexpr std::string_view kMessage = "错误：内存不足，程序无法继续运行\n";

// The handler that was installed before ours, for every other exception.
std::terminate_handler previous_handler = nullptr;

// Runs when an exception is left unhandled. Allocates nothing: the message
// goes out in one write(2), and the program ends without running
// destructors that other threads may still need.
[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
      const ssize_t written =
          ::write(STDERR_FILENO, kMessage.data(), kMessage.size());
      (void)written;  // nothing more can be said when this fails
      ::_exit(OutOfMemory::kExitOutOfMemory);
    } catch (...) {
    }
  }
  if (previous_handler != nullptr) previous_handler();
  std::abort();
}

}  // namespace

void OutOfMemory::Install() {
  previous_handler = std::set_terminate(OnTerminate);
}
