#include "print/docx_writer.h"

#include <string>

#include "os/ascii_case.h"
#include "print/docx_document.h"
#include "print/paper_texts.h"
#include "print/typesetter.h"
#include "print/xml_writer.h"
#include "print/zip_archive.h"

namespace {

constexpr char kXmlFailed[] = "错误：无法生成 Word 文件的内容";

// Used whole as a namespace, so it has no slash at its end, unlike the next constant, which is a
// prefix that a relationship type name is appended to.
constexpr char kPackageRelationships[] =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr char kDocumentRelationships[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr char kWordNamespace[] =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// A prefix that ends in a dot: with "styles+xml" appended it gives the full content type of the
// styles part.
constexpr char kWordType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// The paper's font for Chinese, and the one Word takes where it is not
// installed.
constexpr char kFont[] = "Noto Serif CJK SC";
constexpr char kFallbackFont[] = "SimSun";
// Its font for digits and letters, as Chinese school papers in Word have
// it: LibreOffice sets it in Liberation Serif, its own metric twin, in
// which it also sets equations, so that an equation stands at the size of
// the text around it there as in Word (Cambria Math beside Times New Roman).
constexpr char kLatinFont[] = "Times New Roman";
constexpr char kMathFont[] = "Cambria Math";

// Tells a reader the type of each part in the package. A part added to the archive in Write needs
// an entry here too, unless the default for its extension is right for it.
bool ContentTypes(std::string* xml) {
  XmlWriter w;
  w.Start("Types");
  w.Attribute("xmlns",
              "http://schemas.openxmlformats.org/package/2006/content-types");
  for (const auto& [extension, type] :
       {std::pair{"rels",
                  "application/vnd.openxmlformats-package.relationships+xml"},
        std::pair{"xml", "application/xml"}}) {
    w.Start("Default");
    w.Attribute("Extension", extension);
    w.Attribute("ContentType", type);
    w.End();
  }
  // These parts end in .xml and would otherwise count as plain application/xml, so an Override by
  // name gives each its Word type. Part names start with a slash here, while the archive entries
  // in Write have none.
  for (const auto& [part, type] :
       {std::pair{"/word/document.xml", "document.main+xml"},
        std::pair{"/word/styles.xml", "styles+xml"},
        std::pair{"/word/fontTable.xml", "fontTable+xml"}}) {
    w.Start("Override");
    w.Attribute("PartName", part);
    w.Attribute("ContentType", std::string(kWordType) + type);
    w.End();
  }
  w.Start("Override");
  w.Attribute("PartName", "/docProps/core.xml");
  w.Attribute("ContentType",
              "application/vnd.openxmlformats-package.core-properties+xml");
  w.End();
  w.End();
  return w.Finish(xml);
}

// Adds one link to the open Relationships element. Ids must be unique within one relationships
// part, but rId1 may occur in both parts because each is a separate scope.
void Relationship(XmlWriter& w, const char* id, const std::string& type,
                  const char* target) {
  w.Start("Relationship");
  w.Attribute("Id", id);
  w.Attribute("Type", type);
  w.Attribute("Target", target);
  w.End();
}

// The entry point of the package: a reader finds the main document through the officeDocument
// link. Targets are relative to the package root.
bool PackageRelationships(std::string* xml) {
  XmlWriter w;
  w.Start("Relationships");
  w.Attribute("xmlns", kPackageRelationships);
  Relationship(w, "rId1",
               std::string(kDocumentRelationships) + "officeDocument",
               "word/document.xml");
  Relationship(w, "rId2",
               "http://schemas.openxmlformats.org/package/2006/relationships/"
               "metadata/core-properties",
               "docProps/core.xml");
  w.End();
  return w.Finish(xml);
}

// Links of the main document. Targets are relative to its folder, so "styles.xml" means
// word/styles.xml.
bool DocumentRelationships(std::string* xml) {
  XmlWriter w;
  w.Start("Relationships");
  w.Attribute("xmlns", kPackageRelationships);
  Relationship(w, "rId1", std::string(kDocumentRelationships) + "styles",
               "styles.xml");
  Relationship(w, "rId2", std::string(kDocumentRelationships) + "fontTable",
               "fontTable.xml");
  w.End();
  return w.Finish(xml);
}

// The paper's fonts for every script, and the size in half points.
void RunFonts(XmlWriter& w, int half_points) {
  w.Start("w:rPr");
  w.Start("w:rFonts");
  for (const char* script : {"w:ascii", "w:hAnsi", "w:cs"}) {
    w.Attribute(script, kLatinFont);
  }
  w.Attribute("w:eastAsia", kFont);
  w.End();
  w.Empty("w:sz", "w:val", std::to_string(half_points));
  w.Empty("w:szCs", "w:val", std::to_string(half_points));
  // Chinese text: editors pick the simplified forms of the CJK font and
  // break lines as Chinese is broken. Digits and letters are of the Latin
  // script, as Chinese Word papers have them: were they Chinese too,
  // LibreOffice would stand in for a missing Times New Roman with a font
  // for Chinese, not the serif it sets equations in.
  w.Start("w:lang");
  w.Attribute("w:val", "en-US");
  w.Attribute("w:eastAsia", "zh-CN");
  w.End();
  w.End();
}

// A negative outline_level leaves the style out of the document outline; 0 is the top level. The
// font is not set here but comes from the document defaults, so only weight and size differ from
// Normal.
void ParagraphStyle(XmlWriter& w, const char* id, const char* name,
                    int half_points, bool bold, int outline_level) {
  w.Start("w:style");
  w.Attribute("w:type", "paragraph");
  w.Attribute("w:styleId", id);
  w.Empty("w:name", "w:val", name);
  w.Empty("w:basedOn", "w:val", "Normal");
  w.Empty("w:qFormat");
  w.Start("w:pPr");
  w.Start("w:spacing");
  // In twentieths of a point: 240 is 12 pt before the paragraph, 120 is 6 pt after it.
  w.Attribute("w:before", "240");
  w.Attribute("w:after", "120");
  w.End();
  if (outline_level >= 0) {
    w.Empty("w:outlineLvl", "w:val", std::to_string(outline_level));
  }
  w.End();
  w.Start("w:rPr");
  if (bold) w.Empty("w:b");
  w.Empty("w:sz", "w:val", std::to_string(half_points));
  w.End();
  w.End();
}

// A table style, with every border (`lines`) or none.
void TableStyle(XmlWriter& w, const char* id, const char* name, bool lines) {
  w.Start("w:style");
  w.Attribute("w:type", "table");
  w.Attribute("w:styleId", id);
  w.Empty("w:name", "w:val", name);
  w.Start("w:tblPr");
  w.Start("w:tblBorders");
  for (const char* side :
       {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
    w.Start(side);
    w.Attribute("w:val", lines ? "single" : "nil");
    if (lines) {
      // Border width is in eighths of a point, so 4 draws a line of half a point.
      w.Attribute("w:sz", "4");
      w.Attribute("w:space", "0");
      w.Attribute("w:color", "000000");
    }
    w.End();
  }
  w.End();
  w.End();
  w.End();
}

bool Styles(std::string* xml) {
  XmlWriter w;
  w.Start("w:styles");
  w.Attribute("xmlns:w", kWordNamespace);
  w.Start("w:docDefaults");
  w.Start("w:rPrDefault");
  RunFonts(w, 24);
  w.End();
  w.End();
  w.Start("w:style");
  w.Attribute("w:type", "paragraph");
  w.Attribute("w:default", "1");
  w.Attribute("w:styleId", "Normal");
  w.Empty("w:name", "w:val", "Normal");
  w.Empty("w:qFormat");
  w.End();
  ParagraphStyle(w, "Title", "Title", kTitleHalfPoints, true, -1);
  ParagraphStyle(w, "Heading1", "heading 1", 28, true, 0);
  TableStyle(w, "TableGrid", "Table Grid", true);
  TableStyle(w, "DrillGrid", "Drill Grid", false);
  w.End();
  return w.Finish(xml);
}

bool FontTable(std::string* xml) {
  XmlWriter w;
  w.Start("w:fonts");
  w.Attribute("xmlns:w", kWordNamespace);
  w.Start("w:font");
  w.Attribute("w:name", kFont);
  w.Empty("w:altName", "w:val", kFallbackFont);
  w.Empty("w:charset", "w:val", "86");  // GB2312
  w.Empty("w:family", "w:val", "roman");
  w.Empty("w:pitch", "w:val", "variable");
  w.End();
  w.Start("w:font");
  w.Attribute("w:name", kFallbackFont);
  w.Empty("w:altName", "w:val", "宋体");
  w.Empty("w:charset", "w:val", "86");
  w.Empty("w:family", "w:val", "auto");
  w.Empty("w:pitch", "w:val", "variable");
  w.End();
  w.Start("w:font");
  w.Attribute("w:name", kLatinFont);
  w.Empty("w:family", "w:val", "roman");
  w.Empty("w:pitch", "w:val", "variable");
  w.End();
  w.Start("w:font");
  w.Attribute("w:name", kMathFont);
  w.Empty("w:family", "w:val", "roman");
  w.Empty("w:pitch", "w:val", "variable");
  w.End();
  w.End();
  return w.Finish(xml);
}

bool CoreProperties(const LaidOutPaper& paper, std::string* xml) {
  XmlWriter w;
  w.Start("cp:coreProperties");
  w.Attribute("xmlns:cp",
              "http://schemas.openxmlformats.org/package/2006/metadata/"
              "core-properties");
  w.Attribute("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  // The title the first page shows, as the PDF's metadata has it.
  w.Start("dc:title");
  w.Text(ValidUtf8(HeaderTextsOf(paper).title));
  w.End();
  w.Start("dc:creator");
  w.Text("Varneth");
  w.End();
  w.End();
  return w.Finish(xml);
}

}  // namespace

bool DocxWriter::Write(const LaidOutPaper& paper, std::string* docx,
                       std::string* error) {
  return WriteAll({paper}, docx, error);
}

bool DocxWriter::WriteAll(const std::vector<LaidOutPaper>& papers,
                          std::string* docx, std::string* error) {
  if (papers.empty()) {
    *error = kXmlFailed;
    return false;
  }
  std::string types, package_rels, document, document_rels, styles, fonts, core;
  if (!ContentTypes(&types) || !PackageRelationships(&package_rels) ||
      !DocxDocument::WriteAll(papers, &document) ||
      !DocumentRelationships(&document_rels) || !Styles(&styles) ||
      !FontTable(&fonts) || !CoreProperties(papers[0], &core)) {
    *error = kXmlFailed;
    return false;
  }
  ZipArchive archive;
  archive.Add("[Content_Types].xml", std::move(types));
  archive.Add("_rels/.rels", std::move(package_rels));
  archive.Add("word/document.xml", std::move(document));
  archive.Add("word/_rels/document.xml.rels", std::move(document_rels));
  archive.Add("word/styles.xml", std::move(styles));
  archive.Add("word/fontTable.xml", std::move(fonts));
  archive.Add("docProps/core.xml", std::move(core));
  return archive.Write(docx, error);
}

bool DocxWriter::IsDocxName(std::string_view output) {
  constexpr std::string_view kSuffix = ".docx";
  // The strict comparison refuses a bare ".docx", which has no name before the suffix; "a.docx"
  // passes with 6 characters against 5.
  return output.size() > kSuffix.size() && EndsInAnyCase(output, kSuffix);
}

// The pupils' edition adds nothing to the stamp: 20261222_024024 gives "20261222_024024.docx", and
// the answer sheet "20261222_024024-key.docx".
std::string DocxWriter::DefaultName(std::string_view stamp,
                                    PrintEdition edition) {
  std::string name(stamp);
  if (edition == PrintEdition::kKey) name += "-key";
  if (edition == PrintEdition::kTeacher) name += "-teacher";
  return name + ".docx";
}
