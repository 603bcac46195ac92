// What the programs do when memory runs out: the handler on its own, in
// children with a bounded address space, and the programs that read a
// setting of the largest size, all accounts.

#include "os/out_of_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;

const std::string kMessage = "错误：内存不足，程序无法继续运行\n";
constexpr std::size_t kAddressSpace = std::size_t{512} << 20;

// Where an allocation goes, so that no compiler can leave it out.
char* volatile allocated = nullptr;

// Allocates far more than the bounded address space holds.
void AllocateTooMuch() {
  allocated = new char[std::size_t{4} << 30];
  delete[] allocated;
}

// Runs `body` after Install() in a child with a bounded address space,
// its standard error going to `err_path`. Gives the child's status.
int RunWithHandler(const std::string& err_path,
                   const std::function<void()>& body) {
  return testing_support::RunWithBoundedAddressSpace(kAddressSpace, [&] {
    const int err =
        ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) return 100;
    OutOfMemory::Install();
    // As from main: nothing above it handles what the body throws.
    [&body]() noexcept { body(); }();
    return 0;
  });
}

TEST(OutOfMemoryTest, AnUnhandledAllocationFailureEndsWithTheMessage) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reports a failed allocation itself";
  }
  ScopedTempDir scratch;
  struct Case {
    const char* what;
    std::function<void()> body;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"on the main thread", AllocateTooMuch, 3, kMessage},
      {"on another thread",
       [] {
         std::thread worker(AllocateTooMuch);
         worker.join();
       },
       3, kMessage},
      {"handled by its caller",
       [] {
         try {
           AllocateTooMuch();
         } catch (const std::bad_alloc&) {
         }
       },
       0, ""},
      // Any other exception nobody handles still aborts.
      {"another exception", [] { throw std::runtime_error("x"); }, 128 + 6, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string err_path = scratch.path() + "/err";
    const int status = RunWithHandler(err_path, c.body);
    EXPECT_EQ(status, c.status);
    const std::string err = ReadFile(err_path);
    if (c.status == 128 + 6) {
      EXPECT_EQ(err.find(kMessage), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, c.err);
    }
  }
}

// varneth and varneth-accounts hold every account of the setting: one of
// the largest size they read, all accounts (six hundred thousand), takes
// more than 250 MiB, more than their bounded address space (160 MiB, well
// above what they start with), which they say, with exit 3, instead of
// aborting without a word.
TEST(OutOfMemoryTest, ProgramsThatRunOutOfMemorySaySo) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reports a failed allocation itself";
  }
  ScopedTempDir scratch;
  const std::string setting = scratch.path() + "/largest.conf";
  const std::string hash = testing_support::FixtureHash("fixture-pw");
  std::string content;
  for (int i = 0;; ++i) {
    const std::string line = "a" + std::to_string(i) + " junior " + hash + "\n";
    if (content.size() + line.size() > (std::size_t{64} << 20)) break;
    content += line;
  }
  ASSERT_TRUE(testing_support::WriteFile(setting, content));
  for (const std::vector<std::string>& argv :
       std::vector<std::vector<std::string>>{
           {VARNETH_BINARY}, {VARNETH_ACCOUNTS_BINARY, "list"}}) {
    SCOPED_TRACE(argv[0]);
    const ProcessResult result = testing_support::RunBoundedProcess(
        argv, "", scratch.path(), std::size_t{160} << 20, nullptr,
        {{"VARNETH_ACCOUNTS", setting}});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.err, kMessage);
  }
}

}  // namespace
