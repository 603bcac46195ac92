#ifndef WEB_HTTP_SERVER_H_
#define WEB_HTTP_SERVER_H_

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <string>

#include "web/request_handler.h"
#include "web/server_context.h"
#include "web/web_log.h"

// The HTTP server of the web front end, on Boost.Beast and Asio: listens on
// one address, serves its connections on a number of I/O threads and runs
// slow requests on a separate worker pool. It holds at most
// `max_connections` connections open; one more is closed at once, and the
// server keeps serving the others. On SIGTERM or SIGINT (or Stop) it takes
// no new connection, closes the idle ones, finishes every request it has
// begun (so nothing is saved half), and Run returns.
class HttpServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port
    int io_threads = 4;
    int worker_threads = 4;
    std::size_t max_connections = 1000;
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
  void BeginStop();

  Options options_;
  boost::asio::io_context io_;
  boost::asio::thread_pool workers_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set signals_;
  boost::asio::steady_timer retry_timer_;
  boost::asio::steady_timer stop_deadline_;
  ServerContext context_;
};

#endif  // WEB_HTTP_SERVER_H_
