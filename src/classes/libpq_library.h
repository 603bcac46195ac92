#ifndef CLASSES_LIBPQ_LIBRARY_H_
#define CLASSES_LIBPQ_LIBRARY_H_

#include <libpq-fe.h>

#include <string>

// PostgreSQL's client library, loaded the first time a store on a server
// is opened: the programs start without it (and without the twenty
// libraries it brings: Kerberos, LDAP, TLS), so that a school whose store
// is the SQLite file never pays for it, and a machine without libpq still
// composes and prints. Holds the functions of libpq the store calls, each
// the library's own. Loaded once per process and kept; never copied.
class LibpqLibrary {
 public:
  // The loaded library; null with the reason in *error (naming the file
  // that could not be loaded and how to install it) when it cannot be.
  static const LibpqLibrary* Get(std::string* error);

  decltype(&::PQconnectdb) connectdb;
  decltype(&::PQstatus) status;
  decltype(&::PQsetNoticeProcessor) set_notice_processor;
  decltype(&::PQsetClientEncoding) set_client_encoding;
  decltype(&::PQfinish) finish;
  decltype(&::PQerrorMessage) error_message;
  decltype(&::PQexecParams) exec_params;
  decltype(&::PQresultStatus) result_status;
  decltype(&::PQresultErrorMessage) result_error_message;
  decltype(&::PQclear) clear;
  decltype(&::PQntuples) ntuples;
  decltype(&::PQnfields) nfields;
  decltype(&::PQgetvalue) getvalue;
  decltype(&::PQgetlength) getlength;

 private:
  LibpqLibrary() = default;

  LibpqLibrary(const LibpqLibrary&) = delete;
  LibpqLibrary& operator=(const LibpqLibrary&) = delete;
};

#endif  // CLASSES_LIBPQ_LIBRARY_H_
