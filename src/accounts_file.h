#ifndef ACCOUNTS_FILE_H_
#define ACCOUNTS_FILE_H_

#include <string>
#include <vector>

#include "env.h"

// The accounts setting as a file: one account per line (user name,
// difficulty code, password hash, separated by blanks or tabs), blank lines
// and '#' comment lines kept as they stand. Loading checks every line and
// either takes the whole file or nothing; every message names the file and
// the line. Saving replaces the file atomically with mode 0600, so a crash
// leaves the old or the new setting, never a mix. Never copied.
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

  // The setting's location: $VARNETH_ACCOUNTS when set and non-empty, else
  // "accounts.conf" in the current working directory.
  static std::string DefaultPath();
  // True when nothing (not even a dangling link) exists at `path`;
  // otherwise *error says the setting exists and is left alone.
  static bool CheckAbsent(const std::string& path, std::string* error);

  // True when `username` may name an account: non-empty valid UTF-8 without
  // whitespace or control characters, without '/' or '\', not "." or "..".
  // Otherwise *reason says what is wrong.
  static bool IsValidUsername(const std::string& username, std::string* reason);
  static bool IsDifficultyCode(const std::string& difficulty);
  // What is wrong with a difficulty code that IsDifficultyCode refuses.
  static std::string BadDifficultyReason();

  // Reads and checks the whole file. On success the file's lines replace the
  // held ones; on failure nothing changes and *error says which file, which
  // line and what is wrong (for a missing file: the command that makes it).
  bool Load(std::string* error);
  // As Load, for `text` as the content of this file.
  bool Parse(const std::string& text, std::string* error);
  // False, with the reason in *error, when no account is held: a setting
  // without accounts lets nobody log in.
  bool CheckHasAccounts(std::string* error) const;

  // The accounts in file order.
  std::vector<Account> accounts() const;
  // The account named `username`, or null. Valid until the next change.
  const Account* Find(const std::string& username) const;
  // Appends `account`; false when its user name is taken.
  bool Add(const Account& account);
  // False when there is no such account.
  bool Remove(const std::string& username);
  bool SetPasswordHash(const std::string& username, const std::string& hash);

  // The held lines as file content: comments and blank lines verbatim,
  // accounts as "name code hash", each line ending in "\n".
  std::string Serialise() const;
  // Writes Serialise() atomically as the setting: a temporary file beside
  // it, every write checked, flushed to disk, moved to the setting's name,
  // the directory flushed. A setting that is a symbolic link stays one: the
  // file it leads to gets the change, in its own directory, and keeps its
  // owner, group and mode; a new setting gets mode 0600. With `replace`
  // false an existing setting is never replaced. False, with the reason in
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

  AccountsFile(const AccountsFile&) = delete;
  AccountsFile& operator=(const AccountsFile&) = delete;

  std::string LineError(size_t line_number, const std::string& what) const;
  bool ParseLine(const std::string& text, size_t line_number, Line* line,
                 std::string* error) const;
  bool ReadWhole(std::string* content, std::string* error) const;

  std::string path_;
  Env* env_;
  std::vector<Line> lines_;
};

#endif  // ACCOUNTS_FILE_H_
