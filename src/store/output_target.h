#ifndef STORE_OUTPUT_TARGET_H_
#define STORE_OUTPUT_TARGET_H_

#include <string>
#include <string_view>

#include "os/env.h"

// Where a file made from a paper (a PDF, say) goes: the name a user gave on
// the command line or the default beside the paper. Choose() decides once
// how the name is written and refuses every name whose writing would
// replace a saved paper or the accounts setting, however it is spelled
// ("./", "..", symbolic links, another case of ".txt");
// Write() then writes the whole file or leaves things as they were.
//
// Promises: a regular file (new, or followed through symbolic links) is
// replaced atomically and keeps its mode, owner and group; an existing
// FIFO, device or other file that is not a regular file is written into as
// it is, never replaced; opening a FIFO that nobody reads fails at once
// instead of waiting. A name in a teacher directory is the program's own:
// a symbolic link there is never followed but replaced, as a link, by a new
// file. A file that a paper of a teacher directory leads to through its
// links is never written. Reaches the disk only through its Env. Never
// copied.
class OutputTarget {
 public:
  // How a chosen name is written.
  enum class Kind {
    kStandardOutput,  // "-", or a name that leads to standard output's file
    kStream,          // an existing FIFO, device or socket: written into
    kFile,            // a regular file, made or replaced atomically
  };

  // Checks names against the papers in the teacher directories under
  // `exams_dir` and against the accounts setting `accounts_path`; works
  // through `env`, which must outlive this object.
  OutputTarget(Env* env, std::string exams_dir, std::string accounts_path);

  // Takes `path` as the name to write. True with kind() set; false with
  // *error (one line, naming `path`) when the name is not one to write: it
  // ends in "/"; it or the entry its links lead to ends in ".txt" (in any
  // case, trailing dots and blanks left out), which covers every paper of
  // a teacher directory however the path is spelled; it or the entry its
  // links lead to is the file a paper of a teacher directory leads to (by
  // device and inode when it exists, else by location); or it is the
  // accounts setting (existing or not; by device and inode when it exists).
  // A symbolic link in a teacher directory is chosen as itself (kFile).
  bool Choose(const std::string& path, std::string* error);

  Kind kind() const { return kind_; }

  // Writes `bytes` to the chosen kStream or kFile. False with *error (one
  // line naming the path; saying so when the path is a directory) when they
  // could not all be written; a file is then left as it was and no
  // temporary file stays behind.
  // REQUIRES: Choose() returned true and kind() is not kStandardOutput.
  bool Write(std::string_view bytes, std::string* error);

 private:
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Whether `path` leads to the file that standard output is, when that is
  // not a regular file (a pipe or a terminal).
  bool IsStandardOutput(const Env::FileInfo& info);
  // Whether `file` (no link) is named as a paper (in any case) in a
  // teacher directory.
  bool IsPaper(const std::string& file);
  // Whether `file` lies in a teacher directory: one whose real directory
  // lies in the real exams directory.
  bool InTeacherDirectory(const std::string& file);
  // Whether `file` (no link) is the file, existing or not, that a paper of
  // a teacher directory leads to through its links.
  bool IsLinkedFromPaper(const std::string& file);
  // Whether the paper `paper` (a link) leads to `file`, which is `info`
  // when `exists`, else at `location`.
  bool LeadsTo(const std::string& paper, bool exists, const Env::FileInfo& info,
               const std::string& location);
  // Whether `file` (no link) is, or would become, the accounts setting.
  bool IsAccountsSetting(const std::string& file);
  // The absolute path of `file` with its directory's links resolved; empty
  // when the directory cannot be resolved.
  std::string RealLocation(const std::string& file);

  Env* const env_;
  const std::string exams_dir_;
  const std::string accounts_path_;
  Kind kind_ = Kind::kFile;
  std::string path_;      // as given
  std::string resolved_;  // for kFile: the entry its links end at
  // For kFile: a link in a teacher directory, replaced as itself.
  bool replaces_link_ = false;
};

#endif  // STORE_OUTPUT_TARGET_H_
