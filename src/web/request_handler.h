#ifndef WEB_REQUEST_HANDLER_H_
#define WEB_REQUEST_HANDLER_H_

#include <chrono>
#include <string>
#include <utility>
#include <vector>

// One HTTP request as the pages see it, after the server has read and
// bounded it.
struct WebRequest {
  std::string method;  // "GET", "POST", ... (a HEAD is given as "GET")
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

// Where the server runs a request, as the handler decides before it runs
// it (see RequestHandler::Admit).
struct WebAdmission {
  enum class Lane {
    kNow,      // at once, on the I/O thread that read it: quick work only
    kLogin,    // on the pool of password checks (logins, password changes)
    kTeacher,  // on the pool of teachers' slow work (composing, printing)
  };
  Lane lane = Lane::kNow;
  // Whose share of the lane's pool it takes: a teacher, or a client's
  // address.
  std::string key;
  // How long the request waits, holding no thread, before it is queued.
  std::chrono::milliseconds delay{0};
};

// What the server hands requests to. Each request is first admitted
// (Admit, on the I/O thread that read it: quick, never blocking), then
// handled (Handle) in its lane; Busy answers a request whose lane holds
// as much of its key's work as it takes. All three are called on several
// threads at once.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  virtual WebAdmission Admit(const WebRequest& request) = 0;
  virtual WebResponse Handle(const WebRequest& request) = 0;
  virtual WebResponse Busy(const WebRequest& request,
                           WebAdmission::Lane lane) = 0;
};

#endif  // WEB_REQUEST_HANDLER_H_
