#ifndef FILE_MANAGER_H_
#define FILE_MANAGER_H_

#include <string>
#include <string_view>
#include <vector>

#include "env.h"

// The paper store: names teacher directories under "exams" and paper files
// after the local time of saving, writes papers in the paper file format and
// reads a teacher's saved papers back. Holds no state; never overwrites a
// paper, and a paper appears under its name complete or not at all.
// Paths are relative to the current working directory. Reaches the disk and
// the clock only through its Env.
class FileManager {
 public:
  // Works on the real file system (Env::Default()).
  FileManager() = default;
  // Works through `env`, which must outlive the FileManager.
  explicit FileManager(Env* env) : env_(env) {}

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

  // True when a saved question of `username` contains `question` or is
  // contained in it, compared as bytes.
  bool IsQuestionExists(const std::string& username,
                        const std::string& question);
  // Every question of every paper in the teacher directory, file by file and
  // line by line; empty when there is none.
  std::vector<std::string> LoadExistingQuestions(const std::string& username);

  // The names of the entries of `username`'s teacher directory that end in
  // ".txt" and are not directories, in ascending byte order; empty when there
  // is none or the directory cannot be read.
  std::vector<std::string> ListPaperFiles(const std::string& username);
  // Appends the questions of the one paper file `filename` in `username`'s
  // teacher directory to *questions, read by the same rules as
  // LoadExistingQuestions. False when the file cannot be opened.
  bool LoadPaperQuestions(const std::string& username,
                          const std::string& filename,
                          std::vector<std::string>* questions);
  // The teacher directory of `username`: "exams/" and its directory name,
  // where the paper files of ListPaperFiles lie.
  std::string TeacherDirectory(const std::string& username);

 private:
  std::string GetUserDirectoryPath(const std::string& username);
  bool DirectoryExists(const std::string& dir_path);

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
};

#endif  // FILE_MANAGER_H_
