#include "web/web_accounts.h"

#include <sodium.h>

#include "accounts/accounts_file.h"
#include "accounts/password_hash.h"

namespace {

constexpr char kAccountGone[] = "账户已不存在";
constexpr char kCannotHash[] = "无法计算密码散列，请稍后再试";
constexpr char kCannotSave[] = "无法保存新密码，请联系管理员";

}  // namespace

// The first load's outcome is copied, so loaded() and load_error() need no lock. auth_ must stay
// declared before both copies, since they are initialized from it.
WebAccounts::WebAccounts(const std::string& accounts_path)
    : accounts_path_(accounts_path),
      auth_(accounts_path),
      loaded_(auth_.loaded()),
      load_error_(auth_.load_error()) {}

bool WebAccounts::Authenticate(const std::string& username,
                               const std::string& password, Account* account) {
  std::string hash;
  Account found;
  bool known;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    known = auth_.HashToCheck(username, &hash, &found.difficulty);
  }
  // As at the console: a password with a blank is never right, but costs
  // the same check.
  const bool matches = !hash.empty() && PasswordHash::Verify(hash, password);
  if (!known || !matches || password.find(' ') != std::string::npos) {
    return false;
  }
  found.password_hash = std::move(hash);
  *account = std::move(found);
  return true;
}

bool WebAccounts::Current(const std::string& username, Account* account) {
  std::lock_guard<std::mutex> lock(mutex_);
  return auth_.HashToCheck(username, &account->password_hash,
                           &account->difficulty);
}

bool WebAccounts::ChangePassword(const std::string& username,
                                 const std::string& old_password,
                                 const std::string& new_password,
                                 std::string* new_hash, std::string* error) {
  Account account;
  if (!Authenticate(username, old_password, &account)) {
    *error = WebAccounts::kWrongOldPassword;
    return false;
  }
  std::string reason;
  if (!PasswordHash::IsAcceptablePassword(new_password, &reason)) {
    *error = reason;
    return false;
  }
  std::string hash;
  if (!PasswordHash::Hash(new_password, &hash)) {
    *error = kCannotHash;
    return false;
  }
  AccountsFile file(accounts_path_);
  std::string why;
  if (!file.Lock(&why) || !file.Load(&why)) {
    *error = kCannotSave;
    return false;
  }
  const AccountsFile::Account* current = file.Find(username);
  if (current == nullptr) {
    *error = kAccountGone;
    return false;
  }
  // Changed meanwhile by someone else: the old password no longer holds.
  if (current->password_hash != account.password_hash) {
    *error = WebAccounts::kWrongOldPassword;
    return false;
  }
  if (!file.SetPasswordHash(username, hash) || !file.Save(true, &why)) {
    *error = kCannotSave;
    return false;
  }
  *new_hash = std::move(hash);
  return true;
}

bool WebAccounts::TakeReloadError(std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  return auth_.TakeReloadError(error);
}
