#ifndef WEB_MULTIPART_FORM_H_
#define WEB_MULTIPART_FORM_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads a multipart/form-data body, as a browser sends a form with a file:
// the boundary from the request's Content-Type, then each part's
// Content-Disposition (form-data, its name and, for a file, its filename)
// and its bytes. Pure functions of their arguments, safe from any thread.
//
// Promise: a body is taken whole or refused whole: no final boundary, a
// part without a form-data name, a name given twice, more parts than the
// caller allows, a part larger than the caller allows or headers that are
// not CRLF-terminated lines make it invalid. A part's content is a view
// into the body, never a copy.
class MultipartForm {
 public:
  struct Part {
    std::string name;
    bool has_filename = false;  // a file input, even with no file chosen
    std::string filename;
    std::string_view content;  // into the body given to Parse
  };

  // The longest boundary RFC 2046 allows.
  static constexpr std::size_t kMaxBoundaryBytes = 70;
  // The most bytes of one part's headers.
  static constexpr std::size_t kMaxHeaderBytes = 2048;

  // True when `content_type` is multipart/form-data (any case, with
  // parameters); stores its boundary parameter (quoted or not) in
  // *boundary. False, with the reason in *error, for another type or a
  // missing, empty or too long boundary.
  static bool Boundary(std::string_view content_type, std::string* boundary,
                       std::string* error);

  // Stores in *parts the parts of `body`, delimited by `boundary`, in
  // their order. False, with *parts cleared and the reason (Chinese) in
  // *error, when the body is malformed, has more than `max_parts` parts or
  // a part longer than `max_part_bytes`. REQUIRES: `body` outlives *parts.
  static bool Parse(std::string_view body, std::string_view boundary,
                    std::size_t max_parts, std::size_t max_part_bytes,
                    std::vector<Part>* parts, std::string* error);

 private:
  MultipartForm() = delete;
  MultipartForm(const MultipartForm&) = delete;
  MultipartForm& operator=(const MultipartForm&) = delete;
};

#endif  // WEB_MULTIPART_FORM_H_
