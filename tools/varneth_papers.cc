// varneth-papers: reads one teacher's saved papers from the command line, in
// the working directory that holds "exams". Changes nothing on disk.
//
//   varneth-papers list USER             every saved question, one per line
//   varneth-papers check USER QUESTION   "已存在" (exit 0) or "不存在" (exit 1)
//
// Exit status 2 on a usage error, 3 when standard output cannot be written.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "accounts_file.h"
#include "env.h"
#include "file_manager.h"
#include "paper_scanner.h"

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutputFailed = 3;

constexpr std::string_view kUsage =
    "用法: varneth-papers list 用户名\n"
    "      varneth-papers check 用户名 题目\n"
    "读取当前目录下 exams 中该教师已保存的试卷，不做任何修改。\n"
    "  list   按读取顺序每行列出一道已保存的题目。\n"
    "  check  若某道已保存的题目包含该题目或被其包含，输出“已存在”，"
    "退出状态 0；否则输出“不存在”，退出状态 1。\n"
    "用法错误时退出状态为 2，无法写入标准输出时为 3。\n";
constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
constexpr std::string_view kOutputFailed = "错误：无法写入标准输出\n";
constexpr std::string_view kExists = "已存在\n";
constexpr std::string_view kDoesNotExist = "不存在\n";

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError() {
  Write(stderr, kUsage);
  return kExitUsage;
}

// Writes `text` to standard output; on failure reports it and gives the exit
// status for it, else `status`.
int Emit(std::string_view text, int status) {
  Write(stdout, text);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Write(stderr, kOutputFailed);
    return kExitOutputFailed;
  }
  return status;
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
    return !failed_;
  }

  Env* const env_;
  std::string pending_;
  bool failed_ = false;
};

int List(FileManager& manager, const std::string& username) {
  OutputSink sink(Env::Default());
  if (!manager.ScanQuestions(username, &sink) || !sink.Flush()) {
    Write(stderr, kOutputFailed);
    return kExitOutputFailed;
  }
  return kExitFound;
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
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    return Emit(kUsage, 0);
  }
  const bool is_list = args.size() == 2 && args[0] == "list";
  const bool is_check = args.size() == 3 && args[0] == "check";
  if (!is_list && !is_check) return UsageError();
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
  return is_list ? List(manager, args[1]) : Check(manager, args[1], args[2]);
}
