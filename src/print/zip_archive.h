#ifndef PRINT_ZIP_ARCHIVE_H_
#define PRINT_ZIP_ARCHIVE_H_

#include <string>
#include <utility>
#include <vector>

// A ZIP archive built in memory with libzip: named entries added in order,
// each compressed with deflate and dated 1980-01-01 (the same entries give
// the same bytes at any time), the whole archive handed back as bytes.
// Not thread-safe; never copied.
class ZipArchive {
 public:
  ZipArchive() = default;

  // Adds the entry `name` (UTF-8, "/" between folders) holding `content`.
  void Add(std::string name, std::string content);

  // Stores the archive of every entry added in *bytes. False with a message
  // (one line, no line feed) in *error when libzip fails (then *bytes is
  // left as it was).
  bool Write(std::string* bytes, std::string* error) const;

 private:
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  std::vector<std::pair<std::string, std::string>> entries_;
};

#endif  // PRINT_ZIP_ARCHIVE_H_
