#include "papers_print.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/accounts_file.h"
#include "classes/class_store.h"
#include "os/console_output.h"
#include "os/env.h"
#include "papers_answers.h"
#include "papers_teacher.h"
#include "print/docx_writer.h"
#include "print/paper_printer.h"
#include "print_choices.h"
#include "store/file_manager.h"
#include "store/output_target.h"
#include "store/paper_format.h"
#include "store/paper_index.h"
#include "store/paper_outline.h"
#include "store/paper_scanner.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNotWritten = ConsoleOutput::kExitOutputFailed;

constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kExamsDir = "exams";

constexpr std::string_view kNoUser = "错误：print 需要用户名\n";
constexpr std::string_view kTooMany = "错误：print 多余的参数: ";
constexpr std::string_view kUnknownOption = "错误：print 不认识的选项: ";
constexpr std::string_view kNoOutputName =
    "错误：-o 后面需要输出文件名（- 表示标准输出）\n";
constexpr std::string_view kOutputTwice = "错误：-o 只能给出一次\n";
constexpr std::string_view kInvalidUsername = "错误：无效的用户名: ";
constexpr std::string_view kNoSuchSet = "错误：没有这个套卷: ";

// What the command line asks for.
struct PrintRequest {
  std::string username;
  bool has_paper = false;  // without it, the newest paper
  std::string paper;
  bool is_set = false;  // `paper` names a class set
  bool key = false;
  PrintChoices choices;  // layout, paper size, date, teacher's edition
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

// True when `text` names a class set as compose --class makes them: "S",
// a time stamp, and perhaps "-" and a number.
bool IsSetId(std::string_view text) {
  if (!text.starts_with('S') || text.size() < 16) return false;
  if (!PaperFormat::IsStamp(text.substr(1, 15))) return false;
  const std::string_view rest = text.substr(16);
  return rest.empty() ||
         (rest.size() > 1 && rest.size() < 8 && rest[0] == '-' &&
          rest.substr(1).find_first_not_of("0123456789") ==
              std::string_view::npos);
}

// Reads `args` into `request`; on a usage error reports it, followed by
// `usage`, and returns false with the exit status in `status`.
bool ParseRequest(const std::vector<std::string>& args, std::string_view usage,
                  PrintRequest* request, int* status) {
  std::vector<std::string> positional;
  std::string choice_error;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg == "-" || !arg.starts_with('-')) {
      if (positional.size() == 2) {
        *status = UsageError(usage, kTooMany, arg);
        return false;
      }
      positional.push_back(arg);
    } else if (arg == kEndOfOptions) {
      options_ended = true;
    } else if (arg == "--key") {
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
    } else if (const int taken = TakePrintChoice(args, &i, &request->choices,
                                                 &choice_error)) {
      if (taken < 0) {
        *status = UsageError(usage, choice_error);
        return false;
      }
    } else {
      *status = UsageError(usage, kUnknownOption, arg);
      return false;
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
  request->is_set = request->has_paper && IsSetId(request->paper);
  if (request->has_paper && !request->is_set &&
      !CheckPaperArgument(request->paper, &message)) {
    *status = UsageError(usage, message);
    return false;
  }
  std::string reason;
  if (!AccountsFile::IsValidUsername(request->username, &reason)) {
    *status = UsageError(usage, kInvalidUsername, request->username);
    return false;
  }
  if (!SettlePrintChoices(request->key,
                          request->has_output ? &request->output : nullptr,
                          &request->choices, &choice_error)) {
    *status = UsageError(usage, choice_error);
    return false;
  }
  return true;
}

// Writes `bytes` to standard output; the status says whether they went out.
int WriteToStandardOutput(std::string_view bytes) {
  Write(stdout, bytes);
  return ConsoleOutput::Finish(kExitDone);
}

// The designs of the papers of `username` but `filename` that have one;
// papers that cannot be read whole are passed over.
std::vector<PaperDesign> OtherDesigns(FileManager& manager,
                                      const std::string& username,
                                      const std::string& filename) {
  std::vector<PaperDesign> designs;
  for (const std::string& name : manager.ListPaperFiles(username)) {
    if (name == filename || !PaperFormat::IsPaperFileName(name)) continue;
    PaperOutline outline;
    PaperScanner::UnreadPaper unread;
    manager.LoadPaperOutline(username, name, &outline, &unread);
    if (unread.step == Env::Step::kNone && outline.design.has_value()) {
      designs.push_back(std::move(*outline.design));
    }
  }
  return designs;
}

// Makes the file of `chosen`, a paper of the teacher `request` names, in
// the edition, layout and format (PDF or Word) `request` asks for into
// *bytes. False with *error when it cannot be made.
// The laid-out paper of `chosen` in the edition and layout `request` asks
// for.
LaidOutPaper LayOut(Env* env, FileManager& manager, const ChosenPaper& chosen,
                    const PrintRequest& request) {
  const std::string teacher_dir = manager.TeacherDirectory(request.username);
  // The header and section lines of a composed paper; a paper that cannot
  // be read again prints as its questions alone.
  std::string paper_file;
  Env::Error read_error;
  if (!env->ReadFile(teacher_dir + "/" + chosen.filename, &paper_file,
                     &read_error)) {
    paper_file.clear();
  }
  return LayOutPaper(
      std::string(PaperIndex::StampOf(chosen.filename)), chosen.questions,
      paper_file, request.key, request.choices,
      [&] { return OtherDesigns(manager, request.username, chosen.filename); });
}

bool Typeset(Env* env, FileManager& manager, const ChosenPaper& chosen,
             const PrintRequest& request, std::string* bytes,
             std::string* error) {
  const LaidOutPaper paper = LayOut(env, manager, chosen, request);
  if (request.choices.docx) return DocxWriter::Write(paper, bytes, error);
  PaperPrinter printer;
  return printer.Print(paper, bytes, error);
}

// Writes `bytes` where `target` (chosen for `path`) says; a written file's
// path is printed. Returns the exit status.
int Deliver(OutputTarget& target, const std::string& path,
            std::string_view bytes) {
  if (target.kind() == OutputTarget::Kind::kStandardOutput) {
    return WriteToStandardOutput(bytes);
  }
  std::string error;
  if (!target.Write(bytes, &error)) {
    Write(stderr, error + "\n");
    return kExitNotWritten;
  }
  return WriteToStandardOutput(path + "\n");
}

// Prints every paper of the class set `request.paper` names into one PDF
// (or Word file), by 学号. Returns the exit status.
int PrintSet(Env* env, FileManager& manager, OutputTarget& target,
             const PrintRequest& request) {
  std::string error;
  std::unique_ptr<ClassStore> store =
      ClassStore::Open(ClassStore::DefaultLocation(), &error);
  if (store == nullptr) {
    Write(stderr, "错误：" + error + "\n");
    return kExitNotWritten;
  }
  ClassStore::ClassSet set;
  bool found = false;
  if (!store->FindSet(request.username, request.paper, &set, &found, &error)) {
    Write(stderr, "错误：" + error + "\n");
    return kExitNotWritten;
  }
  if (!found) {
    Write(stderr, std::string(kNoSuchSet) + request.paper + "\n");
    return kExitNoSuchTeacher;
  }
  std::vector<LaidOutPaper> papers;
  for (const ClassStore::SetPaper& paper : set.papers) {
    ChosenPaper chosen;
    PaperCommandResult failure;
    if (!ChoosePaper(manager, request.username, &paper.paper, &chosen,
                     &failure)) {
      Write(stderr, failure.err);
      return failure.status;
    }
    papers.push_back(LayOut(env, manager, chosen, request));
  }
  const std::string path =
      request.has_output
          ? request.output
          : manager.TeacherDirectory(request.username) + "/" +
                DefaultOutputName(set.id, request.key, request.choices);
  if (!request.has_output && !target.Choose(path, &error)) {
    Write(stderr, error + "\n");
    return kExitNotWritten;
  }
  std::string bytes;
  PaperPrinter printer;
  if (request.choices.docx ? !DocxWriter::WriteAll(papers, &bytes, &error)
                           : !printer.PrintAll(papers, &bytes, &error)) {
    Write(stderr, error + "\n");
    return kExitNotWritten;
  }
  return Deliver(target, path, bytes);
}

}  // namespace

int RunPrintCommand(const std::vector<std::string>& args,
                    std::string_view usage, Env* env) {
  PrintRequest request;
  int status = kExitUsage;
  if (!ParseRequest(args, usage, &request, &status)) return status;
  // The name -o gives is checked before any work, so that a name that must
  // not be written is refused as a usage error.
  OutputTarget target(env, std::string(kExamsDir), AccountsFile::DefaultPath());
  std::string error;
  if (request.has_output && !target.Choose(request.output, &error)) {
    return UsageError(usage, error + "\n");
  }
  std::string refusal;
  if (!CheckTeacherKnown(request.username, &refusal)) {
    Write(stderr, refusal);
    return kExitNoSuchTeacher;
  }

  FileManager manager(env);
  if (request.is_set) return PrintSet(env, manager, target, request);
  ChosenPaper chosen;
  PaperCommandResult failure;
  if (!ChoosePaper(manager, request.username,
                   request.has_paper ? &request.paper : nullptr, &chosen,
                   &failure)) {
    Write(stderr, failure.err);
    return failure.status;
  }
  // Without -o the file goes beside its paper, under a name that the same
  // checks keep from ever being a paper or the setting.
  const std::string path =
      request.has_output
          ? request.output
          : manager.TeacherDirectory(request.username) + "/" +
                DefaultOutputName(PaperIndex::StampOf(chosen.filename),
                                  request.key, request.choices);
  if (!request.has_output && !target.Choose(path, &error)) {
    Write(stderr, error + "\n");
    return kExitNotWritten;
  }
  std::string bytes;
  if (!Typeset(env, manager, chosen, request, &bytes, &error)) {
    Write(stderr, error + "\n");
    return kExitNotWritten;
  }
  return Deliver(target, path, bytes);
}
