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

#include "accounts_file.h"
#include "console_output.h"
#include "default_accounts.h"
#include "difficulty_level.h"
#include "env.h"
#include "out_of_memory.h"
#include "password_hash.h"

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

// Columns a terminal gives `text`: two for East Asian wide characters, one
// for everything else.
size_t DisplayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    width += wide ? 2 : 1;
    i += length;
  }
  return width;
}

// Prints `rows` as left-aligned columns two blanks apart.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) {
        line.append(widths[i] - DisplayWidth(row[i]) + 2, ' ');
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

// Asks on the terminal for the two entries of a new password, without
// echo: echo goes off before the first prompt shows and comes back after the
// second line, also when an interrupt ends the program. False when the
// terminal cannot be set up or the input ends.
bool ReadHiddenEntries(std::string* first, std::string* second) {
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
  bool read = static_cast<bool>(std::getline(std::cin, *first));
  if (read) {
    std::cerr << kRepeatPrompt << std::flush;
    read = static_cast<bool>(std::getline(std::cin, *second));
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
  if (isatty(STDIN_FILENO)) {
    std::string second;
    bool read = ReadHiddenEntries(&first, &second);
    bool same = first == second;
    sodium_memzero(second.data(), second.size());
    if (!read || !same) {
      sodium_memzero(first.data(), first.size());
      *error = read ? kEntriesDiffer : kNoPassword;
      return false;
    }
  } else {
    std::getline(std::cin, first);
  }
  if (!PasswordHash::IsAcceptablePassword(first, error)) {
    sodium_memzero(first.data(), first.size());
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
  const std::string& difficulty = operands[1];
  std::string error;
  if (!AccountsFile::IsValidUsername(username, &error)) {
    return Refuse(std::string(kBadUsername) + error);
  }
  if (!AccountsFile::IsDifficultyCode(difficulty)) {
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
     "添加账户（难度代码：primary、junior 或 senior）", Add},
    {"passwd", "用户名", 1, "修改账户的密码", Passwd},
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
    const size_t width = DisplayWidth(synopsis);
    usage += "  " + synopsis +
             std::string(width < kColumn ? kColumn - width : 0, ' ') + "  " +
             std::string(command.description) + "\n";
  }
  usage +=
      "\n"
      "add 和 passwd 从标准输入读取密码：在终端上不回显，需输入两次；\n"
      "否则读取第一行。密码至少 " +
      std::to_string(PasswordHash::kMinPasswordCharacters) +
      " 个字符，不能含有空白字符。\n"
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
  for (const Command& command : kCommands) {
    if (command_name != command.name) continue;
    if (no_options && command.name.starts_with('-')) break;
    if (args.size() - 1 != command.operand_count) {
      return UsageError(name + std::string(kWrongOperandCount));
    }
    if (!PasswordHash::Init()) return Refuse(std::string(kCannotInitSodium));
    return command.run(AccountsFile::DefaultPath(),
                       Operands(args.begin() + 1, args.end()));
  }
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
