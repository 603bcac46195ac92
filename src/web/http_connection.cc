#include "web/http_connection.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

constexpr std::string_view kChunked = "chunked";

WebResponse PlainError(int status, const char* text) {
  WebResponse response;
  response.status = status;
  response.content_type = "text/plain; charset=utf-8";
  response.body = text;
  return response;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The path and query of a target: itself in origin form ("/a?b"); in
// absolute form ("http://host:8080/a?b") what follows the authority, "/"
// when nothing does.
std::string OriginForm(std::string_view target) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (target.size() < scheme.size() ||
        !SameWord(target.substr(0, scheme.size()), scheme)) {
      continue;
    }
    const std::string_view rest = target.substr(scheme.size());
    const std::size_t path = rest.find_first_of("/?");
    if (path == std::string_view::npos) return "/";
    if (rest[path] == '?') return "/" + std::string(rest.substr(path));
    return std::string(rest.substr(path));
  }
  return std::string(target);
}

// Answers with the handler, a failure of it as 500.
WebResponse HandleSafely(RequestHandler* handler, const WebRequest& request) {
  try {
    return handler->Handle(request);
  } catch (const std::exception&) {
    return PlainError(500, "服务器内部错误\n");
  }
}

}  // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket&& socket,
                               ServerContext* context, std::string address_key)
    : stream_(std::move(socket)),
      context_(context),
      address_key_(std::move(address_key)),
      buffer_(context->header_limit + context->body_limit + 4096),
      delay_timer_(stream_.get_executor()),
      hurry_timer_(stream_.get_executor()) {
  beast::error_code error;
  const auto peer = stream_.socket().remote_endpoint(error);
  if (!error) request_.peer_address = peer.address().to_string();
}

HttpConnection::~HttpConnection() {
  {
    std::lock_guard<std::mutex> lock(context_->mutex);
    context_->connections.erase(this);
    if (!address_key_.empty()) {
      auto held = context_->per_address.find(address_key_);
      if (held != context_->per_address.end() && --held->second == 0) {
        context_->per_address.erase(held);
      }
    }
  }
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

bool HttpConnection::Idle() const {
  return reading_ && !closed_ && parser_.has_value() && !parser_->got_some() &&
         buffer_.size() == 0;
}

void HttpConnection::Hurry() {
  asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    if (!self->Idle()) return;
    self->hurry_timer_.expires_after(self->context_->request_time_near_bound);
    self->hurry_timer_.async_wait([self](const beast::error_code& error) {
      if (!error && self->Idle()) self->Close();
    });
  });
}

void HttpConnection::ReadRequest() {
  if (context_->stopping) return Close();
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(context_->header_limit));
  parser_->body_limit(context_->body_limit);
  reading_ = true;
  bool near_bound;
  {
    std::lock_guard<std::mutex> lock(context_->mutex);
    near_bound = context_->NearBound(address_key_);
  }
  stream_.expires_after(near_bound ? context_->request_time_near_bound
                                   : context_->request_time);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->OnHeader(error);
      });
}

bool HttpConnection::FramingAllowed() const {
  const auto& message = parser_->get();
  const auto [first, last] =
      message.equal_range(http::field::transfer_encoding);
  if (first == last) return true;
  // RFC 9112 6.1 and 6.3: only HTTP/1.1 frames a body so, never beside a
  // length, and chunked must be its final coding.
  if (message.version() < 11 ||
      message.find(http::field::content_length) != message.end()) {
    return false;
  }
  std::string_view codings;
  for (auto field = first; field != last; ++field) {
    codings = std::string_view(field->value().data(), field->value().size());
  }
  const std::size_t comma = codings.rfind(',');
  const std::string_view final_coding = Trim(
      comma == std::string_view::npos ? codings : codings.substr(comma + 1));
  return SameWord(final_coding, kChunked);
}

void HttpConnection::OnHeader(beast::error_code error) {
  if (closed_) return;
  if (error) {
    reading_ = false;
    return RefuseRequest(error);
  }
  if (!FramingAllowed()) {
    reading_ = false;
    request_.method = "-";
    request_.path = "-";
    started_ = std::chrono::steady_clock::now();
    return Respond(PlainError(400, "请求无效\n"), false);
  }
  if (parser_->is_done()) return OnRead({});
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
  hurry_timer_.cancel();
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
  head_ = message.method() == http::verb::head;
  request_.method = head_ ? "GET" : std::string(message.method_string());
  const std::string origin_form = OriginForm(
      std::string_view(message.target().data(), message.target().size()));
  const std::string_view target = origin_form;
  const std::size_t question = target.find('?');
  request_.path = std::string(target.substr(0, question));
  request_.query = question == std::string_view::npos
                       ? std::string()
                       : std::string(target.substr(question + 1));
  request_.cookie = std::string(message[http::field::cookie]);
  request_.content_type = std::string(message[http::field::content_type]);
  request_.real_ip = std::string(message["X-Real-IP"]);
  request_.body = message.body();
  const bool keep_alive = message.keep_alive();
  const WebAdmission admission = context_->handler->Admit(request_);
  if (admission.lane == WebAdmission::Lane::kNow) {
    return Respond(HandleSafely(context_->handler, request_), keep_alive);
  }
  if (admission.delay.count() <= 0) return Queue(admission, keep_alive);
  // The delay holds no thread: the strand waits on a timer.
  delay_timer_.expires_after(admission.delay);
  delay_timer_.async_wait([self = shared_from_this(), admission,
                           keep_alive](const beast::error_code&) {
    if (!self->closed_) self->Queue(admission, keep_alive);
  });
}

void HttpConnection::Queue(const WebAdmission& admission, bool keep_alive) {
  FairQueue* pool = admission.lane == WebAdmission::Lane::kLogin
                        ? context_->login_pool
                        : context_->teacher_pool;
  RequestHandler* handler = context_->handler;
  // The job keeps this connection's event loop running until it hands its
  // answer back.
  const bool queued = pool->Submit(
      admission.key,
      [self = shared_from_this(), handler, keep_alive,
       work = asio::make_work_guard(
           stream_.get_executor())]() -> std::function<void()> {
        auto response = std::make_shared<WebResponse>(
            HandleSafely(handler, self->request_));
        // Answered once the teacher's or client's place is free again.
        return [self, keep_alive, response, work] {
          asio::post(self->stream_.get_executor(),
                     [self, keep_alive, response]() mutable {
                       self->Respond(std::move(*response), keep_alive);
                     });
        };
      });
  if (!queued) Respond(handler->Busy(request_, admission.lane), keep_alive);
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
  for (const auto& [name, value] : response.headers) {
    response_->insert(name, value);
  }
  response_->body() = std::move(response.body);
  response_->keep_alive(keep_alive);
  response_->prepare_payload();
  const double milliseconds = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - started_)
                                  .count();
  context_->log->Request(head_ ? std::string_view("HEAD") : request_.method,
                         request_.path, response.status, milliseconds);
  stream_.expires_after(context_->response_time);
  auto done = [self = shared_from_this(), keep_alive](beast::error_code error,
                                                      std::size_t) {
    self->OnWrite(keep_alive, error);
  };
  if (head_) {
    // The head as a GET would have it, Content-Length and all; no body.
    head_serializer_.emplace(*response_);
    http::async_write_header(stream_, *head_serializer_, std::move(done));
    return;
  }
  http::async_write(stream_, *response_, std::move(done));
}

void HttpConnection::OnWrite(bool keep_alive, beast::error_code error) {
  head_serializer_.reset();
  response_.reset();
  head_ = false;
  if (error || !keep_alive) return Close();
  ReadRequest();
}

void HttpConnection::Close() {
  if (closed_) return;
  closed_ = true;
  delay_timer_.cancel();
  hurry_timer_.cancel();
  beast::error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.close();
}
