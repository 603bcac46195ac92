#include "web_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_support.h"

namespace web_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The lookup is case-sensitive and SendRaw stores names in lower case, so `name` must be lower
// case too. An absent header and an empty one both give an empty string.
std::string HttpReply::Header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::vector<std::string> HttpReply::Headers(const std::string& name) const {
  std::vector<std::string> values;
  auto [first, last] = headers.equal_range(name);
  for (auto it = first; it != last; ++it) values.push_back(it->second);
  return values;
}

HttpReply SendRaw(int port, const std::string& raw, const std::string& source) {
  HttpReply reply;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  beast::error_code error;
  if (!source.empty()) {
    socket.open(asio::ip::tcp::v4(), error);
    if (!error) socket.bind({asio::ip::make_address(source), 0}, error);
    if (error) return reply;
  }
  socket.connect(
      {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)},
      error);
  if (error) return reply;
  // Some requests are refused before the server reads them whole.
  asio::write(socket, asio::buffer(raw), error);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(256 << 20);
  http::read(socket, buffer, parser, error);
  if (error) {
    reply.closed = true;
    return reply;
  }
  const auto& message = parser.get();
  reply.ok = true;
  reply.status = static_cast<int>(message.result_int());
  for (const auto& field : message) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    reply.headers.emplace(name, std::string(field.value()));
  }
  reply.body = message.body();
  // The server said it closes: see that it does (within 5 s).
  if (!message.keep_alive()) {
    timeval timeout{5, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
               sizeof timeout);
    char byte;
    socket.read_some(asio::buffer(&byte, 1), error);
    reply.closed = error == asio::error::eof;
  }
  return reply;
}

std::string FormEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Bytes are taken as unsigned so that c >> 4 is an index from 0 to 15 even for UTF-8 bytes. For
  // example 0xE5 becomes "%E5", and a space becomes "%20" rather than "+".
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

HttpReply Browser::Send(const std::string& method, const std::string& target,
                        const std::string& body) {
  std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string& header : headers_) raw += header + "\r\n";
  if (!cookies_.empty()) {
    raw += "Cookie: ";
    bool first = true;
    for (const auto& [name, value] : cookies_) {
      raw += (first ? "" : "; ") + name + "=" + value;
      first = false;
    }
    raw += "\r\n";
  }
  if (method == "POST") {
    raw += "Content-Type: application/x-www-form-urlencoded\r\n";
    raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  raw += "Connection: close\r\n\r\n" + body;
  HttpReply reply = SendRaw(port_, raw, source_);
  for (const std::string& cookie : reply.Headers("set-cookie")) {
    const std::size_t equals = cookie.find('=');
    const std::size_t end = cookie.find(';');
    const std::string name = cookie.substr(0, equals);
    const std::string value = cookie.substr(equals + 1, end - equals - 1);
    if (cookie.find("Max-Age=0") != std::string::npos) {
      cookies_.erase(name);
    } else {
      cookies_[name] = value;
    }
  }
  const std::string marker = "name=\"csrf\" value=\"";
  const std::size_t at = reply.body.find(marker);
  if (at != std::string::npos) {
    const std::size_t start = at + marker.size();
    csrf_ = reply.body.substr(start, reply.body.find('"', start) - start);
  }
  return reply;
}

HttpReply Browser::Get(const std::string& target) {
  return Send("GET", target, "");
}

HttpReply Browser::Post(
    const std::string& target,
    const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += FormEncode(name) + "=" + FormEncode(value);
  }
  return Send("POST", target, body);
}

bool Browser::LogIn(const std::string& username, const std::string& password) {
  // Fetched first because it fills csrf_, and any cookies set with it, before the form is posted.
  Get("/login");
  const HttpReply reply =
      Post("/login",
           {{"username", username}, {"password", password}, {"csrf", csrf_}});
  if (reply.status != 303 || reply.Header("location") != "/") return false;
  // The first page gives the session's token.
  return Get("/").status == 200;
}

WebServer::WebServer(const std::string& cwd,
                     const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
  log_path_ = cwd + "/web-server.log";
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return;
  // The close-on-exec flag applies to this descriptor but not to its dup2 copy, so the server
  // keeps only standard error open on the log.
  const int log_fd =
      open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
    close(out_pipe[0]);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // Set in the child after the fork, so the test process's own environment stays unchanged.
    for (const auto& [name, value] : env) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> argv = {VARNETH_WEB_BINARY, "--listen",
                                     "127.0.0.1:0"};
    // The strings in argv own the memory that raw points into, so argv must not change once raw is
    // filled.
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv fails; _exit skips the exit handlers and stream flushing inherited
    // from the test process.
    _exit(127);
  }
  // The parent must drop its write end, or the read below would never see end of file when the
  // child dies before printing a line.
  close(out_pipe[1]);
  close(log_fd);
  // The first line names the address.
  std::string out;
  char buffer[256];
  while (out.find('\n') == std::string::npos) {
    const ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out_pipe[0]);
  const std::size_t colon = out.rfind(':');
  if (out.find("http://127.0.0.1:") != std::string::npos &&
      colon != std::string::npos) {
    port_ = std::atoi(out.c_str() + colon + 1);
  }
}

WebServer::~WebServer() {
  // Stop clears pid_ only once the child is reaped, so a pid still set afterwards means it
  // outlasted the 5 seconds and needs Kill.
  if (pid_ > 0) Stop(5);
  if (pid_ > 0) Kill();
}

std::string WebServer::log() const {
  return testing_support::ReadFile(log_path_);
}

int WebServer::Stop(int seconds) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Forgetting the reaped pid keeps later calls from signalling an unrelated process that
      // reuses the number. A child ended by SIGTERM itself reports 128 + 15 = 143.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

void WebServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status;
  // Waits without a time limit, since SIGKILL cannot be caught or ignored, and leaves no zombie
  // behind.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace web_testing
