#include "accounts_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "difficulty_level.h"
#include "env.h"
#include "password_hash.h"

namespace {

constexpr char kDefaultPath[] = "accounts.conf";
constexpr char kPathVariable[] = "VARNETH_ACCOUNTS";
constexpr char kFieldSeparators[] = " \t";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = text.find_first_not_of(kFieldSeparators);
  while (start != std::string::npos) {
    size_t end = text.find_first_of(kFieldSeparators, start);
    fields.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(kFieldSeparators, end);
  }
  return fields;
}

bool IsIgnoredLine(const std::string& text) {
  size_t first = text.find_first_not_of(kFieldSeparators);
  return first == std::string::npos || text[first] == '#';
}

// Decodes the UTF-8 sequence at text[*pos] into *code_point and advances
// *pos past it. False for any byte sequence that is not well-formed UTF-8
// (stray continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
bool DecodeUtf8(const std::string& text, size_t* pos, char32_t* code_point) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    length = 1, value = lead, minimum = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (text.size() - *pos < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[*pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *pos += length;
  *code_point = value;
  return true;
}

// Control characters (C0, DEL, C1) and the Unicode white space characters.
bool IsSpaceOrControl(char32_t c) {
  if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string SystemReason(int error_number) {
  if (error_number == EACCES || error_number == EPERM) return "没有访问权限";
  return std::strerror(error_number);
}

std::string WriteError(const std::string& path, int error_number) {
  return "无法写入账户设置文件 " + path + "：" + SystemReason(error_number);
}

// A bare file name has no parent path, so "accounts.conf" gives "." where "conf/accounts.conf"
// gives "conf".
std::string DirectoryOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

}  // namespace

AccountsFile::AccountsFile(std::string path)
    : AccountsFile(std::move(path), Env::Default()) {}

AccountsFile::AccountsFile(std::string path, Env* env)
    : path_(std::move(path)), env_(env) {}

std::string AccountsFile::DefaultPath() {
  const char* from_environment = std::getenv(kPathVariable);
  // A variable that is set but empty counts as unset, since an empty string names no file.
  return from_environment && *from_environment ? from_environment
                                               : kDefaultPath;
}

bool AccountsFile::CheckAbsent(const std::string& path, std::string* error) {
  Env::FileInfo info;
  Env::Error stat_error;
  if (!Env::Default()->Stat(path, /*follow_links=*/false, &info, &stat_error) &&
      stat_error.number == ENOENT) {
    return true;
  }
  *error = "账户设置文件 " + path + " 已存在，未作改动";
  return false;
}

bool AccountsFile::IsValidUsername(const std::string& username,
                                   std::string* reason) {
  if (username.empty()) {
    *reason = "用户名不能为空";
    return false;
  }
  for (size_t pos = 0; pos < username.size();) {
    char32_t c;
    if (!DecodeUtf8(username, &pos, &c)) {
      *reason = "用户名不是有效的 UTF-8 文本";
      return false;
    }
    if (IsSpaceOrControl(c)) {
      *reason = "用户名不能含有空白或控制字符";
      return false;
    }
  }
  if (username.find_first_of("/\\") != std::string::npos) {
    *reason = "用户名不能含有 / 或 \\";
    return false;
  }
  if (username == "." || username == "..") {
    *reason = "用户名不能是 . 或 ..";
    return false;
  }
  return true;
}

bool AccountsFile::IsDifficultyCode(const std::string& difficulty) {
  for (const DifficultyLevel& level : kDifficultyLevels) {
    if (difficulty == level.code) return true;
  }
  return false;
}

std::string AccountsFile::BadDifficultyReason() {
  return "难度代码应为 primary（小学）、junior（初中）或 senior（高中）";
}

bool AccountsFile::Load(std::string* error) {
  std::string content;
  // When reading fails, Parse is not run and the table keeps what it held before.
  return ReadWhole(&content, error) && Parse(content, error);
}

bool AccountsFile::Parse(const std::string& text, std::string* error) {
  std::vector<Line> lines;
  size_t start = text.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
  for (size_t line_number = 1; start < text.size(); ++line_number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A line may end in CR LF as well as LF.
    size_t length = end - start;
    if (length > 0 && text[end - 1] == '\r') --length;
    Line line;
    if (!ParseLine(text.substr(start, length), line_number, &line, error)) {
      return false;
    }
    if (line.is_account) {
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].is_account &&
            lines[i].account.username == line.account.username) {
          *error = LineError(line_number,
                             "用户名“" + line.account.username + "”重复：第 " +
                                 std::to_string(i + 1) + " 行已有此用户");
          return false;
        }
      }
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  lines_ = std::move(lines);
  return true;
}

bool AccountsFile::ParseLine(const std::string& text, size_t line_number,
                             Line* line, std::string* error) const {
  if (IsIgnoredLine(text)) {
    line->text = text;
    return true;
  }
  std::vector<std::string> fields = SplitFields(text);
  if (fields.size() != 3) {
    *error = LineError(
        line_number,
        "应有三个字段（用户名、难度代码、密码散列，以空格或制表符分隔），"
        "此行有 " +
            std::to_string(fields.size()) + " 个");
    return false;
  }
  std::string reason;
  if (!IsValidUsername(fields[0], &reason)) {
    *error = LineError(line_number, reason);
    return false;
  }
  if (!IsDifficultyCode(fields[1])) {
    *error = LineError(line_number, BadDifficultyReason());
    return false;
  }
  if (!PasswordHash::IsWellFormed(fields[2])) {
    *error = LineError(line_number,
                       "密码散列无法识别，应为 varneth-accounts 写入的 "
                       "Argon2 散列");
    return false;
  }
  line->is_account = true;
  line->account = {fields[0], fields[1], fields[2]};
  return true;
}

std::string AccountsFile::LineError(size_t line_number,
                                    const std::string& what) const {
  return "账户设置文件 " + path_ + " 第 " + std::to_string(line_number) +
         " 行：" + what;
}

bool AccountsFile::CheckHasAccounts(std::string* error) const {
  for (const Line& line : lines_) {
    if (line.is_account) return true;
  }
  *error = "账户设置文件 " + path_ +
           " 中没有任何账户，无人能够登录；请用 varneth-accounts add "
           "用户名 难度代码 添加账户";
  return false;
}

bool AccountsFile::ReadWhole(std::string* content, std::string* error) const {
  const std::string unreadable = "无法读取账户设置文件 " + path_ + "：";
  // The layer reads regular files only and never waits on a named pipe.
  Env::Error read_error;
  if (env_->ReadFile(path_, content, &read_error)) return true;
  content->clear();
  if (read_error.step == Env::Step::kOpen && read_error.number == ENOENT) {
    *error = "找不到账户设置文件 " + path_ +
             "；请先运行 varneth-accounts init 创建它（会显示各账户的初始"
             "密码）";
  } else if (read_error.step == Env::Step::kNotRegularFile) {
    *error =
        unreadable + (read_error.number == EISDIR ? "这是一个目录，不是文件"
                                                  : "这不是普通文件");
  } else {
    *error = unreadable + SystemReason(read_error.number);
  }
  return false;
}

std::vector<AccountsFile::Account> AccountsFile::accounts() const {
  std::vector<Account> accounts;
  for (const Line& line : lines_) {
    if (line.is_account) accounts.push_back(line.account);
  }
  return accounts;
}

const AccountsFile::Account* AccountsFile::Find(
    const std::string& username) const {
  for (const Line& line : lines_) {
    if (line.is_account && line.account.username == username) {
      return &line.account;
    }
  }
  return nullptr;
}

bool AccountsFile::Add(const Account& account) {
  if (Find(account.username) != nullptr) return false;
  Line line;
  line.is_account = true;
  line.account = account;
  lines_.push_back(std::move(line));
  return true;
}

bool AccountsFile::Remove(const std::string& username) {
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->is_account && it->account.username == username) {
      lines_.erase(it);
      return true;
    }
  }
  return false;
}

bool AccountsFile::SetPasswordHash(const std::string& username,
                                   const std::string& hash) {
  for (Line& line : lines_) {
    if (line.is_account && line.account.username == username) {
      line.account.password_hash = hash;
      return true;
    }
  }
  return false;
}

// Every line ends in a single line feed. A byte order mark, CR LF endings or a missing last line
// feed in the file read are therefore not reproduced.
std::string AccountsFile::Serialise() const {
  std::string content;
  for (const Line& line : lines_) {
    if (line.is_account) {
      content += line.account.username + " " + line.account.difficulty + " " +
                 line.account.password_hash;
    } else {
      content += line.text;
    }
    content += '\n';
  }
  return content;
}

bool AccountsFile::Save(bool replace, std::string* error) const {
  Env::WriteOptions options;
  options.replace = replace;
  options.mode = 0600;
  options.mode_ignores_umask = true;
  options.keep_attributes = true;
  options.follow_symlink = true;
  Env::Error write_error;
  if (env_->WriteFileAtomically(path_, Serialise(), options, &write_error)) {
    return true;
  }
  switch (write_error.step) {
    case Env::Step::kOpen:
    case Env::Step::kCreateTemporary:
      *error = "无法在 " + DirectoryOf(path_) + " 中创建临时文件：" +
               SystemReason(write_error.number);
      break;
    case Env::Step::kPublish:
      if (!replace && write_error.number == EEXIST) {
        CheckAbsent(path_, error);
        break;
      }
      [[fallthrough]];
    default:
      *error = WriteError(path_, write_error.number);
  }
  return false;
}
