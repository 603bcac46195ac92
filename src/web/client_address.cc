#include "web/client_address.h"

#include <boost/asio/ip/address.hpp>

namespace {

namespace ip = boost::asio::ip;

constexpr std::size_t kMostOddBytes = 64;

// The bytes of `address` (4 for IPv4, 16 for IPv6) behind a family byte;
// false for a text that is no address.
bool Bytes(std::string_view text, std::string* bytes) {
  boost::system::error_code error;
  ip::address address = ip::make_address(std::string(text), error);
  if (error) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  if (address.is_v4()) {
    const auto raw = address.to_v4().to_bytes();
    *bytes = "4" + std::string(raw.begin(), raw.end());
  } else {
    const auto raw = address.to_v6().to_bytes();
    *bytes = "6" + std::string(raw.begin(), raw.end());
  }
  return true;
}

std::string Odd(std::string_view text) {
  return "?" + std::string(text.substr(0, kMostOddBytes));
}

// The first `v4` or `v6` bytes of the address of `text`.
std::string Prefix(std::string_view text, std::size_t v4, std::size_t v6) {
  std::string bytes;
  if (!Bytes(text, &bytes)) return Odd(text);
  return bytes.substr(0, 1 + (bytes[0] == '4' ? v4 : v6));
}

}  // namespace

std::string ClientAddress::Host(std::string_view address) {
  return Prefix(address, 4, 16);
}

std::string ClientAddress::Network(std::string_view address) {
  return Prefix(address, 3, 8);
}

std::string ClientAddress::Connections(std::string_view address) {
  return Prefix(address, 4, 8);
}

bool ClientAddress::IsLoopback(std::string_view address) {
  boost::system::error_code error;
  ip::address parsed = ip::make_address(std::string(address), error);
  if (error) return false;
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
    parsed = ip::make_address_v4(ip::v4_mapped, parsed.to_v6());
  }
  return parsed.is_loopback();
}
