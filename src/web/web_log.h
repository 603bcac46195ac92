#ifndef WEB_WEB_LOG_H_
#define WEB_WEB_LOG_H_

#include <cstdio>
#include <string>
#include <string_view>

// The log of the web front end: one line per request (method, path without
// query, status, time taken) and one per event that an administrator
// follows (logins, password changes, papers made), each written whole to
// standard error, where the journal keeps it under the service. Never
// given a password, cookie or token; every logged text has escaped what
// does not show as itself (controls, line separators, direction controls,
// invisible characters, bytes that are not UTF-8), so a request cannot
// forge or disguise a line. Safe from several threads.
class WebLog {
 public:
  // Writes to `stream` (standard error by default).
  explicit WebLog(std::FILE* stream = stderr) : stream_(stream) {}

  void Request(std::string_view method, std::string_view path, int status,
               double milliseconds);
  void Event(std::string_view text);

  // `text` with '\\' and each byte of what does not show as itself written
  // as \xNN: the bytes of a character that UnicodeText::IsShown refuses
  // and those of every ill-formed UTF-8 sequence. The rest, Chinese among
  // it, stays as it is.
  static std::string Clean(std::string_view text);

 private:
  WebLog(const WebLog&) = delete;
  WebLog& operator=(const WebLog&) = delete;

  void WriteLine(const std::string& line);

  std::FILE* stream_;
};

#endif  // WEB_WEB_LOG_H_
