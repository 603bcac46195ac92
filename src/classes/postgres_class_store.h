#ifndef CLASSES_POSTGRES_CLASS_STORE_H_
#define CLASSES_POSTGRES_CLASS_STORE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classes/class_store.h"

class LibpqLibrary;
struct pg_conn;

// The class store on a PostgreSQL server, for a district whose several
// servers share one store: one connection (libpq, loaded when the first store
// on a server is opened) per object, texts sent as UTF-8 parameters (never
// spliced into a statement), and the server's notices kept off standard error.
// A lost connection makes each later operation fail with the server's reason;
// what was committed before stays on the server. Never copied.
class PostgresClassStore : public ClassStore {
 public:
  // Connects with `connection` (a "postgresql://" connection string);
  // null with the reason in *error when the server cannot be reached or
  // refuses. The schema is not yet migrated (ClassStore::Open does).
  static std::unique_ptr<PostgresClassStore> Connect(
      const std::string& connection, std::string* error);

  ~PostgresClassStore() override;

 protected:
  bool Run(std::string_view sql, const std::vector<std::string>& params,
           std::vector<Row>* rows, std::string* error) override;
  bool BeginWrite(std::string* error) override;
  bool LockSchema(std::string* error) override;

 private:
  PostgresClassStore(std::string connection, const LibpqLibrary* pq,
                     pg_conn* connection_handle);

  std::string Reason() const;

  const LibpqLibrary* pq_;  // loaded on the first connection
  pg_conn* connection_;

  PostgresClassStore(const PostgresClassStore&) = delete;
  PostgresClassStore& operator=(const PostgresClassStore&) = delete;
};

#endif  // CLASSES_POSTGRES_CLASS_STORE_H_
