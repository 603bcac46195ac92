#include "classes/sqlite_class_store.h"

#include <sqlite3.h>

#include <utility>

namespace {

constexpr int kBusyTimeoutMilliseconds = 5000;

// Run on every new connection, in this order, before anything else.
constexpr const char* kConnectionSettings[] = {
    "PRAGMA journal_mode = WAL",
    "PRAGMA synchronous = FULL",
    "PRAGMA foreign_keys = ON",
};

}  // namespace

std::unique_ptr<SqliteClassStore> SqliteClassStore::OpenFile(
    const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  const int status = sqlite3_open_v2(
      path.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
      nullptr);
  if (status != SQLITE_OK) {
    *error = "无法打开数据库 " + path + ": " +
             (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(status));
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SqliteClassStore> store(new SqliteClassStore(path, db));
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  for (const char* setting : kConnectionSettings) {
    if (sqlite3_exec(db, setting, nullptr, nullptr, nullptr) != SQLITE_OK) {
      *error = store->Reason("无法打开数据库 ");
      return nullptr;
    }
  }
  return store;
}

SqliteClassStore::SqliteClassStore(std::string path, sqlite3* db)
    : ClassStore(std::move(path)), db_(db) {}

SqliteClassStore::~SqliteClassStore() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

std::string SqliteClassStore::Reason(std::string_view what) const {
  return std::string(what) + location() + ": " + sqlite3_errmsg(db_);
}

sqlite3_stmt* SqliteClassStore::Prepared(std::string_view sql,
                                         std::string* error) {
  const auto found = statements_.find(sql);
  if (found != statements_.end()) {
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                         SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK) {
    *error = Reason("数据库出错 ");
    return nullptr;
  }
  statements_.emplace(std::string(sql), statement);
  return statement;
}

bool SqliteClassStore::Run(std::string_view sql,
                           const std::vector<std::string>& params,
                           std::vector<Row>* rows, std::string* error) {
  sqlite3_stmt* statement = Prepared(sql, error);
  if (statement == nullptr) return false;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string name = "$" + std::to_string(i + 1);
    const int index = sqlite3_bind_parameter_index(statement, name.c_str());
    if (index == 0) continue;
    if (sqlite3_bind_text(statement, index, params[i].data(),
                          static_cast<int>(params[i].size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
      *error = Reason("数据库出错 ");
      return false;
    }
  }
  for (;;) {
    const int status = sqlite3_step(statement);
    if (status == SQLITE_DONE) break;
    if (status != SQLITE_ROW) {
      *error = Reason("数据库出错 ");
      sqlite3_reset(statement);
      return false;
    }
    if (rows == nullptr) continue;
    Row row;
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
      const unsigned char* text = sqlite3_column_text(statement, column);
      const int size = sqlite3_column_bytes(statement, column);
      row.emplace_back(text == nullptr
                           ? std::string()
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(size)));
    }
    rows->push_back(std::move(row));
  }
  sqlite3_reset(statement);
  return true;
}

bool SqliteClassStore::BeginWrite(std::string* error) {
  // IMMEDIATE takes the write lock at once (waiting as the busy timeout
  // allows), so that a transaction never fails half-way for want of it.
  return Run("BEGIN IMMEDIATE", {}, nullptr, error);
}

bool SqliteClassStore::LockSchema(std::string*) {
  // BEGIN IMMEDIATE already keeps every other writer out.
  return true;
}
