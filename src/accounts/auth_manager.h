#ifndef ACCOUNTS_AUTH_MANAGER_H_
#define ACCOUNTS_AUTH_MANAGER_H_

#include <string>
#include <unordered_map>
#include <utility>

#include "os/env.h"

// The account table: user names with their level and the salted Argon2id hash
// of their password, loaded from the accounts setting. Stores no password in
// the clear. Before every credential check it looks whether the setting
// changed (device, inode, size, modification time) and then reads it again,
// so a removed account or a changed password takes effect at the next login;
// a setting that became invalid keeps the last valid table. A failed first
// load leaves the table empty and is reported through loaded() and
// load_error(). Never copied.
class AuthManager {
 public:
  // Loads the setting named by $VARNETH_ACCOUNTS, else ./accounts.conf.
  // Loading checks every line but computes no hash; a setting with an
  // invalid line or without any account is refused as a whole.
  AuthManager();
  explicit AuthManager(const std::string& accounts_path);
  // Reads the setting at `accounts_path` through `env`, which must outlive
  // the AuthManager.
  AuthManager(const std::string& accounts_path, Env* env);

  // True when `password` matches the account `username`; then, and only then,
  // copies the account's difficulty code into *user_type. Reads the setting
  // again first when it changed. An unknown name costs one check of a loaded
  // hash with the limits most accounts have, as a known name does.
  bool Authenticate(const std::string& username, const std::string& password,
                    std::string* user_type);
  bool IsValidUser(const std::string& username, const std::string& password);

  // The loaded hash that an unknown name is checked against: one with the
  // limits most accounts have; of equally common limits, the costliest (the
  // most memory, then the most passes), so that a few cheap lines cannot
  // make unknown names quick to refuse. Empty when nothing is loaded.
  const std::string& decoy_hash() const { return decoy_hash_; }

  // For a caller that verifies the password itself, outside any lock it
  // holds around this table (the web front end, on several threads): reads
  // the setting again first when it changed, then stores in *hash the hash
  // a check of `username` must verify, the account's own or, for a name
  // without an account, the decoy that Authenticate checks. True only for a
  // known name, then with its difficulty code in *user_type.
  bool HashToCheck(const std::string& username, std::string* hash,
                   std::string* user_type);

  bool loaded() const { return loaded_; }
  // Why the load failed, naming the file and line; empty after a good load.
  const std::string& load_error() const { return load_error_; }

  // True once after a check found the setting changed but unusable (the
  // last valid table stays in use); *error then says what is wrong with it.
  // False when there is nothing new to report.
  bool TakeReloadError(std::string* error);

 private:
  using Table =
      std::unordered_map<std::string, std::pair<std::string, std::string>>;

  AuthManager(const AuthManager&) = delete;
  AuthManager& operator=(const AuthManager&) = delete;

  // Reads the setting into *accounts and picks its decoy hash. False, with
  // the reason in *error, when the setting cannot be used.
  bool LoadTable(Table* accounts, std::string* decoy_hash,
                 std::string* error) const;
  // Reads the setting again when its identity differs from the one read.
  void ReloadIfChanged();

  // user name -> (password hash, difficulty code)
  Table accounts_;
  // A loaded hash with the most common limits, checked for unknown names.
  std::string decoy_hash_;
  bool loaded_ = false;
  std::string load_error_;

  std::string accounts_path_;
  Env* const env_;
  // The setting as last looked at: read into the table, or found unusable.
  Env::FileIdentity seen_identity_;
  bool seen_exists_ = false;
  // Set when the setting as last looked at could not be used.
  bool reload_failed_ = false;
  std::string reload_error_;
  bool reload_error_taken_ = false;
};

#endif  // ACCOUNTS_AUTH_MANAGER_H_
