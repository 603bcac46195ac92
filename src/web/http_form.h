#ifndef WEB_HTTP_FORM_H_
#define WEB_HTTP_FORM_H_

#include <map>
#include <string>
#include <string_view>

// Reads what a browser sends besides the HTTP framing: the fields of an
// application/x-www-form-urlencoded body or query, and the cookies of a
// Cookie header. Pure functions of their argument, safe from any thread.
// They refuse rather than guess: a malformed escape, bytes that are not
// UTF-8, a field given twice or more fields than the largest form has make
// a form invalid, so no handler ever sees an ambiguous value.
class HttpForm {
 public:
  using Fields = std::map<std::string, std::string, std::less<>>;

  // The most fields a query may have, and a form unless its caller says
  // otherwise.
  static constexpr std::size_t kMaxFields = 64;

  // Stores in *fields the fields of `encoded` ("a=1&b=x%20y", '+' for a
  // blank). An empty text has no fields; empty pieces between '&' are
  // skipped. False, with *fields cleared and the reason in *error, when the
  // text is not a valid form or has more than `max_fields` fields.
  static bool ParseUrlEncoded(std::string_view encoded, Fields* fields,
                              std::string* error,
                              std::size_t max_fields = kMaxFields);

  // The value of cookie `name` in the Cookie header `header`
  // ("a=1; b=2"), or empty when it is absent or given more than once (a
  // cookie set twice is not trusted).
  static std::string Cookie(std::string_view header, std::string_view name);

  // `text` with every byte that is not a letter, digit or one of "-._~"
  // escaped as %XX, for a query value.
  static std::string Encode(std::string_view text);

 private:
  // Decodes one name or value; false when an escape is malformed.
  static bool Decode(std::string_view encoded, std::string* decoded);

  HttpForm() = delete;
  HttpForm(const HttpForm&) = delete;
  HttpForm& operator=(const HttpForm&) = delete;
};

#endif  // WEB_HTTP_FORM_H_
