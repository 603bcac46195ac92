#include "auth_manager.h"

#include "accounts_file.h"
#include "password_hash.h"

AuthManager::AuthManager() : AuthManager(AccountsFile::DefaultPath()) {}

AuthManager::AuthManager(const std::string& accounts_path) {
  AccountsFile file(accounts_path);
  if (!file.Load(&load_error_) || !file.CheckHasAccounts(&load_error_)) {
    return;
  }
  std::unordered_map<std::string, std::pair<std::string, std::string>> accounts;
  accounts.reserve(file.accounts_count());
  file.TakeAccounts([&accounts](AccountsFile::Account&& account) {
    accounts.emplace(std::move(account.username),
                     std::make_pair(std::move(account.password_hash),
                                    std::move(account.difficulty)));
  });
  decoy_hash_ = accounts.begin()->second.first;
  accounts_.swap(accounts);
  loaded_ = true;
}

bool AuthManager::Authenticate(const std::string& username,
                               const std::string& password,
                               std::string* user_type) {
  if (username.find(' ') != std::string::npos) return false;
  if (password.find(' ') != std::string::npos) return false;
  auto entry = accounts_.find(username);
  if (entry == accounts_.end()) {
    // Spend the time of one check, so the reply does not tell whether the
    // name exists; the result does not matter.
    if (!decoy_hash_.empty()) PasswordHash::Verify(decoy_hash_, password);
    return false;
  }
  if (!PasswordHash::Verify(entry->second.first, password)) return false;
  *user_type = entry->second.second;
  return true;
}

bool AuthManager::IsValidUser(const std::string& username,
                              const std::string& password) {
  std::string scratch;
  return Authenticate(username, password, &scratch);
}
