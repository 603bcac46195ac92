#ifndef PASSWORD_HASH_H_
#define PASSWORD_HASH_H_

#include <string>

// Salted Argon2id password hashes in libsodium's crypto_pwhash_str form: one
// ASCII string that carries algorithm, limits, salt and hash. The only form
// in which a password is ever stored. Holds no state; safe to call from any
// thread once libsodium is initialised (every operation does that first).
class PasswordHash {
 public:
  // Initialises libsodium once per process; false when it cannot be used.
  static bool Init();

  // Stores in *hash a fresh salted hash of `password`, made with the
  // interactive limits. False (and *hash unchanged) on failure.
  static bool Hash(const std::string& password, std::string* hash);

  // True when `password` matches `hash`. A malformed hash never matches.
  static bool Verify(const std::string& hash, const std::string& password);

  // True when `hash` is a string libsodium can parse as an Argon2 hash.
  // Computes no hash, so checking a whole table is cheap.
  static bool IsWellFormed(const std::string& hash);

  // True when `password` may be stored: non-empty and without whitespace
  // (a login line is split at whitespace). Otherwise *reason says why.
  static bool IsAcceptablePassword(const std::string& password,
                                   std::string* reason);

 private:
  PasswordHash() = delete;
  PasswordHash(const PasswordHash&) = delete;
  PasswordHash& operator=(const PasswordHash&) = delete;
};

#endif  // PASSWORD_HASH_H_
