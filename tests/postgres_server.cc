#include "postgres_server.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

constexpr char kUser[] = "varneth";
constexpr char kInstallRoot[] = "/usr/lib/postgresql";

// Runs `argv` as the unprivileged user when root, with both outputs sent
// to `log`; returns its pid, or -1.
int Spawn(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  const int null_in = open("/dev/null", O_RDONLY);
  if (null_in >= 0) dup2(null_in, 0);
  if (testing_support::RunningAsRoot()) {
    if (setgid(testing_support::UnprivilegedGid()) != 0 ||
        setuid(testing_support::UnprivilegedUid()) != 0) {
      _exit(126);
    }
  }
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

int WaitFor(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer() {
  Stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string PostgresServer::BinaryDirectory() {
  std::error_code error;
  std::vector<std::string> found;
  for (const auto& entry :
       std::filesystem::directory_iterator(kInstallRoot, error)) {
    const std::string bin = entry.path().string() + "/bin";
    if (access((bin + "/initdb").c_str(), X_OK) == 0 &&
        access((bin + "/postgres").c_str(), X_OK) == 0) {
      found.push_back(bin);
    }
  }
  if (found.empty()) return {};
  // Versions are whole numbers: the longest name, then the greatest.
  return *std::max_element(found.begin(), found.end(),
                           [](const std::string& a, const std::string& b) {
                             return a.size() != b.size() ? a.size() < b.size()
                                                         : a < b;
                           });
}

bool PostgresServer::Start(std::string* error) {
  bin_ = BinaryDirectory();
  if (bin_.empty()) {
    *error = "no PostgreSQL under /usr/lib/postgresql";
    return false;
  }
  // Short, for the socket's path must fit in 107 bytes.
  char pattern[] = "/tmp/vpg-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *error = "mkdtemp failed";
    return false;
  }
  dir_ = pattern;
  if (!testing_support::GiveToUnprivilegedUser(dir_)) {
    *error = "cannot give " + dir_ + " to the unprivileged user";
    return false;
  }
  chmod(dir_.c_str(), 0755);
  const int initdb =
      Spawn({bin_ + "/initdb", "-D", dir_ + "/data", "-U", kUser, "-A", "trust",
             "-E", "UTF8", "--locale=C", "--no-sync"},
            dir_ + "/initdb.log");
  if (initdb < 0 || WaitFor(initdb) != 0) {
    *error =
        "initdb failed: " + testing_support::ReadFile(dir_ + "/initdb.log");
    return false;
  }
  return Launch(error);
}

bool PostgresServer::Launch(std::string* error) {
  pid_ = Spawn({bin_ + "/postgres", "-D", dir_ + "/data", "-k", dir_, "-c",
                "listen_addresses=", "-c", "max_connections=60"},
               dir_ + "/server.log");
  if (pid_ < 0) {
    *error = "cannot start postgres";
    return false;
  }
  const std::string ping =
      "host=" + dir_ + " user=" + kUser + " dbname=postgres connect_timeout=2";
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (PQping(ping.c_str()) == PQPING_OK) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *error = "postgres did not start: " +
           testing_support::ReadFile(dir_ + "/server.log");
  return false;
}

void PostgresServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  WaitFor(pid_);
  pid_ = -1;
}

bool PostgresServer::Restart(std::string* error) {
  Stop();
  // The children of a killed server may hold its shared memory a little
  // longer; the new server refuses to start until they are gone.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (Launch(error)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

void PostgresServer::Stop() {
  if (pid_ <= 0) return;
  // SIGINT: the fast shutdown, which ends the sessions and checkpoints.
  kill(pid_, SIGINT);
  WaitFor(pid_);
  pid_ = -1;
}

std::string PostgresServer::ConnectionString(const std::string& name) const {
  return "postgresql:///" + name + "?host=" + dir_ + "&user=" + kUser;
}

bool PostgresServer::Execute(const std::string& name, const std::string& sql,
                             std::string* error) {
  PGconn* connection = PQconnectdb(ConnectionString(name).c_str());
  bool ok = PQstatus(connection) == CONNECTION_OK;
  if (ok) {
    PGresult* result = PQexec(connection, sql.c_str());
    ok = PQresultStatus(result) == PGRES_COMMAND_OK ||
         PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
  }
  if (!ok) *error = PQerrorMessage(connection);
  PQfinish(connection);
  return ok;
}

std::string PostgresServer::CreateDatabase(const std::string& name,
                                           std::string* error) {
  if (!Execute("postgres", "CREATE DATABASE " + name, error)) return {};
  return ConnectionString(name);
}
