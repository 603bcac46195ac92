#ifndef WEB_WEB_ACCOUNTS_H_
#define WEB_WEB_ACCOUNTS_H_

#include <mutex>
#include <string>

#include "accounts/auth_manager.h"

// The accounts setting as the web front end uses it: the console's own
// AuthManager (its parser, its reload of a changed setting, its decoy hash
// for names without an account) shared by every thread, with the password
// checks made outside its lock so that logins run side by side. Password
// changes go through the setting's lock and atomic replace, as
// varneth-accounts makes them. Safe to use from several threads.
class WebAccounts {
 public:
  // The message of a password change refused for its old password.
  static constexpr char kWrongOldPassword[] = "原密码不正确";

  // What a login check found.
  struct Account {
    std::string difficulty;     // "primary", "junior" or "senior"
    std::string password_hash;  // the hash the password matched
  };

  // Reads the setting at `accounts_path`; see loaded().
  explicit WebAccounts(const std::string& accounts_path);

  bool loaded() const { return loaded_; }
  const std::string& load_error() const { return load_error_; }

  // True when `password` is `username`'s; then *account says the level and
  // the hash it matched. A name without an account costs the check of the
  // decoy hash, as at the console.
  bool Authenticate(const std::string& username, const std::string& password,
                    Account* account);
  // True when `username` has an account now; *account then holds its
  // current level and hash. Reads the setting again when it changed.
  bool Current(const std::string& username, Account* account);

  // Replaces `username`'s password with `new_password` when `old_password`
  // is the current one and the new one is acceptable; *new_hash then holds
  // the new hash. Else false with a message for the teacher in *error
  // (kWrongOldPassword for a wrong old password).
  bool ChangePassword(const std::string& username,
                      const std::string& old_password,
                      const std::string& new_password, std::string* new_hash,
                      std::string* error);

  // A message when the changed setting could not be used (once per
  // failure), for the log; false when there is none.
  bool TakeReloadError(std::string* error);

 private:
  WebAccounts(const WebAccounts&) = delete;
  WebAccounts& operator=(const WebAccounts&) = delete;

  std::string accounts_path_;
  std::mutex mutex_;  // guards auth_
  AuthManager auth_;
  bool loaded_;
  std::string load_error_;
};

#endif  // WEB_WEB_ACCOUNTS_H_
