/*
 * Streams one XML document through a libxml2 text writer into a memory buffer, which Finish copies
 * out. Each writing step runs only while ok_ holds, so the first failure turns later ones into
 * no-ops. Text and attribute values pass through XmlChars first.
 */
#include "print/xml_writer.h"

#include <string>

namespace {

const xmlChar* Chars(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// `text` with every control character that XML 1.0 cannot hold (all below
// U+0020 but tab, line feed and carriage return) replaced by U+FFFD.
std::string XmlChars(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xE4 would be negative and pass for a control
    // character without this cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      kept += "\xEF\xBF\xBD";
    } else {
      kept += c;
    }
  }
  return kept;
}

}  // namespace

XmlWriter::XmlWriter()
    : buffer_(xmlBufferCreate()),
      writer_(buffer_ ? xmlNewTextWriterMemory(buffer_, 0) : nullptr),
      ok_(writer_ != nullptr) {
  if (ok_) Check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", "yes"));
}

XmlWriter::~XmlWriter() {
  // The writer goes first because freeing it can still flush into the buffer.
  if (writer_ != nullptr) xmlFreeTextWriter(writer_);
  if (buffer_ != nullptr) xmlBufferFree(buffer_);
}

void XmlWriter::Start(const char* name) {
  if (ok_) Check(xmlTextWriterStartElement(writer_, Chars(name)));
}

void XmlWriter::Attribute(const char* name, std::string_view value) {
  // The copy adds the terminator a string_view may lack; an embedded NUL is already U+FFFD, so it
  // cannot cut the value short.
  const std::string terminated = XmlChars(value);
  if (ok_) {
    Check(xmlTextWriterWriteAttribute(writer_, Chars(name),
                                      Chars(terminated.c_str())));
  }
}

void XmlWriter::Text(std::string_view text) {
  const std::string terminated = XmlChars(text);
  if (ok_) Check(xmlTextWriterWriteString(writer_, Chars(terminated.c_str())));
}

void XmlWriter::End() {
  if (ok_) Check(xmlTextWriterEndElement(writer_));
}

void XmlWriter::Empty(const char* name, const char* attribute,
                      std::string_view value) {
  Start(name);
  if (attribute != nullptr) Attribute(attribute, value);
  End();
}

bool XmlWriter::Finish(std::string* xml) {
  if (ok_) Check(xmlTextWriterEndDocument(writer_));
  // Pushes pending output into the buffer before it is read below.
  if (ok_) Check(xmlTextWriterFlush(writer_));
  if (!ok_) return false;
  xml->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
              static_cast<std::size_t>(xmlBufferLength(buffer_)));
  return true;
}
