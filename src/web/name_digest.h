#ifndef WEB_NAME_DIGEST_H_
#define WEB_NAME_DIGEST_H_

#include <string>
#include <string_view>

// A short keyed digest of a text a client typed as a user name, for the
// places that must tell such names apart without keeping them: the login
// limits (which then hold a key of fixed size however long the name) and
// the log (which never writes a name that matches no account: a password
// typed into the name field stays out of it). The key is drawn once per
// process from libsodium, so a digest cannot be looked up in a table made
// elsewhere and the same name gives the same digest for the whole run.
// REQUIRES: libsodium initialised (PasswordHash::Init). Safe from several
// threads.
class NameDigest {
 public:
  static constexpr std::size_t kBytes = 16;

  // The kBytes bytes of the digest of `name`.
  static std::string Of(std::string_view name);
  // "#" and the first 12 hex digits of the digest, as the log writes a
  // name without an account.
  static std::string ForLog(std::string_view name);

 private:
  NameDigest() = delete;
  NameDigest(const NameDigest&) = delete;
  NameDigest& operator=(const NameDigest&) = delete;
};

#endif  // WEB_NAME_DIGEST_H_
