/*
 * Carries out the two commands that list a teacher's papers and work out a paper's answers.
 * Output, error text and exit status are gathered in a result instead of being printed here.
 * Arguments have to pass CheckAnswerCommandArgs before RunAnswerCommand, which indexes them
 * without looking at their number. Both commands take their file names from the same filtered
 * listing.
 */
#include "papers_answers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "answer_evaluator.h"
#include "paper_format.h"
#include "paper_index.h"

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
constexpr std::string_view kUnreadablePaper = "错误：无法读取试卷: ";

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
  for (const std::string& name : names) {
    // Made afresh for each paper, so nothing read from one carries over into the next.
    PaperOutline outline;
    const std::string_view stamp = PaperIndex::StampOf(name);
    if (!manager.LoadPaperOutline(username, name, &outline)) {
      // A paper that cannot be read costs only its own line: the others are still listed and the
      // status is not changed.
      AddLine(result.err, kUnreadablePaper, stamp);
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

// A null paper means the newest. Every failure returns before chosen is written, so it keeps its
// old contents.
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
    // The outcome of the conversion is not looked at, so the argument must have passed
    // CheckPaperArgument; otherwise name may still be the newest paper.
    PaperIndex::PaperFileNameOf(*paper, &name);
    if (!std::binary_search(names.begin(), names.end(), name)) {
      AddLine(failure->err, kNoSuchPaper, PaperIndex::StampOf(name));
      failure->status = kExitNoPaper;
      return false;
    }
  }
  std::vector<std::string> questions;
  if (!manager.LoadPaperQuestions(username, name, &questions)) {
    AddLine(failure->err, kUnreadablePaper, PaperIndex::StampOf(name));
    failure->status = kExitNoPaper;
    return false;
  }
  chosen->filename = std::move(name);
  chosen->questions = std::move(questions);
  return true;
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
