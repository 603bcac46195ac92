// varneth-papers: reads one teacher's saved papers from the command line, in
// the working directory that holds "exams", and composes new ones from
// recipes. Changes no saved paper: only print writes a file, the PDF it
// makes, and compose, the new papers it saves.
//
//   varneth-papers list USER             every saved question, one per line
//   varneth-papers check USER QUESTION   "已存在" (exit 0) or "不存在" (exit 1)
//   varneth-papers index USER            each paper: time stamp, level, count
//   varneth-papers answers USER [PAPER]  the answer to each question of a paper
//   varneth-papers print USER [PAPER] [--key] [-o FILE]
//                                        the paper, or its answer sheet, as PDF
//   varneth-papers compose USER RECIPE [--versions N] [--seed S]
//                  [--allow-repeats]     composes and saves papers of a recipe
//   varneth-papers recipes               the built-in recipes
//   varneth-papers -h | --help | --version
//
// Exit status 1 when index, answers or print finds no such paper or no
// papers, 2 on a usage error, 3 when the output cannot be written, 141 when
// the reader of standard output has gone (see ConsoleOutput).

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "accounts_file.h"
#include "console_output.h"
#include "env.h"
#include "file_manager.h"
#include "paper_scanner.h"
#include "papers_answers.h"
#include "papers_compose.h"
#include "papers_usage.h"

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage = kPapersUsage;
constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
constexpr std::string_view kExists = "已存在\n";
constexpr char kPrintProgram[] = "varneth-papers-print";
constexpr std::string_view kNoPrintProgram =
    "错误：找不到打印程序 varneth-papers-print，无法生成 PDF\n";
constexpr std::string_view kDoesNotExist = "不存在\n";

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError() {
  Write(stderr, kUsage);
  return kExitUsage;
}

// Writes `text` to standard output; gives `status`, or the status of a
// failed output (see ConsoleOutput).
int Emit(std::string_view text, int status) {
  Write(stdout, text);
  return ConsoleOutput::Finish(status);
}

// Gathers the questions into large writes to standard output; after a
// failed write it ends the scan.
class OutputSink : public PaperScanner::Sink {
 public:
  explicit OutputSink(Env* env) : env_(env) { pending_.reserve(kWriteBytes); }

  bool Take(std::string_view block) override {
    if (pending_.size() + block.size() > kWriteBytes && !Flush()) return false;
    if (block.size() >= kWriteBytes) return WriteOut(block);
    pending_.append(block);
    return true;
  }

  // Blocks this large are written as they come.
  std::size_t BlockBytes() const override { return kWriteBytes; }

  // The errno of the failed write, once one failed.
  int error_number() const { return error_number_; }

  // Writes what is gathered; false when standard output failed, now or
  // before.
  bool Flush() {
    const bool ok = WriteOut(pending_);
    pending_.clear();
    return ok;
  }

 private:
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;

  static constexpr std::size_t kWriteBytes = 64 * 1024;

  bool WriteOut(std::string_view bytes) {
    Env::Error error;
    if (failed_ || bytes.empty()) return !failed_;
    failed_ = !env_->Write(STDOUT_FILENO, bytes, &error);
    if (failed_) error_number_ = error.number;
    return !failed_;
  }

  Env* const env_;
  std::string pending_;
  bool failed_ = false;
  int error_number_ = 0;
};

int List(FileManager& manager, const std::string& username) {
  OutputSink sink(Env::Default());
  if (!manager.ScanQuestions(username, &sink) || !sink.Flush()) {
    ConsoleOutput::RecordFailure(sink.error_number());
  }
  return ConsoleOutput::Finish(kExitFound);
}

// Runs the answer command `args` and writes what it composed.
int AnswerCommand(FileManager& manager, const std::vector<std::string>& args) {
  const PaperCommandResult result = RunAnswerCommand(manager, args);
  Write(stderr, result.err);
  return Emit(result.out, result.status);
}

// Hands the print command to the print program, which lies beside this
// program in a build tree and in VARNETH_PRINT_PROGRAM_DIR (relative to
// this program's directory) once installed. Returns only when neither can
// be started, with the exit status for a PDF that could not be made.
int RunPrintProgram(char** argv) {
  std::string self;
  Env::Error error;
  if (Env::Default()->ReadLink("/proc/self/exe", &self, &error)) {
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    for (const std::string& program :
         {dir + kPrintProgram,
          dir + VARNETH_PRINT_PROGRAM_DIR + "/" + kPrintProgram}) {
      // The program's own arguments are those after "print".
      std::vector<char*> print_argv = {const_cast<char*>(program.c_str())};
      for (char** arg = argv + 2; *arg != nullptr; ++arg) {
        print_argv.push_back(*arg);
      }
      print_argv.push_back(nullptr);
      ::execv(program.c_str(), print_argv.data());
    }
  }
  Write(stderr, kNoPrintProgram);
  return ConsoleOutput::kExitOutputFailed;
}

int Check(FileManager& manager, const std::string& username,
          const std::string& question) {
  if (manager.IsQuestionExists(username, question)) {
    return Emit(kExists, kExitFound);
  }
  return Emit(kDoesNotExist, kExitNotFound);
}

}  // namespace

int main(int argc, char** argv) {
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(kExitFound);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    return Emit(kUsage, 0);
  }
  if (args.size() == 1 && args[0] == "--version") {
    return Emit("varneth-papers " VARNETH_VERSION "\n", 0);
  }
  if (!args.empty() && args[0] == "print") return RunPrintProgram(argv);
  if (!args.empty() && args[0] == "compose") {
    return RunComposeCommand({args.begin() + 1, args.end()});
  }
  if (!args.empty() && args[0] == "recipes") {
    return RunRecipesCommand({args.begin() + 1, args.end()});
  }
  const bool is_list = args.size() == 2 && args[0] == "list";
  const bool is_check = args.size() == 3 && args[0] == "check";
  const bool is_answer_command = !args.empty() && IsAnswerCommand(args[0]);
  if (!is_list && !is_check && !is_answer_command) return UsageError();
  std::string usage_message;
  if (is_answer_command && !CheckAnswerCommandArgs(args, &usage_message)) {
    Write(stderr, usage_message);
    return UsageError();
  }
  // A name that no account can have (one that would lead outside "exams",
  // say) is refused rather than looked up.
  std::string reason;
  if (!AccountsFile::IsValidUsername(args[1], &reason)) {
    Write(stderr, kInvalidUsername);
    Write(stderr, args[1]);
    Write(stderr, "\n");
    return UsageError();
  }

  // Papers are read on every core the program may use, at most a few.
  PaperScanner::Options reading;
  reading.threads = 0;
  FileManager manager(Env::Default(), reading);
  if (is_answer_command) return AnswerCommand(manager, args);
  return is_list ? List(manager, args[1]) : Check(manager, args[1], args[2]);
}
