#ifndef WEB_PAPER_VIEW_PAGES_H_
#define WEB_PAPER_VIEW_PAGES_H_

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "os/env.h"
#include "web/download_pages.h"
#include "web/page_renderer.h"
#include "web/paper_composer.h"
#include "web/paper_library.h"
#include "web/request_handler.h"
#include "web/teacher.h"

// The pages that show a logged-in teacher's papers: the list of them,
// newest first (GET /), and one paper in school notation with its
// sections (what a pupil fills in, the unknown and a remainder's parts, as
// empty brackets), its version only when it has versions, its answers on
// request and the button that deletes it (GET /papers/<stamp>). A paper
// is looked up in the teacher's own directory by its time stamp, so a
// teacher sees only their own; every text from a paper is escaped. The
// body of each teacher's list is kept, rendered, until their directory
// changes, in one cache for every thread of at most kMostListBytes (the
// lists used longest ago go first); a list that is not at hand is read
// and rendered once however many requests want it at the same time, by
// whichever of them came first (on a worker, see ListIsAtHand). Safe from
// several threads.
class PaperViewPages {
 public:
  static constexpr std::size_t kMostListBytes = std::size_t{32} << 20;

  // Everything given must outlive this object.
  PaperViewPages(const PageRenderer* renderer, PaperLibrary* library,
                 const DownloadPages* downloads, const PaperComposer* composer);

  // True when `username`'s list is kept and their directory unchanged
  // since, so that List shows it without reading a paper.
  bool ListIsAtHand(const std::string& username) const;
  // GET /: `teacher`'s papers with links to each and to its downloads.
  WebResponse List(const Teacher& teacher) const;
  // GET /papers/<stamp>: the paper `stamp` of `teacher`, with the answers
  // when `query` holds answers=1; 404 when they have no such paper.
  WebResponse Paper(const Teacher& teacher, std::string_view stamp,
                    std::string_view query) const;

  // The bytes the kept lists hold now.
  std::size_t kept_bytes() const;

 private:
  // One teacher's kept list: the state of the directory it was read in
  // (none: there was no directory) and its rendered body.
  struct KeptList {
    bool has_directory = false;
    Env::FileIdentity directory;
    std::shared_ptr<const std::string> body;
    std::list<std::string>::iterator use;  // its place in uses_
  };

  PaperViewPages(const PaperViewPages&) = delete;
  PaperViewPages& operator=(const PaperViewPages&) = delete;

  // The kept body of `username` read in the state `has_directory` /
  // `directory`, marked as used; null when there is none.
  std::shared_ptr<const std::string> Kept(
      const std::string& username, bool has_directory,
      const Env::FileIdentity& directory) const;
  void Keep(const std::string& username, bool has_directory,
            const Env::FileIdentity& directory,
            std::shared_ptr<const std::string> body) const;
  // The lock that lets one request at a time read `username`'s list.
  std::shared_ptr<std::mutex> ReadingLock(const std::string& username) const;
  // The body of the papers list of `papers` (without the layout).
  std::string RenderList(
      const std::vector<PaperLibrary::Summary>& papers) const;

  const PageRenderer* renderer_;
  PaperLibrary* library_;
  const DownloadPages* downloads_;
  const PaperComposer* composer_;

  mutable std::mutex mutex_;  // guards what follows
  mutable std::unordered_map<std::string, KeptList> lists_;  // by user
  mutable std::list<std::string> uses_;  // user names, latest use first
  mutable std::size_t bytes_ = 0;
  mutable std::unordered_map<std::string, std::shared_ptr<std::mutex>> reading_;
};

#endif  // WEB_PAPER_VIEW_PAGES_H_
