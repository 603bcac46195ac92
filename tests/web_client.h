#ifndef WEB_CLIENT_H_
#define WEB_CLIENT_H_

#include <map>
#include <string>
#include <vector>

// What the web tests use to reach a real varneth-web: the server started
// as a process in a scratch directory, and an HTTP client (Beast's, over a
// loopback socket) that keeps cookies as a browser does.
namespace web_testing {

struct HttpReply {
  bool ok = false;  // a whole response arrived
  int status = 0;
  // Header names in lower case; Set-Cookie may repeat.
  std::multimap<std::string, std::string> headers;
  std::string body;
  bool closed = false;  // the server closed the connection after it

  std::string Header(const std::string& name) const;
  std::vector<std::string> Headers(const std::string& name) const;
};

// Sends `raw` (a whole request, bytes as given) to 127.0.0.1:`port` on a
// fresh connection and reads one response. With `source` (an address of
// the loopback network, "127.0.3.9") the connection comes from there.
HttpReply SendRaw(int port, const std::string& raw,
                  const std::string& source = "");

// `text` form-encoded for a value.
std::string FormEncode(const std::string& text);

// A browser: a cookie jar and the requests a page makes.
class Browser {
 public:
  explicit Browser(int port) : port_(port) {}

  HttpReply Get(const std::string& target);
  // POSTs `fields` (name, value; encoded here) as a form.
  HttpReply Post(
      const std::string& target,
      const std::vector<std::pair<std::string, std::string>>& fields);
  // Loads /login and logs in; true when it was redirected to "/".
  bool LogIn(const std::string& username, const std::string& password);
  // The value of the hidden csrf field of the last page that had one.
  const std::string& csrf() const { return csrf_; }
  std::map<std::string, std::string>& cookies() { return cookies_; }
  // A header line ("X-Real-IP: 10.0.0.1") sent with every request.
  void AddHeader(const std::string& line) { headers_.push_back(line); }
  // The loopback address ("127.0.3.9") its connections come from; by
  // default the system's choice, 127.0.0.1.
  void ComeFrom(const std::string& source) { source_ = source; }

 private:
  HttpReply Send(const std::string& method, const std::string& target,
                 const std::string& body);

  int port_;
  std::map<std::string, std::string> cookies_;
  std::vector<std::string> headers_;
  std::string source_;
  std::string csrf_;
};

// varneth-web started in `cwd` on a free loopback port, stopped with
// SIGTERM at destruction. Its standard error goes to a file.
class WebServer {
 public:
  WebServer(const std::string& cwd, const std::vector<std::string>& args = {},
            const std::map<std::string, std::string>& env = {});
  ~WebServer();

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  int pid() const { return pid_; }
  // Everything it wrote to standard error so far.
  std::string log() const;
  // Sends SIGTERM and waits up to `seconds`; the exit status, or -1 when it
  // did not end in time (it is then killed).
  int Stop(int seconds = 20);
  // Sends SIGKILL and reaps it.
  void Kill();

 private:
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  int pid_ = -1;
  int port_ = 0;
  std::string log_path_;
};

}  // namespace web_testing

#endif  // WEB_CLIENT_H_
