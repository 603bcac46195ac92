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

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "accounts_file.h"
#include "console_output.h"
#include "file_manager.h"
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

int List(FileManager& manager, const std::string& username) {
  // Large blocks keep the write calls few for thousands of papers.
  static char output_buffer[1 << 16];
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  for (const std::string& question : manager.LoadExistingQuestions(username)) {
    Write(stdout, question);
    std::fputc('\n', stdout);
    if (std::ferror(stdout)) break;  // nothing more can be written
  }
  return Emit("", kExitFound);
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

  FileManager manager;
  if (is_answer_command) return AnswerCommand(manager, args);
  return is_list ? List(manager, args[1]) : Check(manager, args[1], args[2]);
}
