#include "web/http_form.h"

#include "text/unicode_text.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

}  // namespace

bool HttpForm::Decode(std::string_view encoded, std::string* decoded) {
  decoded->clear();
  decoded->reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '+') {
      decoded->push_back(' ');
    } else if (c != '%') {
      decoded->push_back(c);
    } else {
      // An escape needs two more bytes: in "a%20" the '%' is at 1 and 1 + 2 < 4, while "a%2" is
      // refused. "%4a" gives 4 * 16 + 10 = 74, the letter J.
      if (i + 2 >= encoded.size()) return false;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return false;
      decoded->push_back(static_cast<char>(high * 16 + low));
      i += 2;
    }
  }
  return true;
}

bool HttpForm::ParseUrlEncoded(std::string_view encoded, Fields* fields,
                               std::string* error, std::size_t max_fields) {
  fields->clear();
  std::size_t start = 0;
  while (start <= encoded.size()) {
    std::size_t end = encoded.find('&', start);
    if (end == std::string_view::npos) end = encoded.size();
    const std::string_view piece = encoded.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t equals = piece.find('=');
    std::string name;
    std::string value;
    if (!Decode(piece.substr(0, equals), &name) ||
        (equals != std::string_view::npos &&
         !Decode(piece.substr(equals + 1), &value))) {
      *error = "表单含有无效的转义";
      fields->clear();
      return false;
    }
    if (!UnicodeText::IsWellFormed(name) || !UnicodeText::IsWellFormed(value)) {
      *error = "表单不是有效的 UTF-8";
      fields->clear();
      return false;
    }
    if (fields->size() >= max_fields) {
      *error = "表单字段过多";
      fields->clear();
      return false;
    }
    if (!fields->emplace(std::move(name), std::move(value)).second) {
      *error = "表单字段重复";
      fields->clear();
      return false;
    }
  }
  return true;
}

std::string HttpForm::Cookie(std::string_view header, std::string_view name) {
  std::string found;
  int times = 0;
  std::size_t start = 0;
  while (start <= header.size()) {
    std::size_t end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view piece = Trim(header.substr(start, end - start));
    start = end + 1;
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    if (Trim(piece.substr(0, equals)) != name) continue;
    std::string_view value = Trim(piece.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    found = value;
    ++times;
  }
  // An absent, a repeated and an empty cookie look alike to the caller.
  return times == 1 ? found : std::string();
}

std::string HttpForm::Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Unsigned, so that a byte above 127 still shifts to an index from 0 to 15: 0xC3 becomes
    // "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
        byte == '_' || byte == '~') {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 15]);
    }
  }
  return encoded;
}
