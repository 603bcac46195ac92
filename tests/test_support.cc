/*
 * Helpers that let tests run programs, work in throwaway directories, drop privileges and build or
 * check question texts. The process helpers fork, connect the child by pipes, and collect its
 * output until both output pipes reach their end before they reap it. RunBoundedProcess does this
 * in one go, while Dialogue keeps the pipes open so that a test can send lines and wait for
 * replies. The question helpers split a text into operands and operators, then hold these against
 * the limits of a level.
 */
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

constexpr unsigned kNobodyId = 65534;

std::string CurrentDirectory() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// In a forked child: takes `in`, `out` and `err` as its standard streams,
// enters `cwd`, adds `env` and runs `argv`. Never returns; exit status 127
// when the program cannot be started.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv,
                            const std::string& cwd,
                            const std::map<std::string, std::string>& env,
                            int in, int out, int err) {
  // The copies made by dup2 lack the close-on-exec flag, so these three survive execv while the
  // original pipe ends close by themselves.
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (chdir(cwd.c_str()) != 0) _exit(127);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // execv needs a null pointer after the last argument. It does not search PATH, so argv[0] must
  // be a path.
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Bounds the address space of this process (RLIMIT_AS) to `bytes`.
bool LimitAddressSpace(std::size_t bytes) {
  const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Adds the flag to those already set instead of replacing them.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

ScopedTempDir::ScopedTempDir(bool enter) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/varneth-test-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so `pattern` holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  if (enter) {
    previous_cwd_ = CurrentDirectory();
    std::filesystem::current_path(path_);
  }
}

// Leaves the directory before deleting it. The calls take an error_code so that a failed cleanup
// does not throw out of the destructor.
ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  if (!previous_cwd_.empty()) std::filesystem::current_path(previous_cwd_, ec);
  // Restore permissions a test may have removed, so that removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied,
           ec);
       !ec && it != std::filesystem::recursive_directory_iterator();
       it.increment(ec)) {
    // Links are skipped because permissions() follows them and would change a target that may lie
    // outside this directory.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      std::filesystem::permissions(it->path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
  }
  // The iterator visits only what is inside path_, so the directory itself is handled here.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so a write that fails only then still shows in fail().
  out.close();
  return !out.fail();
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

ConsoleCapture::ConsoleCapture()
    : old_out_(std::cout.rdbuf(out_.rdbuf())),
      old_err_(std::cerr.rdbuf(err_.rdbuf())) {}

// The streams outlive this object, so they must get their own buffers back before the capturing
// ones are destroyed.
ConsoleCapture::~ConsoleCapture() {
  std::cout.rdbuf(old_out_);
  std::cerr.rdbuf(old_err_);
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::string& input, const std::string& cwd,
                         const std::map<std::string, std::string>& env) {
  return RunBoundedProcess(argv, input, cwd, 0, nullptr, env);
}

ProcessResult RunBoundedProcess(const std::vector<std::string>& argv,
                                const std::string& input,
                                const std::string& cwd,
                                std::size_t address_space_bytes,
                                long* max_rss_kib,
                                const std::map<std::string, std::string>& env) {
  ProcessResult result;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // With O_CLOEXEC the started program does not inherit the write end of its own input pipe, which
  // would keep it from ever seeing end of input.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    return result;
  }
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // Set in the child, so the caller is not limited; the limit stays in force across execv.
    if (address_space_bytes != 0 && !LimitAddressSpace(address_space_bytes)) {
      _exit(127);
    }
    ExecChild(argv, cwd, env, in_pipe[0], out_pipe[1], err_pipe[1]);
  }
  // The parent must give up the child's ends: while it held a write end, its own reads would never
  // reach end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // poll reports room for some bytes, not for the whole input. A blocking write of the rest could
  // hang while the child itself waits for its output to be read.
  SetNonBlocking(in_pipe[1]);

  // Feed the input and drain both outputs together, so that neither side can
  // block the other however much it writes.
  std::signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  // Ends when both outputs are closed, not when the child exits, so output still in the pipes is
  // collected.
  while (out_fd >= 0 || err_fd >= 0) {
    // poll ignores entries with a negative descriptor, so closed streams can keep their places in
    // the array.
    pollfd fds[3] = {
        {in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A real error, such as EPIPE from a child that has closed its input, drops the rest of the
      // input by counting it as written; the outputs are still read to their end.
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 1; i <= 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 1 ? result.out : result.err)
            .append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        (i == 1 ? out_fd : err_fd) = -1;
      }
    }
  }
  // A child may close its outputs and still read; closing the input lets it see the end before the
  // wait below.
  if (in_fd >= 0) close(in_fd);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (max_rss_kib != nullptr) *max_rss_kib = usage.ru_maxrss;
  // Death by a signal is reported as shells do: signal 9 gives 128 + 9 = 137.
  result.exit_code =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The body runs in a forked copy, so what it changes in memory is lost to the caller and only its
// exit status comes back, cut to 8 bits. Returns -1 when fork fails.
int RunWithBoundedAddressSpace(std::size_t address_space_bytes,
                               const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (address_space_bytes != 0 && !LimitAddressSpace(address_space_bytes)) {
      _exit(127);
    }
    // _exit keeps the copy from running the exit handlers and flushing the stdio buffers inherited
    // from the test program.
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Dialogue::Dialogue(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::map<std::string, std::string>& env) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0) {
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    ExecChild(argv, cwd, env, in_pipe[0], out_pipe[1], err_pipe[1]);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  std::signal(SIGPIPE, SIG_IGN);
}

// Killing first closes the child's pipe ends, so that Finish does not wait for a program that
// would not end by itself. After an earlier Finish, pid_ is -1 and nothing is left to do.
Dialogue::~Dialogue() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Finish();
}

// Repeats after partial writes. Once the input is closed the loop is skipped and the result is
// false, since the data holds at least the newline.
bool Dialogue::Send(const std::string& line) {
  const std::string data = line + "\n";
  size_t written = 0;
  while (in_fd_ >= 0 && written < data.size()) {
    ssize_t n = write(in_fd_, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return written == data.size();
}

// Makes at most one read from each stream. False means that both are closed; a timeout or an
// interrupted poll also gives true, so callers that need a time limit must keep their own.
bool Dialogue::Pump(int timeout_ms) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
      continue;
    char buffer[65536];
    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(fds[i].fd);
      (i == 0 ? out_fd_ : err_fd_) = -1;
    }
  }
  return true;
}

// Searches standard output only, from the end of the last match. A prompt printed twice therefore
// satisfies two calls, and a third waits for another one.
bool Dialogue::WaitFor(const std::string& text) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const size_t at = out_.find(text, found_up_to_);
    if (at != std::string::npos) {
      found_up_to_ = at + text.size();
      return true;
    }
    // Short waits of 100 ms let the deadline be checked even when the program stays silent. The
    // search comes before this, so text that arrived just before the end is still found.
    if (std::chrono::steady_clock::now() > deadline || !Pump(100)) {
      return false;
    }
  }
}

// Closing the input tells the program that no more lines follow; then both outputs are drained so
// that it cannot block on a full pipe. A second call returns -1.
int Dialogue::Finish() {
  if (pid_ <= 0) return -1;
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
  while (Pump(-1)) {
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool RunningAsRoot() { return geteuid() == 0; }

unsigned UnprivilegedUid() { return kNobodyId; }
unsigned UnprivilegedGid() { return kNobodyId; }

int RunUnprivileged(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0) {
      // The order is needed: after setuid the process has no right left to change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(kNobodyId) != 0 ||
          setuid(kNobodyId) != 0) {
        _exit(126);
      }
    }
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Unlike the other runners, death by a signal gives -1 here, the same as a failed fork.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool GiveToUnprivilegedUser(const std::string& dir) {
  // Without root, RunUnprivileged keeps the current user, so ownership need not change.
  if (geteuid() != 0) return true;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(dir, ec)) {
    // lchown changes a link itself and leaves its target alone.
    if (lchown(entry.path().c_str(), kNobodyId, kNobodyId) != 0) return false;
  }
  return !ec && lchown(dir.c_str(), kNobodyId, kNobodyId) == 0;
}

// Uses the lowest cost settings, so that tests do not spend their time hashing. The salt is
// random: two calls with one password give different strings.
std::string FixtureHash(const std::string& password) {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0) {
    throw std::runtime_error("crypto_pwhash_str failed");
  }
  return hash;
}

// Hashes each password once per process. The returned reference stays valid as more are added,
// because std::map does not move its entries.
const std::string& CachedFixtureHash(const std::string& password) {
  static std::map<std::string, std::string> hashes;
  auto [it, inserted] = hashes.try_emplace(password);
  if (inserted) it->second = FixtureHash(password);
  return it->second;
}

std::string PaperText(const std::vector<std::string>& questions,
                      const PaperHeader& header) {
  const std::string& end = header.line_end;
  std::string text = "用户名: " + header.user + end +
                     "生成时间: " + header.stamp + end +
                     "题目数量: " + std::to_string(questions.size()) + end +
                     "==============================" + end + end;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // Numbers start at 1, and each question is followed by an empty line.
    text += "第" + std::to_string(i + 1) + "题: " + questions[i] + end + end;
  }
  return text;
}

namespace {

// Decimal, no sign, no leading zero, at most three digits.
std::optional<int> ParseNumber(std::string_view text) {
  // Three digits keep the value at 999 or less, so it cannot overflow. "0" and "07" are refused,
  // "100" is accepted.
  if (text.empty() || text.size() > 3 || text[0] == '0') return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The number between `prefix` and `suffix` when `text` is exactly that.
std::optional<int> ParseWrapped(std::string_view text, std::string_view prefix,
                                std::string_view suffix) {
  // The length is checked first so that prefix and suffix cannot overlap and the subtraction below
  // cannot wrap around.
  if (text.size() < prefix.size() + suffix.size() ||
      !text.starts_with(prefix) || !text.ends_with(suffix)) {
    return std::nullopt;
  }
  return ParseNumber(
      text.substr(prefix.size(), text.size() - prefix.size() - suffix.size()));
}

std::optional<QuestionOperand> ParseOperand(std::string_view text) {
  struct Shape {
    const char* form;
    const char* prefix;
    const char* suffix;
  };
  static const Shape kShapes[] = {
      {"plain", "", ""},
      {"sqrt", "sqrt(", ")"},
      {"^2", "", "^2"},
      {"sin", "sin(", "\xC2\xB0)"},
      {"cos", "cos(", "\xC2\xB0)"},
      {"tan", "tan(", "\xC2\xB0)"},
  };
  // The number must be digits alone, so the order of the shapes does not matter: "5^2" fails as
  // plain at "^" and then matches the form "^2" with 5.
  for (const Shape& shape : kShapes) {
    if (auto number = ParseWrapped(text, shape.prefix, shape.suffix)) {
      return QuestionOperand{shape.form, *number};
    }
  }
  return std::nullopt;
}

// The largest number of each form a level may write.
struct LevelForms {
  const char* level;
  int min_operands;
  std::map<std::string, int> forms;
};

const LevelForms* FormsOf(const std::string& level) {
  static const LevelForms kLevels[] = {
      {"小学", 2, {{"plain", 100}}},
      {"初中", 1, {{"plain", 100}, {"sqrt", 100}, {"^2", 10}}},
      {"高中", 1, {{"plain", 100}, {"sin", 90}, {"cos", 90}, {"tan", 90}}},
  };
  for (const LevelForms& forms : kLevels) {
    if (level == forms.level) return &forms;
  }
  return nullptr;
}

}  // namespace

// Splits at single blanks and expects operands at even places, operators at odd ones. "3 + 5^2 =
// ?" gives the tokens "3", "+", "5^2", hence two operands and one operator. Parentheses are not
// accepted.
std::optional<ParsedQuestion> ParseQuestion(std::string_view text) {
  constexpr std::string_view kEnd = " = ?";
  if (!text.ends_with(kEnd)) return std::nullopt;
  std::string_view body = text.substr(0, text.size() - kEnd.size());
  std::vector<std::string_view> tokens;
  for (std::size_t start = 0;;) {
    const std::size_t blank = body.find(' ', start);
    // Two blanks in a row give an empty token, which is refused later. For the last token `blank`
    // is npos, and substr cuts the oversized length at the end of the body.
    tokens.push_back(body.substr(start, blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  // n operands need n - 1 operators, which makes an odd number of tokens.
  if (tokens.size() % 2 == 0) return std::nullopt;
  static const std::set<std::string_view> kOperators = {"+", "-", "*", "/"};
  ParsedQuestion parsed;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i % 2 == 1) {
      if (!kOperators.contains(tokens[i])) return std::nullopt;
      parsed.operators.emplace_back(tokens[i]);
      continue;
    }
    std::optional<QuestionOperand> operand = ParseOperand(tokens[i]);
    if (!operand) return std::nullopt;
    parsed.operands.push_back(*operand);
  }
  return parsed;
}

bool HasForm(const ParsedQuestion& parsed, const std::set<std::string>& forms) {
  for (const QuestionOperand& operand : parsed.operands) {
    if (forms.contains(operand.form)) return true;
  }
  return false;
}

// Checks the number of operands first, then the form and range of each, then where the level's own
// term stands. An unknown level gives false.
bool IsLevelQuestion(const std::string& level, std::string_view text) {
  const LevelForms* forms = FormsOf(level);
  const std::optional<ParsedQuestion> parsed = ParseQuestion(text);
  if (forms == nullptr || !parsed) return false;
  const std::vector<QuestionOperand>& operands = parsed->operands;
  const int count = static_cast<int>(operands.size());
  if (count < forms->min_operands || count > 5) return false;
  for (const QuestionOperand& operand : operands) {
    const auto form = forms->forms.find(operand.form);
    if (form == forms->forms.end() || operand.number < 1 ||
        operand.number > form->second) {
      return false;
    }
  }
  // A level with plain numbers only has no term of its own to look for. For the others, "3 + 5 +
  // sqrt(4) = ?" fails at 初中 because the root comes third.
  if (forms->forms.size() == 1) return true;
  // The level's own term comes first, or second after a plain number.
  return operands[0].form != "plain" ||
         (count >= 2 && operands[1].form != "plain");
}

// Works on bytes, so a character of several bytes becomes several underscores. Different texts can
// share a name: "1 + 2" and "1 - 2" both give "1___2".
std::string TestNameOf(std::string_view text) {
  std::string name;
  for (char c : text) {
    // The cast is needed because isalnum is undefined for negative values, which bytes of
    // non-ASCII text can have as plain char.
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

}  // namespace testing_support
