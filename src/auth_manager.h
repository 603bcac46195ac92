#ifndef AUTH_MANAGER_H_
#define AUTH_MANAGER_H_

#include <string>
#include <unordered_map>
#include <utility>

// The account table: user names with their level and the salted Argon2id hash
// of their password, loaded once from the accounts setting and read-only
// afterwards. Stores no password in the clear. A failed load leaves the table
// empty and is reported through loaded() and load_error(). Never copied.
class AuthManager {
 public:
  // Loads the setting named by $VARNETH_ACCOUNTS, else ./accounts.conf.
  // Loading checks every line but computes no hash; a setting with an
  // invalid line or without any account is refused as a whole.
  AuthManager();
  explicit AuthManager(const std::string& accounts_path);

  // True when `password` matches the account `username`; then, and only then,
  // copies the account's difficulty code into *user_type. Unknown names cost
  // one hash check as known ones do.
  bool Authenticate(const std::string& username, const std::string& password,
                    std::string* user_type);
  bool IsValidUser(const std::string& username, const std::string& password);

  bool loaded() const { return loaded_; }
  // Why the load failed, naming the file and line; empty after a good load.
  const std::string& load_error() const { return load_error_; }

 private:
  AuthManager(const AuthManager&) = delete;
  AuthManager& operator=(const AuthManager&) = delete;

  // user name -> (password hash, difficulty code)
  std::unordered_map<std::string, std::pair<std::string, std::string>>
      accounts_;
  // The hash of one loaded account, checked for names without an account.
  std::string decoy_hash_;
  bool loaded_ = false;
  std::string load_error_;
};

#endif  // AUTH_MANAGER_H_
