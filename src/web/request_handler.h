#ifndef WEB_REQUEST_HANDLER_H_
#define WEB_REQUEST_HANDLER_H_

#include <string>
#include <utility>
#include <vector>

// One HTTP request as the pages see it, after the server has read and
// bounded it.
struct WebRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target up to '?', as sent (not decoded)
  std::string query;   // after '?'; empty for none
  std::string cookie;  // the Cookie header
  std::string content_type;
  std::string body;
  std::string peer_address;  // the client's IP address, as text
  // The X-Real-IP header a reverse proxy sets; empty for none.
  std::string real_ip;
};

// The answer to one request. The server adds the security headers.
struct WebResponse {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// What the server hands requests to. Handle is called on several threads
// at once. A request for which IsSlow is true (a password check,
// typesetting, composing) is handled on the server's worker pool, never on
// a thread that serves other connections.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual bool IsSlow(const WebRequest& request) const = 0;
  virtual WebResponse Handle(const WebRequest& request) = 0;
};

#endif  // WEB_REQUEST_HANDLER_H_
