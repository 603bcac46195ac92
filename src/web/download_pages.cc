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

}  // namespace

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
  const bool inline_view = kind != Kind::kDocx;
  response.headers.emplace_back(
      "Content-Disposition",
      std::string(inline_view ? "inline" : "attachment") + "; filename=\"" +
          PaperDownloads::FileName(stamp, kind) + "\"");
  response.headers.emplace_back("Cache-Control", "private, no-store");
  return response;
}
