#include "web/http_server.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "web/client_address.h"
#include "web/http_connection.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// How long a stop waits for the requests begun before it gives up on them.
constexpr auto kStopGrace = std::chrono::seconds(60);
// After a failed accept (no descriptors left, say), before the next.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

}  // namespace

namespace {

// Makes at least one loop, as the constructor builds the acceptor, signals and timers on
// loops_[0]. The hint 1 tells Asio that a single thread runs each.
std::vector<std::unique_ptr<asio::io_context>> MakeLoops(int count) {
  std::vector<std::unique_ptr<asio::io_context>> loops;
  for (int i = 0; i < std::max(count, 1); ++i) {
    loops.push_back(std::make_unique<asio::io_context>(1));
  }
  return loops;
}

}  // namespace

HttpServer::HttpServer(const Options& options, RequestHandler* handler,
                       WebLog* log)
    : options_(options),
      loops_(MakeLoops(options.io_threads)),
      login_pool_(options.login_pool),
      teacher_pool_(options.teacher_pool),
      acceptor_(*loops_[0]),
      signals_(acceptor_.get_executor(), SIGTERM, SIGINT),
      retry_timer_(acceptor_.get_executor()),
      stop_deadline_(acceptor_.get_executor()) {
  context_.handler = handler;
  context_.log = log;
  context_.login_pool = &login_pool_;
  context_.teacher_pool = &teacher_pool_;
  context_.max_connections = options.max_connections;
  context_.max_per_address =
      std::min(options.max_per_address, options.max_connections);
  context_.all_closed = [this] {
    asio::post(acceptor_.get_executor(), [this] { stop_deadline_.cancel(); });
  };
}

HttpServer::~HttpServer() {
  login_pool_.Join();
  teacher_pool_.Join();
}

bool HttpServer::Listen(std::string* error) {
  boost::system::error_code failure;
  const auto address = asio::ip::make_address(options_.address, failure);
  if (failure) {
    *error = "无效的地址 " + options_.address;
    return false;
  }
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), failure);
  if (!failure) {
    // Has to precede bind; it lets a restarted server take the port while old connections linger
    // in TIME_WAIT.
    acceptor_.set_option(asio::socket_base::reuse_address(true), failure);
  }
  if (!failure) acceptor_.bind(endpoint, failure);
  if (!failure) {
    acceptor_.listen(asio::socket_base::max_listen_connections, failure);
  }
  if (failure) {
    *error = "无法监听 " + options_.address + ":" +
             std::to_string(options_.port) + "：" + failure.message();
    return false;
  }
  return true;
}

std::string HttpServer::Url() const {
  boost::system::error_code failure;
  // Asked of the socket, since with port 0 the system picks the number.
  const tcp::endpoint endpoint = acceptor_.local_endpoint(failure);
  const std::string host = endpoint.address().is_v6()
                               ? "[" + endpoint.address().to_string() + "]"
                               : endpoint.address().to_string();
  return "http://" + host + ":" + std::to_string(endpoint.port()) + "/";
}

asio::io_context& HttpServer::NextLoop() {
  asio::io_context& loop = *loops_[next_loop_];
  next_loop_ = (next_loop_ + 1) % loops_.size();
  return loop;
}

void HttpServer::Accept() {
  acceptor_.async_accept(
      NextLoop(),
      [this](const boost::system::error_code& error, tcp::socket socket) {
        OnAccept(error, std::move(socket));
      });
}

void HttpServer::OnAccept(const boost::system::error_code& error,
                          tcp::socket socket) {
  if (context_.stopping) return;
  if (error) {
    if (error == asio::error::operation_aborted) return;
    retry_timer_.expires_after(kAcceptRetry);
    retry_timer_.async_wait([this](const boost::system::error_code& waited) {
      if (!waited) Accept();
    });
    return;
  }
  boost::system::error_code failure;
  const auto peer = socket.remote_endpoint(failure);
  const std::string address =
      failure ? std::string() : peer.address().to_string();
  // A proxy's connections carry many clients: they are not capped as one.
  const bool capped = !failure && !(options_.behind_proxy &&
                                    ClientAddress::IsLoopback(address));
  const std::string key = capped ? ClientAddress::Connections(address) : "";
  bool taken = false;
  bool near_bound = false;
  {
    std::lock_guard<std::mutex> lock(context_.mutex);
    const std::size_t* held = nullptr;
    auto found = context_.per_address.find(key);
    if (found != context_.per_address.end()) held = &found->second;
    if (context_.open_connections.load() < context_.max_connections &&
        (key.empty() || held == nullptr || *held < context_.max_per_address)) {
      taken = true;
      ++context_.open_connections;
      if (!key.empty()) ++context_.per_address[key];
      near_bound = context_.NearBound(key);
    }
  }
  if (!taken) {
    boost::system::error_code ignored;
    socket.close(ignored);
  } else {
    std::make_shared<HttpConnection>(std::move(socket), &context_, key)
        ->Start();
    if (near_bound) {
      HurryIdle(key, 4 * context_.open_connections.load() >=
                         3 * context_.max_connections);
    }
  }
  Accept();
}

void HttpServer::HurryIdle(const std::string& key, bool all) {
  std::vector<std::shared_ptr<HttpConnection>> open;
  {
    std::lock_guard<std::mutex> lock(context_.mutex);
    for (auto& [raw, connection] : context_.connections) {
      if (!all && raw->address_key() != key) continue;
      if (auto alive = connection.lock()) open.push_back(std::move(alive));
    }
  }
  for (auto& connection : open) connection->Hurry();
}

void HttpServer::BeginStop() {
  if (context_.stopping.exchange(true)) return;
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  signals_.cancel(ignored);
  retry_timer_.cancel();
  // Each loop ends once its connections have.
  for (WorkGuard& guard : keep_running_) guard.reset();
  // Owning pointers are gathered here and released after the lock: if one turns out to be the
  // last, ~HttpConnection takes the same mutex and would deadlock inside the block.
  std::vector<std::shared_ptr<HttpConnection>> open;
  {
    std::lock_guard<std::mutex> lock(context_.mutex);
    for (auto& [key, connection] : context_.connections) {
      if (auto alive = connection.lock()) open.push_back(std::move(alive));
    }
  }
  for (auto& connection : open) connection->Shutdown();
  // Read after stopping is set: a connection that ended before is already missing from this count,
  // and one that ends later calls all_closed.
  if (context_.open_connections.load() == 0) return;
  stop_deadline_.expires_after(kStopGrace);
  stop_deadline_.async_wait([this](const boost::system::error_code& waited) {
    if (waited) return;
    for (auto& loop : loops_) loop->stop();
  });
}

void HttpServer::Stop() {
  asio::post(acceptor_.get_executor(), [this] { BeginStop(); });
}

void HttpServer::Run() {
  signals_.async_wait([this](const boost::system::error_code& error, int) {
    if (!error) BeginStop();
  });
  Accept();
  for (auto& loop : loops_) {
    keep_running_.push_back(asio::make_work_guard(loop->get_executor()));
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < loops_.size(); ++i) {
    threads.emplace_back([this, i] { loops_[i]->run(); });
  }
  loops_[0]->run();
  for (std::thread& thread : threads) thread.join();
  login_pool_.Join();
  teacher_pool_.Join();
}
