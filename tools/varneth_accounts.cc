// varneth-accounts: creates and changes the accounts setting of Varneth.
// Uses the program's own parser and validator, stores only salted hashes and
// rewrites the setting atomically with mode 0600. Exit status 0 on success,
// 1 when a request is refused or fails, 2 on a usage error, 3 when standard
// output cannot be written.

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "accounts_file.h"
#include "console_output.h"
#include "difficulty_level.h"
#include "password_hash.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr char kProgram[] = "varneth-accounts";
constexpr size_t kInitialPasswordLength = 12;
// Letters and digits without the look-alikes 0 O 1 l I.
constexpr char kPasswordAlphabet[] =
    "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

constexpr char kUsage[] =
    "用法：varneth-accounts 命令 [参数]\n"
    "管理 Varneth 的账户设置文件：环境变量 VARNETH_ACCOUNTS 指定的文件，\n"
    "未设置时为当前目录下的 accounts.conf。\n"
    "\n"
    "命令：\n"
    "  init                 创建账户设置，写入九个默认账户，"
    "并各显示一次随机初始密码\n"
    "  add 用户名 难度代码  添加账户（难度代码：primary、junior 或 senior）\n"
    "  passwd 用户名        修改账户的密码\n"
    "  remove 用户名        删除账户\n"
    "  list                 列出各账户的用户名和难度（不显示密码散列）\n"
    "  -h, --help           显示本说明\n"
    "  --version            显示版本号\n"
    "\n"
    "add 和 passwd 从标准输入读取密码：在终端上不回显，需输入两次；\n"
    "否则读取第一行。密码不能为空，也不能含有空白字符。\n"
    "退出状态：0 成功，1 请求被拒绝或失败，2 用法错误，"
    "3 无法写入标准输出。\n";

struct DefaultAccount {
  const char* username;
  const char* difficulty;
};

const std::vector<DefaultAccount>& DefaultAccounts() {
  static const std::vector<DefaultAccount> kDefaultAccounts = {
      {"张三1", "primary"}, {"张三2", "primary"}, {"张三3", "primary"},
      {"李四1", "junior"},  {"李四2", "junior"},  {"李四3", "junior"},
      {"王五1", "senior"},  {"王五2", "senior"},  {"王五3", "senior"},
  };
  return kDefaultAccounts;
}

// The difficulty name of a valid difficulty code.
std::string DifficultyName(const std::string& code) {
  for (const DifficultyLevel& level : kDifficultyLevels) {
    if (code == level.code) return std::string(level.name);
  }
  return code;
}

int Refuse(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n";
  return kExitRefused;
}

int UsageError(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n\n" << kUsage;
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
  std::cerr << "新密码：" << std::flush;
  bool read = static_cast<bool>(std::getline(std::cin, *first));
  if (read) {
    std::cerr << "再次输入新密码：" << std::flush;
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
      *error = read ? "两次输入的密码不一致，未作改动" : "未能读取密码";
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
    *error = "无法计算密码散列";
    return false;
  }
  return true;
}

// ---- Commands. ----

int Init(const std::string& path) {
  std::string error;
  if (!AccountsFile::CheckAbsent(path, &error)) return Refuse(error);
  AccountsFile file(path);
  if (!file.Parse("# Varneth 账户设置：每行一个账户，依次为用户名、难度代码、"
                  "密码散列。\n# 请用 varneth-accounts 修改。\n",
                  &error)) {
    return Refuse(error);
  }
  std::vector<std::vector<std::string>> rows = {
      {"用户名", "难度代码", "难度", "初始密码"}};
  for (const DefaultAccount& account : DefaultAccounts()) {
    std::string password = MakeInitialPassword();
    std::string hash;
    if (!PasswordHash::Hash(password, &hash)) return Refuse("无法计算密码散列");
    file.Add({account.username, account.difficulty, hash});
    rows.push_back({account.username, account.difficulty,
                    DifficultyName(account.difficulty), password});
  }
  if (!file.Save(false, &error)) return Refuse(error);
  std::cout << "已创建账户设置文件 " << path << "，共 "
            << DefaultAccounts().size() << " 个账户：\n\n";
  PrintTable(rows);
  std::cout << "\n初始密码只显示这一次，请妥善保管并转交各位老师；"
               "可用 varneth-accounts passwd 用户名 修改密码。\n"
            << std::flush;
  if (!std::cout) {
    // Nobody saw the passwords: take the setting back so init can run again.
    unlink(path.c_str());
    return Refuse("无法输出初始密码，已删除刚创建的账户设置文件 " + path);
  }
  return kExitOk;
}

int Add(const std::string& path, const std::string& username,
        const std::string& difficulty) {
  std::string error;
  if (!AccountsFile::IsValidUsername(username, &error)) {
    return Refuse("用户名无效：" + error);
  }
  if (!AccountsFile::IsDifficultyCode(difficulty)) {
    return Refuse("难度代码无效：" + AccountsFile::BadDifficultyReason());
  }
  AccountsFile file(path);
  std::string unused;
  bool creating = AccountsFile::CheckAbsent(path, &unused);
  if (!creating && !file.Load(&error)) return Refuse(error);
  if (file.Find(username) != nullptr) {
    return Refuse("用户 " + username + " 已存在，未作改动");
  }
  std::string hash;
  if (!ReadPasswordHash(&hash, &error)) return Refuse(error);
  file.Add({username, difficulty, hash});
  if (!file.Save(!creating, &error)) return Refuse(error);
  std::cout << "已添加用户 " << username << "（" << difficulty << "，"
            << DifficultyName(difficulty) << "）\n";
  return kExitOk;
}

int Passwd(const std::string& path, const std::string& username) {
  std::string error;
  AccountsFile file(path);
  if (!file.Load(&error)) return Refuse(error);
  if (file.Find(username) == nullptr) return Refuse("没有用户 " + username);
  std::string hash;
  if (!ReadPasswordHash(&hash, &error)) return Refuse(error);
  file.SetPasswordHash(username, hash);
  if (!file.Save(true, &error)) return Refuse(error);
  std::cout << "已修改用户 " << username << " 的密码\n";
  return kExitOk;
}

int Remove(const std::string& path, const std::string& username) {
  std::string error;
  AccountsFile file(path);
  if (!file.Load(&error)) return Refuse(error);
  if (file.Find(username) == nullptr) return Refuse("没有用户 " + username);
  if (file.accounts().size() == 1) {
    return Refuse("不能删除最后一个账户 " + username +
                  "：否则无人能够登录，未作改动");
  }
  file.Remove(username);
  if (!file.Save(true, &error)) return Refuse(error);
  std::cout << "已删除用户 " << username << "\n";
  return kExitOk;
}

int List(const std::string& path) {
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

// The tool proper; main checks its output.
int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) return UsageError("缺少命令");
  const std::string& command = args[0];
  const size_t operands = args.size() - 1;
  const bool help = command == "--help" || command == "-h";
  if (help && operands == 0) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version" && operands == 0) {
    std::cout << kProgram << ' ' << VARNETH_VERSION << '\n';
    return kExitOk;
  }
  if (!PasswordHash::Init()) return Refuse("无法初始化 libsodium");
  const std::string path = AccountsFile::DefaultPath();
  if (command == "init" && operands == 0) return Init(path);
  if (command == "add" && operands == 2) return Add(path, args[1], args[2]);
  if (command == "passwd" && operands == 1) return Passwd(path, args[1]);
  if (command == "remove" && operands == 1) return Remove(path, args[1]);
  if (command == "list" && operands == 0) return List(path);
  for (const char* known : {"--help", "-h", "--version", "init", "add",
                            "passwd", "remove", "list"}) {
    if (command == known) return UsageError(command + " 的参数个数不对");
  }
  return UsageError("未知命令：" + command);
}

}  // namespace

// Output that cannot be written turns a success into a failure (see
// ConsoleOutput).
int main(int argc, char** argv) {
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(kExitOk);
  return ConsoleOutput::Finish(Run(argc, argv));
}
