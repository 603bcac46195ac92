#ifndef WEB_HTTP_SERVER_H_
#define WEB_HTTP_SERVER_H_

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "web/fair_queue.h"
#include "web/request_handler.h"
#include "web/server_context.h"
#include "web/web_log.h"

// The HTTP server of the web front end, on Boost.Beast and Asio: listens on
// one address, serves its connections on a number of I/O threads (each
// with an event loop of its own, connections handed out in turn, so the
// threads share no lock) and runs the requests the handler admits to a
// lane of slow work on that lane's pool (one for password checks, one for
// the teachers' slow work), each shared out fairly among its keys. It
// holds at most `max_connections` connections open, and at most
// `max_per_address` of one client address (an IPv6 client's /64 counts as
// one; with `behind_proxy` the proxy's own connections from this machine
// are not capped so); one more is closed at once, and the server keeps
// serving the others. Near either bound a connection waits for its next
// request only ServerContext::request_time_near_bound, and the idle ones
// are told so at once. On SIGTERM or SIGINT (or Stop) it takes no new
// connection, closes the idle ones, finishes every request it has begun
// (so nothing is saved half), and Run returns.
class HttpServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port
    int io_threads = 4;
    // The pools: password checks by client address, slow work by teacher.
    FairQueue::Options login_pool{2, 2, 8};
    FairQueue::Options teacher_pool{4, 2, 8};
    std::size_t max_connections = 1000;
    std::size_t max_per_address = 64;
    bool behind_proxy = false;
  };

  HttpServer(const Options& options, RequestHandler* handler, WebLog* log);
  ~HttpServer();

  // Binds and listens; false with the reason in *error.
  bool Listen(std::string* error);
  // The address it listens on, as a URL: "http://127.0.0.1:8080/".
  std::string Url() const;
  // Serves until stopped. REQUIRES: Listen succeeded.
  void Run();
  // Stops as a SIGTERM does; callable from any thread.
  void Stop();

 private:
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void Accept();
  void OnAccept(const boost::system::error_code& error,
                boost::asio::ip::tcp::socket socket);
  // Tells the idle connections (those of `key` alone, unless the server
  // as a whole is near its bound) to wait no longer than near a bound.
  void HurryIdle(const std::string& key, bool all);
  void BeginStop();

  using WorkGuard =
      boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

  // The next event loop to take a connection.
  boost::asio::io_context& NextLoop();

  Options options_;
  // One event loop per I/O thread; the first also accepts and stops.
  std::vector<std::unique_ptr<boost::asio::io_context>> loops_;
  std::vector<WorkGuard> keep_running_;
  std::size_t next_loop_ = 0;
  FairQueue login_pool_;
  FairQueue teacher_pool_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set signals_;
  boost::asio::steady_timer retry_timer_;
  boost::asio::steady_timer stop_deadline_;
  ServerContext context_;
};

#endif  // WEB_HTTP_SERVER_H_
