#include "web/web_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "text/unicode_text.h"

std::string WebLog::Clean(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    char32_t c = 0;
    const bool shown = UnicodeText::NextCodePoint(text, &pos, &c) &&
                       UnicodeText::IsShown(c) && c != '\\';
    if (shown) {
      clean.append(text, start, pos - start);
      continue;
    }
    for (std::size_t i = start; i < pos; ++i) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X",
                    static_cast<unsigned char>(text[i]));
      clean += escaped;
    }
  }
  return clean;
}

void WebLog::WriteLine(const std::string& line) {
  // One write per line, so lines of several threads never interleave.
  std::size_t written = 0;
  const int fd = fileno(stream_);
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Logging gives up silently, so a broken log does not stop requests.
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

void WebLog::Request(std::string_view method, std::string_view path, int status,
                     double milliseconds) {
  char timing[64];
  std::snprintf(timing, sizeof timing, " %d %.1fms\n", status, milliseconds);
  WriteLine(Clean(method) + " " + Clean(path) + timing);
}

void WebLog::Event(std::string_view text) { WriteLine(Clean(text) + "\n"); }
