#include "accounts/password_hash.h"

#include <sodium.h>

#include <charconv>
#include <cstring>
#include <string_view>

#include "text/unicode_text.h"

namespace {

// The bytes that split a login line (the C locale's whitespace).
constexpr char kWhitespace[] = " \t\n\v\f\r";
constexpr char kArgon2Prefix[] = "$argon2";

// Reads "NAME=DIGITS" at the front of *text into *value and drops it (and
// the `separator` after it) from *text.
bool TakeParameter(std::string_view* text, std::string_view name,
                   char separator, std::uint64_t* value) {
  if (!text->starts_with(name) || text->size() <= name.size() ||
      (*text)[name.size()] != '=') {
    return false;
  }
  text->remove_prefix(name.size() + 1);
  const char* end = text->data() + text->size();
  auto [stop, failure] = std::from_chars(text->data(), end, *value);
  if (failure != std::errc() || stop == end || *stop != separator) return false;
  text->remove_prefix(static_cast<size_t>(stop - text->data()) + 1);
  return true;
}

}  // namespace

const std::uint64_t PasswordHash::kMaxMemoryKib =
    crypto_pwhash_MEMLIMIT_MODERATE / 1024;
const std::uint64_t PasswordHash::kMaxPasses = crypto_pwhash_OPSLIMIT_SENSITIVE;

bool PasswordHash::Init() {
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
  return crypto_pwhash_str_needs_rehash(
             hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
             crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool PasswordHash::ReadLimits(const std::string& hash, Limits* limits) {
  // "$" algorithm "$v=" version "$m=" memory ",t=" passes ",p=" lanes "$".
  std::string_view text = hash;
  if (!text.starts_with('$')) return false;
  const size_t version_start = text.find('$', 1);
  if (version_start == std::string_view::npos) return false;
  text.remove_prefix(version_start + 1);
  std::uint64_t version;
  Limits read;
  if (!TakeParameter(&text, "v", '$', &version) ||
      !TakeParameter(&text, "m", ',', &read.memory_kib) ||
      !TakeParameter(&text, "t", ',', &read.passes) ||
      !TakeParameter(&text, "p", '$', &read.lanes)) {
    return false;
  }
  *limits = read;
  return true;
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
  if (UnicodeText::CountCharacters(password) < kMinPasswordCharacters) {
    *reason = "密码太短：至少需要 " + std::to_string(kMinPasswordCharacters) +
              " 个字符（每个汉字算一个字符）";
    return false;
  }
  return true;
}
