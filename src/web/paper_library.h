#ifndef WEB_PAPER_LIBRARY_H_
#define WEB_PAPER_LIBRARY_H_

#include <string>
#include <string_view>
#include <vector>

#include "os/env.h"
#include "store/paper_outline.h"
#include "web/paper_sheet.h"

// A teacher's saved papers as the web pages list and show them, read from
// the teacher's own directory of the paper store and nowhere else, by the
// rules varneth-papers reads them by: a regular file of at most
// PaperScanner::kMaxPaperBytes, read whole, and a symbolic link only when
// it leads to a file in that same directory (never to another teacher's
// paper). A paper is named only by its time stamp, which must have the
// form of one, and is looked up in that directory, so no part of a
// request becomes a path. Changes nothing on disk but what Remove
// removes, and keeps nothing; safe to use from several threads.
class PaperLibrary {
 public:
  // What the list of papers shows of one.
  struct Summary {
    std::string stamp;       // "20261222_101010"
    std::string title;       // empty for none
    std::string level_name;  // "小学", ...
    std::string version;     // empty for none
    int question_count = 0;
  };

  // Reads through `env`, which must outlive the library.
  explicit PaperLibrary(Env* env = Env::Default());

  // Stores in *identity what identifies the state of `username`'s
  // directory: any paper saved, removed or replaced changes it (papers are
  // published by a link or a rename). False when there is no such
  // directory.
  bool DirectoryIdentity(const std::string& username,
                         Env::FileIdentity* identity);
  // `username`'s papers that these rules let be read, newest first; empty
  // when there is none.
  std::vector<Summary> ReadList(const std::string& username);
  // Stores in *sheet the paper of `username` whose time stamp is `stamp`.
  // False when `stamp` is no time stamp, or no such paper of theirs exists
  // or may be read.
  bool Load(const std::string& username, std::string_view stamp,
            PaperSheet* sheet);

  // Removes the paper of `username` whose time stamp is `stamp` from their
  // directory, and the files printed from it there ("<stamp>.pdf",
  // "<stamp>-key.pdf", "<stamp>-teacher.pdf" and the same ".docx"), so that
  // no list, check or index finds it again. False when `stamp` is no time
  // stamp or no such paper of theirs exists (nothing removed), or with the
  // reason in *error when it could not be removed.
  bool Remove(const std::string& username, std::string_view stamp,
              std::string* error);

  // True when `text` has the form of a paper's time stamp, YYYYmmdd_HHMMSS.
  static bool IsStamp(std::string_view text);

 private:
  PaperLibrary(const PaperLibrary&) = delete;
  PaperLibrary& operator=(const PaperLibrary&) = delete;

  // Reads the paper file `name` of `username` into *outline by the rules
  // above; false when they refuse it.
  bool ReadPaper(const std::string& username, const std::string& name,
                 PaperOutline* outline);

  Env* env_;
};

#endif  // WEB_PAPER_LIBRARY_H_
