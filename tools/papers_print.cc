#include "papers_print.h"

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts_file.h"
#include "answer_evaluator.h"
#include "console_output.h"
#include "env.h"
#include "file_manager.h"
#include "paper_format.h"
#include "paper_index.h"
#include "paper_printer.h"
#include "papers_answers.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNotWritten = ConsoleOutput::kExitOutputFailed;

constexpr std::string_view kToStandardOutput = "-";
constexpr std::string_view kPdfSuffix = ".pdf";
constexpr std::string_view kKeyPdfSuffix = "-key.pdf";
constexpr mode_t kPdfMode = 0666;  // less the umask, as a new file gets

constexpr std::string_view kNoUser = "错误：print 需要用户名\n";
constexpr std::string_view kTooMany = "错误：print 多余的参数: ";
constexpr std::string_view kUnknownOption = "错误：print 不认识的选项: ";
constexpr std::string_view kNoOutputName =
    "错误：-o 后面需要输出文件名（- 表示标准输出）\n";
constexpr std::string_view kOutputTwice = "错误：-o 只能给出一次\n";
constexpr std::string_view kOutputIsPaper =
    "错误：输出文件不能以 .txt 结尾，以免覆盖试卷: ";
constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
constexpr std::string_view kNotWritten = "错误：无法写入文件: ";

// What the command line asks for.
struct PrintRequest {
  std::string username;
  bool has_paper = false;  // without it, the newest paper
  std::string paper;
  bool key = false;
  bool has_output = false;
  std::string output;  // with has_output: a path, or "-" for standard output
};

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Reports a usage error: `message` (and `argument` on a line of its own),
// then the usage text.
int UsageError(std::string_view usage, std::string_view message,
               std::string_view argument = "") {
  Write(stderr, message);
  if (!argument.empty()) {
    Write(stderr, argument);
    Write(stderr, "\n");
  }
  Write(stderr, usage);
  return kExitUsage;
}

// Reads `args` into `request`; on a usage error reports it, followed by
// `usage`, and returns false with the exit status in `status`.
bool ParseRequest(const std::vector<std::string>& args, std::string_view usage,
                  PrintRequest* request, int* status) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--key") {
      request->key = true;
    } else if (arg == "-o") {
      if (request->has_output) {
        *status = UsageError(usage, kOutputTwice);
        return false;
      }
      if (i + 1 == args.size() || args[i + 1].empty()) {
        *status = UsageError(usage, kNoOutputName);
        return false;
      }
      request->has_output = true;
      request->output = args[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      *status = UsageError(usage, kUnknownOption, arg);
      return false;
    } else if (positional.size() == 2) {
      *status = UsageError(usage, kTooMany, arg);
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.empty()) {
    *status = UsageError(usage, kNoUser);
    return false;
  }
  request->username = positional[0];
  request->has_paper = positional.size() == 2;
  if (request->has_paper) request->paper = positional[1];
  std::string message;
  if (request->has_paper && !CheckPaperArgument(request->paper, &message)) {
    *status = UsageError(usage, message);
    return false;
  }
  std::string reason;
  if (!AccountsFile::IsValidUsername(request->username, &reason)) {
    *status = UsageError(usage, kInvalidUsername, request->username);
    return false;
  }
  if (request->has_output && request->output != kToStandardOutput &&
      std::string_view(request->output).ends_with(PaperFormat::kPaperSuffix)) {
    *status = UsageError(usage, kOutputIsPaper, request->output);
    return false;
  }
  return true;
}

// Writes `bytes` to `path` atomically, replacing an earlier file of that
// name (a PDF is derived from its paper and may be made again). False, with
// nothing left behind, on any failure.
bool WriteAtomically(const std::string& path, std::string_view bytes) {
  Env::WriteOptions options;
  options.replace = true;
  options.mode = kPdfMode;
  Env::Error error;
  return Env::Default()->WriteFileAtomically(path, bytes, options, &error);
}

// Writes `bytes` to standard output; the status says whether they went out.
int WriteToStandardOutput(std::string_view bytes) {
  Write(stdout, bytes);
  return ConsoleOutput::Finish(kExitDone);
}

}  // namespace

int RunPrintCommand(const std::vector<std::string>& args,
                    std::string_view usage) {
  PrintRequest request;
  int status = kExitUsage;
  if (!ParseRequest(args, usage, &request, &status)) return status;

  FileManager manager;
  ChosenPaper chosen;
  PaperCommandResult failure;
  if (!ChoosePaper(manager, request.username,
                   request.has_paper ? &request.paper : nullptr, &chosen,
                   &failure)) {
    Write(stderr, failure.err);
    return failure.status;
  }

  const std::string stamp(PaperIndex::StampOf(chosen.filename));
  PrintedPaper paper;
  paper.level_name = PaperIndex::LevelOf(chosen.questions);
  paper.stamp = stamp;
  paper.questions = std::move(chosen.questions);
  paper.answer_sheet = request.key;
  if (request.key) {
    for (const std::string& question : paper.questions) {
      paper.answers.push_back(AnswerEvaluator::AnswerText(question));
    }
  }
  std::string error;
  std::string pdf;
  PaperPrinter printer;
  if (!printer.Print(paper, &pdf, &error)) {
    Write(stderr, error + "\n");
    return kExitNotWritten;
  }

  if (request.has_output && request.output == kToStandardOutput) {
    return WriteToStandardOutput(pdf);
  }
  const std::string path =
      request.has_output
          ? request.output
          : manager.TeacherDirectory(request.username) + "/" + stamp +
                std::string(request.key ? kKeyPdfSuffix : kPdfSuffix);
  if (!WriteAtomically(path, pdf)) {
    Write(stderr, std::string(kNotWritten) + path + "\n");
    return kExitNotWritten;
  }
  return WriteToStandardOutput(path + "\n");
}
