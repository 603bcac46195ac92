/*
 * Carries one client socket through a cycle of read, answer and write: Start leads to ReadRequest,
 * OnRead goes on to Dispatch or RefuseRequest, Respond sends the answer, and OnWrite reads again
 * or closes. One read, handler call or write is pending at a time, so request_, parser_ and
 * response_ need no lock, even while a worker uses request_. The pending callbacks hold a
 * shared_ptr to the connection; when the last is gone, the destructor takes it out of the server's
 * table and count.
 */
#include "web/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <exception>
#include <string>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Sent with every response, whatever page or error it is.
constexpr std::pair<const char*, const char*> kSecurityHeaders[] = {
    {"Content-Security-Policy", "default-src 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "same-origin"},
    {"X-Frame-Options", "DENY"},
};

WebResponse PlainError(int status, const char* text) {
  WebResponse response;
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body = text;
  return response;
}

}  // namespace

// The buffer's cap fits the largest head and body together with 4096 bytes to spare, so the
// parser's own limits are reached first and the client gets a 431 or 413.
HttpConnection::HttpConnection(asio::ip::tcp::socket&& socket,
                               ServerContext* context)
    : stream_(std::move(socket)),
      context_(context),
      buffer_(context->header_limit + context->body_limit + 4096) {
  beast::error_code error;
  const auto peer = stream_.socket().remote_endpoint(error);
  if (!error) request_.peer_address = peer.address().to_string();
}

HttpConnection::~HttpConnection() {
  {
    std::lock_guard<std::mutex> lock(context_->mutex);
    context_->connections.erase(this);
  }
  // fetch_sub returns the count before the subtraction: with two connections left, the first
  // destructor sees 2 and the last sees 1, so only the last one reports, and only during a stop.
  if (context_->open_connections.fetch_sub(1) == 1 && context_->stopping &&
      context_->all_closed) {
    context_->all_closed();
  }
}

// Needs a shared_ptr that already owns the connection, so the constructor cannot do this. The
// table gets a weak pointer, which does not keep a finished connection alive. The dispatch moves
// the first read onto the connection's own loop, as the caller runs on the accepting one.
void HttpConnection::Start() {
  {
    std::lock_guard<std::mutex> lock(context_->mutex);
    context_->connections.emplace(this, weak_from_this());
  }
  asio::dispatch(stream_.get_executor(),
                 [self = shared_from_this()] { self->ReadRequest(); });
}

void HttpConnection::Shutdown() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    // While an answer is under way the flag is false and nothing is cut off; Respond or
    // ReadRequest sees context_->stopping later and ends the connection.
    if (self->reading_) self->Close();
  });
}

void HttpConnection::ReadRequest() {
  if (context_->stopping) return Close();
  // A Beast parser takes one message, so each request gets a new one, with its limits set before
  // the read. buffer_ is kept, since it may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(context_->header_limit));
  parser_->body_limit(context_->body_limit);
  reading_ = true;
  // The deadline also covers the idle wait on a kept-alive connection, which is closed if no
  // request arrives in time.
  stream_.expires_after(context_->request_time);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->OnRead(error);
      });
}

void HttpConnection::OnRead(beast::error_code error) {
  reading_ = false;
  if (closed_) return;
  if (error) return RefuseRequest(error);
  started_ = std::chrono::steady_clock::now();
  stream_.expires_never();
  Dispatch();
}

void HttpConnection::RefuseRequest(beast::error_code error) {
  // A client that went away, was too slow, or stopped between requests
  // gets no answer.
  if (error == http::error::end_of_stream || error == beast::error::timeout ||
      error == asio::error::operation_aborted ||
      error == asio::error::connection_reset || !parser_->got_some()) {
    return Close();
  }
  request_.method = "-";
  request_.path = "-";
  started_ = std::chrono::steady_clock::now();
  if (error == http::error::header_limit) {
    return Respond(PlainError(431, "请求头过大\n"), false);
  }
  if (error == http::error::body_limit) {
    return Respond(PlainError(413, "请求内容过大\n"), false);
  }
  Respond(PlainError(400, "请求无效\n"), false);
}

void HttpConnection::Dispatch() {
  const auto& message = parser_->get();
  http_version_ = message.version();
  request_.method = std::string(message.method_string());
  const std::string_view target(message.target().data(),
                                message.target().size());
  const std::size_t question = target.find('?');
  // "/a?b=1" gives path "/a" and query "b=1"; without a '?' the whole target is the path.
  request_.path = std::string(target.substr(0, question));
  request_.query = question == std::string_view::npos
                       ? std::string()
                       : std::string(target.substr(question + 1));
  request_.cookie = std::string(message[http::field::cookie]);
  request_.content_type = std::string(message[http::field::content_type]);
  request_.real_ip = std::string(message["X-Real-IP"]);
  request_.body = message.body();
  const bool keep_alive = message.keep_alive();
  RequestHandler* handler = context_->handler;
  auto handle = [handler](const WebRequest& request) {
    try {
      return handler->Handle(request);
    } catch (const std::exception&) {
      return PlainError(500, "服务器内部错误\n");
    }
  };
  if (!handler->IsSlow(request_)) return Respond(handle(request_), keep_alive);
  // The worker keeps the I/O threads running until it hands its answer
  // back.
  asio::post(*context_->workers, [self = shared_from_this(), handle, keep_alive,
                                  work = asio::make_work_guard(
                                      stream_.get_executor())] {
    WebResponse response = handle(self->request_);
    // The answer returns to the connection's loop, because stream_ must not be used from a worker
    // thread.
    asio::post(self->stream_.get_executor(),
               [self, keep_alive, response = std::move(response)]() mutable {
                 self->Respond(std::move(response), keep_alive);
               });
  });
}

void HttpConnection::Respond(WebResponse response, bool keep_alive) {
  keep_alive = keep_alive && !context_->stopping;
  response_ = std::make_shared<Response>(
      static_cast<http::status>(response.status), http_version_);
  response_->set(http::field::server, "varneth-web");
  response_->set(http::field::content_type, response.content_type);
  for (const auto& [name, value] : kSecurityHeaders) {
    response_->set(name, value);
  }
  // insert adds a line where set would replace one, so a page can send several Set-Cookie headers.
  for (const auto& [name, value] : response.headers) {
    response_->insert(name, value);
  }
  response_->body() = std::move(response.body);
  response_->keep_alive(keep_alive);
  // Derives Content-Length from the body, so it must come after the body is moved in.
  response_->prepare_payload();
  const double milliseconds = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - started_)
                                  .count();
  context_->log->Request(request_.method, request_.path, response.status,
                         milliseconds);
  stream_.expires_after(context_->response_time);
  // async_write refers to the message without copying it; response_ keeps it alive until OnWrite.
  http::async_write(stream_, *response_,
                    [self = shared_from_this(), keep_alive](
                        beast::error_code error, std::size_t) {
                      self->OnWrite(keep_alive, error);
                    });
}

void HttpConnection::OnWrite(bool keep_alive, beast::error_code error) {
  response_.reset();
  if (error || !keep_alive) return Close();
  ReadRequest();
}

void HttpConnection::Close() {
  if (closed_) return;
  closed_ = true;
  beast::error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.close();
}
