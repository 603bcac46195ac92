#ifndef WEB_HTTP_CONNECTION_H_
#define WEB_HTTP_CONNECTION_H_

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "web/request_handler.h"
#include "web/server_context.h"

// One client connection of the web server: reads requests with Beast's
// parser held to the server's limits (head, body, time to send), its head
// first, so that a framing RFC 9112 forbids (a Transfer-Encoding that does
// not end in chunked, one beside a Content-Length, one in HTTP/1.0) is
// refused with 400 and the connection closed before any of its bytes
// could pass for another request. It takes a target in absolute form
// ("http://host/path") by its path, answers HEAD as GET without the body,
// hands each request to the handler's lane (at once, or after its delay
// on a pool, so the I/O threads keep serving others), writes the answer
// with the security headers, and logs one line per request. A request
// past a limit gets its error status and the connection is closed. All
// its work runs on its own strand.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // `address_key`: the key the server counts it under in per_address
  // (empty: not counted).
  HttpConnection(boost::asio::ip::tcp::socket&& socket, ServerContext* context,
                 std::string address_key);
  ~HttpConnection();

  // Enters the connection in the server's table and reads its first
  // request.
  void Start();
  // Closes the connection if it waits for a request; one being answered
  // is finished first, and then the connection closes.
  void Shutdown();
  // When it waits for a request of which nothing has come yet, gives the
  // client no more than the time near a bound to start one.
  void Hurry();

  const std::string& address_key() const { return address_key_; }

 private:
  using Parser =
      boost::beast::http::request_parser<boost::beast::http::string_body>;
  using Response =
      boost::beast::http::response<boost::beast::http::string_body>;
  using Serializer =
      boost::beast::http::response_serializer<boost::beast::http::string_body>;

  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void ReadRequest();
  void OnHeader(boost::beast::error_code error);
  void OnRead(boost::beast::error_code error);
  // Answers a request the parser refused, then closes.
  void RefuseRequest(boost::beast::error_code error);
  // True when the head read is framed as RFC 9112 allows.
  bool FramingAllowed() const;
  void Dispatch();
  // Runs the request in `admission`'s lane.
  void Queue(const WebAdmission& admission, bool keep_alive);
  void Respond(WebResponse response, bool keep_alive);
  void OnWrite(bool keep_alive, boost::beast::error_code error);
  void Close();
  // True while it waits for a request of which nothing has come.
  bool Idle() const;

  boost::beast::tcp_stream stream_;
  ServerContext* context_;
  const std::string address_key_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::shared_ptr<Response> response_;
  std::optional<Serializer> head_serializer_;
  boost::asio::steady_timer delay_timer_;
  boost::asio::steady_timer hurry_timer_;
  WebRequest request_;
  unsigned http_version_ = 11;
  bool head_ = false;  // a HEAD request: the answer without its body
  bool reading_ = false;
  bool closed_ = false;
  std::chrono::steady_clock::time_point started_;
};

#endif  // WEB_HTTP_CONNECTION_H_
