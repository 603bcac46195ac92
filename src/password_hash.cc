#include "password_hash.h"

#include <sodium.h>

#include <cstring>

namespace {

// The bytes that split a login line (the C locale's whitespace).
constexpr char kWhitespace[] = " \t\n\v\f\r";
constexpr char kArgon2Prefix[] = "$argon2";

}  // namespace

bool PasswordHash::Init() {
  // sodium_init returns 0 the first time and 1 when already done; both are success. The static
  // keeps the first result, a failure too, for the whole process.
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

bool PasswordHash::Hash(const std::string& password, std::string* hash) {
  if (!Init()) return false;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return false;
  }
  *hash = out;
  return true;
}

bool PasswordHash::Verify(const std::string& hash,
                          const std::string& password) {
  if (!Init() || !IsWellFormed(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(),
                                  password.size()) == 0;
}

bool PasswordHash::IsWellFormed(const std::string& hash) {
  if (!Init()) return false;
  // An embedded NUL would hide the rest of the string from libsodium.
  if (hash.size() >= crypto_pwhash_STRBYTES ||
      std::strlen(hash.c_str()) != hash.size() ||
      hash.compare(0, sizeof kArgon2Prefix - 1, kArgon2Prefix) != 0) {
    return false;
  }
  // 0 means the hash has these limits and 1 that it has others; both were parsed. Only -1 means
  // unreadable.
  return crypto_pwhash_str_needs_rehash(
             hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
             crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool PasswordHash::IsAcceptablePassword(const std::string& password,
                                        std::string* reason) {
  if (password.empty()) {
    *reason = "密码不能为空";
    return false;
  }
  if (password.find_first_of(kWhitespace, 0, sizeof kWhitespace - 1) !=
      std::string::npos) {
    *reason = "密码不能含有空白字符（空格、制表符等）";
    return false;
  }
  return true;
}
