#ifndef ACCOUNTS_ACCOUNTS_FILE_H_
#define ACCOUNTS_ACCOUNTS_FILE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/env.h"

// The accounts setting as a file: one account per line (user name,
// difficulty code, password hash, separated by blanks or tabs), blank lines
// and '#' comment lines kept as they stand. Loading checks every line (and
// that no two names are the same, share a teacher directory or look alike)
// and either takes the whole file or nothing, in time linear in its size;
// every message names the file and the line. Saving replaces the file
// atomically with mode 0600, so a crash leaves the old or the new setting,
// never a mix. Never copied.
class AccountsFile {
 public:
  struct Account {
    std::string username;
    std::string difficulty;  // "primary", "junior" or "senior"
    std::string password_hash;

    friend bool operator==(const Account&, const Account&) = default;
  };

  explicit AccountsFile(std::string path);
  // Reads and writes through `env`, which must outlive this object.
  AccountsFile(std::string path, Env* env);
  // Releases the lock, if held.
  ~AccountsFile();

  // The setting's location: $VARNETH_ACCOUNTS when set and non-empty, else
  // "accounts.conf" in the current working directory.
  static std::string DefaultPath();
  // True when nothing (not even a dangling link) exists at `path`;
  // otherwise *error says the setting exists and is left alone.
  static bool CheckAbsent(const std::string& path, std::string* error);
  // As above, looking through `env`.
  static bool CheckAbsent(const std::string& path, Env* env,
                          std::string* error);

  // True when `username` may name an account: non-empty, of characters that
  // UsernameText::CheckCharacters accepts (valid UTF-8; no whitespace,
  // control, invisible or blank-looking character), without '/' or '\', not
  // "." or "..", and with a teacher directory name that fits in a directory
  // entry (255 bytes). Otherwise *reason says what is wrong.
  static bool IsValidUsername(const std::string& username, std::string* reason);
  static bool IsDifficultyCode(const std::string& difficulty);
  // What is wrong with a difficulty code that IsDifficultyCode refuses.
  static std::string BadDifficultyReason();

  // True when `hash` may stand in the setting: an Argon2 hash whose memory
  // and pass limits stay within PasswordHash::kMaxMemoryKib and kMaxPasses.
  // Otherwise *reason says what is wrong.
  static bool CheckHash(const std::string& hash, std::string* reason);

  // Takes an exclusive lock on the setting, waiting while another change
  // holds it, so that a change can read, change and write the setting
  // without losing a change made meanwhile. The lock is on the file itself
  // (no lock file) and follows the setting when a change replaces it; it is
  // held until Unlock() or destruction. False, with the reason in *error,
  // when the setting cannot be opened (also when it does not exist).
  bool Lock(std::string* error);
  void Unlock();

  // Reads and checks the whole file. On success the file's lines replace the
  // held ones; on failure nothing changes and *error says which file, which
  // line and what is wrong (for a missing file: the command that makes it).
  // A file of more than 64 MiB, or an endless one, is refused without being
  // read further.
  bool Load(std::string* error);
  // As Load, for `text` as the content of this file.
  bool Parse(const std::string& text, std::string* error);
  // False, with the reason in *error, when no account is held: a setting
  // without accounts lets nobody log in.
  bool CheckHasAccounts(std::string* error) const;

  // The accounts in file order.
  std::vector<Account> accounts() const;
  size_t accounts_count() const { return index_.size(); }
  // Hands every account to `take` in file order, to be moved from; nothing
  // is held afterwards.
  void TakeAccounts(const std::function<void(Account&& account)>& take);
  // The account named `username`, or null. Valid until the next change.
  const Account* Find(const std::string& username) const;
  // Another account whose papers would go to the same teacher directory as
  // `username`'s (as "zhangsan1" beside 张三1), or null.
  const Account* FindSameDirectory(const std::string& username) const;
  // Another account whose name looks like `username` (equal confusable
  // skeletons, see UsernameText), or null. An account of that very name
  // counts. REQUIRES: IsValidUsername(username).
  const Account* FindConfusable(const std::string& username) const;
  // Appends `account`; false, changing nothing, when the setting could not
  // hold it beside the others: its user name is taken, looks like another
  // (FindConfusable), or names another account's teacher directory
  // (FindSameDirectory).
  bool Add(const Account& account);
  // False when there is no such account.
  bool Remove(const std::string& username);
  bool SetPasswordHash(const std::string& username, const std::string& hash);
  // False when there is no such account. REQUIRES: IsDifficultyCode.
  bool SetDifficulty(const std::string& username,
                     const std::string& difficulty);

  // The held lines as file content: comments and blank lines verbatim,
  // accounts as "name code hash", each line ending in "\n".
  std::string Serialise() const;
  // Writes Serialise() atomically as the setting: a temporary file beside
  // it, every write checked, flushed to disk, moved to the setting's name,
  // the directory flushed. A setting that is a symbolic link stays one: the
  // file it leads to gets the change, in its own directory, and keeps its
  // owner, group and mode; a new setting gets mode 0600. With `replace`
  // false an existing setting is never replaced. A path that ends in "/"
  // is never written. False, with the reason in
  // *error, on any failure; the setting on disk is then as it was.
  bool Save(bool replace, std::string* error) const;

  const std::string& path() const { return path_; }

 private:
  // One line of the file: an account, or a comment or blank line (`text`).
  struct Line {
    bool is_account = false;
    Account account;
    std::string text;
  };

  // The accounts among a list of lines by one key, the user name or its
  // confusable skeleton: an open-addressing table of their positions and
  // key hashes, which for a large setting allocates a few times instead of
  // once per account. A line is looked at only where the hashes agree, so a
  // skeleton is made afresh only then. The lines are passed to every
  // operation; positions stay valid until the lines before them change.
  class NameIndex {
   public:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    enum class Key { kUsername, kSkeleton };

    NameIndex() = default;
    explicit NameIndex(Key key) : key_(key) {}
    NameIndex(NameIndex&&) = default;
    NameIndex& operator=(NameIndex&&) = default;

    // Makes room for `count` names without growing.
    void Reserve(size_t count);
    // The position in `lines` of the account whose key is `name`, or kNone.
    size_t Find(const std::vector<Line>& lines, std::string_view name) const;
    // Enters the account at `position` of `lines`. False, with the position
    // of the account of that key in *existing, when the key is taken.
    bool Insert(const std::vector<Line>& lines, size_t position,
                size_t* existing);
    // Enters every account of `lines` afresh.
    void Rebuild(const std::vector<Line>& lines);
    void Clear();
    size_t size() const { return count_; }

   private:
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;

    // The key of the account `line`, kept in *storage where it is made
    // afresh (a skeleton); whether it is `key`.
    std::string_view KeyOf(const Line& line, std::string* storage) const;
    bool HasKey(const Line& line, std::string_view key) const;
    static std::uint64_t HashOf(std::string_view name);
    static size_t PositionIn(std::uint64_t entry) {
      return static_cast<size_t>((entry & 0xFFFFFFFF) - 1);
    }
    // The slot that holds `name`, whose HashOf is `hash`, or else the empty
    // slot where it belongs.
    size_t SlotOf(const std::vector<Line>& lines, std::string_view name,
                  std::uint64_t hash) const;
    void Grow(const std::vector<Line>& lines, size_t count);

    Key key_ = Key::kUsername;
    // The upper 32 bits of the key's hash, then position + 1; 0 for an
    // empty slot.
    std::vector<std::uint64_t> slots_;
    size_t count_ = 0;
  };

  AccountsFile(const AccountsFile&) = delete;
  AccountsFile& operator=(const AccountsFile&) = delete;

  std::string LineError(size_t line_number, const std::string& what) const;
  bool ParseLine(std::string_view text, size_t line_number, Line* line,
                 std::string* error) const;
  // Enters the account last in `lines`, read at `line_number`, into *names
  // and *skeletons after checking it against the names, look-alikes and
  // teacher directories of the accounts before it.
  bool AddToIndex(const std::vector<Line>& lines, size_t line_number,
                  NameIndex* names, NameIndex* skeletons,
                  std::string* error) const;
  // The position in `lines` of another account with `username`'s teacher
  // directory, or NameIndex::kNone.
  static size_t FindSameDirectoryIn(const std::vector<Line>& lines,
                                    const NameIndex& index,
                                    const std::string& username);
  bool ReadWhole(std::string* content, std::string* error) const;

  std::string path_;
  Env* env_;
  int lock_fd_ = -1;  // held by Lock()
  std::vector<Line> lines_;
  NameIndex index_;  // the accounts of lines_
  NameIndex skeleton_index_{NameIndex::Key::kSkeleton};
};

#endif  // ACCOUNTS_ACCOUNTS_FILE_H_
