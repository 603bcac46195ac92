#include "accounts/accounts_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "accounts/default_accounts.h"
#include "accounts/difficulty_level.h"
#include "accounts/password_hash.h"
#include "accounts/username_text.h"
#include "os/env.h"

namespace {

// ---- Messages about the setting's content. ----
constexpr std::string_view kLineAt = " 第 ";
constexpr std::string_view kLineColon = " 行：";
constexpr std::string_view kFieldCount =
    "应有三个字段（用户名、难度代码、密码散列，以空格或制表符分隔），此行有 ";
constexpr std::string_view kFieldCountAfter = " 个";
constexpr std::string_view kEmptyName = "用户名不能为空";
constexpr std::string_view kSlash = "用户名不能含有 / 或 \\";
constexpr std::string_view kDots = "用户名不能是 . 或 ..";
constexpr std::string_view kNameTooLong = "用户名太长：作为试卷目录名至多 ";
constexpr std::string_view kNameTooLongAfter = " 字节，此名有 ";
constexpr std::string_view kBytes = " 字节";
constexpr std::string_view kBadCode =
    "难度代码应为 primary（小学）、junior（初中）或 senior（高中）";
constexpr std::string_view kBadHash =
    "密码散列无法识别，应为 varneth-accounts 写入的 Argon2 散列";
constexpr std::string_view kHashTooCostly =
    "密码散列要求的计算量超出上限（内存 m 至多 ";
constexpr std::string_view kHashTooCostlyPasses = " KiB，遍数 t 至多 ";
constexpr std::string_view kHashTooCostlyLine = "），此散列为 m=";
constexpr std::string_view kHashTooCostlyAfter =
    "，请用 varneth-accounts passwd 重设密码";
constexpr std::string_view kDuplicateBefore = "用户名“";
constexpr std::string_view kDuplicateMiddle = "”重复：第 ";
constexpr std::string_view kDuplicateAfter = " 行已有此用户";
constexpr std::string_view kSameDirectoryMiddle = "”与第 ";
constexpr std::string_view kSameDirectoryOther = " 行的“";
constexpr std::string_view kSameDirectoryAfter = "”使用同一试卷目录 exams/";
constexpr std::string_view kLooksAlikeAfter = "”字形相同或相近，容易混淆";
constexpr std::string_view kSettingOf = "账户设置文件 ";
constexpr std::string_view kNoAccounts =
    " 中没有任何账户，无人能够登录；请用 varneth-accounts add "
    "用户名 难度代码 添加账户";
constexpr std::string_view kExists = " 已存在，未作改动";
constexpr std::string_view kCannotLock = "无法锁定账户设置文件 ";

// ---- Messages about reading and writing the setting. ----
constexpr std::string_view kNotFound = "找不到账户设置文件 ";
constexpr std::string_view kNotFoundAfter =
    "；请先运行 varneth-accounts init 创建它（会显示各账户的初始密码）";
constexpr std::string_view kCannotRead = "无法读取账户设置文件 ";
constexpr std::string_view kIsDirectory = "这是一个目录，不是文件";
constexpr std::string_view kNotRegular = "这不是普通文件";
constexpr std::string_view kTooLarge =
    "文件超过 64 MiB，不是账户设置（也许名字指向了别的文件）";
constexpr std::string_view kCannotWrite = "无法写入账户设置文件 ";
constexpr std::string_view kNoTemporaryIn = "无法在 ";
constexpr std::string_view kNoTemporaryAfter = " 中创建临时文件：";
constexpr std::string_view kReasonColon = "：";
constexpr std::string_view kNoPermission = "没有访问权限";
constexpr std::string_view kTrailingSlash =
    "文件名以 / 结尾，指的是目录而不是文件";
constexpr std::string_view kMountPoint =
    "它是单独挂载的文件（如容器的文件卷），无法原子替换；"
    "请改为挂载它所在的目录";

// The most a setting may hold: room for far more accounts than a school
// has, and a bound on what reading a file in its place (a huge or endless
// one such as /proc/self/pagemap) may take.
constexpr std::size_t kMaxSettingBytes = std::size_t{64} << 20;
// Room beyond a file's size for the read that finds its end, so that one
// read of the size the file claims, and one that finds it grown, fit.
constexpr std::size_t kReadSlack = 4096;

// The longest name a directory entry can hold (NAME_MAX on Linux).
constexpr size_t kMaxDirectoryNameBytes = 255;

constexpr char kDefaultPath[] = "accounts.conf";
constexpr char kPathVariable[] = "VARNETH_ACCOUNTS";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsFieldSeparator(char c) { return c == ' ' || c == '\t'; }

// Reads the open regular file `fd` into *content, up to kMaxSettingBytes;
// *too_large when it holds more (or says it does).
bool ReadAtMost(Env* env, int fd, const Env::FileInfo& info,
                std::string* content, bool* too_large, Env::Error* error) {
  const auto size = static_cast<std::uint64_t>(info.identity.size);
  *too_large = size > kMaxSettingBytes;
  if (*too_large) return true;
  content->resize(static_cast<std::size_t>(size) + kReadSlack);
  std::size_t filled = 0;
  for (;;) {
    if (filled == content->size()) {
      if (filled > kMaxSettingBytes) break;
      content->resize(std::min(filled * 2, kMaxSettingBytes + kReadSlack));
    }
    std::size_t got;
    if (!env->Read(fd, content->data() + filled, content->size() - filled, &got,
                   error)) {
      return false;
    }
    if (got == 0) break;
    filled += got;
  }
  *too_large = filled > kMaxSettingBytes;
  content->resize(*too_large ? 0 : filled);
  return true;
}

// Reads the regular file `path` into *content as Env::ReadFile does
// (without waiting on a FIFO; kNotRegularFile with EISDIR or EINVAL for
// what is not a regular file), but never more than kMaxSettingBytes:
// *too_large says the file holds more, and nothing is kept of it.
bool ReadSettingFile(Env* env, const std::string& path, std::string* content,
                     bool* too_large, Env::Error* error) {
  content->clear();
  *too_large = false;
  int fd;
  if (!env->OpenForReading(path, &fd, error)) {
    error->step = Env::Step::kOpen;
    return false;
  }
  Env::FileInfo info;
  bool read = env->StatFd(fd, &info, error);
  if (read && info.type != Env::EntryType::kRegular) {
    error->step = Env::Step::kNotRegularFile;
    error->number = info.type == Env::EntryType::kDirectory ? EISDIR : EINVAL;
    read = false;
  }
  read = read && ReadAtMost(env, fd, info, content, too_large, error);
  Env::Error unused;
  env->Close(fd, &unused);
  return read;
}

// The fields of a line as views into it, at most `kMaxKept`; the result
// says how many there are in all.
constexpr size_t kMaxKept = 3;
size_t SplitFields(std::string_view text, std::string_view* fields) {
  size_t count = 0;
  size_t pos = 0;
  for (;;) {
    while (pos < text.size() && IsFieldSeparator(text[pos])) ++pos;
    if (pos == text.size()) return count;
    const size_t start = pos;
    while (pos < text.size() && !IsFieldSeparator(text[pos])) ++pos;
    if (count < kMaxKept) fields[count] = text.substr(start, pos - start);
    ++count;
  }
}

bool IsIgnoredLine(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsFieldSeparator(text[first])) ++first;
  return first == text.size() || text[first] == '#';
}

// The lines of `text` from `start` on that may hold an account: those that
// are neither blank nor a comment.
size_t CountAccountLines(const std::string& text, size_t start) {
  size_t count = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!IsIgnoredLine(std::string_view(text).substr(start, end - start))) {
      ++count;
    }
    start = end + 1;
  }
  return count;
}

std::string SystemReason(int error_number) {
  if (error_number == EACCES || error_number == EPERM) {
    return std::string(kNoPermission);
  }
  return std::strerror(error_number);
}

std::string WriteError(const std::string& path, int error_number) {
  return std::string(kCannotWrite) + path + std::string(kReasonColon) +
         SystemReason(error_number);
}

std::string DirectoryOf(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// The name of the teacher directory under "exams" that `username`'s papers
// go to: the paper store's pinyin name for a default account, else the name.
std::string_view TeacherDirectoryName(const std::string& username) {
  const DefaultAccount* account = FindDefaultAccount(username);
  return account != nullptr ? account->directory_name : username;
}

}  // namespace

AccountsFile::AccountsFile(std::string path)
    : AccountsFile(std::move(path), Env::Default()) {}

AccountsFile::AccountsFile(std::string path, Env* env)
    : path_(std::move(path)), env_(env) {}

AccountsFile::~AccountsFile() { Unlock(); }

bool AccountsFile::Lock(std::string* error) {
  if (lock_fd_ >= 0) return true;
  Env::Error failure;
  if (!env_->LockFile(path_, &lock_fd_, &failure)) {
    lock_fd_ = -1;
    *error = std::string(kCannotLock) + path_ + std::string(kReasonColon) +
             SystemReason(failure.number);
    return false;
  }
  return true;
}

void AccountsFile::Unlock() {
  if (lock_fd_ < 0) return;
  env_->UnlockFile(lock_fd_);
  lock_fd_ = -1;
}

std::string AccountsFile::DefaultPath() {
  const char* from_environment = std::getenv(kPathVariable);
  return from_environment && *from_environment ? from_environment
                                               : kDefaultPath;
}

bool AccountsFile::CheckAbsent(const std::string& path, std::string* error) {
  return CheckAbsent(path, Env::Default(), error);
}

bool AccountsFile::CheckAbsent(const std::string& path, Env* env,
                               std::string* error) {
  Env::FileInfo info;
  Env::Error stat_error;
  if (!env->Stat(path, /*follow_links=*/false, &info, &stat_error) &&
      stat_error.number == ENOENT) {
    return true;
  }
  *error = std::string(kSettingOf) + path + std::string(kExists);
  return false;
}

bool AccountsFile::IsValidUsername(const std::string& username,
                                   std::string* reason) {
  if (username.empty()) {
    *reason = kEmptyName;
    return false;
  }
  if (!UsernameText::CheckCharacters(username, reason)) return false;
  if (username.find_first_of("/\\") != std::string::npos) {
    *reason = kSlash;
    return false;
  }
  if (username == "." || username == "..") {
    *reason = kDots;
    return false;
  }
  const size_t directory_bytes = TeacherDirectoryName(username).size();
  if (directory_bytes > kMaxDirectoryNameBytes) {
    *reason = std::string(kNameTooLong) +
              std::to_string(kMaxDirectoryNameBytes) +
              std::string(kNameTooLongAfter) + std::to_string(directory_bytes) +
              std::string(kBytes);
    return false;
  }
  return true;
}

bool AccountsFile::IsDifficultyCode(const std::string& difficulty) {
  return FindLevelByCode(difficulty) != nullptr;
}

std::string AccountsFile::BadDifficultyReason() {
  return std::string(kBadCode);
}

bool AccountsFile::Load(std::string* error) {
  std::string content;
  return ReadWhole(&content, error) && Parse(content, error);
}

bool AccountsFile::Parse(const std::string& text, std::string* error) {
  // Room for every account line, and for a run of other lines between each
  // two (a run is held as one line), up front: no copying as the table
  // grows, and no room for lines that hold no account.
  const size_t start_of_text = text.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
  const size_t account_lines = CountAccountLines(text, start_of_text);
  std::vector<Line> lines;
  lines.reserve(2 * account_lines + 1);
  NameIndex index;
  index.Reserve(account_lines);
  NameIndex skeletons(NameIndex::Key::kSkeleton);
  skeletons.Reserve(account_lines);
  size_t start = start_of_text;
  for (size_t line_number = 1; start < text.size(); ++line_number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // A line may end in CR LF as well as LF.
    size_t length = end - start;
    if (length > 0 && text[end - 1] == '\r') --length;
    Line line;
    if (!ParseLine(std::string_view(text).substr(start, length), line_number,
                   &line, error)) {
      return false;
    }
    // Lines that hold no account, one after another, are kept as one, so
    // that a file of blank lines takes no more memory than its text.
    if (!line.is_account && !lines.empty() && !lines.back().is_account) {
      lines.back().text += '\n';
      lines.back().text += line.text;
      start = end + 1;
      continue;
    }
    lines.push_back(std::move(line));
    if (lines.back().is_account &&
        !AddToIndex(lines, line_number, &index, &skeletons, error)) {
      return false;
    }
    start = end + 1;
  }
  lines_ = std::move(lines);
  index_ = std::move(index);
  skeleton_index_ = std::move(skeletons);
  return true;
}

bool AccountsFile::AddToIndex(const std::vector<Line>& lines,
                              size_t line_number, NameIndex* names,
                              NameIndex* skeletons, std::string* error) const {
  const std::string& username = lines.back().account.username;
  size_t same;
  if (!names->Insert(lines, lines.size() - 1, &same)) {
    *error = LineError(line_number, std::string(kDuplicateBefore) + username +
                                        std::string(kDuplicateMiddle) +
                                        std::to_string(same + 1) +
                                        std::string(kDuplicateAfter));
    return false;
  }
  const size_t other = FindSameDirectoryIn(lines, *names, username);
  if (other != NameIndex::kNone) {
    *error = LineError(
        line_number,
        std::string(kDuplicateBefore) + username +
            std::string(kSameDirectoryMiddle) + std::to_string(other + 1) +
            std::string(kSameDirectoryOther) + lines[other].account.username +
            std::string(kSameDirectoryAfter) +
            std::string(TeacherDirectoryName(username)));
    return false;
  }
  if (!skeletons->Insert(lines, lines.size() - 1, &same)) {
    *error = LineError(line_number, std::string(kDuplicateBefore) + username +
                                        std::string(kSameDirectoryMiddle) +
                                        std::to_string(same + 1) +
                                        std::string(kSameDirectoryOther) +
                                        lines[same].account.username +
                                        std::string(kLooksAlikeAfter));
    return false;
  }
  return true;
}

size_t AccountsFile::FindSameDirectoryIn(const std::vector<Line>& lines,
                                         const NameIndex& index,
                                         const std::string& username) {
  // Names other than the default accounts' are their own directory names,
  // so two accounts can share a directory only when one of them is a
  // default account and the other is named as its directory.
  const std::string_view directory = TeacherDirectoryName(username);
  std::string_view other_name;
  if (directory != username) {
    other_name = directory;  // 张三1 beside an account named "zhangsan1"
  } else {
    for (const DefaultAccount& account : kDefaultAccounts) {
      if (account.directory_name == username) other_name = account.username;
    }
  }
  if (other_name.empty()) return NameIndex::kNone;
  return index.Find(lines, other_name);
}

void AccountsFile::NameIndex::Reserve(size_t count) {
  if (count * 2 > slots_.size()) {
    slots_.assign(std::max<size_t>(16, std::bit_ceil(count * 2)), 0);
    count_ = 0;
  }
}

std::string_view AccountsFile::NameIndex::KeyOf(const Line& line,
                                                std::string* storage) const {
  if (key_ == Key::kUsername) return line.account.username;
  *storage = UsernameText::Skeleton(line.account.username);
  return *storage;
}

bool AccountsFile::NameIndex::HasKey(const Line& line,
                                     std::string_view key) const {
  return key_ == Key::kUsername
             ? line.account.username == key
             : UsernameText::Skeleton(line.account.username) == key;
}

std::uint64_t AccountsFile::NameIndex::HashOf(std::string_view name) {
  return std::hash<std::string_view>()(name);
}

size_t AccountsFile::NameIndex::SlotOf(const std::vector<Line>& lines,
                                       std::string_view name,
                                       std::uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash >> 32;
  size_t slot = hash & mask;
  // A slot of another tag holds another key: no need to look at its line.
  while (slots_[slot] != 0 &&
         (slots_[slot] >> 32 != tag ||
          !HasKey(lines[PositionIn(slots_[slot])], name))) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

size_t AccountsFile::NameIndex::Find(const std::vector<Line>& lines,
                                     std::string_view name) const {
  if (slots_.empty()) return kNone;
  const std::uint64_t entry = slots_[SlotOf(lines, name, HashOf(name))];
  return entry != 0 ? PositionIn(entry) : kNone;
}

bool AccountsFile::NameIndex::Insert(const std::vector<Line>& lines,
                                     size_t position, size_t* existing) {
  if ((count_ + 1) * 2 > slots_.size()) Grow(lines, count_ + 1);
  std::string storage;
  const std::string_view key = KeyOf(lines[position], &storage);
  const std::uint64_t hash = HashOf(key);
  const size_t slot = SlotOf(lines, key, hash);
  if (slots_[slot] != 0) {
    *existing = PositionIn(slots_[slot]);
    return false;
  }
  slots_[slot] = (hash >> 32 << 32) | (position + 1);
  ++count_;
  return true;
}

void AccountsFile::NameIndex::Grow(const std::vector<Line>& lines,
                                   size_t count) {
  std::vector<std::uint64_t> old_slots;
  old_slots.swap(slots_);
  slots_.assign(std::max<size_t>(16, std::bit_ceil(count * 4)), 0);
  for (std::uint64_t entry : old_slots) {
    if (entry != 0) {
      std::string storage;
      const std::string_view key = KeyOf(lines[PositionIn(entry)], &storage);
      slots_[SlotOf(lines, key, HashOf(key))] = entry;
    }
  }
}

void AccountsFile::NameIndex::Rebuild(const std::vector<Line>& lines) {
  Clear();
  size_t unused;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].is_account) Insert(lines, i, &unused);
  }
}

void AccountsFile::NameIndex::Clear() {
  slots_.clear();
  count_ = 0;
}

bool AccountsFile::ParseLine(std::string_view text, size_t line_number,
                             Line* line, std::string* error) const {
  if (IsIgnoredLine(text)) {
    line->text = text;
    return true;
  }
  std::string_view views[kMaxKept];
  const size_t count = SplitFields(text, views);
  if (count != kMaxKept) {
    *error = LineError(line_number, std::string(kFieldCount) +
                                        std::to_string(count) +
                                        std::string(kFieldCountAfter));
    return false;
  }
  std::string fields[kMaxKept] = {std::string(views[0]), std::string(views[1]),
                                  std::string(views[2])};
  std::string reason;
  if (!IsValidUsername(fields[0], &reason)) {
    *error = LineError(line_number, reason);
    return false;
  }
  if (!IsDifficultyCode(fields[1])) {
    *error = LineError(line_number, BadDifficultyReason());
    return false;
  }
  if (!CheckHash(fields[2], &reason)) {
    *error = LineError(line_number, reason);
    return false;
  }
  line->is_account = true;
  line->account = {std::move(fields[0]), std::move(fields[1]),
                   std::move(fields[2])};
  return true;
}

bool AccountsFile::CheckHash(const std::string& hash, std::string* reason) {
  PasswordHash::Limits limits;
  if (!PasswordHash::IsWellFormed(hash) ||
      !PasswordHash::ReadLimits(hash, &limits)) {
    *reason = kBadHash;
    return false;
  }
  if (limits.memory_kib > PasswordHash::kMaxMemoryKib ||
      limits.passes > PasswordHash::kMaxPasses) {
    *reason = std::string(kHashTooCostly) +
              std::to_string(PasswordHash::kMaxMemoryKib) +
              std::string(kHashTooCostlyPasses) +
              std::to_string(PasswordHash::kMaxPasses) +
              std::string(kHashTooCostlyLine) +
              std::to_string(limits.memory_kib) +
              ",t=" + std::to_string(limits.passes) +
              std::string(kHashTooCostlyAfter);
    return false;
  }
  return true;
}

std::string AccountsFile::LineError(size_t line_number,
                                    const std::string& what) const {
  return std::string(kSettingOf) + path_ + std::string(kLineAt) +
         std::to_string(line_number) + std::string(kLineColon) + what;
}

bool AccountsFile::CheckHasAccounts(std::string* error) const {
  if (index_.size() != 0) return true;
  *error = std::string(kSettingOf) + path_ + std::string(kNoAccounts);
  return false;
}

bool AccountsFile::ReadWhole(std::string* content, std::string* error) const {
  const std::string unreadable =
      std::string(kCannotRead) + path_ + std::string(kReasonColon);
  // Reads regular files only, never waits on a named pipe and never takes
  // more than a setting can be.
  Env::Error read_error;
  bool too_large = false;
  if (ReadSettingFile(env_, path_, content, &too_large, &read_error)) {
    if (!too_large) return true;
    *error = unreadable + std::string(kTooLarge);
    return false;
  }
  content->clear();
  if (read_error.step == Env::Step::kOpen && read_error.number == ENOENT) {
    *error = std::string(kNotFound) + path_ + std::string(kNotFoundAfter);
  } else if (read_error.step == Env::Step::kNotRegularFile) {
    *error =
        unreadable +
        std::string(read_error.number == EISDIR ? kIsDirectory : kNotRegular);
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
  const size_t position = index_.Find(lines_, username);
  return position != NameIndex::kNone ? &lines_[position].account : nullptr;
}

const AccountsFile::Account* AccountsFile::FindSameDirectory(
    const std::string& username) const {
  const size_t other = FindSameDirectoryIn(lines_, index_, username);
  return other != NameIndex::kNone ? &lines_[other].account : nullptr;
}

const AccountsFile::Account* AccountsFile::FindConfusable(
    const std::string& username) const {
  const size_t other =
      skeleton_index_.Find(lines_, UsernameText::Skeleton(username));
  return other != NameIndex::kNone ? &lines_[other].account : nullptr;
}

void AccountsFile::TakeAccounts(
    const std::function<void(Account&& account)>& take) {
  index_.Clear();
  skeleton_index_.Clear();
  for (Line& line : lines_) {
    if (line.is_account) take(std::move(line.account));
  }
  lines_.clear();
}

bool AccountsFile::Add(const Account& account) {
  if (Find(account.username) != nullptr ||
      FindConfusable(account.username) != nullptr ||
      FindSameDirectory(account.username) != nullptr) {
    return false;
  }
  Line line;
  line.is_account = true;
  line.account = account;
  lines_.push_back(std::move(line));
  size_t unused;
  index_.Insert(lines_, lines_.size() - 1, &unused);
  skeleton_index_.Insert(lines_, lines_.size() - 1, &unused);
  return true;
}

bool AccountsFile::Remove(const std::string& username) {
  const size_t position = index_.Find(lines_, username);
  if (position == NameIndex::kNone) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(position));
  index_.Rebuild(lines_);
  skeleton_index_.Rebuild(lines_);
  return true;
}

bool AccountsFile::SetPasswordHash(const std::string& username,
                                   const std::string& hash) {
  const size_t position = index_.Find(lines_, username);
  if (position == NameIndex::kNone) return false;
  lines_[position].account.password_hash = hash;
  return true;
}

bool AccountsFile::SetDifficulty(const std::string& username,
                                 const std::string& difficulty) {
  const size_t position = index_.Find(lines_, username);
  if (position == NameIndex::kNone) return false;
  lines_[position].account.difficulty = difficulty;
  return true;
}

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
  // The layer would write the name without its slash, where nothing looks
  // for the setting by this name.
  if (path_.ends_with('/')) {
    *error = std::string(kCannotWrite) + path_ + std::string(kReasonColon) +
             std::string(kTrailingSlash);
    return false;
  }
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
      *error = std::string(kNoTemporaryIn) + DirectoryOf(path_) +
               std::string(kNoTemporaryAfter) +
               SystemReason(write_error.number);
      break;
    case Env::Step::kPublish:
      if (!replace && write_error.number == EEXIST) {
        CheckAbsent(path_, error);
        break;
      }
      // A rename onto a mount point fails so.
      if (write_error.number == EBUSY) {
        *error = std::string(kCannotWrite) + path_ + std::string(kReasonColon) +
                 std::string(kMountPoint);
        break;
      }
      [[fallthrough]];
    default:
      *error = WriteError(path_, write_error.number);
  }
  return false;
}
