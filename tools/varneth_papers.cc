// varneth-papers: reads one teacher's saved papers from the command line, in
// the working directory that holds "exams", and composes new ones from
// recipes. Changes no saved paper: only print writes a file, the PDF it
// makes, and compose the new papers it saves. Its commands, their dispatch
// and its usage text all come from one table, kCommands.
//
// Exit status 1 when the teacher has no account in the accounts setting,
// when there is no "exams" folder, or when index, answers or print finds no
// such paper or no papers; 2 on a usage error (one line saying what was
// wrong, then how to see the usage text); 3 when the output cannot be
// written; 4 when a paper could not be read (what was printed leaves it out;
// check finds in the papers it can read); 141 when the reader of standard
// output has gone (see ConsoleOutput).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/accounts_file.h"
#include "command_table.h"
#include "os/console_output.h"
#include "os/env.h"
#include "os/out_of_memory.h"
#include "papers_answers.h"
#include "papers_compose.h"
#include "papers_teacher.h"
#include "papers_usage.h"
#include "store/file_manager.h"
#include "store/paper_scanner.h"

namespace {

constexpr int kExitFound = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
constexpr std::string_view kListOperands =
    "错误：list 需要一个用户名，不多不少\n";
constexpr std::string_view kCheckOperands =
    "错误：check 需要一个用户名和一道题目\n";
constexpr std::string_view kError = "错误：";
constexpr std::string_view kExists = "已存在\n";
constexpr char kPrintProgram[] = "varneth-papers-print";
constexpr std::string_view kNoPrintProgram =
    "错误：找不到打印程序 varneth-papers-print，无法生成 PDF\n";
constexpr std::string_view kDoesNotExist = "不存在\n";

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Reports a usage error: `message`, the line that says what was wrong, then
// how to see the usage text.
int UsageError(std::string_view message) {
  Write(stderr, message);
  Write(stderr, kPapersUsageHint);
  return kExitUsage;
}

// Writes `text` to standard output; gives `status`, or the status of a
// failed output (see ConsoleOutput).
int Emit(std::string_view text, int status) {
  Write(stdout, text);
  return ConsoleOutput::Finish(status);
}

// Gathers the questions into large writes to standard output; after a
// failed write it ends the scan. Names each paper of `teacher_dir` it could
// not read on standard error as it comes.
class OutputSink : public PaperScanner::Sink {
 public:
  OutputSink(Env* env, std::string teacher_dir)
      : env_(env), teacher_dir_(std::move(teacher_dir)) {
    pending_.reserve(kWriteBytes);
  }

  bool Take(std::string_view block) override {
    if (pending_.size() + block.size() > kWriteBytes && !Flush()) return false;
    if (block.size() >= kWriteBytes) return WriteOut(block);
    pending_.append(block);
    return true;
  }

  // Blocks this large are written as they come.
  std::size_t BlockBytes() const override { return kWriteBytes; }

  void TakeUnread(const PaperScanner::UnreadPaper& paper) override {
    Write(stderr, UnreadPaperWarning(teacher_dir_, paper));
    any_unread_ = true;
  }

  // Whether a paper could not be read whole.
  bool any_unread() const { return any_unread_; }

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
  const std::string teacher_dir_;
  std::string pending_;
  bool failed_ = false;
  int error_number_ = 0;
  bool any_unread_ = false;
};

// Every question of the papers it can read; kExitUnreadPaper when a paper
// could not be read whole.
int List(FileManager& manager, const std::string& username) {
  OutputSink sink(Env::Default(), manager.TeacherDirectory(username));
  if (!manager.ScanQuestions(username, &sink) || !sink.Flush()) {
    ConsoleOutput::RecordFailure(sink.error_number());
  }
  return ConsoleOutput::Finish(sink.any_unread() ? kExitUnreadPaper
                                                 : kExitFound);
}

// Runs the answer command `args` and writes what it composed.
int AnswerCommand(FileManager& manager, const std::vector<std::string>& args) {
  const PaperCommandResult result = RunAnswerCommand(manager, args);
  Write(stderr, result.err);
  return Emit(result.out, result.status);
}

// Hands the print command, with its arguments `args` (those after "print"),
// to the print program, which lies beside this program in a build tree and
// in VARNETH_PRINT_PROGRAM_DIR (relative to this program's directory) once
// installed. Returns only when neither can be started, with the exit status
// for a PDF that could not be made.
int RunPrintProgram(const std::vector<std::string>& args) {
  std::string self;
  Env::Error error;
  if (Env::Default()->ReadLink("/proc/self/exe", &self, &error)) {
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    for (const std::string& program :
         {dir + kPrintProgram,
          dir + VARNETH_PRINT_PROGRAM_DIR + "/" + kPrintProgram}) {
      // The program's own arguments are those after "print".
      std::vector<char*> print_argv = {const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) {
        print_argv.push_back(const_cast<char*>(arg.c_str()));
      }
      print_argv.push_back(nullptr);
      ::execv(program.c_str(), print_argv.data());
    }
  }
  Write(stderr, kNoPrintProgram);
  return ConsoleOutput::kExitOutputFailed;
}

// Found in a paper it could read: kExitFound. Otherwise kExitNotFound, or
// kExitUnreadPaper when a paper could not be read whole, as it might hold
// the question.
int Check(FileManager& manager, const std::string& username,
          const std::string& question) {
  std::vector<PaperScanner::UnreadPaper> unread;
  const bool found = manager.IsQuestionExists(username, question, &unread);
  const std::string teacher_dir = manager.TeacherDirectory(username);
  for (const PaperScanner::UnreadPaper& paper : unread) {
    Write(stderr, UnreadPaperWarning(teacher_dir, paper));
  }
  if (found) return Emit(kExists, kExitFound);
  return Emit(kDoesNotExist, unread.empty() ? kExitNotFound : kExitUnreadPaper);
}

// ---- The commands. ----

// Refuses a user name that no account can have (one that would lead outside
// "exams", say) as a usage error, and a teacher whose papers cannot be
// looked for; stores the exit status in *status then.
bool CheckTeacher(const std::string& username, int* status) {
  std::string reason;
  if (!AccountsFile::IsValidUsername(username, &reason)) {
    *status = UsageError(std::string(kInvalidUsername) + username + "\n");
    return false;
  }
  std::string message;
  if (!CheckTeacherKnown(username, &message)) {
    Write(stderr, message);
    *status = kExitNoSuchTeacher;
    return false;
  }
  return true;
}

// Papers are read on every core the program may use, at most a few.
FileManager ReadingManager() {
  PaperScanner::Options reading;
  reading.threads = 0;
  return FileManager(Env::Default(), reading);
}

int ListCommand(const Invocation& invocation) {
  const std::vector<std::string> operands = Operands(invocation.args);
  if (operands.size() != 1) return UsageError(kListOperands);
  int status;
  if (!CheckTeacher(operands[0], &status)) return status;
  FileManager manager = ReadingManager();
  return List(manager, operands[0]);
}

int CheckCommand(const Invocation& invocation) {
  const std::vector<std::string> operands = Operands(invocation.args);
  if (operands.size() != 2) return UsageError(kCheckOperands);
  int status;
  if (!CheckTeacher(operands[0], &status)) return status;
  FileManager manager = ReadingManager();
  return Check(manager, operands[0], operands[1]);
}

// index and answers, whose arguments papers_answers checks.
int AnswersCommand(const std::string& name, const Invocation& invocation) {
  std::vector<std::string> args = Operands(invocation.args);
  args.insert(args.begin(), name);
  std::string message;
  if (!CheckAnswerCommandArgs(args, &message)) return UsageError(message);
  int status;
  if (!CheckTeacher(args[1], &status)) return status;
  FileManager manager = ReadingManager();
  return AnswerCommand(manager, args);
}

int IndexCommand(const Invocation& invocation) {
  return AnswersCommand("index", invocation);
}

int AnswersOfPaperCommand(const Invocation& invocation) {
  return AnswersCommand("answers", invocation);
}

int PrintCommand(const Invocation& invocation) {
  return RunPrintProgram(invocation.args);
}

int ComposeCommand(const Invocation& invocation) {
  return RunComposeCommand(invocation.args);
}

int RecipesCommand(const Invocation& invocation) {
  return RunRecipesCommand(invocation.args);
}

int HelpCommand(const Invocation&);

int VersionCommand(const Invocation&) {
  return Emit("varneth-papers " VARNETH_VERSION "\n", kExitFound);
}

// The commands, in the order the usage text shows them. A new command is one
// entry here.
constexpr Command kCommands[] = {
    {"list", "用户名", "按读取顺序每行列出一道已保存的题目。", true,
     ListCommand},
    {"check", "用户名 题目",
     "若某道已保存的题目包含该题目或被其包含，输出“已存在”，退出状态 0；"
     "否则输出“不存在”，退出状态 1。",
     true, CheckCommand},
    {"index", "用户名",
     "每份试卷一行，由旧到新：时间戳、学段、题目数量，以制表符分隔。", true,
     IndexCommand},
    {"answers", "用户名 [试卷]",
     "按题号列出试卷中每道题的答案；试卷写作时间戳（如 20261222_024024，"
     "可带 .txt），省略时为最新的一份。",
     true, AnswersOfPaperCommand},
    {"print",
     "用户名 [试卷] [--key | --teacher] [--layout drill|exam] "
     "[--paper A4|A3] [--date 日期] [--docx] [-o 文件]",
     "把一份试卷排版为可打印的 PDF，试卷的写法同上；试卷写作套卷的编号"
     "（如 S20270108_093011）时按学号把整套印在一个文件中；--key "
     "打印参考答案，"
     "--teacher 打印教师版（答案以红色填在空里）；--layout drill 为口算卡，"
     "exam 为试卷；--paper A3 为横向两栏的 A3；--date 2027-01-08 "
     "印上指定的日期（口算卡不给日期时留日期一栏）；--docx（或 -o 的文件名以 "
     ".docx 结尾）生成可编辑的 "
     "Word 文件，--docx 不能与以 .pdf 结尾的文件名同用；"
     "默认写到试卷旁的 exams/<目录>/<时间戳>.pdf、"
     "<时间戳>-key.pdf 或 <时间戳>-teacher.pdf（Word 文件为 .docx）"
     "并输出其路径，-o 文件 写到该文件，-o - 写到标准输出。",
     true, PrintCommand},
    {"compose",
     "用户名 方案 [--versions N | --class 班级] [--seed S] [--allow-repeats]",
     "按组卷方案（内置方案的名称或标题，或 .toml "
     "文件）出题，存为该教师的新试卷并"
     "逐行输出其路径；--versions N 出 A 起的 N 个版本（至多 4 个），版本之间"
     "没有相同的题；--class 班级 为班级的每名学生各出一份不同的试卷，学号"
     "相邻的学生尽量不同题，首行输出“套卷 编号”，其后每行为路径、学号、"
     "姓名；--follow-up 套卷（不写方案）出巩固练习：套卷中做错的题各一道，"
     "次序打乱，按各大题做错的多少补足新题到 --count N 道（默认为方案的"
     "题量），--pupil 学号 只取这名学生做错的题，--class-each 为每名学生"
     "各出一份他自己的；--seed S "
     "用给定的种子重出同样的试卷；--allow-repeats "
     "允许与已保存的试卷重复。",
     true, ComposeCommand},
    {"recipes", "",
     "每个内置方案一行：名称、学段、题目数量、练习内容、年级，以制表符分隔。",
     false, RecipesCommand},
    {"--help", "", "显示本说明（也可写作 -h）。", false, HelpCommand},
    {"--version", "", "显示版本号。", false, VersionCommand},
};
// The usage text, made from kCommands.
std::string Usage() {
  return CommandUsage(
      "varneth-papers", kCommands,
      "读取当前目录下 exams 中该教师已保存的试卷，或按组卷方案出新的试卷。",
      "以 - 开头的用户名写在 -- 之后，如 varneth-papers list -- -bob。\n"
      "账户设置中没有该用户、当前目录下没有 exams 文件夹，"
      "或 index、answers 与 print 找不到试卷时，退出状态为 1；"
      "compose 的新题不够时也为 1。\n"
      "用法错误或方案有误时退出状态为 2，无法写入输出或试卷时为 3；"
      "有试卷无法读取（或大于 1 MiB）时在标准错误上指出，退出状态为 4。\n");
}

int HelpCommand(const Invocation&) { return Emit(Usage(), kExitFound); }

// Reports the usage error that `what` says, as a line of its own.
int UsageErrorLine(std::string_view what) {
  return UsageError(std::string(kError) + std::string(what) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  OutOfMemory::Install();
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(kExitFound);
  return RunCommand(kCommands, argc, argv, UsageErrorLine);
}
