#ifndef STORE_FILE_MANAGER_H_
#define STORE_FILE_MANAGER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/env.h"
#include "store/paper_outline.h"
#include "store/paper_scanner.h"

// The paper store: names teacher directories under "exams" and paper files
// after the local time of saving, writes papers in the paper file format and
// reads a teacher's saved papers back. Holds no state; never overwrites a
// paper, and a paper appears under its name complete or not at all.
// Paths are relative to the current working directory. Reaches the disk and
// the clock only through its Env. Reads papers on the caller's thread
// unless given reading options that allow more.
class FileManager {
 public:
  // Works on the real file system (Env::Default()).
  FileManager() = default;
  // Works through `env`, which must outlive the FileManager.
  explicit FileManager(Env* env) : env_(env) {}
  // Works through `env` and reads papers with `reading` (threads, batches);
  // what is read does not depend on them.
  FileManager(Env* env, const PaperScanner::Options& reading)
      : env_(env), reading_(reading) {}

  // Makes "exams" and the teacher directory where missing. True when the
  // teacher directory was made or an entry of that name exists. Prints nothing.
  bool CreateUserDirectory(const std::string& username);
  // The paper file name for the current local second: "YYYYmmdd_HHMMSS.txt".
  std::string GenerateFilename();
  // Saves `questions` as one new paper file of `username`'s and reports the
  // outcome on the console: the path on standard output, or an error line on
  // standard error and false.
  bool SaveQuestions(const std::string& username,
                     const std::vector<std::string>& questions);
  // Saves a composed paper of `username`'s (see PaperFormat::ComposeDesigned)
  // by the same rules as SaveQuestions, and stores its path in *paper_path.
  // Prints nothing on success (the caller says where the paper went); on
  // failure prints the same error lines as SaveQuestions and returns false.
  bool SaveDesignedPaper(const std::string& username, const PaperDesign& design,
                         const std::vector<PaperSection>& sections,
                         std::string* paper_path);
  // Removes the paper at `paper_path` (as SaveDesignedPaper stored it), so
  // that a command that fails part way leaves none of its papers behind.
  bool RemovePaper(const std::string& paper_path);

  // True when a saved question of `username` contains `question` or is
  // contained in it, compared as bytes. Files larger than a paper can be
  // (PaperScanner::kMaxPaperBytes) and papers that cannot be read are
  // skipped.
  bool IsQuestionExists(const std::string& username,
                        const std::string& question);
  // As above, and appends to *unread the papers (and the teacher directory)
  // that could not be read whole, in listing order, up to the match.
  bool IsQuestionExists(const std::string& username,
                        const std::string& question,
                        std::vector<PaperScanner::UnreadPaper>* unread);
  // Every question of every paper in the teacher directory, file by file and
  // line by line; empty when there is none. Skips what IsQuestionExists
  // skips.
  std::vector<std::string> LoadExistingQuestions(const std::string& username);
  // As above, and appends to *unread the papers (and the teacher directory)
  // that could not be read whole, in listing order.
  std::vector<std::string> LoadExistingQuestions(
      const std::string& username,
      std::vector<PaperScanner::UnreadPaper>* unread);
  // Hands `sink` the questions LoadExistingQuestions returns, in the same
  // order, as blocks while the papers are read, and tells it of those that
  // could not be read whole (see PaperScanner::Sink). Returns false when the
  // sink ended the scan.
  bool ScanQuestions(const std::string& username, PaperScanner::Sink* sink);

  // The names of the entries of `username`'s teacher directory that end in
  // ".txt" and are not directories, in ascending byte order; empty when there
  // is none or the directory cannot be read.
  std::vector<std::string> ListPaperFiles(const std::string& username);
  // Appends the questions of the one paper file `filename` in `username`'s
  // teacher directory to *questions, read by the same rules as
  // LoadExistingQuestions. False when the file cannot be opened, is no
  // regular file or is larger than a paper can be.
  bool LoadPaperQuestions(const std::string& username,
                          const std::string& filename,
                          std::vector<std::string>* questions);
  // As above; when the paper could not be read whole (or is no regular
  // file) also stores why in *unread (its step kNone when it was read
  // whole).
  bool LoadPaperQuestions(const std::string& username,
                          const std::string& filename,
                          std::vector<std::string>* questions,
                          PaperScanner::UnreadPaper* unread);
  // Stores the outline of the one paper file `filename` (see
  // PaperFormat::ReadOutline), read by the same rules as
  // LoadPaperQuestions; false when the file cannot be opened. *unread says
  // why it was not read whole (step kNone when it was).
  bool LoadPaperOutline(const std::string& username,
                        const std::string& filename, PaperOutline* outline,
                        PaperScanner::UnreadPaper* unread);
  // The teacher directory of `username`: "exams/" and its directory name,
  // where the paper files of ListPaperFiles lie.
  std::string TeacherDirectory(const std::string& username);

 private:
  std::string GetUserDirectoryPath(const std::string& username);
  bool DirectoryExists(const std::string& dir_path);
  // Writes the paper `compose` gives for its time stamp under the first free
  // name, reporting a failure on standard error.
  bool SavePaper(const std::string& username,
                 const std::function<std::string(const std::string&)>& compose,
                 std::string* paper_path);
  // The whole lines of the paper file `filename`; false when nothing could
  // be read. *unread says why it was not read whole (step kNone when it
  // was); a link that leads out of the directory is not read
  // (PaperScanner::StaysInDirectory), told as kNotRegularFile.
  bool ReadPaper(const std::string& username, const std::string& filename,
                 std::string* paper, PaperScanner::UnreadPaper* unread);

  void ProcessQuestionFile(const std::string& dir_path,
                           const std::string& filename,
                           std::vector<std::string>& questions);
  // Appends the questions of one paper's bytes.
  void ExtractQuestionsFromFile(std::string_view paper,
                                std::vector<std::string>& questions);
  std::string ExtractQuestionFromLine(const std::string& line);
  std::string CleanQuestionText(std::string question_text);

  std::string UsernameToPinyin(const std::string& username);

  FileManager(const FileManager&) = delete;
  FileManager& operator=(const FileManager&) = delete;

  // Not owned; the layer holds no state, so neither does the store.
  Env* env_ = Env::Default();
  // How papers are read; by default on the caller's thread.
  PaperScanner::Options reading_;
};

#endif  // STORE_FILE_MANAGER_H_
