#ifndef WEB_SERVER_CONTEXT_H_
#define WEB_SERVER_CONTEXT_H_

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "web/request_handler.h"
#include "web/web_log.h"

class HttpConnection;

// What the server shares with its connections: the limits every request is
// held to, the pages, the log, the worker pool for slow requests, and the
// table of open connections (so a stop can close the idle ones). Owned by
// the server, which outlives every connection. Its counters and table are
// safe from several threads.
struct ServerContext {
  // Request limits: the head (request line and headers), the body, and the
  // time a client has to send a whole request.
  std::size_t header_limit = 16 * 1024;
  std::size_t body_limit = 64 * 1024;
  std::chrono::seconds request_time{10};
  // Time a client has to take a whole response.
  std::chrono::seconds response_time{60};

  RequestHandler* handler = nullptr;
  WebLog* log = nullptr;
  boost::asio::thread_pool* workers = nullptr;

  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> open_connections{0};
  // Called (on some thread) when the last connection closes after a stop.
  std::function<void()> all_closed;

  std::mutex mutex;  // guards connections
  std::unordered_map<HttpConnection*, std::weak_ptr<HttpConnection>>
      connections;
};

#endif  // WEB_SERVER_CONTEXT_H_
