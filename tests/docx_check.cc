#include "docx_check.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

namespace docx_check {

std::vector<std::pair<std::string, std::string>> Entries(
    const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> entries;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must
  // outlive the archive.
  zip_source_t* source =
      zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    // An opened archive owns its source and zip_close releases it, so the source is freed here
    // only when opening failed.
    if (source != nullptr) zip_source_free(source);
    ADD_FAILURE() << "not a ZIP archive";
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string content(stat.size, '\0');
    zip_file_t* file =
        zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    EXPECT_EQ(zip_fread(file, content.data(), stat.size),
              static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    entries.emplace_back(stat.name, content);
  }
  zip_close(archive);
  return entries;
}

std::string ZipEntry(const std::string& docx, const std::string& name) {
  for (const auto& [entry, content] : Entries(docx)) {
    if (entry == name) return content;
  }
  ADD_FAILURE() << "no part " << name;
  return "";
}

XmlPart::XmlPart(const std::string& xml, Branch branch)
    : doc_(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                         "UTF-8", XML_PARSE_NONET)) {
  if (doc_ == nullptr) return;
  context_ = xmlXPathNewContext(doc_);
  xmlXPathRegisterNs(
      context_, BAD_CAST "w",
      BAD_CAST "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  xmlXPathRegisterNs(
      context_, BAD_CAST "m",
      BAD_CAST "http://schemas.openxmlformats.org/officeDocument/2006/math");
  xmlXPathRegisterNs(
      context_, BAD_CAST "mc",
      BAD_CAST "http://schemas.openxmlformats.org/markup-compatibility/2006");
  if (branch == Branch::kBoth) return;
  // The branch not taken leaves the document.
  const char* dropped =
      branch == Branch::kChoice ? "//mc:Fallback" : "//mc:Choice";
  xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST dropped, context_);
  if (result != nullptr && result->nodesetval != nullptr) {
    // Last first, so that a branch within another goes before it.
    for (int i = result->nodesetval->nodeNr - 1; i >= 0; --i) {
      xmlNodePtr node = result->nodesetval->nodeTab[i];
      xmlUnlinkNode(node);
      xmlFreeNode(node);
    }
  }
  if (result != nullptr) xmlXPathFreeObject(result);
}

XmlPart::~XmlPart() {
  if (context_ != nullptr) xmlXPathFreeContext(context_);
  if (doc_ != nullptr) xmlFreeDoc(doc_);
}

std::vector<std::string> XmlPart::Texts(const std::string& path) const {
  std::vector<std::string> texts;
  if (context_ == nullptr) return texts;
  xmlXPathObjectPtr result =
      xmlXPathEvalExpression(BAD_CAST path.c_str(), context_);
  if (result == nullptr) {
    ADD_FAILURE() << "bad XPath " << path;
    return texts;
  }
  if (result->nodesetval != nullptr) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
      texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
  }
  xmlXPathFreeObject(result);
  return texts;
}

}  // namespace docx_check
