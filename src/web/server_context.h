#ifndef WEB_SERVER_CONTEXT_H_
#define WEB_SERVER_CONTEXT_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "web/fair_queue.h"
#include "web/request_handler.h"
#include "web/web_log.h"

class HttpConnection;

// What the server shares with its connections: the limits every request is
// held to, the pages, the log, the two pools of slow work, and the table
// of open connections (so a stop can close the idle ones, and the
// connections of one address can be counted and told to hurry). Owned by
// the server, which outlives every connection. Its counters and table are
// safe from several threads.
struct ServerContext {
  // Request limits: the head (request line and headers), the body, and the
  // time a client has to send a whole request (and to start it, on a
  // connection kept open).
  std::size_t header_limit = 16 * 1024;
  std::size_t body_limit = 64 * 1024;
  std::chrono::seconds request_time{10};
  // That time near the bounds of connections (see NearBound).
  std::chrono::seconds request_time_near_bound{2};
  // Time a client has to take a whole response.
  std::chrono::seconds response_time{60};
  std::size_t max_connections = 1000;
  std::size_t max_per_address = 64;

  RequestHandler* handler = nullptr;
  WebLog* log = nullptr;
  FairQueue* login_pool = nullptr;
  FairQueue* teacher_pool = nullptr;

  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> open_connections{0};
  // Called (on some thread) when the last connection closes after a stop.
  std::function<void()> all_closed;

  std::mutex mutex;  // guards connections and per_address
  std::unordered_map<HttpConnection*, std::weak_ptr<HttpConnection>>
      connections;
  // Open connections by ClientAddress::Connections key; an address whose
  // connections are not capped (a proxy's) has none.
  std::unordered_map<std::string, std::size_t> per_address;

  // True when the server holds three quarters of its connections, or the
  // address `key` (may be empty) three quarters of its own.
  // REQUIRES: mutex held.
  bool NearBound(const std::string& key) const {
    if (4 * open_connections.load() >= 3 * max_connections) return true;
    if (key.empty()) return false;
    auto found = per_address.find(key);
    return found != per_address.end() &&
           4 * found->second >= 3 * max_per_address;
  }
};

#endif  // WEB_SERVER_CONTEXT_H_
