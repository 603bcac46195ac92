#ifndef TEST_SUPPORT_H_
#define TEST_SUPPORT_H_

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the test programs: scratch directories, whole-file reads
// and writes, running a program with given input, and running code as an
// unprivileged user even when the tests run as root.
namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on
// destruction. When `enter` is true the process works inside it until then.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(bool enter = true);
  ~ScopedTempDir();

  const std::string& path() const { return path_; }

 private:
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  std::string path_;
  std::string previous_cwd_;
};

// The whole content of `path` as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces `path` with `content`; false on any failure.
bool WriteFile(const std::string& path, const std::string& content);
// The names in directory `dir`, without "." and "..", sorted.
std::vector<std::string> ListDirectory(const std::string& dir);

// Sends std::cout and std::cerr into strings for its lifetime, so a test can
// compare what an operation printed.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();

  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

 private:
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::ostringstream out_;
  std::ostringstream err_;
  std::streambuf* old_out_;
  std::streambuf* old_err_;
};

struct ProcessResult {
  int exit_code = -1;  // the exit status, or 128 + signal number
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
};

// Runs `argv` (argv[0] is the program's path) in `cwd` with `input` on its
// standard input, then end of input. `env` entries are added to (or replace
// those of) this process's environment.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::string& input, const std::string& cwd,
                         const std::map<std::string, std::string>& env = {});

// As RunProcess, with the program's address space bounded to
// `address_space_bytes` (RLIMIT_AS; 0: unbounded), so that a program that
// grows without end fails instead of taking the machine's memory. Stores in
// *max_rss_kib (unless null) the most memory the process held resident, in
// KiB, as wait4 reports it (a forked copy of the test counts too, so it is
// at least what the test process holds itself).
ProcessResult RunBoundedProcess(
    const std::vector<std::string>& argv, const std::string& input,
    const std::string& cwd, std::size_t address_space_bytes, long* max_rss_kib,
    const std::map<std::string, std::string>& env = {});

// Runs `body` in a child process whose address space is bounded to
// `address_space_bytes` (0: unbounded). Returns the child's exit status (body's
// result), 128 + the signal that ended it, or -1 when it could not run.
int RunWithBoundedAddressSpace(std::size_t address_space_bytes,
                               const std::function<int()>& body);

// True in a build with AddressSanitizer, whose shadow memory neither a
// bounded address space nor a resident-memory bound can take.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// A program run as a dialogue: lines are sent one at a time, each after
// the output the test waits for. Kills the program if it is still running
// on destruction.
class Dialogue {
 public:
  // Starts `argv` in `cwd` with `env` added to the environment.
  Dialogue(const std::vector<std::string>& argv, const std::string& cwd,
           const std::map<std::string, std::string>& env = {});
  ~Dialogue();

  bool started() const { return pid_ > 0; }
  // Writes `line` and a line break to the program's standard input.
  bool Send(const std::string& line);
  // Reads standard output until `text` appears after what earlier waits
  // found; false after 30 seconds or when the output ends first.
  bool WaitFor(const std::string& text);
  // Closes standard input, reads both outputs to their end and returns the
  // exit status (or 128 + signal number).
  int Finish();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  Dialogue(const Dialogue&) = delete;
  Dialogue& operator=(const Dialogue&) = delete;

  // Moves whatever the program wrote into out_ and err_, waiting up to
  // `timeout_ms`; false when both outputs have ended.
  bool Pump(int timeout_ms);

  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  size_t found_up_to_ = 0;
};

// True when the tests run with root rights.
bool RunningAsRoot();
// Runs `body` in a child process; as root, the child first drops to the
// "nobody" user and group. Returns the child's exit status (body's result),
// or -1 when it could not run or died. Use for permission tests.
int RunUnprivileged(const std::function<int()>& body);
// Where the tests run as root, makes `dir` and everything in it the user's
// that RunUnprivileged drops to, so that it can work there. False when that
// fails.
bool GiveToUnprivilegedUser(const std::string& dir);
// The uid and gid that RunUnprivileged drops to.
unsigned UnprivilegedUid();
unsigned UnprivilegedGid();

// An Argon2id hash of `password` made with libsodium's minimum limits, for
// fixture account settings (fast to make and to check).
std::string FixtureHash(const std::string& password);
// FixtureHash(password), made once per password for the whole test program.
const std::string& CachedFixtureHash(const std::string& password);

// An account of a fixture setting, with its password in the clear.
struct FixtureAccount {
  std::string username;
  std::string code;  // primary, junior or senior
  std::string password;
};

// The header of a paper file written by a test: what follows "用户名: " and
// "生成时间: ", and the line end ("\r\n" for a paper written on Windows).
struct PaperHeader {
  std::string user = "teacher (teacher)";
  std::string stamp = "20240305_140709";
  std::string line_end = "\n";
};

// A paper of `questions` exactly as the paper store writes it.
std::string PaperText(const std::vector<std::string>& questions,
                      const PaperHeader& header = {});

// One operand of a question as the console's generators write it: its form
// ("plain", "sqrt", "^2", "sin", "cos" or "tan") and its number.
struct QuestionOperand {
  std::string form;
  int number = 0;
};

struct ParsedQuestion {
  std::vector<QuestionOperand> operands;
  std::vector<std::string> operators;
};

// A strict parse of a question of the console's generators: numbers of one
// to three digits without leading zero in each form, joined by " + ", " - ",
// " * " or " / ", ending in " = ?". Anything else (stray blanks, other bytes,
// no " = ?") gives nothing.
std::optional<ParsedQuestion> ParseQuestion(std::string_view text);

// True when an operand of `parsed` has one of `forms`.
bool HasForm(const ParsedQuestion& parsed, const std::set<std::string>& forms);

// True when `text` is a question of the level named `level` ("小学", "初中"
// or "高中"): 2 to 5 numbers 1 to 100 at primary level; at junior and senior
// level 1 to 5 operands, numbers 1 to 100, roots of 1 to 100 and squares of
// 1 to 10 (junior) or angles of 1 to 90 degrees (senior), the first operand,
// or the second after a plain first one, of the level's own forms.
bool IsLevelQuestion(const std::string& level, std::string_view text);

// `text` with every byte but ASCII letters and digits made '_', as the name
// of a parameterized test must be.
std::string TestNameOf(std::string_view text);

}  // namespace testing_support

#endif  // TEST_SUPPORT_H_
