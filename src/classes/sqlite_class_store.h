#ifndef CLASSES_SQLITE_CLASS_STORE_H_
#define CLASSES_SQLITE_CLASS_STORE_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classes/class_store.h"

struct sqlite3;
struct sqlite3_stmt;

// The class store as one SQLite file: write-ahead logging (readers never
// wait for a writer), foreign keys enforced, synchronous commits, and a
// writer that finds the file busy waits up to five seconds for it rather
// than fail at once. Statements are prepared once per connection and
// reused. Never copied.
class SqliteClassStore : public ClassStore {
 public:
  // Opens (making it when absent) the file at `path` with the settings
  // above; null with the reason in *error when it cannot be opened or is
  // no SQLite file. The schema is not yet migrated (ClassStore::Open does).
  static std::unique_ptr<SqliteClassStore> OpenFile(const std::string& path,
                                                    std::string* error);

  ~SqliteClassStore() override;

 protected:
  bool Run(std::string_view sql, const std::vector<std::string>& params,
           std::vector<Row>* rows, std::string* error) override;
  bool BeginWrite(std::string* error) override;
  bool LockSchema(std::string* error) override;

 private:
  SqliteClassStore(std::string path, sqlite3* db);

  // The prepared statement for `sql`, reset; null with *error on failure.
  sqlite3_stmt* Prepared(std::string_view sql, std::string* error);
  std::string Reason(std::string_view what) const;

  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;

  SqliteClassStore(const SqliteClassStore&) = delete;
  SqliteClassStore& operator=(const SqliteClassStore&) = delete;
};

#endif  // CLASSES_SQLITE_CLASS_STORE_H_
