#ifndef WEB_PAPER_VIEW_PAGES_H_
#define WEB_PAPER_VIEW_PAGES_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "web/download_pages.h"
#include "web/page_renderer.h"
#include "web/paper_composer.h"
#include "web/paper_library.h"
#include "web/request_handler.h"
#include "web/teacher.h"

// The pages that show a logged-in teacher's papers: the list of them,
// newest first (GET /), and one paper in school notation with its
// sections, and with its answers on request (GET /papers/<stamp>). A paper
// is looked up in the teacher's own directory by its time stamp, so a
// teacher sees only their own; every text from a paper is escaped. The
// list's body is rendered once per listing of the directory. Safe from
// several threads.
class PaperViewPages {
 public:
  // Everything given must outlive this object.
  PaperViewPages(const PageRenderer* renderer, PaperLibrary* library,
                 const DownloadPages* downloads, const PaperComposer* composer);

  // GET /: `teacher`'s papers with links to each and to its downloads.
  WebResponse List(const Teacher& teacher) const;
  // GET /papers/<stamp>: the paper `stamp` of `teacher`, with the answers
  // when `query` holds answers=1; 404 when they have no such paper.
  WebResponse Paper(const Teacher& teacher, std::string_view stamp,
                    std::string_view query) const;

 private:
  PaperViewPages(const PaperViewPages&) = delete;
  PaperViewPages& operator=(const PaperViewPages&) = delete;

  // The body of the papers list of `papers` (without the layout), rendered
  // once per listing: the listing is replaced whenever the directory
  // changes, so a kept body is never stale.
  std::shared_ptr<const std::string> ListBody(
      const PaperLibrary::Papers& papers, const std::string& username) const;

  const PageRenderer* renderer_;
  PaperLibrary* library_;
  const DownloadPages* downloads_;
  const PaperComposer* composer_;

  struct RenderedList {
    PaperLibrary::Papers papers;
    std::shared_ptr<const std::string> body;
  };
  mutable std::mutex lists_mutex_;  // guards lists_
  mutable std::unordered_map<std::string, RenderedList> lists_;  // by user
};

#endif  // WEB_PAPER_VIEW_PAGES_H_
