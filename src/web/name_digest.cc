#include "web/name_digest.h"

#include <sodium.h>

#include <array>

namespace {

using Key = std::array<unsigned char, crypto_generichash_KEYBYTES>;

// The process's key, drawn on first use.
const Key& ProcessKey() {
  static const Key key = [] {
    Key bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
  }();
  return key;
}

}  // namespace

std::string NameDigest::Of(std::string_view name) {
  unsigned char digest[kBytes];
  crypto_generichash(digest, sizeof digest,
                     reinterpret_cast<const unsigned char*>(name.data()),
                     name.size(), ProcessKey().data(), ProcessKey().size());
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string NameDigest::ForLog(std::string_view name) {
  const std::string digest = Of(name);
  char hex[2 * kBytes + 1];
  sodium_bin2hex(hex, sizeof hex,
                 reinterpret_cast<const unsigned char*>(digest.data()),
                 digest.size());
  return "#" + std::string(hex, 12);
}
