#ifndef WEB_PAPER_DOWNLOADS_H_
#define WEB_PAPER_DOWNLOADS_H_

#include <string>
#include <string_view>

// The files a teacher downloads for a paper, made as `varneth-papers print`
// makes them: by that very program, run as a child process with the output
// on its standard output, so nothing is written beside the paper and the
// typesetting never runs on a thread that serves requests (it blocks its
// caller, which the server runs on its pool of slow work). The user name
// is passed after "--", so one that begins with "-" is never an option. Which
// editions the installed print program knows is asked once, from its usage
// text. After construction it changes no more; safe from several threads.
class PaperDownloads {
 public:
  enum class Kind {
    kPaper,    // <stamp>.pdf: the pupils' paper
    kKey,      // <stamp>-key.pdf: the answer sheet
    kTeacher,  // <stamp>-teacher.pdf: the teacher's edition
    kDocx,     // <stamp>.docx: the pupils' paper for editing
  };

  // Uses the program `papers_program` (the path of varneth-papers).
  explicit PaperDownloads(std::string papers_program);

  // Splits a download's name ("20261222_101010-key.pdf") into the paper's
  // time stamp and its kind. False for any other name.
  static bool ParseName(std::string_view name, std::string* stamp, Kind* kind);
  // Splits a download's name into what it prints (a stamp or a class set's
  // id, unchecked) and its kind, by the name's ending alone. False when the
  // name has none of the kinds' endings or nothing before it.
  static bool SplitName(std::string_view name, std::string* base, Kind* kind);
  // The ending of a download's name of `kind` (".pdf", "-key.pdf", ...).
  static std::string_view Suffix(Kind kind);
  static std::string FileName(std::string_view stamp, Kind kind);
  static std::string ContentType(Kind kind);

  // True when the print program makes files of `kind`.
  bool Supports(Kind kind) const;

  // Makes the file of `kind` for `username`'s paper `stamp` and stores its
  // bytes in *bytes. False with the print program's message (or why it did
  // not run) in *error.
  bool Make(const std::string& username, const std::string& stamp, Kind kind,
            std::string* bytes, std::string* error) const;

 private:
  PaperDownloads(const PaperDownloads&) = delete;
  PaperDownloads& operator=(const PaperDownloads&) = delete;

  std::string papers_program_;
  bool teacher_edition_ = false;
  bool docx_ = false;
};

#endif  // WEB_PAPER_DOWNLOADS_H_
