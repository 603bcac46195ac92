#ifndef PRINT_XML_WRITER_H_
#define PRINT_XML_WRITER_H_

#include <libxml/xmlwriter.h>

#include <string>
#include <string_view>

// One XML document written into memory by libxml2's xmlTextWriter, which
// escapes every text and attribute value; a control character XML cannot
// hold is written as U+FFFD. Elements are opened and closed in
// order; a failed step is remembered and reported by Finish, so a caller
// writes a whole part and checks once. Not thread-safe; never copied.
class XmlWriter {
 public:
  // Starts a UTF-8 document with a standalone declaration.
  XmlWriter();
  ~XmlWriter();

  // <name ...>; every Start needs its End.
  void Start(const char* name);
  // name="value" on the element just started.
  void Attribute(const char* name, std::string_view value);
  // Text inside the open element. REQUIRES: valid UTF-8.
  void Text(std::string_view text);
  // Closes the innermost open element.
  void End();
  // <name attribute="value"/>, the one attribute only when given.
  void Empty(const char* name, const char* attribute = nullptr,
             std::string_view value = {});

  // Closes the document and stores it in *xml. False when any step failed
  // (then *xml is left as it was).
  bool Finish(std::string* xml);

 private:
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  void Check(int result) { ok_ = ok_ && result >= 0; }

  xmlBufferPtr buffer_;
  xmlTextWriterPtr writer_;
  bool ok_;
};

#endif  // PRINT_XML_WRITER_H_
