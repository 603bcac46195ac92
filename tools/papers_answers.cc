#include "papers_answers.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"
#include "store/paper_format.h"
#include "store/paper_index.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitNoPaper = 1;

constexpr std::string_view kIndexUsage =
    "错误：index 需要一个用户名，不多不少\n";
constexpr std::string_view kAnswersUsage =
    "错误：answers 需要一个用户名，其后可以有一份试卷\n";
constexpr std::string_view kBadPaper =
    "错误：试卷应写作时间戳，如 20261222_024024 或 20261222_024024.txt: ";
constexpr std::string_view kNoPapers = "错误：该教师还没有保存的试卷: ";
constexpr std::string_view kNoSuchPaper = "错误：没有这份试卷: ";
constexpr std::string_view kWarning = "警告：";
constexpr std::string_view kError = "错误：";
constexpr std::string_view kTooLarge = "文件大于 1 MiB，不是试卷，已跳过: ";
constexpr std::string_view kNotAFile = "不是普通文件，无法读取: ";
constexpr std::string_view kPartlyRead = "试卷未能读完: ";
constexpr std::string_view kUnreadable = "无法读取试卷: ";
constexpr std::string_view kUnreadableDirectory = "无法读取教师目录: ";
static_assert(PaperScanner::kMaxPaperBytes == 1024 * 1024,
              "the message says 1 MiB");

// Why a file could not be read, from its errno.
std::string Reason(int number) {
  switch (number) {
    case EACCES:
    case EPERM:
      return "没有读取权限";
    case EIO:
      return "读写出错";
    case ELOOP:
      return "是符号链接";
    case EMFILE:
    case ENFILE:
      return "打开的文件过多";
    case ENOMEM:
      return "内存不足";
    default:
      return "错误码 " + std::to_string(number);
  }
}

void AddLine(std::string& out, std::string_view a, std::string_view b) {
  out += a;
  out += b;
  out += '\n';
}

// The paper file names of `username`, oldest first.
std::vector<std::string> PaperNames(FileManager& manager,
                                    const std::string& username) {
  std::vector<std::string> names;
  for (std::string& name : manager.ListPaperFiles(username)) {
    // Filtering keeps the listing's order, which ChoosePaper depends on for the newest paper and
    // for its binary search.
    if (PaperFormat::IsPaperFileName(name)) names.push_back(std::move(name));
  }
  return names;
}

PaperCommandResult Index(FileManager& manager, const std::string& username) {
  PaperCommandResult result;
  const std::vector<std::string> names = PaperNames(manager, username);
  if (names.empty()) {
    AddLine(result.err, kNoPapers, username);
    result.status = kExitNoPaper;
    return result;
  }
  const std::string teacher_dir = manager.TeacherDirectory(username);
  for (const std::string& name : names) {
    PaperOutline outline;
    const std::string_view stamp = PaperIndex::StampOf(name);
    PaperScanner::UnreadPaper unread;
    manager.LoadPaperOutline(username, name, &outline, &unread);
    // A paper read in part would be counted wrong: it has no line.
    if (unread.step != Env::Step::kNone) {
      result.err += UnreadPaperWarning(teacher_dir, unread);
      result.status = kExitUnreadPaper;
      continue;
    }
    result.out += stamp;
    result.out += '\t';
    result.out += PaperIndex::LevelOf(outline);
    result.out += '\t';
    result.out += std::to_string(PaperIndex::QuestionCount(outline));
    result.out += '\n';
  }
  return result;
}

PaperCommandResult Answers(FileManager& manager, const std::string& username,
                           const std::string* paper) {
  PaperCommandResult result;
  ChosenPaper chosen;
  // On failure ChoosePaper has already put the message and status into result.
  if (!ChoosePaper(manager, username, paper, &chosen, &result)) return result;
  const std::vector<std::string>& questions = chosen.questions;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // The answer takes the question's place in the line, with numbers starting from 1.
    PaperFormat::AppendQuestionLine(
        i + 1, AnswerEvaluator::AnswerText(questions[i]), &result.out);
    result.out += '\n';
  }
  result.status = kExitDone;
  return result;
}

}  // namespace

// Tests the form only, not whether the paper exists; the converted name is dropped.
bool CheckPaperArgument(const std::string& paper, std::string* message) {
  std::string filename;
  if (PaperIndex::PaperFileNameOf(paper, &filename)) return true;
  *message = std::string(kBadPaper) + paper + "\n";
  return false;
}

bool ChoosePaper(FileManager& manager, const std::string& username,
                 const std::string* paper, ChosenPaper* chosen,
                 PaperCommandResult* failure) {
  const std::vector<std::string> names = PaperNames(manager, username);
  if (names.empty()) {
    AddLine(failure->err, kNoPapers, username);
    failure->status = kExitNoPaper;
    return false;
  }
  std::string name = names.back();  // the newest
  if (paper != nullptr) {
    PaperIndex::PaperFileNameOf(*paper, &name);
    if (!std::binary_search(names.begin(), names.end(), name)) {
      AddLine(failure->err, kNoSuchPaper, PaperIndex::StampOf(name));
      failure->status = kExitNoPaper;
      return false;
    }
  }
  std::vector<std::string> questions;
  PaperScanner::UnreadPaper unread;
  manager.LoadPaperQuestions(username, name, &questions, &unread);
  if (unread.step != Env::Step::kNone) {
    AddLine(failure->err, kError,
            UnreadPaperText(manager.TeacherDirectory(username), unread));
    failure->status = kExitUnreadPaper;
    return false;
  }
  chosen->filename = std::move(name);
  chosen->questions = std::move(questions);
  return true;
}

std::string UnreadPaperText(const std::string& teacher_dir,
                            const PaperScanner::UnreadPaper& paper) {
  if (paper.name.empty()) {
    return std::string(kUnreadableDirectory) + teacher_dir + "（" +
           Reason(paper.number) + "）";
  }
  const std::string path = teacher_dir + "/" + paper.name;
  switch (paper.step) {
    case Env::Step::kTooLarge:
      return std::string(kTooLarge) + path;
    case Env::Step::kNotRegularFile:
      return std::string(kNotAFile) + path;
    case Env::Step::kRead:
      return std::string(kPartlyRead) + path + "（" + Reason(paper.number) +
             "）";
    default:
      return std::string(kUnreadable) + path + "（" + Reason(paper.number) +
             "）";
  }
}

std::string UnreadPaperWarning(const std::string& teacher_dir,
                               const PaperScanner::UnreadPaper& paper) {
  std::string line;
  AddLine(line, kWarning, UnreadPaperText(teacher_dir, paper));
  return line;
}

// A command added here also needs its own branch in the two functions below, which treat whatever
// is not "index" as "answers".
bool IsAnswerCommand(std::string_view command) {
  return command == "index" || command == "answers";
}

// args[0] is the command and must be present, so a size of 2 means a command and a user name. The
// message is set only on refusal.
bool CheckAnswerCommandArgs(const std::vector<std::string>& args,
                            std::string* message) {
  if (args[0] == "index") {
    if (args.size() == 2) return true;
    *message = kIndexUsage;
    return false;
  }
  if (args.size() != 2 && args.size() != 3) {
    *message = kAnswersUsage;
    return false;
  }
  return args.size() == 2 || CheckPaperArgument(args[2], message);
}

PaperCommandResult RunAnswerCommand(FileManager& manager,
                                    const std::vector<std::string>& args) {
  if (args[0] == "index") return Index(manager, args[1]);
  return Answers(manager, args[1], args.size() == 3 ? &args[2] : nullptr);
}
