// varneth-classes: a teacher's classes from the command line: imports a
// class's roster from the school's CSV or XLSX file, lists the classes and
// their pupils, enters the marks of a class set's papers, and tells a
// set's statistics (错题统计) or exports them as XLSX or CSV. Everything is
// kept in the class store (ClassStore): the file varneth.sqlite3 beside the
// accounts setting, or what $VARNETH_DATABASE names (another file, or a
// postgresql:// server). Its commands, their dispatch and its usage text all
// come from one table, kCommands.
//
// Exit status 0 on success; 1 when something is refused (a bad roster, no
// such account, class, set or question, a paper that cannot be read); 2 on
// a usage error (one line saying what was
// wrong, then how to see the usage text); 3 when the store or an exported
// file cannot be opened or written, or the output cannot be written; 141
// when the reader
// of standard output has gone (see ConsoleOutput).

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/accounts_file.h"
#include "classes/class_store.h"
#include "classes/paper_score.h"
#include "classes/roster_reader.h"
#include "classes/set_statistics.h"
#include "classes/statistics_export.h"
#include "command_table.h"
#include "os/console_output.h"
#include "os/env.h"
#include "os/out_of_memory.h"
#include "papers_teacher.h"
#include "store/file_manager.h"
#include "store/paper_format.h"
#include "text/unicode_text.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStoreFailed = 3;

constexpr std::string_view kError = "错误：";
constexpr std::string_view kUsageHint =
    "用 varneth-classes --help 查看用法。\n";
// The longest class name, in characters.
constexpr std::size_t kMaxClassNameCharacters = 64;

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

int UsageError(std::string_view message) {
  Write(stderr, kError);
  Write(stderr, message);
  Write(stderr, "\n");
  Write(stderr, kUsageHint);
  return kExitUsage;
}

// Says `message` on standard error as an error, and gives `status`.
int Fail(std::string_view message, int status) {
  Write(stderr, kError);
  Write(stderr, message);
  Write(stderr, "\n");
  return ConsoleOutput::Finish(status);
}

int Emit(std::string_view text, int status) {
  Write(stdout, text);
  return ConsoleOutput::Finish(status);
}

// A user name that no account can have is a usage error; one that the
// accounts setting lacks is refused. Stores the exit status on failure.
bool CheckTeacher(const std::string& username, int* status) {
  std::string reason;
  if (!AccountsFile::IsValidUsername(username, &reason)) {
    *status = UsageError("无效的用户名: " + username);
    return false;
  }
  std::string message;
  if (!CheckAccountKnown(username, &message)) {
    Write(stderr, message);
    *status = ConsoleOutput::Finish(kExitRefused);
    return false;
  }
  return true;
}

// A class name is shown text of at most kMaxClassNameCharacters.
bool CheckClassName(const std::string& name, int* status) {
  // A paper's header holds the class name, where "=" could end it.
  bool ok = !name.empty() && name.find('=') == std::string::npos &&
            UnicodeText::IsWellFormed(name) &&
            UnicodeText::CountCharacters(name) <= kMaxClassNameCharacters;
  std::size_t pos = 0;
  while (ok && pos < name.size()) {
    char32_t c = 0;
    ok = UnicodeText::NextCodePoint(name, &pos, &c) &&
         UnicodeText::IsShown(c) && !UnicodeText::LooksBlank(c);
  }
  if (!ok) {
    *status = UsageError("无效的班级名称（须是 1 到 " +
                         std::to_string(kMaxClassNameCharacters) +
                         " 个看得见的字，不含“=”）: " + name);
  }
  return ok;
}

std::unique_ptr<ClassStore> OpenStore(int* status) {
  std::string error;
  std::unique_ptr<ClassStore> store =
      ClassStore::Open(ClassStore::DefaultLocation(), &error);
  if (store == nullptr) *status = Fail(error, kExitStoreFailed);
  return store;
}

int ImportCommand(const Invocation& invocation) {
  const std::vector<std::string> operands = Operands(invocation.args);
  if (operands.size() != 3) {
    return UsageError("import 需要用户名、班级和名单文件");
  }
  int status;
  if (!CheckTeacher(operands[0], &status) ||
      !CheckClassName(operands[1], &status)) {
    return status;
  }
  std::string content;
  Env::Error read_error;
  if (!Env::Default()->ReadFile(operands[2], RosterReader::kMaxBytes, &content,
                                &read_error)) {
    if (read_error.step == Env::Step::kTooLarge) {
      return Fail(operands[2] + ": 名单文件过大（至多 1 MiB）", kExitRefused);
    }
    return Fail("无法读取名单 " + read_error.message, kExitRefused);
  }
  std::vector<ClassStore::Pupil> pupils;
  std::string error;
  if (!RosterReader::Read(content, &pupils, &error)) {
    return Fail(operands[2] + ": " + error + "；名单未导入", kExitRefused);
  }
  std::unique_ptr<ClassStore> store = OpenStore(&status);
  if (store == nullptr) return status;
  int kept = 0, added = 0, removed = 0;
  if (!store->ReplaceRoster(operands[0], operands[1], pupils, &kept, &added,
                            &removed, &error)) {
    return Fail(error, kExitStoreFailed);
  }
  return Emit("已导入 " + operands[1] + "：" + std::to_string(pupils.size()) +
                  " 名学生（保留 " + std::to_string(kept) + "，新增 " +
                  std::to_string(added) + "，移出 " + std::to_string(removed) +
                  "）\n",
              kExitOk);
}

int ListCommand(const Invocation& invocation) {
  const std::vector<std::string> operands = Operands(invocation.args);
  if (operands.size() != 1) return UsageError("list 需要一个用户名，不多不少");
  int status;
  if (!CheckTeacher(operands[0], &status)) return status;
  std::unique_ptr<ClassStore> store = OpenStore(&status);
  if (store == nullptr) return status;
  std::vector<ClassStore::ClassSummary> classes;
  std::string error;
  if (!store->ListClasses(operands[0], &classes, &error)) {
    return Fail(error, kExitStoreFailed);
  }
  std::string out;
  for (const ClassStore::ClassSummary& summary : classes) {
    out += summary.name + "\t" + std::to_string(summary.pupils) + "\n";
  }
  return Emit(out, kExitOk);
}

int PupilsCommand(const Invocation& invocation) {
  const std::vector<std::string> operands = Operands(invocation.args);
  if (operands.size() != 2) return UsageError("pupils 需要用户名和班级");
  int status;
  if (!CheckTeacher(operands[0], &status) ||
      !CheckClassName(operands[1], &status)) {
    return status;
  }
  std::unique_ptr<ClassStore> store = OpenStore(&status);
  if (store == nullptr) return status;
  std::vector<ClassStore::Pupil> pupils;
  bool found = false;
  std::string error;
  if (!store->ListPupils(operands[0], operands[1], &pupils, &found, &error)) {
    return Fail(error, kExitStoreFailed);
  }
  if (!found) return Fail("没有这个班级: " + operands[1], kExitRefused);
  std::string out;
  for (const ClassStore::Pupil& pupil : pupils) {
    out += pupil.number + "\t" + pupil.name + "\n";
  }
  return Emit(out, kExitOk);
}

// The question numbers of "2,5,9"; false when it is not such a list.
bool ParseNumbers(const std::string& text, std::vector<int>* numbers) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string field = text.substr(start, comma - start);
    if (field.empty() || field.size() > 4 ||
        field.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(field) == 0) {
      return false;
    }
    numbers->push_back(std::stoi(field));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// What mark is asked to enter.
struct MarkRequest {
  std::string username;
  std::string paper;  // its stamp
  ClassStore::PaperMarks marks;
};

bool ParseMarkRequest(const std::vector<std::string>& args,
                      MarkRequest* request, int* status) {
  std::vector<std::string> operands;
  std::set<std::string> seen;
  std::set<int> numbers;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || !arg.starts_with("--")) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg != "--wrong" && arg != "--blank" && arg != "--absent") {
      *status = UsageError("mark 不认识的选项: " + arg);
      return false;
    }
    if (!seen.insert(arg).second) {
      *status = UsageError("选项只能给出一次: " + arg);
      return false;
    }
    if (arg == "--absent") {
      request->marks.absent = true;
      continue;
    }
    std::vector<int> listed;
    if (i + 1 >= args.size() || !ParseNumbers(args[i + 1], &listed)) {
      *status = UsageError(arg + " 后面需要题号，以逗号分隔，如 2,5,9");
      return false;
    }
    ++i;
    const ClassStore::Miss miss =
        arg == "--wrong" ? ClassStore::Miss::kWrong : ClassStore::Miss::kBlank;
    for (int number : listed) {
      if (!numbers.insert(number).second) {
        *status = UsageError("第 " + std::to_string(number) +
                             " 题给出了两次（同一题只能记一次错或空）");
        return false;
      }
      request->marks.misses.push_back({number, miss});
    }
  }
  if (operands.size() != 2) {
    *status = UsageError("mark 需要用户名和试卷");
    return false;
  }
  if (request->marks.absent && !request->marks.misses.empty()) {
    *status = UsageError("--absent 不能与 --wrong 或 --blank 同用");
    return false;
  }
  request->username = operands[0];
  request->paper = operands[1];
  if (request->paper.ends_with(PaperFormat::kPaperSuffix)) {
    request->paper.resize(request->paper.size() -
                          PaperFormat::kPaperSuffix.size());
  }
  if (!PaperFormat::IsStamp(request->paper)) {
    *status =
        UsageError("试卷应写作时间戳，如 20270104_101500: " + operands[1]);
    return false;
  }
  return true;
}

// The local time of now as the store keeps it: "2027-01-04 10:15:00".
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

int MarkCommand(const Invocation& invocation) {
  MarkRequest request;
  int status;
  if (!ParseMarkRequest(invocation.args, &request, &status) ||
      !CheckTeacher(request.username, &status)) {
    return status;
  }
  std::unique_ptr<ClassStore> store = OpenStore(&status);
  if (store == nullptr) return status;
  std::string set_id;
  ClassStore::SetPaper set_paper;
  bool found = false;
  std::string error;
  if (!store->FindSetPaper(request.username, request.paper, &set_id, &set_paper,
                           &found, &error)) {
    return Fail(error, kExitStoreFailed);
  }
  if (!found) {
    return Fail("试卷 " + request.paper + " 不属于任何套卷", kExitRefused);
  }
  FileManager manager;
  PaperOutline outline;
  PaperScanner::UnreadPaper unread;
  if (!manager.LoadPaperOutline(request.username,
                                PaperFormat::PaperFileName(request.paper),
                                &outline, &unread) ||
      unread.step != Env::Step::kNone) {
    return Fail("无法读取试卷 " + manager.TeacherDirectory(request.username) +
                    "/" + PaperFormat::PaperFileName(request.paper),
                kExitRefused);
  }
  const std::vector<PaperScore::Question> questions =
      PaperScore::QuestionsOf(outline);
  int missing = 0;
  if (!PaperScore::CheckNumbers(questions, request.marks, &missing)) {
    return Fail("试卷 " + request.paper + " 没有第 " + std::to_string(missing) +
                    " 题（共 " + std::to_string(questions.size()) +
                    " 题）；未记录",
                kExitRefused);
  }
  bool changed = false;
  if (!store->SaveMarks(request.username, request.paper, request.marks,
                        request.username, Now(), &changed, &error)) {
    return Fail(error, kExitStoreFailed);
  }
  std::string out = (changed ? "已记录 " : "与已记录的相同，未改动 ") +
                    request.paper + "（" + set_paper.number + " " +
                    set_paper.name + "）：";
  if (request.marks.absent) {
    out += "缺考\n";
  } else {
    out += "得分 " +
           std::to_string(PaperScore::Score(questions, request.marks)) + "/" +
           std::to_string(PaperScore::FullMarks(questions)) + "\n";
  }
  return Emit(out, kExitOk);
}

// The papers of set `set_id` with their questions and marks; false with
// the exit status when the set is not there or a paper cannot be read.
bool LoadSet(ClassStore* store, const std::string& username,
             const std::string& set_id,
             std::vector<SetStatistics::PaperInput>* papers, int* status) {
  ClassStore::ClassSet set;
  bool found = false;
  std::string error;
  if (!store->FindSet(username, set_id, &set, &found, &error)) {
    *status = Fail(error, kExitStoreFailed);
    return false;
  }
  if (!found) {
    *status = Fail("没有这个套卷: " + set_id, kExitRefused);
    return false;
  }
  FileManager manager;
  for (const ClassStore::SetPaper& paper : set.papers) {
    SetStatistics::PaperInput input;
    input.paper = paper;
    PaperOutline outline;
    PaperScanner::UnreadPaper unread;
    const std::string file = PaperFormat::PaperFileName(paper.paper);
    if (!manager.LoadPaperOutline(username, file, &outline, &unread) ||
        unread.step != Env::Step::kNone) {
      *status = Fail(
          "无法读取试卷 " + manager.TeacherDirectory(username) + "/" + file,
          kExitRefused);
      return false;
    }
    input.questions = PaperScore::QuestionsOf(outline);
    ClassStore::PaperMarks marks;
    if (!store->FindMarks(username, paper.paper, &marks, &found, &error)) {
      *status = Fail(error, kExitStoreFailed);
      return false;
    }
    if (found) input.marks = marks;
    papers->push_back(std::move(input));
  }
  return true;
}

int StatsCommand(const Invocation& invocation) {
  const std::vector<std::string> operands = Operands(invocation.args);
  if (operands.size() != 2) return UsageError("stats 需要用户名和套卷");
  int status;
  if (!CheckTeacher(operands[0], &status)) return status;
  std::unique_ptr<ClassStore> store = OpenStore(&status);
  if (store == nullptr) return status;
  std::vector<SetStatistics::PaperInput> papers;
  if (!LoadSet(store.get(), operands[0], operands[1], &papers, &status)) {
    return status;
  }
  const SetStatistics stats(papers);
  return Emit(stats.Report(), kExitOk);
}

// True when `path` ends in `suffix`, in any letter case.
bool EndsWithNoCase(const std::string& path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = path[path.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

int ExportCommand(const Invocation& invocation) {
  std::vector<std::string> args = invocation.args;
  std::string output;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] != "-o") continue;
    if (i + 1 >= args.size() || !output.empty()) {
      return UsageError("export 需要恰好一个 -o 文件");
    }
    output = args[i + 1];
    args.erase(args.begin() + static_cast<long>(i),
               args.begin() + static_cast<long>(i) + 2);
    break;
  }
  const std::vector<std::string> operands = Operands(args);
  if (operands.size() != 2 || output.empty()) {
    return UsageError("export 需要用户名、套卷和 -o 文件（.xlsx 或 .csv）");
  }
  const bool xlsx = EndsWithNoCase(output, ".xlsx");
  if (!xlsx && !EndsWithNoCase(output, ".csv")) {
    return UsageError("导出的文件名须以 .xlsx 或 .csv 结尾: " + output);
  }
  int status;
  if (!CheckTeacher(operands[0], &status)) return status;
  std::unique_ptr<ClassStore> store = OpenStore(&status);
  if (store == nullptr) return status;
  std::vector<SetStatistics::PaperInput> papers;
  if (!LoadSet(store.get(), operands[0], operands[1], &papers, &status)) {
    return status;
  }
  const SetStatistics stats(papers);
  std::string error;
  if (xlsx) {
    if (!StatisticsExport::WriteXlsx(stats, output, &error)) {
      return Fail(error, kExitStoreFailed);
    }
  } else {
    Env::Error write_error;
    if (!Env::Default()->WriteFileAtomically(
            output, StatisticsExport::Csv(stats),
            StatisticsExport::ReplaceOptions(), &write_error)) {
      return Fail(write_error.message, kExitStoreFailed);
    }
  }
  return Emit(output + "\n", kExitOk);
}

int HelpCommand(const Invocation&);

int VersionCommand(const Invocation&) {
  return Emit("varneth-classes " VARNETH_VERSION "\n", kExitOk);
}

// The commands, in the order the usage text shows them.
constexpr Command kCommands[] = {
    {"import", "用户名 班级 名单文件",
     "从学校的名单（CSV 须为 UTF-8，或 XLSX 的第一张工作表；表头含“学号”和"
     "“姓名”两列）导入班级；再次导入时学号不变的学生及其成绩保留。",
     true, ImportCommand},
    {"list", "用户名", "每个班级一行：班级、制表符、学生人数。", true,
     ListCommand},
    {"pupils", "用户名 班级", "按学号每名学生一行：学号、制表符、姓名。", true,
     PupilsCommand},
    {"mark", "用户名 试卷 [--wrong 题号,...] [--blank 题号,...] [--absent]",
     "记录套卷中一份试卷的批改结果：--wrong 错的题号，--blank 空着的题号，"
     "其余的题算对；--absent 记为缺考。试卷写作时间戳。同样的结果记两次"
     "不改动；试卷没有的题号不记录。",
     true, MarkCommand},
    {"stats", "用户名 套卷",
     "套卷的错题统计：每名学生一行（学号、姓名、得分、满分、错题号），每个"
     "题组的正确率，错得最多的题（题目、做过的人数、做错的人数）。",
     true, StatsCommand},
    {"export", "用户名 套卷 -o 文件",
     "把统计导出为 .xlsx（学生、题组、错题三张工作表）或 .csv（学生一表，"
     "UTF-8 带 BOM），并输出文件名。",
     true, ExportCommand},
    {"--help", "", "显示本说明（也可写作 -h）。", false, HelpCommand},
    {"--version", "", "显示版本号。", false, VersionCommand},
};
std::string Usage() {
  return CommandUsage(
      "varneth-classes", kCommands,
      "管理教师的班级、学生名单和套卷的批改结果。",
      "数据保存在账户设置文件旁的 varneth.sqlite3 中；环境变量 "
      "VARNETH_DATABASE 可指定另一个文件或 postgresql:// 连接串。\n"
      "以 - 开头的用户名写在 -- 之后。\n"
      "名单有误、没有该账户或班级时退出状态为 1；用法错误时为 2；"
      "无法打开或写入数据库、无法写入输出时为 3。\n");
}

int HelpCommand(const Invocation&) { return Emit(Usage(), kExitOk); }

}  // namespace

int main(int argc, char** argv) {
  OutOfMemory::Install();
  if (!ConsoleOutput::Start()) return ConsoleOutput::Finish(kExitOk);
  return RunCommand(kCommands, argc, argv, UsageError);
}
