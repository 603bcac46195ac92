#include "web/multipart_form.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

constexpr std::string_view kMultipartType = "multipart/form-data";
constexpr std::string_view kCrlf = "\r\n";
constexpr char kMalformed[] = "上传的表单格式不对";
constexpr char kNoName[] = "上传的表单有一项没有名称";

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// Reads the parameters after a header's first value ("; a=1; b=\"x y\"")
// and calls `take` with each name and value. False when one is malformed.
template <typename Take>
bool ReadParameters(std::string_view text, Take take) {
  while (true) {
    text = Trim(text);
    if (text.empty()) return true;
    if (text.front() != ';') return false;
    text = Trim(text.substr(1));
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = Trim(text.substr(0, equals));
    if (name.empty()) return false;
    text = Trim(text.substr(equals + 1));
    std::string_view value;
    if (!text.empty() && text.front() == '"') {
      const std::size_t close = text.find('"', 1);
      if (close == std::string_view::npos) return false;
      value = text.substr(1, close - 1);
      text = text.substr(close + 1);
    } else {
      const std::size_t end = text.find(';');
      value = Trim(text.substr(0, end));
      if (value.empty()) return false;
      text =
          end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    if (!take(name, value)) return false;
  }
}

// Reads one part's headers into *part; false with the reason in *error
// when they are malformed or name no form-data field.
bool ReadHeaders(std::string_view headers, MultipartForm::Part* part,
                 std::string* error) {
  *error = kNoName;
  bool disposition = false;
  while (!headers.empty()) {
    const std::size_t end = headers.find(kCrlf);
    const std::string_view line = headers.substr(0, end);
    headers = end == std::string_view::npos
                  ? std::string_view()
                  : headers.substr(end + kCrlf.size());
    const std::size_t colon = line.find(':');
    if (line.find_first_of("\r\n") != std::string_view::npos ||
        colon == std::string_view::npos || colon == 0) {
      *error = kMalformed;
      return false;
    }
    if (!SameWord(line.substr(0, colon), "Content-Disposition")) continue;
    if (disposition) return false;
    disposition = true;
    std::string_view value = Trim(line.substr(colon + 1));
    const std::size_t semicolon = value.find(';');
    if (!SameWord(Trim(value.substr(0, semicolon)), "form-data")) {
      return false;
    }
    if (semicolon == std::string_view::npos) return false;
    bool has_name = false;
    if (!ReadParameters(
            value.substr(semicolon),
            [part, &has_name](std::string_view name, std::string_view text) {
              if (SameWord(name, "name")) {
                if (has_name) return false;
                has_name = true;
                part->name = std::string(text);
              } else if (SameWord(name, "filename")) {
                if (part->has_filename) return false;
                part->has_filename = true;
                part->filename = std::string(text);
              }
              return true;
            })) {
      return false;
    }
    if (part->name.empty()) return false;
  }
  return disposition;
}

}  // namespace

bool MultipartForm::Boundary(std::string_view content_type,
                             std::string* boundary, std::string* error) {
  boundary->clear();
  const std::size_t semicolon = content_type.find(';');
  if (!SameWord(Trim(content_type.substr(0, semicolon)), kMultipartType)) {
    *error = "表单的格式不对";
    return false;
  }
  bool found = false;
  const bool read = semicolon != std::string_view::npos &&
                    ReadParameters(content_type.substr(semicolon),
                                   [boundary, &found](std::string_view name,
                                                      std::string_view value) {
                                     if (!SameWord(name, "boundary"))
                                       return true;
                                     if (found) return false;
                                     found = true;
                                     *boundary = std::string(value);
                                     return true;
                                   });
  if (!read || !found || boundary->empty() ||
      boundary->size() > kMaxBoundaryBytes) {
    boundary->clear();
    *error = "上传的表单没有有效的分隔符";
    return false;
  }
  return true;
}

bool MultipartForm::Parse(std::string_view body, std::string_view boundary,
                          std::size_t max_parts, std::size_t max_part_bytes,
                          std::vector<Part>* parts, std::string* error) {
  parts->clear();
  const auto fail = [parts, error](const std::string& reason) {
    parts->clear();
    *error = reason;
    return false;
  };
  if (boundary.empty()) return fail(kMalformed);
  const std::string first = "--" + std::string(boundary);
  const std::string delimiter = "\r\n" + first;
  if (!body.starts_with(first)) return fail(kMalformed);
  std::string_view rest = body.substr(first.size());
  while (true) {
    // After a delimiter: "--" closes the body; else padding and a CRLF
    // open the next part.
    if (rest.starts_with("--")) return true;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
      rest.remove_prefix(1);
    }
    if (!rest.starts_with(kCrlf)) return fail(kMalformed);
    rest.remove_prefix(kCrlf.size());
    if (parts->size() >= max_parts) return fail("上传的表单字段过多");
    Part part;
    std::string_view headers;
    if (rest.starts_with(kCrlf)) {
      rest.remove_prefix(kCrlf.size());
    } else {
      const std::size_t end =
          rest.substr(0, kMaxHeaderBytes + 4).find("\r\n\r\n");
      if (end == std::string_view::npos) return fail(kMalformed);
      headers = rest.substr(0, end);
      rest.remove_prefix(end + 4);
    }
    std::string reason;
    if (!ReadHeaders(headers, &part, &reason)) return fail(reason);
    for (const Part& earlier : *parts) {
      if (earlier.name == part.name) return fail("上传的表单有重复的字段");
    }
    const std::size_t end = rest.find(delimiter);
    if (end == std::string_view::npos) return fail(kMalformed);
    if (end > max_part_bytes) return fail("上传的内容过大");
    part.content = rest.substr(0, end);
    rest.remove_prefix(end + delimiter.size());
    parts->push_back(std::move(part));
  }
}
