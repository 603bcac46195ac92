#include "classes/roster_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "text/unicode_text.h"

namespace {

using Pupil = ClassStore::Pupil;

constexpr std::string_view kNumberHeader = "学号";
constexpr std::string_view kNameHeader = "姓名";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kZipMagic = "PK\x03\x04";
// The most that one part of a workbook may hold once unpacked, so that a
// small file cannot unpack into a large one.
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t{32} << 20;
// Columns past this one are ignored (XFD, the last a spreadsheet has).
constexpr std::size_t kMaxColumns = 16384;

// One row of the table: its number as the spreadsheet shows it, and its
// cells, from column A.
struct TableRow {
  std::size_t number = 0;
  std::vector<std::string> cells;
};

std::string RowText(std::size_t row) {
  return "第 " + std::to_string(row) + " 行：";
}

// `text` without Unicode white space at either end.
std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  std::size_t pos = 0;
  bool seen_other = false;
  while (pos < text.size()) {
    char32_t c = 0;
    const bool ok = UnicodeText::NextCodePoint(text, &pos, &c);
    if (ok && UnicodeText::IsWhiteSpace(c)) {
      if (!seen_other) begin = pos;
      continue;
    }
    seen_other = true;
    end = pos;
  }
  if (!seen_other) return {};
  return std::string(text.substr(begin, end - begin));
}

// False, with the reason, when `text` holds a character that a reader
// cannot see or that misleads.
bool CheckCharacters(std::string_view text, std::string_view what,
                     std::string* reason) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    if (!UnicodeText::NextCodePoint(text, &pos, &c)) {
      *reason = std::string(what) + "不是有效的 UTF-8";
      return false;
    }
    if (!UnicodeText::IsShown(c) || UnicodeText::LooksBlank(c) ||
        (UnicodeText::IsWhiteSpace(c) && c != U' ' && c != U'\u3000')) {
      *reason = std::string(what) + "含有看不见的字符或控制字符 " +
                UnicodeText::CodePointName(c);
      return false;
    }
  }
  // A paper's header holds the 学号 and 姓名, where a run of "=" would
  // end the header.
  if (text.find('=') != std::string_view::npos) {
    *reason = std::string(what) + "不能含有“=”";
    return false;
  }
  if (UnicodeText::CountCharacters(text) > RosterReader::kMaxFieldCharacters) {
    *reason = std::string(what) + "过长（至多 " +
              std::to_string(RosterReader::kMaxFieldCharacters) + " 个字）";
    return false;
  }
  return true;
}

// ---- CSV ----

// Splits CSV text (RFC 4180: fields separated by commas, quoted fields may
// hold commas, doubled quotes and line breaks) into rows numbered from 1.
bool SplitCsv(std::string_view text, std::vector<TableRow>* rows,
              std::string* error) {
  std::size_t pos = 0;
  std::size_t line = 1;
  while (pos < text.size()) {
    TableRow row;
    row.number = line;
    std::string field;
    bool row_done = false;
    while (!row_done) {
      field.clear();
      if (pos < text.size() && text[pos] == '"') {
        const std::size_t opened = line;
        ++pos;
        for (;;) {
          if (pos >= text.size()) {
            *error = RowText(opened) + "引号没有配对，不是有效的表格";
            return false;
          }
          const char c = text[pos++];
          if (c == '"') {
            if (pos < text.size() && text[pos] == '"') {
              field += '"';
              ++pos;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        // Anything up to the separator after the closing quote is kept.
        while (pos < text.size() && text[pos] != ',' && text[pos] != '\n' &&
               text[pos] != '\r') {
          field += text[pos++];
        }
      } else {
        while (pos < text.size() && text[pos] != ',' && text[pos] != '\n' &&
               text[pos] != '\r') {
          field += text[pos++];
        }
      }
      row.cells.push_back(field);
      if (row.cells.size() > kMaxColumns) row.cells.pop_back();
      if (pos >= text.size()) {
        row_done = true;
      } else if (text[pos] == ',') {
        ++pos;
      } else {
        if (text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        ++line;
        row_done = true;
      }
    }
    rows->push_back(std::move(row));
  }
  return true;
}

// ---- XLSX ----

std::string_view Name(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

std::string Attribute(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string result(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return result;
}

// The attribute `name` in the namespace of relationships (r:id).
std::string RelationshipAttribute(const xmlNode* node) {
  for (const xmlAttr* attr = node->properties; attr != nullptr;
       attr = attr->next) {
    if (std::string_view(reinterpret_cast<const char*>(attr->name)) == "id" &&
        attr->ns != nullptr) {
      xmlChar* value = xmlNodeGetContent(attr->children);
      std::string result = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
      return result;
    }
  }
  return {};
}

// The text of every <t> below `node`, leaving out phonetic runs (<rPh>).
void AppendText(const xmlNode* node, std::string* text) {
  for (const xmlNode* child = node->children; child != nullptr;
       child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (Name(child) == "rPh") continue;
    if (Name(child) == "t") {
      xmlChar* content = xmlNodeGetContent(child);
      if (content != nullptr) {
        *text += reinterpret_cast<const char*>(content);
        xmlFree(content);
      }
      continue;
    }
    AppendText(child, text);
  }
}

const xmlNode* FirstChild(const xmlNode* node, std::string_view name) {
  for (const xmlNode* child = node->children; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE && Name(child) == name) return child;
  }
  return nullptr;
}

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipClose>;

// The part `name` of the archive; false when it is missing, too large or
// cannot be read.
bool ReadPart(zip_t* archive, const std::string& name, std::string* content) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, name.c_str(), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxPartBytes) {
    return false;
  }
  zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
  if (file == nullptr) return false;
  content->assign(static_cast<std::size_t>(stat.size), '\0');
  zip_int64_t filled = 0;
  while (filled < static_cast<zip_int64_t>(stat.size)) {
    const zip_int64_t got =
        zip_fread(file, content->data() + filled, stat.size - filled);
    if (got <= 0) break;
    filled += got;
  }
  zip_fclose(file);
  return filled == static_cast<zip_int64_t>(stat.size);
}

XmlDoc ParseXml(const std::string& content) {
  return XmlDoc(xmlReadMemory(
      content.data(), static_cast<int>(content.size()), nullptr, nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The zero-based column of a cell reference such as "AB12"; false when it
// has no letters.
bool ColumnOf(std::string_view reference, std::size_t* column) {
  std::size_t value = 0;
  std::size_t letters = 0;
  for (char c : reference) {
    if (c < 'A' || c > 'Z') break;
    value = value * 26 + static_cast<std::size_t>(c - 'A' + 1);
    if (++letters > 3) return false;
  }
  if (letters == 0) return false;
  *column = value - 1;
  return true;
}

// A number cell as a roster means it: an integer without ".0".
std::string NumberText(std::string value) {
  const std::size_t dot = value.find('.');
  if (dot != std::string::npos &&
      value.find_first_not_of('0', dot + 1) == std::string::npos) {
    value.resize(dot);
  }
  return value;
}

bool ReadXlsx(std::string_view content, std::vector<TableRow>* rows,
              std::string* error) {
  const std::string not_a_workbook = "文件不是可读的 XLSX 工作簿";
  zip_error_t zip_error;
  zip_error_init(&zip_error);
  zip_source_t* source =
      zip_source_buffer_create(content.data(), content.size(), 0, &zip_error);
  if (source == nullptr) {
    *error = not_a_workbook;
    return false;
  }
  Zip archive(zip_open_from_source(source, ZIP_RDONLY, &zip_error));
  if (archive == nullptr) {
    zip_source_free(source);
    *error = not_a_workbook;
    return false;
  }
  // The first sheet: the workbook's first <sheet>, through its relationship.
  std::string part;
  if (!ReadPart(archive.get(), "xl/workbook.xml", &part)) {
    *error = not_a_workbook;
    return false;
  }
  XmlDoc workbook = ParseXml(part);
  const xmlNode* root =
      workbook ? xmlDocGetRootElement(workbook.get()) : nullptr;
  const xmlNode* sheets = root ? FirstChild(root, "sheets") : nullptr;
  const xmlNode* sheet = sheets ? FirstChild(sheets, "sheet") : nullptr;
  if (sheet == nullptr) {
    *error = not_a_workbook + "（没有工作表）";
    return false;
  }
  const std::string relation = RelationshipAttribute(sheet);
  std::string sheet_path = "xl/worksheets/sheet1.xml";
  if (ReadPart(archive.get(), "xl/_rels/workbook.xml.rels", &part)) {
    XmlDoc rels = ParseXml(part);
    const xmlNode* rels_root =
        rels ? xmlDocGetRootElement(rels.get()) : nullptr;
    for (const xmlNode* r = rels_root ? rels_root->children : nullptr;
         r != nullptr; r = r->next) {
      if (r->type != XML_ELEMENT_NODE || Attribute(r, "Id") != relation) {
        continue;
      }
      const std::string target = Attribute(r, "Target");
      sheet_path = target.starts_with('/') ? target.substr(1) : "xl/" + target;
    }
  }
  std::vector<std::string> shared;
  if (ReadPart(archive.get(), "xl/sharedStrings.xml", &part)) {
    XmlDoc strings = ParseXml(part);
    const xmlNode* sst =
        strings ? xmlDocGetRootElement(strings.get()) : nullptr;
    for (const xmlNode* si = sst ? sst->children : nullptr; si != nullptr;
         si = si->next) {
      if (si->type != XML_ELEMENT_NODE || Name(si) != "si") continue;
      std::string text;
      AppendText(si, &text);
      shared.push_back(std::move(text));
    }
  }
  if (!ReadPart(archive.get(), sheet_path, &part)) {
    *error = not_a_workbook + "（读不出第一张工作表）";
    return false;
  }
  XmlDoc worksheet = ParseXml(part);
  const xmlNode* ws_root =
      worksheet ? xmlDocGetRootElement(worksheet.get()) : nullptr;
  const xmlNode* data = ws_root ? FirstChild(ws_root, "sheetData") : nullptr;
  if (data == nullptr) {
    *error = not_a_workbook + "（第一张工作表没有数据）";
    return false;
  }
  std::size_t next_row = 1;
  for (const xmlNode* row = data->children; row != nullptr; row = row->next) {
    if (row->type != XML_ELEMENT_NODE || Name(row) != "row") continue;
    TableRow table_row;
    const std::string r = Attribute(row, "r");
    table_row.number = next_row;
    if (!r.empty() && r.size() < 8 &&
        r.find_first_not_of("0123456789") == std::string::npos) {
      table_row.number = std::stoul(r);
    }
    next_row = table_row.number + 1;
    std::size_t next_column = 0;
    for (const xmlNode* cell = row->children; cell != nullptr;
         cell = cell->next) {
      if (cell->type != XML_ELEMENT_NODE || Name(cell) != "c") continue;
      std::size_t column = next_column;
      const std::string reference = Attribute(cell, "r");
      if (!reference.empty() && !ColumnOf(reference, &column)) continue;
      next_column = column + 1;
      if (column >= kMaxColumns) continue;
      const std::string type = Attribute(cell, "t");
      std::string value;
      if (type == "inlineStr") {
        const xmlNode* is = FirstChild(cell, "is");
        if (is != nullptr) AppendText(is, &value);
      } else {
        const xmlNode* v = FirstChild(cell, "v");
        xmlChar* text = v ? xmlNodeGetContent(v) : nullptr;
        if (text != nullptr) {
          value = reinterpret_cast<const char*>(text);
          xmlFree(text);
        }
        if (type == "s") {
          const std::string index = Trimmed(value);
          if (index.empty() || index.size() > 9 ||
              index.find_first_not_of("0123456789") != std::string::npos ||
              std::stoul(index) >= shared.size()) {
            *error = RowText(table_row.number) + "单元格 " + reference +
                     " 指向不存在的文字";
            return false;
          }
          value = shared[std::stoul(index)];
        } else if (type.empty() || type == "n") {
          value = NumberText(value);
        }
      }
      if (table_row.cells.size() <= column) table_row.cells.resize(column + 1);
      table_row.cells[column] = std::move(value);
    }
    rows->push_back(std::move(table_row));
  }
  return true;
}

// ---- The table as a roster ----

bool IsBlankRow(const TableRow& row) {
  for (const std::string& cell : row.cells) {
    if (!Trimmed(cell).empty()) return false;
  }
  return true;
}

bool TakeRoster(const std::vector<TableRow>& rows, std::vector<Pupil>* pupils,
                std::string* error) {
  std::size_t first = 0;
  while (first < rows.size() && IsBlankRow(rows[first])) ++first;
  const std::string no_header =
      "不是名单表格：第一行须是含“学号”和“姓名”两列的表头";
  if (first == rows.size()) {
    *error = "名单是空的：" + no_header;
    return false;
  }
  const TableRow& header = rows[first];
  std::size_t number_column = kMaxColumns;
  std::size_t name_column = kMaxColumns;
  for (std::size_t i = 0; i < header.cells.size(); ++i) {
    const std::string cell = Trimmed(header.cells[i]);
    std::size_t* column = cell == kNumberHeader ? &number_column
                          : cell == kNameHeader ? &name_column
                                                : nullptr;
    if (column == nullptr) continue;
    if (*column != kMaxColumns) {
      *error = RowText(header.number) + "表头有两列“" + cell + "”";
      return false;
    }
    *column = i;
  }
  if (number_column == kMaxColumns || name_column == kMaxColumns) {
    *error = RowText(header.number) + no_header;
    return false;
  }
  std::map<std::string, std::size_t> seen;  // 学号 -> its row
  std::vector<Pupil> result;
  for (std::size_t i = first + 1; i < rows.size(); ++i) {
    const TableRow& row = rows[i];
    if (IsBlankRow(row)) continue;
    auto cell = [&row](std::size_t column) {
      return column < row.cells.size() ? Trimmed(row.cells[column])
                                       : std::string();
    };
    Pupil pupil{cell(number_column), cell(name_column)};
    std::string reason;
    if (pupil.number.empty()) {
      *error = RowText(row.number) + "学号为空";
      return false;
    }
    if (pupil.name.empty()) {
      *error = RowText(row.number) + "姓名为空";
      return false;
    }
    if (!CheckCharacters(pupil.number, "学号", &reason) ||
        !CheckCharacters(pupil.name, "姓名", &reason)) {
      *error = RowText(row.number) + reason;
      return false;
    }
    const auto [at, inserted] = seen.emplace(pupil.number, row.number);
    if (!inserted) {
      *error = RowText(row.number) + "学号 " + pupil.number + " 与第 " +
               std::to_string(at->second) + " 行重复";
      return false;
    }
    if (result.size() == RosterReader::kMaxPupils) {
      *error = RowText(row.number) + "名单过长（至多 " +
               std::to_string(RosterReader::kMaxPupils) + " 名学生）";
      return false;
    }
    result.push_back(std::move(pupil));
  }
  if (result.empty()) {
    *error = "名单中没有学生：表头之后没有一行学号和姓名";
    return false;
  }
  *pupils = std::move(result);
  return true;
}

}  // namespace

bool RosterReader::Read(std::string_view content, std::vector<Pupil>* pupils,
                        std::string* error) {
  pupils->clear();
  if (content.size() > kMaxBytes) {
    *error = "名单文件过大（至多 1 MiB）";
    return false;
  }
  std::vector<TableRow> rows;
  if (content.starts_with(kZipMagic)) {
    if (!ReadXlsx(content, &rows, error)) return false;
    return TakeRoster(rows, pupils, error);
  }
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF")) {
    *error = "名单是 UTF-16 编码：请在表格程序中另存为“CSV UTF-8”后再导入";
    return false;
  }
  if (content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
  if (!UnicodeText::IsWellFormed(content)) {
    *error =
        "名单不是 UTF-8 编码（可能是 GBK）：请在表格程序中另存为“CSV "
        "UTF-8”后再导入";
    return false;
  }
  if (content.find('\0') != std::string_view::npos) {
    *error = "不是名单表格：文件含有二进制内容";
    return false;
  }
  if (!SplitCsv(content, &rows, error)) return false;
  return TakeRoster(rows, pupils, error);
}
