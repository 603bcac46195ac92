// Feeds arbitrary bytes to the web front end's form and cookie reading:
// as a form body, and as a Cookie header. A form that reads must hold only
// UTF-8 names and values, no more fields than allowed, and read back the
// same from its own encoding; a cookie found must occur in the header.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/unicode_text.h"
#include "web/http_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HttpForm::Fields fields;
  std::string error;
  if (HttpForm::ParseUrlEncoded(bytes, &fields, &error)) {
    if (fields.size() > HttpForm::kMaxFields) std::abort();
    std::string encoded;
    for (const auto& [name, value] : fields) {
      if (!UnicodeText::IsWellFormed(name) ||
          !UnicodeText::IsWellFormed(value)) {
        std::abort();
      }
      if (!encoded.empty()) encoded += '&';
      encoded += HttpForm::Encode(name) + "=" + HttpForm::Encode(value);
    }
    HttpForm::Fields again;
    // An empty name encodes as "=value", which reads back the same.
    if (!HttpForm::ParseUrlEncoded(encoded, &again, &error) ||
        again != fields) {
      std::abort();
    }
  } else if (!fields.empty() || error.empty()) {
    std::abort();
  }
  for (const std::string_view name : {"varneth_session", "varneth_login"}) {
    const std::string value = HttpForm::Cookie(bytes, name);
    if (!value.empty() && bytes.find(value) == std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
