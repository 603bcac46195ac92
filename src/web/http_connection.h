#ifndef WEB_HTTP_CONNECTION_H_
#define WEB_HTTP_CONNECTION_H_

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "web/request_handler.h"
#include "web/server_context.h"

// One client connection of the web server: reads requests with Beast's
// parser held to the server's limits (head, body, time to send), hands each
// to the pages (a slow one on the worker pool, so the I/O threads keep
// serving others), writes the answer with the security headers, and logs
// one line per request. A request past a limit gets its error status and
// the connection is closed. All its work runs on its own strand.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket&& socket, ServerContext* context);
  ~HttpConnection();

  // Enters the connection in the server's table and reads its first
  // request.
  void Start();
  // Closes the connection if it waits for a request; one being answered
  // is finished first, and then the connection closes.
  void Shutdown();

 private:
  using Parser =
      boost::beast::http::request_parser<boost::beast::http::string_body>;
  using Response =
      boost::beast::http::response<boost::beast::http::string_body>;

  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void ReadRequest();
  void OnRead(boost::beast::error_code error);
  // Answers a request the parser refused, then closes.
  void RefuseRequest(boost::beast::error_code error);
  void Dispatch();
  void Respond(WebResponse response, bool keep_alive);
  void OnWrite(bool keep_alive, boost::beast::error_code error);
  void Close();

  boost::beast::tcp_stream stream_;
  ServerContext* context_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::shared_ptr<Response> response_;
  WebRequest request_;
  unsigned http_version_ = 11;
  bool reading_ = false;
  bool closed_ = false;
  std::chrono::steady_clock::time_point started_;
};

#endif  // WEB_HTTP_CONNECTION_H_
