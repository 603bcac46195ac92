// varneth-papers: reads one teacher's saved papers from the command line, in
// the working directory that holds "exams". Changes no paper: only print
// writes a file, the PDF it makes.
//
//   varneth-papers list USER             every saved question, one per line
//   varneth-papers check USER QUESTION   "已存在" (exit 0) or "不存在" (exit 1)
//   varneth-papers index USER            each paper: time stamp, level, count
//   varneth-papers answers USER [PAPER]  the answer to each question of a paper
//   varneth-papers print USER [PAPER] [--key] [-o FILE]
//                                        the paper, or its answer sheet, as PDF
//   varneth-papers -h | --help | --version
//
// Exit status 1 when index, answers or print finds no such paper or no
// papers, 2 on a usage error, 3 when the output cannot be written, 141 when
// the reader of standard output has gone (see ConsoleOutput).

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "accounts_file.h"
#include "console_output.h"
#include "env.h"
#include "file_manager.h"
#include "paper_scanner.h"
#include "papers_answers.h"
#include "papers_print.h"

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "用法: varneth-papers list 用户名\n"
    "      varneth-papers check 用户名 题目\n"
    "      varneth-papers index 用户名\n"
    "      varneth-papers answers 用户名 [试卷]\n"
    "      varneth-papers print 用户名 [试卷] [--key] [-o 文件]\n"
    "      varneth-papers -h | --help | --version\n"
    "读取当前目录下 exams 中该教师已保存的试卷；只有 print 写文件。\n"
    "  list   按读取顺序每行列出一道已保存的题目。\n"
    "  check  若某道已保存的题目包含该题目或被其包含，输出“已存在”，"
    "退出状态 0；否则输出“不存在”，退出状态 1。\n"
    "  index  每份试卷一行，由旧到新：时间戳、学段、题目数量，以制表符分隔。\n"
    "  answers  按题号列出试卷中每道题的答案；试卷写作时间戳"
    "（如 20261222_024024，可带 .txt），省略时为最新的一份。\n"
    "  print  把一份试卷排版为可打印的 A4 PDF，试卷的写法同上；--key "
    "打印参考答案；"
    "默认写到试卷旁的 exams/<目录>/<时间戳>.pdf 或 <时间戳>-key.pdf "
    "并输出其路径，"
    "-o 文件 写到该文件，-o - 写到标准输出。\n"
    "index、answers 与 print 找不到试卷时退出状态为 1。\n"
    "用法错误时退出状态为 2，无法写入输出时为 3。\n";
constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
constexpr std::string_view kExists = "已存在\n";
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

  static constexpr std::size_t kWriteBytes = 256 * 1024;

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
  if (!args.empty() && args[0] == "print") {
    return RunPrintCommand({args.begin() + 1, args.end()}, kUsage);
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
