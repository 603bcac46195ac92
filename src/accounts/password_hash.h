#ifndef ACCOUNTS_PASSWORD_HASH_H_
#define ACCOUNTS_PASSWORD_HASH_H_

#include <cstdint>
#include <string>

// Salted Argon2id password hashes in libsodium's crypto_pwhash_str form: one
// ASCII string that carries algorithm, limits, salt and hash. The only form
// in which a password is ever stored. Holds no state; safe to call from any
// thread once libsodium is initialised (every operation does that first).
class PasswordHash {
 public:
  // The cost a hash asks of every check of it, as its string states it.
  struct Limits {
    std::uint64_t memory_kib = 0;  // m=
    std::uint64_t passes = 0;      // t=
    std::uint64_t lanes = 0;       // p=

    friend bool operator==(const Limits&, const Limits&) = default;
  };

  // The most a loaded hash may ask for: libsodium's moderate memory limit
  // (256 MiB) and its sensitive pass count (4), so that no line of the
  // setting can make a login take much longer than a second.
  static const std::uint64_t kMaxMemoryKib;
  static const std::uint64_t kMaxPasses;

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

  // Reads the limits out of the "$argon2id$v=19$m=..,t=..,p=..$" part of
  // `hash` into *limits. False when that part is not in this form.
  static bool ReadLimits(const std::string& hash, Limits* limits);

  // The fewest characters (UTF-8 code points, not bytes, as
  // UnicodeText::CountCharacters counts them) a new password has.
  static constexpr size_t kMinPasswordCharacters = 8;

  // True when `password` may be stored: at least kMinPasswordCharacters
  // characters and no whitespace (a login line is split at whitespace).
  // Otherwise *reason says why.
  static bool IsAcceptablePassword(const std::string& password,
                                   std::string* reason);

 private:
  PasswordHash() = delete;
  PasswordHash(const PasswordHash&) = delete;
  PasswordHash& operator=(const PasswordHash&) = delete;
};

#endif  // ACCOUNTS_PASSWORD_HASH_H_
