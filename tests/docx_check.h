#ifndef DOCX_CHECK_H_
#define DOCX_CHECK_H_

#include <libxml/xpath.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Looks into a Word file as a reader of the package would: its ZIP entries
// through libzip, and each XML part through libxml2's XPath, in the w: and
// m: namespaces of WordprocessingML and Office Math (and mc: of markup
// compatibility).
namespace docx_check {

// Every entry of the ZIP archive `bytes` with its content, in the archive's
// order; empty (and a test failure added) when it is no ZIP archive.
std::vector<std::pair<std::string, std::string>> Entries(
    const std::string& bytes);

// The content of the entry `name` of the archive `docx`; empty (and a test
// failure added) when there is none.
std::string ZipEntry(const std::string& docx, const std::string& name);

// One XML part parsed, queried with XPath.
class XmlPart {
 public:
  // Which branch of each mc:AlternateContent a reader takes: the mc:Choice,
  // as Word and every reader of Office Math do; the mc:Fallback, as
  // LibreOffice does (it claims no understanding of Office Math there); or
  // both, the part as written.
  enum class Branch { kChoice, kFallback, kBoth };

  explicit XmlPart(const std::string& xml, Branch branch = Branch::kChoice);
  ~XmlPart();

  bool parsed() const { return doc_ != nullptr; }

  // The string value of every node `path` selects, in document order.
  std::vector<std::string> Texts(const std::string& path) const;
  std::size_t Count(const std::string& path) const {
    return Texts(path).size();
  }

 private:
  XmlPart(const XmlPart&) = delete;
  XmlPart& operator=(const XmlPart&) = delete;

  xmlDocPtr doc_;
  xmlXPathContextPtr context_ = nullptr;
};

}  // namespace docx_check

#endif  // DOCX_CHECK_H_
