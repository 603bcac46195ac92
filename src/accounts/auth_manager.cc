#include "accounts/auth_manager.h"

#include <map>
#include <tuple>

#include "accounts/accounts_file.h"
#include "accounts/password_hash.h"

AuthManager::AuthManager() : AuthManager(AccountsFile::DefaultPath()) {}

AuthManager::AuthManager(const std::string& accounts_path)
    : AuthManager(accounts_path, Env::Default()) {}

AuthManager::AuthManager(const std::string& accounts_path, Env* env)
    : accounts_path_(accounts_path), env_(env) {
  Env::Error unused;
  seen_exists_ =
      env_->GetFileIdentity(accounts_path_, &seen_identity_, &unused);
  loaded_ = LoadTable(&accounts_, &decoy_hash_, &load_error_);
}

bool AuthManager::LoadTable(Table* accounts, std::string* decoy_hash,
                            std::string* error) const {
  AccountsFile file(accounts_path_, env_);
  if (!file.Load(error) || !file.CheckHasAccounts(error)) return false;
  Table table;
  table.reserve(file.accounts_count());
  // How many hashes ask for each set of limits, and the first of them.
  using LimitsKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;
  std::map<LimitsKey, std::pair<size_t, const std::string*>> by_limits;
  file.TakeAccounts([&](AccountsFile::Account&& account) {
    auto entry = table.emplace(std::move(account.username),
                               std::make_pair(std::move(account.password_hash),
                                              std::move(account.difficulty)));
    PasswordHash::Limits limits;
    PasswordHash::ReadLimits(entry.first->second.first, &limits);
    auto& [count, first_hash] =
        by_limits[{limits.memory_kib, limits.passes, limits.lanes}];
    if (count++ == 0) first_hash = &entry.first->second.first;
  });
  // The most common limits; of equally common ones, the costliest, so that
  // a few cheap lines can never make unknown names quick to reject.
  const std::pair<size_t, const std::string*>* chosen = nullptr;
  for (const auto& [key, entry] : by_limits) {
    if (chosen == nullptr || entry.first >= chosen->first) chosen = &entry;
  }
  *decoy_hash = *chosen->second;
  accounts->swap(table);
  return true;
}

void AuthManager::ReloadIfChanged() {
  Env::FileIdentity identity;
  Env::Error unused;
  const bool exists = env_->GetFileIdentity(accounts_path_, &identity, &unused);
  if (exists == seen_exists_ && (!exists || identity == seen_identity_)) {
    return;
  }
  seen_exists_ = exists;
  seen_identity_ = identity;
  Table accounts;
  std::string decoy_hash;
  std::string error;
  if (!LoadTable(&accounts, &decoy_hash, &error)) {
    reload_failed_ = true;
    reload_error_ = error;
    reload_error_taken_ = false;
    return;
  }
  accounts_.swap(accounts);
  decoy_hash_.swap(decoy_hash);
  loaded_ = true;
  load_error_.clear();
  reload_failed_ = false;
}

bool AuthManager::TakeReloadError(std::string* error) {
  if (!reload_failed_ || reload_error_taken_) return false;
  reload_error_taken_ = true;
  *error = reload_error_;
  return true;
}

bool AuthManager::Authenticate(const std::string& username,
                               const std::string& password,
                               std::string* user_type) {
  ReloadIfChanged();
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

bool AuthManager::HashToCheck(const std::string& username, std::string* hash,
                              std::string* user_type) {
  ReloadIfChanged();
  auto entry = accounts_.find(username);
  if (entry == accounts_.end()) {
    *hash = decoy_hash_;
    return false;
  }
  *hash = entry->second.first;
  *user_type = entry->second.second;
  return true;
}
