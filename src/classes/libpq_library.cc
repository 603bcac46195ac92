#include "classes/libpq_library.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// The shared object of libpq's ABI 5, which every libpq since 8.0 keeps.
constexpr char kLibraryFile[] = "libpq.so.5";

// Sets *function to the symbol `name` of `handle`; false when it is missing.
template <typename Function>
bool Take(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  return *function != nullptr;
}

}  // namespace

const LibpqLibrary* LibpqLibrary::Get(std::string* error) {
  static std::once_flag once;
  static LibpqLibrary* loaded = nullptr;
  static std::string reason;
  std::call_once(once, [] {
    void* handle = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      reason = std::string("无法载入 PostgreSQL 客户端库 ") + kLibraryFile +
               "（" + (why != nullptr ? why : "") +
               "），请安装 libpq5，或改用 SQLite 文件";
      return;
    }
    auto* library = new LibpqLibrary;
    const bool complete =
        Take(handle, "PQconnectdb", &library->connectdb) &&
        Take(handle, "PQstatus", &library->status) &&
        Take(handle, "PQsetNoticeProcessor", &library->set_notice_processor) &&
        Take(handle, "PQsetClientEncoding", &library->set_client_encoding) &&
        Take(handle, "PQfinish", &library->finish) &&
        Take(handle, "PQerrorMessage", &library->error_message) &&
        Take(handle, "PQexecParams", &library->exec_params) &&
        Take(handle, "PQresultStatus", &library->result_status) &&
        Take(handle, "PQresultErrorMessage", &library->result_error_message) &&
        Take(handle, "PQclear", &library->clear) &&
        Take(handle, "PQntuples", &library->ntuples) &&
        Take(handle, "PQnfields", &library->nfields) &&
        Take(handle, "PQgetvalue", &library->getvalue) &&
        Take(handle, "PQgetlength", &library->getlength);
    if (!complete) {
      reason = std::string("PostgreSQL 客户端库 ") + kLibraryFile +
               " 缺少所需的函数，请安装 libpq5";
      delete library;
      dlclose(handle);
      return;
    }
    loaded = library;  // kept for the life of the process, as is the handle
  });
  if (loaded == nullptr) *error = reason;
  return loaded;
}
