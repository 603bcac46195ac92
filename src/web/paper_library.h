#ifndef WEB_PAPER_LIBRARY_H_
#define WEB_PAPER_LIBRARY_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/env.h"
#include "web/paper_sheet.h"

// A teacher's saved papers as the web pages list and show them, read from
// the teacher's own directory of the paper store and nowhere else: a paper
// is named only by its time stamp, which must have the form of one, and is
// looked up in that directory, so no part of a request becomes a path.
// The list of a teacher's papers is kept until the directory changes (a
// saved paper changes it, since papers are published by a link or rename).
// Changes nothing on disk. Safe to use from several threads.
class PaperLibrary {
 public:
  struct Summary {
    std::string stamp;  // "20261222_101010"
    PaperSheet sheet;   // the whole paper, read once
  };

  // Reads through `env`, which must outlive the library.
  explicit PaperLibrary(Env* env = Env::Default());

  using Papers = std::shared_ptr<const std::vector<Summary>>;

  // `username`'s papers, newest first; empty when there is none. Never
  // null.
  Papers List(const std::string& username);
  // Stores in *sheet the paper of `username` whose time stamp is `stamp`.
  // False when `stamp` is no time stamp or no such paper of theirs exists.
  bool Load(const std::string& username, std::string_view stamp,
            PaperSheet* sheet);

  // True when `text` has the form of a paper's time stamp, YYYYmmdd_HHMMSS.
  static bool IsStamp(std::string_view text);

 private:
  struct Listing {
    Env::FileIdentity directory;
    Papers papers;
  };

  PaperLibrary(const PaperLibrary&) = delete;
  PaperLibrary& operator=(const PaperLibrary&) = delete;

  std::vector<Summary> ReadAll(const std::string& username);

  Env* env_;
  std::mutex mutex_;                                   // guards listings_
  std::unordered_map<std::string, Listing> listings_;  // by user name
};

#endif  // WEB_PAPER_LIBRARY_H_
