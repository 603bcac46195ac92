#include "classes/postgres_class_store.h"

#include <utility>

#include "classes/libpq_library.h"

namespace {

// The key of the advisory lock that migrations hold, the same in every
// release.
constexpr char kSchemaLockKey[] = "7263500130";

void IgnoreNotice(void*, const char*) {}

// The connection string as messages show it: without a password.
std::string ShownLocation(const std::string& connection) {
  const std::size_t scheme = connection.find("://");
  const std::size_t at = connection.find('@');
  if (scheme == std::string::npos || at == std::string::npos) {
    return connection;
  }
  const std::size_t colon = connection.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return connection;
  return connection.substr(0, colon) + connection.substr(at);
}

// The first line of libpq's message, without its line end.
std::string FirstLine(const char* message) {
  std::string text = message == nullptr ? "" : message;
  const std::size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

std::unique_ptr<PostgresClassStore> PostgresClassStore::Connect(
    const std::string& connection, std::string* error) {
  const LibpqLibrary* pq = LibpqLibrary::Get(error);
  if (pq == nullptr) return nullptr;
  PGconn* handle = pq->connectdb(connection.c_str());
  if (handle == nullptr) {
    *error = "无法连接数据库 " + ShownLocation(connection) + ": 内存不足";
    return nullptr;
  }
  std::unique_ptr<PostgresClassStore> store(
      new PostgresClassStore(ShownLocation(connection), pq, handle));
  if (pq->status(handle) != CONNECTION_OK) {
    *error = "无法连接数据库 " + store->location() + ": " + store->Reason();
    return nullptr;
  }
  pq->set_notice_processor(handle, IgnoreNotice, nullptr);
  if (pq->set_client_encoding(handle, "UTF8") != 0) {
    *error = "无法连接数据库 " + store->location() + ": " + store->Reason();
    return nullptr;
  }
  return store;
}

PostgresClassStore::PostgresClassStore(std::string connection,
                                       const LibpqLibrary* pq,
                                       PGconn* connection_handle)
    : ClassStore(std::move(connection)),
      pq_(pq),
      connection_(connection_handle) {}

PostgresClassStore::~PostgresClassStore() { pq_->finish(connection_); }

std::string PostgresClassStore::Reason() const {
  return FirstLine(pq_->error_message(connection_));
}

bool PostgresClassStore::Run(std::string_view sql,
                             const std::vector<std::string>& params,
                             std::vector<Row>* rows, std::string* error) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const std::string& param : params) {
    values.push_back(param.c_str());
    lengths.push_back(static_cast<int>(param.size()));
  }
  const std::string statement(sql);
  PGresult* result = pq_->exec_params(
      connection_, statement.c_str(), static_cast<int>(params.size()), nullptr,
      values.data(), lengths.data(), nullptr, /*resultFormat=*/0);
  const ExecStatusType status =
      result == nullptr ? PGRES_FATAL_ERROR : pq_->result_status(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    *error = "数据库出错 " + location() + ": " +
             (result != nullptr ? FirstLine(pq_->result_error_message(result))
                                : Reason());
    pq_->clear(result);
    return false;
  }
  if (rows != nullptr) {
    const int count = pq_->ntuples(result);
    const int columns = pq_->nfields(result);
    for (int i = 0; i < count; ++i) {
      Row row;
      for (int column = 0; column < columns; ++column) {
        row.emplace_back(
            pq_->getvalue(result, i, column),
            static_cast<std::size_t>(pq_->getlength(result, i, column)));
      }
      rows->push_back(std::move(row));
    }
  }
  pq_->clear(result);
  return true;
}

bool PostgresClassStore::BeginWrite(std::string* error) {
  return Run("BEGIN", {}, nullptr, error);
}

bool PostgresClassStore::LockSchema(std::string* error) {
  return Run(
      std::string("SELECT pg_advisory_xact_lock(") + kSchemaLockKey + ")", {},
      nullptr, error);
}
