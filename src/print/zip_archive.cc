#include "print/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr char kZipFailed[] = "错误：无法生成 Word 文件的压缩包: ";
// Every entry's time, 1980-01-01 00:00 in the archive's own date format,
// so that the same paper gives the same file whenever it is made.
constexpr zip_uint16_t kEntryTime = 0;
constexpr zip_uint16_t kEntryDate = (1 << 5) | 1;

// Adds the entries to a fresh archive on `source` and closes it, so that
// `source` holds the archive. False with libzip's message in *error.
bool Fill(zip_source_t* source,
          const std::vector<std::pair<std::string, std::string>>& entries,
          std::string* error) {
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &zip_error);
  if (archive == nullptr) {
    *error = kZipFailed + std::string(zip_error_strerror(&zip_error));
    zip_error_fini(&zip_error);
    return false;
  }
  zip_error_fini(&zip_error);
  for (const auto& [name, content] : entries) {
    zip_source_t* data =
        zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index =
        data == nullptr
            ? -1
            : zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0 ||
        zip_file_set_dostime(archive, index, kEntryTime, kEntryDate, 0) < 0) {
      if (data != nullptr && index < 0) zip_source_free(data);
      *error = kZipFailed + std::string(zip_strerror(archive));
      zip_discard(archive);
      return false;
    }
  }
  if (zip_close(archive) < 0) {
    *error = kZipFailed + std::string(zip_strerror(archive));
    zip_discard(archive);
    return false;
  }
  return true;
}

// Reads the whole of `source` into *bytes.
bool ReadAll(zip_source_t* source, std::string* bytes, std::string* error) {
  if (zip_source_open(source) < 0) {
    *error = kZipFailed + std::string("读取失败");
    return false;
  }
  std::string content;
  bool ok = zip_source_seek(source, 0, SEEK_END) == 0;
  const zip_int64_t size = ok ? zip_source_tell(source) : -1;
  ok = ok && size >= 0 && zip_source_seek(source, 0, SEEK_SET) == 0;
  if (ok) {
    content.resize(static_cast<std::size_t>(size));
    ok = zip_source_read(source, content.data(),
                         static_cast<zip_uint64_t>(size)) == size;
  }
  zip_source_close(source);
  if (!ok) {
    *error = kZipFailed + std::string("读取失败");
    return false;
  }
  *bytes = std::move(content);
  return true;
}

}  // namespace

void ZipArchive::Add(std::string name, std::string content) {
  entries_.emplace_back(std::move(name), std::move(content));
}

bool ZipArchive::Write(std::string* bytes, std::string* error) const {
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &zip_error);
  zip_error_fini(&zip_error);
  if (source == nullptr) {
    *error = kZipFailed + std::string("内存不足");
    return false;
  }
  zip_source_keep(source);  // the archive's close must leave it to us
  const bool ok =
      Fill(source, entries_, error) && ReadAll(source, bytes, error);
  zip_source_free(source);
  return ok;
}
