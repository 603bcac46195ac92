#ifndef WEB_CLIENT_ADDRESS_H_
#define WEB_CLIENT_ADDRESS_H_

#include <string>
#include <string_view>

// The keys under which the web front end counts a client's address for
// its limits: the address itself, and the network it belongs to (/24 for
// IPv4, /64 for IPv6, the block one subscriber usually holds), so that a
// client who moves within its network is still counted as one. An
// IPv4-mapped IPv6 address is counted as the IPv4 address it maps. Keys
// are short byte strings of fixed size whatever the text. Pure functions;
// safe from any thread.
class ClientAddress {
 public:
  // The key of `address` (text as the socket or a proxy gives it); a text
  // that is no address gives a key of its own, bounded in size.
  static std::string Host(std::string_view address);
  // The key of the /24 or /64 network of `address`.
  static std::string Network(std::string_view address);
  // The key connections are capped by: the address for IPv4, its /64 for
  // IPv6 (where one client holds a whole /64).
  static std::string Connections(std::string_view address);
  // True for an address of this machine (127.0.0.0/8, ::1).
  static bool IsLoopback(std::string_view address);

 private:
  ClientAddress() = delete;
  ClientAddress(const ClientAddress&) = delete;
  ClientAddress& operator=(const ClientAddress&) = delete;
};

#endif  // WEB_CLIENT_ADDRESS_H_
