#include "web/download_pages.h"

#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;
using Kind = PaperDownloads::Kind;

const Kind kDownloadKinds[] = {Kind::kPaper, Kind::kKey, Kind::kTeacher,
                               Kind::kDocx};

std::string DownloadLabel(Kind kind) {
  switch (kind) {
    case Kind::kPaper:
      return "学生卷 PDF";
    case Kind::kKey:
      return "答案 PDF";
    case Kind::kTeacher:
      return "教师版 PDF";
    case Kind::kDocx:
      return "Word 文件";
  }
  return {};
}

// What a file of each kind adds to the paper's name, and its extension.
struct KindName {
  Kind kind;
  std::string_view edition;  // after the title: " 参考答案"
  std::string_view ascii;    // after the ASCII name: "-key"
  std::string_view extension;
};
constexpr KindName kKindNames[] = {
    {Kind::kPaper, "", "", ".pdf"},
    {Kind::kKey, " 参考答案", "-key", ".pdf"},
    {Kind::kTeacher, " 教师版", "-teacher", ".pdf"},
    {Kind::kDocx, "", "", ".docx"},
};

const KindName& NameOfKind(Kind kind) {
  for (const KindName& name : kKindNames) {
    if (name.kind == kind) return name;
  }
  return kKindNames[0];
}

// `text` percent-encoded as RFC 5987 writes an ext-value: every byte but
// the attr-chars as %XX.
std::string PercentEncoded(std::string_view text) {
  constexpr std::string_view kAttrMarks = "!#$&+-.^_`|~";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z') ||
        kAttrMarks.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

// The ASCII letters and digits of `text`, each run of anything else one
// "_", none at either end.
std::string AsciiWords(std::string_view text) {
  std::string words;
  bool gap = false;
  for (const char c : text) {
    const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                      (c >= 'a' && c <= 'z');
    if (!kept) {
      gap = !words.empty();
      continue;
    }
    if (gap) words += '_';
    gap = false;
    words += c;
  }
  return words;
}

}  // namespace

std::string DownloadPages::Disposition(const PaperSheet& sheet,
                                       std::string_view stamp, Kind kind) {
  const KindName& names = NameOfKind(kind);
  const std::string title =
      sheet.title.empty() ? sheet.level_name + "试卷" : sheet.title;
  std::string name = title;
  if (!sheet.version.empty()) name += " " + sheet.version + "卷";
  name.append(names.edition).append(names.extension);
  std::string ascii = AsciiWords(title);
  if (ascii.empty()) ascii = "paper";
  ascii.append("_").append(AsciiWords(stamp));
  if (!sheet.version.empty()) ascii += "_" + AsciiWords(sheet.version);
  ascii.append(names.ascii).append(names.extension);
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
         PercentEncoded(name);
}

DownloadPages::DownloadPages(const PageRenderer* renderer,
                             PaperLibrary* library,
                             const PaperDownloads* downloads, WebLog* log)
    : renderer_(renderer),
      library_(library),
      downloads_(downloads),
      log_(log) {}

bool DownloadPages::IsDownload(std::string_view name) {
  std::string stamp;
  Kind kind;
  return PaperDownloads::ParseName(name, &stamp, &kind);
}

Data DownloadPages::Links(const std::string& stamp) const {
  Data links = Data::type::list;
  for (const Kind kind : kDownloadKinds) {
    if (!downloads_->Supports(kind)) continue;
    Data link;
    link.set("href", "/papers/" + PaperDownloads::FileName(stamp, kind));
    link.set("label", DownloadLabel(kind));
    links.push_back(link);
  }
  return links;
}

WebResponse DownloadPages::Download(const Teacher& teacher,
                                    std::string_view name) const {
  std::string stamp;
  Kind kind;
  PaperSheet sheet;
  if (!PaperDownloads::ParseName(name, &stamp, &kind) ||
      !downloads_->Supports(kind) ||
      !library_->Load(teacher.username, stamp, &sheet)) {
    return PageLayout::NotFound(*renderer_, teacher);
  }
  WebResponse response;
  std::string error;
  if (!downloads_->Make(teacher.username, stamp, kind, &response.body,
                        &error)) {
    log_->Event("打印失败 用户 " + teacher.username + " 试卷 " + stamp + ": " +
                error);
    return PageLayout::Message(
        *renderer_, &teacher, 500, "无法生成文件",
        "这份试卷暂时无法生成文件，请稍后再试或联系管理员。");
  }
  response.content_type = PaperDownloads::ContentType(kind);
  response.headers.emplace_back("Content-Disposition",
                                Disposition(sheet, stamp, kind));
  response.headers.emplace_back("Cache-Control", "private, no-store");
  return response;
}
