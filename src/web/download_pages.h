#ifndef WEB_DOWNLOAD_PAGES_H_
#define WEB_DOWNLOAD_PAGES_H_

#include <string>
#include <string_view>

#include "web/page_renderer.h"
#include "web/paper_downloads.h"
#include "web/paper_library.h"
#include "web/paper_sheet.h"
#include "web/request_handler.h"
#include "web/teacher.h"
#include "web/web_log.h"

// The downloads of a teacher's papers (GET /papers/<stamp>.pdf,
// <stamp>-key.pdf, <stamp>-teacher.pdf, <stamp>.docx) and the links to
// them that the other pages show. A download is made only for a paper in
// the teacher's own directory and only of a kind the print program makes;
// anything else is the 404 of a missing paper. Making one runs the print
// program and blocks until it is done, so the server calls it on its
// pool of slow work. Safe from several threads.
class DownloadPages {
 public:
  // Everything given must outlive this object.
  DownloadPages(const PageRenderer* renderer, PaperLibrary* library,
                const PaperDownloads* downloads, WebLog* log);

  // True when `name` (the path after "/papers/") names a download.
  static bool IsDownload(std::string_view name);
  // The download `name` of `teacher`'s paper, made by the print program;
  // 404 for a name that is no download, no such paper of theirs or a kind
  // not made here; 500 (and a line in the log) when the print program
  // fails.
  WebResponse Download(const Teacher& teacher, std::string_view name) const;
  // The Content-Disposition of download `kind` of paper `stamp` whose
  // sheet is `sheet`: an attachment named by the paper's title, its
  // version when it has versions, and the edition, "二年级口算 A卷.pdf",
  // "… A卷 参考答案.pdf", "… A卷 教师版.pdf", "… A卷.docx", as filename*
  // (UTF-8, percent-encoded), with an ASCII filename beside it for
  // clients that take no other: the title's ASCII letters and digits, the
  // stamp, the version and the edition ("paper_20261222_101010_A-key.pdf").
  static std::string Disposition(const PaperSheet& sheet,
                                 std::string_view stamp,
                                 PaperDownloads::Kind kind);
  // The links to the downloads of paper `stamp` that the print program
  // makes, as template data: a list of {href, label}.
  PageRenderer::Data Links(const std::string& stamp) const;

 private:
  DownloadPages(const DownloadPages&) = delete;
  DownloadPages& operator=(const DownloadPages&) = delete;

  const PageRenderer* renderer_;
  PaperLibrary* library_;
  const PaperDownloads* downloads_;
  WebLog* log_;
};

#endif  // WEB_DOWNLOAD_PAGES_H_
