#ifndef POSTGRES_SERVER_H_
#define POSTGRES_SERVER_H_

#include <string>

// A throw-away PostgreSQL server for tests: a new cluster made with initdb
// in a scratch directory, listening only on a unix socket there (no TCP
// port, so tests running at once never collide), trusting its one user
// "varneth". Where the tests run as root (PostgreSQL refuses root), the
// cluster and the server belong to the unprivileged user of
// RunUnprivileged. The server is stopped and the directory removed on
// destruction. Never copied.
class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();

  // The directory holding initdb and postgres of the newest PostgreSQL
  // installed under /usr/lib/postgresql; empty when there is none.
  static std::string BinaryDirectory();

  // Makes the cluster and starts the server. False with the reason in
  // *error.
  bool Start(std::string* error);
  // Kills the server at once with SIGKILL, as a crash would, and waits
  // for it; what it had committed stays in the cluster.
  void Kill();
  // Starts the server again on the same cluster after Kill().
  bool Restart(std::string* error);

  // Makes a new, empty database `name` (letters, digits, '_') and returns
  // its connection string ("postgresql://..."); empty with *error on
  // failure.
  std::string CreateDatabase(const std::string& name, std::string* error);
  // Runs `sql` in database `name`; false with the server's reason.
  bool Execute(const std::string& name, const std::string& sql,
               std::string* error);
  std::string ConnectionString(const std::string& name) const;

 private:
  bool Launch(std::string* error);
  void Stop();

  std::string dir_;
  std::string bin_;
  int pid_ = -1;

  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;
};

#endif  // POSTGRES_SERVER_H_
