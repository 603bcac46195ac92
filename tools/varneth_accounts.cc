// varneth-accounts: creates and changes the accounts setting of Varneth.
// Uses the program's own parser and validator, stores only salted hashes and
// rewrites the setting atomically with mode 0600. Every change holds an
// exclusive lock on the setting while it reads, changes and writes it, so
// changes made at the same time are all kept. Exit status 0 on success,
// 1 when a request is refused or fails, 2 on a usage error, 3 when standard
// output cannot be written.

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/accounts_file.h"
#include "accounts/default_accounts.h"
#include "accounts/difficulty_level.h"
#include "accounts/password_hash.h"
#include "os/console_output.h"
#include "os/env.h"
#include "os/out_of_memory.h"
#include "text/unicode_text.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// ---- Messages. ----
constexpr std::string_view kNewPasswordPrompt = "新密码：";
constexpr std::string_view kRepeatPrompt = "再次输入新密码：";
constexpr std::string_view kEntriesDiffer = "两次输入的密码不一致，未作改动";
constexpr std::string_view kNoPassword = "未能读取密码";
constexpr std::string_view kCannotHash = "无法计算密码散列";
constexpr std::string_view kPasswordTooLong = "密码太长：至多 1024 字节";
constexpr std::string_view kPasswordControl = "密码不能含有控制字符";

// The longest password taken, in bytes: far beyond any typed one, and a
// bound on what an input without a line end (/dev/zero) makes this read.
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::string_view kCannotInitSodium = "无法初始化 libsodium";
constexpr std::string_view kNewSettingHeader =
    "# Varneth 账户设置：每行一个账户，依次为用户名、难度代码、密码散列。\n"
    "# 请用 varneth-accounts 修改。\n";
constexpr std::string_view kCreated = "已创建账户设置文件 ";
constexpr std::string_view kCreatedCount = "，共 ";
constexpr std::string_view kCreatedAfter = " 个账户：\n\n";
constexpr std::string_view kShownOnce =
    "\n初始密码只显示这一次，请妥善保管并转交各位老师；"
    "可用 varneth-accounts passwd 用户名 修改密码。\n";
constexpr std::string_view kTakenBack =
    "无法输出初始密码，已删除刚创建的账户设置文件 ";
constexpr std::string_view kNotTakenBack =
    "无法输出初始密码，也无法删除刚创建的账户设置文件 ";
constexpr std::string_view kNotTakenBackAfter = "，请手工删除后重新运行 init";
constexpr std::string_view kChangedSince = "无法输出初始密码；账户设置文件 ";
constexpr std::string_view kChangedSinceAfter =
    " 在此期间已被其他修改改动，未删除它；默认账户的初始密码无人看到，"
    "请用 varneth-accounts passwd 用户名 为它们设置新密码";
constexpr std::string_view kUser = "用户 ";
constexpr std::string_view kExistsUnchanged = " 已存在，未作改动";
constexpr std::string_view kUsername = "用户名 ";
constexpr std::string_view kAndExistingUser = " 与已有用户 ";
constexpr std::string_view kSameDirectoryAfter = " 的试卷目录相同，未作改动";
constexpr std::string_view kLooksLikeAfter =
    " 字形相同或相近，容易混淆，未作改动";
constexpr std::string_view kNoSuchUser = "没有用户 ";
constexpr std::string_view kBadUsername = "用户名无效：";
constexpr std::string_view kBadCode = "难度代码无效：";
constexpr std::string_view kAdded = "已添加用户 ";
constexpr std::string_view kPasswordChanged = "已修改用户 ";
constexpr std::string_view kPasswordChangedAfter = " 的密码\n";
constexpr std::string_view kLastAccount = "不能删除最后一个账户 ";
constexpr std::string_view kLastAccountAfter = "：否则无人能够登录，未作改动";
constexpr std::string_view kRemoved = "已删除用户 ";
constexpr std::string_view kMissingCommand = "缺少命令";
constexpr std::string_view kWrongOperandCount = " 的参数个数不对";
constexpr std::string_view kUnknownCommand = "未知命令：";

constexpr char kProgram[] = "varneth-accounts";
constexpr size_t kInitialPasswordLength = 12;
// Letters and digits without the look-alikes 0 O 1 l I.
constexpr char kPasswordAlphabet[] =
    "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The difficulty name of a valid difficulty code.
std::string DifficultyName(const std::string& code) {
  const DifficultyLevel* level = FindLevelByCode(code);
  return level != nullptr ? std::string(level->name) : code;
}

// Stores in *code the difficulty code a LEVEL argument names: a code
// (primary) or a level name (小学). False for anything else.
bool LevelCodeOf(const std::string& argument, std::string* code) {
  if (AccountsFile::IsDifficultyCode(argument)) {
    *code = argument;
    return true;
  }
  const DifficultyLevel* level = FindLevelByName(argument);
  if (level == nullptr) return false;
  *code = level->code;
  return true;
}

int Refuse(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n";
  return kExitRefused;
}

std::string Usage();

int UsageError(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n\n" << Usage();
  return kExitUsage;
}

// ---- Console tables. ----

// Prints `rows` as left-aligned columns two blanks apart.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], UnicodeText::DisplayWidth(row[i]));
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) {
        line.append(widths[i] - UnicodeText::DisplayWidth(row[i]) + 2, ' ');
      }
    }
    std::cout << line << "\n";
  }
}

// ---- Passwords. ----

struct termios saved_terminal;
volatile sig_atomic_t echo_is_off = 0;

// Gives the terminal its echo back before an interrupt ends the program.
void RestoreTerminalAndRaise(int signal_number) {
  if (echo_is_off) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Reads one line of standard input into *line, without its line end, but
// no more than kMaxPasswordBytes + 1 bytes of it: *too_long says there were
// more. False when the input ends before any byte.
bool ReadPasswordLine(std::string* line, bool* too_long) {
  line->clear();
  *too_long = false;
  std::streambuf* input = std::cin.rdbuf();
  for (;;) {
    const int c = input->sbumpc();
    if (c == std::char_traits<char>::eof()) return !line->empty();
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
    if (line->size() > kMaxPasswordBytes) {
      *too_long = true;
      return true;
    }
  }
}

bool HasControlCharacter(const std::string& password) {
  return std::any_of(password.begin(), password.end(), [](char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c < 0x20 || c == 0x7F;
  });
}

// Asks on the terminal for the two entries of a new password, without
// echo: echo goes off before the first prompt shows and comes back after the
// second line, also when an interrupt ends the program. False when the
// terminal cannot be set up or the input ends; *too_long when an entry is
// longer than a password may be (the second is then not asked for).
bool ReadHiddenEntries(std::string* first, std::string* second,
                       bool* too_long) {
  *too_long = false;
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
  struct termios hidden = saved_terminal;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  hidden.c_lflag |= ECHONL;
  for (int signal_number : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
    std::signal(signal_number, RestoreTerminalAndRaise);
  }
  echo_is_off = 1;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) != 0) {
    echo_is_off = 0;
    return false;
  }
  std::cerr << kNewPasswordPrompt << std::flush;
  bool read = ReadPasswordLine(first, too_long);
  if (read && !*too_long) {
    std::cerr << kRepeatPrompt << std::flush;
    read = ReadPasswordLine(second, too_long);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  echo_is_off = 0;
  return read;
}

// Reads the new password: on a terminal asked twice without echo, otherwise
// the first line of standard input. False, with the reason, when there is
// none, the two entries differ, or the password may not be stored.
bool ReadNewPassword(std::string* password, std::string* error) {
  std::string first;
  bool too_long = false;
  if (isatty(STDIN_FILENO)) {
    std::string second;
    bool read = ReadHiddenEntries(&first, &second, &too_long);
    bool same = too_long || first == second;
    sodium_memzero(second.data(), second.size());
    if (!read || !same) {
      sodium_memzero(first.data(), first.size());
      *error = read ? kEntriesDiffer : kNoPassword;
      return false;
    }
  } else {
    ReadPasswordLine(&first, &too_long);
  }
  if (too_long) {
    sodium_memzero(first.data(), first.size());
    *error = kPasswordTooLong;
    return false;
  }
  if (!PasswordHash::IsAcceptablePassword(first, error)) {
    sodium_memzero(first.data(), first.size());
    return false;
  }
  if (HasControlCharacter(first)) {
    sodium_memzero(first.data(), first.size());
    *error = kPasswordControl;
    return false;
  }
  *password = std::move(first);
  return true;
}

// Hashes `password` and wipes it from memory.
bool HashAndWipe(std::string* password, std::string* hash) {
  bool hashed = PasswordHash::Hash(*password, hash);
  sodium_memzero(password->data(), password->size());
  return hashed;
}

std::string MakeInitialPassword() {
  std::string password;
  for (size_t i = 0; i < kInitialPasswordLength; ++i) {
    password += kPasswordAlphabet[randombytes_uniform(
        static_cast<uint32_t>(sizeof kPasswordAlphabet - 1))];
  }
  return password;
}

// The hash of a new password read from standard input.
bool ReadPasswordHash(std::string* hash, std::string* error) {
  std::string password;
  if (!ReadNewPassword(&password, error)) return false;
  if (!HashAndWipe(&password, hash)) {
    *error = kCannotHash;
    return false;
  }
  return true;
}

// ---- Commands. ----

// The operands of a command after its name.
using Operands = std::vector<std::string>;

// Runs `change` on the setting at `path` while holding its lock: locks,
// loads, changes and saves, so that a change another run made meanwhile is
// read first and kept. `change` returns false, with the reason, to refuse.
bool ChangeLocked(
    const std::string& path,
    const std::function<bool(AccountsFile&, std::string*)>& change,
    std::string* error) {
  AccountsFile file(path);
  return file.Lock(error) && file.Load(error) && change(file, error) &&
         file.Save(true, error);
}

// Stores in *written what the setting that `file` has just saved looks like
// on disk, taken under the setting's lock. False when it could not be looked
// at or already holds other content (a change came first).
bool LookAtWrittenSetting(const AccountsFile& file, Env::FileInfo* written) {
  AccountsFile lock(file.path());
  std::string error;
  std::string content;
  Env::Error failure;
  return lock.Lock(&error) &&
         Env::Default()->Stat(file.path(), /*follow_links=*/false, written,
                              &failure) &&
         written->type == Env::EntryType::kRegular &&
         Env::Default()->ReadFile(file.path(), &content, &failure) &&
         content == file.Serialise();
}

// Removes the setting at `path` that init wrote, while it is still that
// file (`written`: same device, inode, size and modification time, looked at
// under the lock); a setting that a change replaced or rewrote since, or
// that could not be looked at (`written` null), stays. Returns the status of
// a refused init, having said which happened.
int TakeBack(const std::string& path, const Env::FileInfo* written) {
  AccountsFile lock(path);
  std::string error;
  Env::FileInfo now;
  Env::Error failure;
  const bool unchanged =
      written != nullptr && lock.Lock(&error) &&
      Env::Default()->Stat(path, /*follow_links=*/false, &now, &failure) &&
      now.type == Env::EntryType::kRegular && now.identity == written->identity;
  if (!unchanged) {
    return Refuse(std::string(kChangedSince) + path +
                  std::string(kChangedSinceAfter));
  }
  if (!Env::Default()->RemoveFile(path, &failure)) {
    return Refuse(std::string(kNotTakenBack) + path +
                  std::string(kNotTakenBackAfter));
  }
  return Refuse(std::string(kTakenBack) + path);
}

int Init(const std::string& path, const Operands&) {
  std::string error;
  if (!AccountsFile::CheckAbsent(path, &error)) return Refuse(error);
  AccountsFile file(path);
  if (!file.Parse(std::string(kNewSettingHeader), &error)) {
    return Refuse(error);
  }
  std::vector<std::vector<std::string>> rows = {
      {"用户名", "难度代码", "难度", "初始密码"}};
  for (const DefaultAccount& account : kDefaultAccounts) {
    std::string password = MakeInitialPassword();
    std::string hash;
    if (!PasswordHash::Hash(password, &hash))
      return Refuse(std::string(kCannotHash));
    const std::string username(account.username);
    const std::string difficulty(account.difficulty);
    file.Add({username, difficulty, hash});
    rows.push_back(
        {username, difficulty, DifficultyName(difficulty), password});
  }
  if (!file.Save(false, &error)) return Refuse(error);
  Env::FileInfo written;
  const bool still_written = LookAtWrittenSetting(file, &written);
  // SIGPIPE is ignored (ConsoleOutput::Start), so a closed pipe fails the
  // write instead of ending the program before it takes the setting back.
  std::cout << kCreated << path << kCreatedCount << std::size(kDefaultAccounts)
            << kCreatedAfter;
  PrintTable(rows);
  std::cout << kShownOnce;
  if (!ConsoleOutput::Flush()) {
    // Nobody saw the passwords: take the setting back so init can run again.
    return TakeBack(path, still_written ? &written : nullptr);
  }
  return kExitOk;
}

// Refuses `username` when it is taken, when its teacher directory is
// another account's, or when it looks like another account's name.
bool CheckNewName(const AccountsFile& file, const std::string& username,
                  std::string* error) {
  if (file.Find(username) != nullptr) {
    *error = std::string(kUser) + username + std::string(kExistsUnchanged);
    return false;
  }
  if (const AccountsFile::Account* other = file.FindSameDirectory(username)) {
    *error = std::string(kUsername) + username + std::string(kAndExistingUser) +
             other->username + std::string(kSameDirectoryAfter);
    return false;
  }
  if (const AccountsFile::Account* other = file.FindConfusable(username)) {
    *error = std::string(kUsername) + username + std::string(kAndExistingUser) +
             other->username + std::string(kLooksLikeAfter);
    return false;
  }
  return true;
}

bool CheckExists(const AccountsFile& file, const std::string& username,
                 std::string* error) {
  if (file.Find(username) != nullptr) return true;
  *error = std::string(kNoSuchUser) + username;
  return false;
}

int Add(const std::string& path, const Operands& operands) {
  const std::string& username = operands[0];
  std::string difficulty;
  std::string error;
  if (!AccountsFile::IsValidUsername(username, &error)) {
    return Refuse(std::string(kBadUsername) + error);
  }
  if (!LevelCodeOf(operands[1], &difficulty)) {
    return Refuse(std::string(kBadCode) + AccountsFile::BadDifficultyReason());
  }
  // Refuse what can be refused before asking for the password; the lock is
  // taken only for the change itself, not while somebody types.
  AccountsFile current(path);
  bool creating = AccountsFile::CheckAbsent(path, &error);
  if (!creating && !current.Load(&error)) return Refuse(error);
  if (!CheckNewName(current, username, &error)) return Refuse(error);
  std::string hash;
  if (!ReadPasswordHash(&hash, &error)) return Refuse(error);
  auto add = [&](AccountsFile& file, std::string* why) {
    return CheckNewName(file, username, why) &&
           file.Add({username, difficulty, hash});
  };
  bool saved = false;
  if (creating) {
    AccountsFile file(path);
    saved = add(file, &error) && file.Save(false, &error);
    // Another run may have created the setting meanwhile: then the account
    // goes into that one.
    std::string unused;
    if (!saved && AccountsFile::CheckAbsent(path, &unused)) {
      return Refuse(error);
    }
  }
  if (!saved && !ChangeLocked(path, add, &error)) return Refuse(error);
  std::cout << kAdded << username << "（" << difficulty << "，"
            << DifficultyName(difficulty) << "）\n";
  return kExitOk;
}

int Passwd(const std::string& path, const Operands& operands) {
  const std::string& username = operands[0];
  std::string error;
  AccountsFile current(path);
  if (!current.Load(&error)) return Refuse(error);
  if (!CheckExists(current, username, &error)) return Refuse(error);
  std::string hash;
  if (!ReadPasswordHash(&hash, &error)) return Refuse(error);
  auto set = [&](AccountsFile& file, std::string* why) {
    return CheckExists(file, username, why) &&
           file.SetPasswordHash(username, hash);
  };
  if (!ChangeLocked(path, set, &error)) return Refuse(error);
  std::cout << kPasswordChanged << username << kPasswordChangedAfter;
  return kExitOk;
}

int Remove(const std::string& path, const Operands& operands) {
  const std::string& username = operands[0];
  std::string error;
  auto remove = [&](AccountsFile& file, std::string* why) {
    if (!CheckExists(file, username, why)) return false;
    if (file.accounts_count() == 1) {
      *why =
          std::string(kLastAccount) + username + std::string(kLastAccountAfter);
      return false;
    }
    return file.Remove(username);
  };
  // Without a setting there is nothing to lock: say so as Load does.
  AccountsFile current(path);
  if (!current.Load(&error)) return Refuse(error);
  if (!ChangeLocked(path, remove, &error)) return Refuse(error);
  std::cout << kRemoved << username << "\n";
  return kExitOk;
}

// ---- Commands for a school's many teachers. ----

constexpr std::string_view kRandomOption = "--random";
constexpr std::string_view kLevelChanged = "已将用户 ";
constexpr std::string_view kLevelChangedTo = " 的难度改为 ";
constexpr std::string_view kNewPassword = " 的新密码（只显示这一次）：";
constexpr std::string_view kImported = "已从 ";
constexpr std::string_view kImportedCount = " 导入 ";
constexpr std::string_view kImportedAfter = " 个账户：\n\n";
constexpr std::string_view kImportUndone =
    "无法输出初始密码，已撤销这次导入，账户设置未变";
constexpr std::string_view kImportNotUndone =
    "无法输出初始密码，也无法撤销这次导入，请用 remove 删除新账户后重新导入";
constexpr std::string_view kLineOf = " 第 ";
constexpr std::string_view kLineAfter = " 行：";
constexpr std::string_view kCsvFields = "应为“用户名,难度”两列";
constexpr std::string_view kCsvTwice = "用户名在文件中重复：";
constexpr std::string_view kCsvEmpty = "文件中没有账户，未作改动";
constexpr std::string_view kCannotRead = "无法读取 ";
constexpr std::string_view kNothingChanged = "；未导入任何账户";
constexpr size_t kMostImported = 10000;

// One account of an import file, with the line it came from.
struct ImportedAccount {
  size_t line_number = 0;
  std::string username;
  std::string difficulty;
  std::string password;
};

// `text` without blanks, tabs and one pair of double quotes around it.
std::string_view CsvField(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

// True for a first line that names the columns instead of an account.
bool IsHeaderLine(std::string_view user, std::string_view level) {
  return (user == "用户名" || user == "user" || user == "username") &&
         (level == "难度" || level == "学段" || level == "level");
}

// Reads the accounts of CSV `text` (user name, level; blank lines and
// '#' lines skipped, a first line naming the columns too). False with the
// file name and the line in *error on the first line that cannot be an
// account; nothing is left half read.
bool ReadImportFile(const std::string& name, std::string_view text,
                    std::vector<ImportedAccount>* accounts,
                    std::string* error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a BOM
  size_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = CsvField(text.substr(start, end - start));
    start = end + 1;
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const std::string& what) {
      *error = name + std::string(kLineOf) + std::to_string(line_number) +
               std::string(kLineAfter) + what + std::string(kNothingChanged);
      return false;
    };
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos ||
        line.find(',', comma + 1) != std::string_view::npos) {
      return fail(std::string(kCsvFields));
    }
    const std::string user(CsvField(line.substr(0, comma)));
    const std::string level(CsvField(line.substr(comma + 1)));
    if (accounts->empty() && IsHeaderLine(user, level)) continue;
    ImportedAccount account{line_number, user, "", ""};
    std::string reason;
    if (!AccountsFile::IsValidUsername(user, &reason)) {
      return fail(std::string(kBadUsername) + reason);
    }
    if (!LevelCodeOf(level, &account.difficulty)) {
      return fail(std::string(kBadCode) + AccountsFile::BadDifficultyReason());
    }
    if (accounts->size() == kMostImported) {
      return fail("一次最多导入 " + std::to_string(kMostImported) + " 个账户");
    }
    accounts->push_back(std::move(account));
  }
  if (accounts->empty()) {
    *error = std::string(kCsvEmpty);
    return false;
  }
  return true;
}

// Adds every account of `accounts` to `file`, or none: false, with the
// import file's line in *error, when one is taken, given twice or shares a
// teacher directory.
bool AddAll(const std::string& name,
            const std::vector<ImportedAccount>& accounts,
            const std::vector<std::string>& hashes, AccountsFile& file,
            std::string* error) {
  for (size_t i = 0; i < accounts.size(); ++i) {
    const ImportedAccount& account = accounts[i];
    std::string why;
    if (!CheckNewName(file, account.username, &why)) {
      bool twice = false;
      for (size_t k = 0; k < i; ++k) {
        twice = twice || accounts[k].username == account.username;
      }
      if (twice) why = std::string(kCsvTwice) + account.username;
      *error = name + std::string(kLineOf) +
               std::to_string(account.line_number) + std::string(kLineAfter) +
               why + std::string(kNothingChanged);
      return false;
    }
    file.Add({account.username, account.difficulty, hashes[i]});
  }
  return true;
}

// Writes the accounts into the setting at `path` (a new one when there is
// none), all or none.
bool SaveImport(const std::string& path, const std::string& name,
                const std::vector<ImportedAccount>& accounts,
                const std::vector<std::string>& hashes, std::string* error) {
  auto add = [&](AccountsFile& file, std::string* why) {
    return AddAll(name, accounts, hashes, file, why);
  };
  std::string unused;
  if (AccountsFile::CheckAbsent(path, &unused)) {
    AccountsFile file(path);
    if (file.Parse(std::string(kNewSettingHeader), error) && add(file, error) &&
        file.Save(false, error)) {
      return true;
    }
    // Another run may have created the setting meanwhile.
    if (AccountsFile::CheckAbsent(path, &unused)) return false;
  }
  return ChangeLocked(path, add, error);
}

// Takes the imported accounts out of the setting again, those still with
// the hash the import gave them.
bool UndoImport(const std::string& path,
                const std::vector<ImportedAccount>& accounts,
                const std::vector<std::string>& hashes) {
  auto remove = [&](AccountsFile& file, std::string*) {
    for (size_t i = 0; i < accounts.size(); ++i) {
      const AccountsFile::Account* account = file.Find(accounts[i].username);
      if (account != nullptr && account->password_hash == hashes[i]) {
        file.Remove(accounts[i].username);
      }
    }
    return true;
  };
  std::string error;
  return ChangeLocked(path, remove, &error);
}

int Import(const std::string& path, const Operands& operands) {
  const std::string& name = operands[0];
  std::string text;
  Env::Error failure;
  if (!Env::Default()->ReadFile(name, &text, &failure)) {
    return Refuse(std::string(kCannotRead) + name + "：" + failure.message);
  }
  std::vector<ImportedAccount> accounts;
  std::string error;
  if (!ReadImportFile(name, text, &accounts, &error)) return Refuse(error);
  // Check against the setting before spending time on hashes.
  AccountsFile current(path);
  std::vector<std::string> hashes(accounts.size());
  if (AccountsFile::CheckAbsent(path, &error)) {
    current.Parse(std::string(kNewSettingHeader), &error);
  } else if (!current.Load(&error)) {
    return Refuse(error);
  }
  if (!AddAll(name, accounts, hashes, current, &error)) return Refuse(error);
  std::vector<std::vector<std::string>> rows = {
      {"用户名", "难度代码", "难度", "初始密码"}};
  for (size_t i = 0; i < accounts.size(); ++i) {
    accounts[i].password = MakeInitialPassword();
    if (!PasswordHash::Hash(accounts[i].password, &hashes[i])) {
      return Refuse(std::string(kCannotHash));
    }
    rows.push_back({accounts[i].username, accounts[i].difficulty,
                    DifficultyName(accounts[i].difficulty),
                    accounts[i].password});
  }
  if (!SaveImport(path, name, accounts, hashes, &error)) return Refuse(error);
  std::cout << kImported << name << kImportedCount << accounts.size()
            << kImportedAfter;
  PrintTable(rows);
  std::cout << kShownOnce;
  if (!ConsoleOutput::Flush()) {
    // Nobody saw the passwords: the accounts could never be used.
    return Refuse(std::string(
        UndoImport(path, accounts, hashes) ? kImportUndone : kImportNotUndone));
  }
  return kExitOk;
}

// passwd USER --random: a fresh random password, set and printed once.
int PasswdRandom(const std::string& path, const Operands& operands) {
  const std::string& username = operands[0];
  if (operands[1] != kRandomOption) {
    return UsageError("passwd 不认识的选项：" + operands[1]);
  }
  std::string error;
  AccountsFile current(path);
  if (!current.Load(&error)) return Refuse(error);
  if (!CheckExists(current, username, &error)) return Refuse(error);
  std::string password = MakeInitialPassword();
  std::string hash;
  if (!PasswordHash::Hash(password, &hash)) {
    return Refuse(std::string(kCannotHash));
  }
  auto set = [&](AccountsFile& file, std::string* why) {
    return CheckExists(file, username, why) &&
           file.SetPasswordHash(username, hash);
  };
  if (!ChangeLocked(path, set, &error)) return Refuse(error);
  std::cout << kUser << username << kNewPassword << password << "\n";
  sodium_memzero(password.data(), password.size());
  return kExitOk;
}

// level USER LEVEL: the account's level, as a code or a level name.
int Level(const std::string& path, const Operands& operands) {
  const std::string& username = operands[0];
  std::string difficulty;
  if (!LevelCodeOf(operands[1], &difficulty)) {
    return Refuse(std::string(kBadCode) + AccountsFile::BadDifficultyReason());
  }
  std::string error;
  AccountsFile current(path);
  if (!current.Load(&error)) return Refuse(error);
  auto set = [&](AccountsFile& file, std::string* why) {
    return CheckExists(file, username, why) &&
           file.SetDifficulty(username, difficulty);
  };
  if (!ChangeLocked(path, set, &error)) return Refuse(error);
  std::cout << kLevelChanged << username << kLevelChangedTo << difficulty
            << "（" << DifficultyName(difficulty) << "）\n";
  return kExitOk;
}

int List(const std::string& path, const Operands&) {
  std::string error;
  AccountsFile file(path);
  if (!file.Load(&error)) return Refuse(error);
  std::vector<std::vector<std::string>> rows = {{"用户名", "难度代码", "难度"}};
  for (const AccountsFile::Account& account : file.accounts()) {
    rows.push_back({account.username, account.difficulty,
                    DifficultyName(account.difficulty)});
  }
  PrintTable(rows);
  return kExitOk;
}

int Help(const std::string&, const Operands&) {
  std::cout << Usage();
  return kExitOk;
}

int Version(const std::string&, const Operands&) {
  std::cout << kProgram << ' ' << VARNETH_VERSION << '\n';
  return kExitOk;
}

// The commands: dispatch and the usage text both come from this table.
struct Command {
  std::string_view name;
  std::string_view operands;  // as the usage text names them
  size_t operand_count;
  std::string_view description;
  int (*run)(const std::string& path, const Operands& operands);
};

constexpr Command kCommands[] = {
    {"init", "", 0, "创建账户设置，写入九个默认账户，并各显示一次随机初始密码",
     Init},
    {"add", "用户名 难度代码", 2,
     "添加账户（难度：primary、junior、senior，或小学、初中、高中）", Add},
    {"passwd", "用户名", 1, "修改账户的密码", Passwd},
    {"passwd", "用户名 --random", 2, "设置新的随机密码，并显示这一次",
     PasswdRandom},
    {"level", "用户名 难度", 2, "修改账户的难度", Level},
    {"import", "文件", 1,
     "从 CSV 文件（每行：用户名,难度）一次添加多个账户，各显示一次随机初始密码",
     Import},
    {"remove", "用户名", 1, "删除账户", Remove},
    {"list", "", 0, "列出各账户的用户名和难度（不显示密码散列）", List},
    {"--help", "", 0, "显示本说明（也可写作 -h）", Help},
    {"--version", "", 0, "显示版本号", Version},
};
// Another name for --help.
constexpr std::string_view kShortHelp = "-h";

std::string Usage() {
  constexpr size_t kColumn = 19;
  std::string usage =
      "用法：varneth-accounts 命令 [参数]\n"
      "管理 Varneth 的账户设置文件：环境变量 VARNETH_ACCOUNTS 指定的文件，\n"
      "未设置时为当前目录下的 accounts.conf。\n"
      "\n"
      "命令：\n";
  for (const Command& command : kCommands) {
    std::string synopsis(command.name);
    if (!command.operands.empty()) {
      // Appended piece by piece: GCC 12 at -O3 mistakes `" " + temporary`
      // for an overlapping copy (-Wrestrict).
      synopsis += ' ';
      synopsis += command.operands;
    }
    const size_t width = UnicodeText::DisplayWidth(synopsis);
    usage += "  " + synopsis +
             std::string(width < kColumn ? kColumn - width : 0, ' ') + "  " +
             std::string(command.description) + "\n";
  }
  usage +=
      "\n"
      "add 和 passwd 从标准输入读取密码：在终端上不回显，需输入两次；\n"
      "否则读取第一行。密码至少 " +
      std::to_string(PasswordHash::kMinPasswordCharacters) + " 个字符、至多 " +
      std::to_string(kMaxPasswordBytes) +
      " 字节，\n不能含有空白字符和控制字符。\n"
      "以 - 开头的用户名写在 -- 之后，如 varneth-accounts add -- -bob "
      "senior。\n"
      "多个修改同时进行时依次生效，互不覆盖。\n"
      "退出状态：0 成功，1 请求被拒绝或失败，2 用法错误，"
      "3 无法写入标准输出。\n";
  return usage;
}

// The argument that ends the options: every argument after it is an
// operand, so that a user name may begin with "-".
constexpr std::string_view kEndOfOptions = "--";

// The tool proper; main checks its output.
int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto end_of_options =
      std::find(args.begin(), args.end(), kEndOfOptions);
  // Before the command name, "--" leaves no option to be the command.
  const bool no_options = end_of_options == args.begin();
  if (end_of_options != args.end()) args.erase(end_of_options);
  if (args.empty()) return UsageError(std::string(kMissingCommand));
  const std::string& name = args[0];
  const std::string_view command_name =
      name == kShortHelp ? std::string_view("--help") : std::string_view(name);
  // A name may stand in the table more than once, with other operands.
  bool known = false;
  for (const Command& command : kCommands) {
    if (command_name != command.name) continue;
    if (no_options && command.name.starts_with('-')) break;
    known = true;
    if (args.size() - 1 != command.operand_count) continue;
    if (!PasswordHash::Init()) return Refuse(std::string(kCannotInitSodium));
    return command.run(AccountsFile::DefaultPath(),
                       Operands(args.begin() + 1, args.end()));
  }
  if (known) return UsageError(name + std::string(kWrongOperandCount));
  return UsageError(std::string(kUnknownCommand) + name);
}

}  // namespace

// Output that cannot be written turns a success into a failure (see
// ConsoleOutput).
int main(int argc, char** argv) {
  OutOfMemory::Install();
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(kExitOk);
  return ConsoleOutput::Finish(Run(argc, argv));
}
