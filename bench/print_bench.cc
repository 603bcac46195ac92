// Printing a 30-question paper beside its floor, Cairo and Pango writing a
// one-page PDF of one line in the same font:
// - in the process, with the font map warm: PaperPrinter::Print against
//   OneLinePdf, both into memory;
// - as whole runs, font loading included: varneth-papers print of a saved
//   paper to standard output against a program that writes the one-line PDF.
// - whole runs of a composed 100-question drill card, a 40-question exam
//   (pupils' paper and teacher's edition) and a 竖式 exam of 20 questions
//   worked in columns (its key and teacher's edition), beside the
//   teacher's edition of an exam of one question in a line;
// - one question of growing length and papers of growing length, whose time
//   per root and per question shows that printing is linear.
// The ratio of each pair is what typesetting a whole paper costs over the
// least a PDF in this font costs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generators/senior_generator.h"
#include "one_line_pdf.h"
#include "print/paper_printer.h"

namespace {

constexpr int kQuestions = 30;
constexpr char kStamp[] = "20261222_024024";
constexpr char kDrillStamp[] = "20261221_080000";
constexpr char kExamStamp[] = "20261221_090000";
constexpr char kVerticalStamp[] = "20261221_100000";
constexpr char kOneLineStamp[] = "20261221_110000";

std::vector<std::string> SeniorQuestions() {
  SeniorGenerator generator(20261222);
  return generator.GenerateQuestions(kQuestions, "王五1");
}

// A scratch working directory holding one saved 30-question senior paper.
class Workspace {
 public:
  Workspace() {
    std::string pattern = std::filesystem::temp_directory_path().string() +
                          "/varneth-print-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/exams/wangwu1");
    std::ofstream paper(dir_ + "/exams/wangwu1/" + kStamp + ".txt");
    paper << "用户名: 王五1 (wangwu1)\n生成时间: " << kStamp
          << "\n题目数量: " << kQuestions
          << "\n==============================\n\n";
    int number = 1;
    for (const std::string& question : SeniorQuestions()) {
      paper << "第" << number++ << "题: " << question << "\n\n";
    }
    WriteDrillCard();
    WriteExam();
    WriteVerticalExam();
    WriteOneLineExam();
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  // A composed 口算卡 of 100 questions, 20以内加减法.
  void WriteDrillCard() {
    std::ofstream paper(dir_ + "/exams/wangwu1/" + kDrillStamp + ".txt");
    paper << "用户名: 王五1 (wangwu1)\n生成时间: " << kDrillStamp
          << "\n题目数量: 100\n方案: 20以内加减法\n学段: 小学\n版本: A\n"
             "种子: 1\n版式: 口算卡\n纸张: A4\n"
             "==============================\n\n一、口算\n\n";
    for (int i = 0; i < 100; ++i) {
      paper << "第" << i + 1 << "题: " << 10 + i % 10
            << (i % 2 == 0 ? " + " : " - ") << 1 + i % 9 << " = ?\n\n";
    }
  }

  // A composed 试卷 of 40 questions in three sections, with room to work.
  void WriteExam() {
    std::ofstream paper(dir_ + "/exams/wangwu1/" + kExamStamp + ".txt");
    paper << "用户名: 王五1 (wangwu1)\n生成时间: " << kExamStamp
          << "\n题目数量: 40\n方案: 期末测试\n学段: 小学\n版本: A\n"
             "种子: 1\n版式: 试卷\n纸张: A4\n学校: 实验小学\n"
             "==============================\n\n";
    int number = 0;
    paper << "一、口算（每题2分，共40分）\n\n";
    for (int i = 0; i < 20; ++i) {
      paper << "第" << ++number << "题: " << 20 + i << " + " << 31 + i
            << " = ?\n\n";
    }
    paper << "二、除法（每题2分，共20分）\n\n";
    for (int i = 0; i < 10; ++i) {
      paper << "第" << ++number << "题: " << 12 + 3 * i << " / 4 = ?\n\n";
    }
    paper << "三、四则混合运算（每题4分，共40分）\n\n";
    for (int i = 0; i < 10; ++i) {
      paper << "第" << ++number << "题: " << 2 + i << " + 5 * 3 - 1 = ?\n\n";
    }
  }

  // A composed 试卷 of 20 竖式, five of each operator, after 10 口算.
  void WriteVerticalExam() {
    std::ofstream paper(dir_ + "/exams/wangwu1/" + kVerticalStamp + ".txt");
    paper << "用户名: 王五1 (wangwu1)\n生成时间: " << kVerticalStamp
          << "\n题目数量: 30\n方案: 竖式计算\n学段: 小学\n版本: A\n"
             "种子: 1\n版式: 试卷\n纸张: A4\n算式: 横式 竖式\n"
             "==============================\n\n";
    int number = 0;
    paper << "一、口算（每题2分，共20分）\n\n";
    for (int i = 0; i < 10; ++i) {
      paper << "第" << ++number << "题: " << 20 + i << " + " << 31 + i
            << " = ?\n\n";
    }
    paper << "二、竖式计算（每题4分，共80分）\n\n";
    for (int i = 0; i < 5; ++i) {
      paper << "第" << ++number << "题: " << 345 + 17 * i << " + "
            << 278 + 31 * i << " = ?\n\n";
      paper << "第" << ++number << "题: " << 1003 + 17 * i << " - "
            << 278 + 31 * i << " = ?\n\n";
      paper << "第" << ++number << "题: " << 305 + 17 * i << " * "
            << 27 + 11 * i << " = ?\n\n";
      paper << "第" << ++number << "题: " << 36 * (102 + 13 * i) << " / 36"
            << " = ?\n\n";
    }
  }

  // A composed 试卷 of one question in a line, what the 竖式 exam is set
  // against.
  void WriteOneLineExam() {
    std::ofstream paper(dir_ + "/exams/wangwu1/" + kOneLineStamp + ".txt");
    paper << "用户名: 王五1 (wangwu1)\n生成时间: " << kOneLineStamp
          << "\n题目数量: 1\n方案: 口算\n学段: 小学\n版本: A\n"
             "种子: 1\n版式: 试卷\n纸张: A4\n"
             "==============================\n\n"
             "一、口算（每题2分，共2分）\n\n第1题: 20 + 31 = ?\n\n";
  }

  std::string dir_;
};

// Runs `argv` in `dir` with its output discarded; its exit status, or -1.
int RunQuiet(const std::vector<const char*>& argv, const std::string& dir) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<const char*> args = argv;
    args.push_back(nullptr);
    execv(args[0], const_cast<char* const*>(args.data()));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A paper as the console saves it, of `questions`, with `answer` for each
// (none: the pupils' paper).
LaidOutPaper ListPaper(const std::vector<std::string>& questions,
                       const std::string& answer = "") {
  LaidOutPaper paper;
  paper.level_name = "高中";
  paper.stamp = kStamp;
  paper.date = "2026年12月22日";
  paper.edition = answer.empty() ? PrintEdition::kPupil : PrintEdition::kKey;
  paper.sections.emplace_back();
  for (std::size_t i = 0; i < questions.size(); ++i) {
    paper.sections[0].questions.push_back(
        {static_cast<int>(i + 1), questions[i], QuestionForm::kResult, answer});
  }
  return paper;
}

void BM_PrintPaper(benchmark::State& state) {
  const LaidOutPaper paper = ListPaper(SeniorQuestions());
  PaperPrinter printer;
  std::string pdf;
  std::string error;
  for (auto _ : state) {
    if (!printer.Print(paper, &pdf, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
}

// One question of state.range(0) roots, "sqrt(99) * sqrt(99) * ... 1 = ?",
// printed on an answer sheet; time per root shows whether the printer stays
// linear in the length of a question. Up to about 150 roots the question
// fits a page and is printed; longer ones are laid out and refused.
void BM_LongQuestion(benchmark::State& state) {
  std::string question;
  for (int i = 0; i < state.range(0); ++i) question += "sqrt(99) * ";
  question += "1 = ?";
  const LaidOutPaper paper = ListPaper({question}, "99√99 ≈ 985.0");
  PaperPrinter printer;
  std::string pdf;
  std::string error;
  for (auto _ : state) {
    benchmark::DoNotOptimize(printer.Print(paper, &pdf, &error));
  }
  state.counters["bytes"] = static_cast<double>(question.size());
  state.counters["printed"] = pdf.empty() ? 0 : 1;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A paper of state.range(0) questions of 40 roots each, several to a page:
// time per question shows whether printing stays linear in the length of
// the paper.
void BM_LongPaper(benchmark::State& state) {
  std::string question;
  for (int i = 0; i < 40; ++i) question += "sqrt(99) * ";
  question += "1 = ?";
  const LaidOutPaper paper = ListPaper(std::vector<std::string>(
      static_cast<std::size_t>(state.range(0)), question));
  PaperPrinter printer;
  std::string pdf;
  std::string error;
  for (auto _ : state) {
    if (!printer.Print(paper, &pdf, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OneLinePdf(benchmark::State& state) {
  std::string pdf;
  for (auto _ : state) {
    pdf = OneLinePdf();
    if (pdf.empty()) {
      state.SkipWithError("Cairo failed");
      break;
    }
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
}

void RunCommand(benchmark::State& state, const std::vector<const char*>& argv) {
  static Workspace workspace;
  for (auto _ : state) {
    if (RunQuiet(argv, workspace.dir()) != 0) {
      state.SkipWithError("the program did not exit with status 0");
      break;
    }
  }
}

void BM_PrintCommand(benchmark::State& state) {
  RunCommand(state, {VARNETH_PAPERS_BINARY, "print", "王五1", "-o", "-"});
}
void BM_PrintKeyCommand(benchmark::State& state) {
  RunCommand(state,
             {VARNETH_PAPERS_BINARY, "print", "王五1", "--key", "-o", "-"});
}
void BM_PrintDrillCommand(benchmark::State& state) {
  RunCommand(state,
             {VARNETH_PAPERS_BINARY, "print", "王五1", kDrillStamp, "-o", "-"});
}
void BM_PrintExamCommand(benchmark::State& state) {
  RunCommand(state,
             {VARNETH_PAPERS_BINARY, "print", "王五1", kExamStamp, "-o", "-"});
}
void BM_PrintExamTeacherCommand(benchmark::State& state) {
  RunCommand(state, {VARNETH_PAPERS_BINARY, "print", "王五1", kExamStamp,
                     "--teacher", "-o", "-"});
}
void BM_PrintVerticalKeyCommand(benchmark::State& state) {
  RunCommand(state, {VARNETH_PAPERS_BINARY, "print", "王五1", kVerticalStamp,
                     "--key", "-o", "-"});
}
void BM_PrintVerticalTeacherCommand(benchmark::State& state) {
  RunCommand(state, {VARNETH_PAPERS_BINARY, "print", "王五1", kVerticalStamp,
                     "--teacher", "-o", "-"});
}
void BM_PrintOneLineExamCommand(benchmark::State& state) {
  RunCommand(state, {VARNETH_PAPERS_BINARY, "print", "王五1", kOneLineStamp,
                     "--teacher", "-o", "-"});
}
void BM_OneLinePdfProgram(benchmark::State& state) {
  RunCommand(state, {ONE_LINE_PDF_PROGRAM});
}

BENCHMARK(BM_PrintPaper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongQuestion)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongPaper)
    ->Arg(25)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLinePdf)->Unit(benchmark::kMillisecond);
// The children's time is not the benchmark's CPU time: measure wall time.
BENCHMARK(BM_PrintCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintKeyCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintDrillCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintExamCommand)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintExamTeacherCommand)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintVerticalKeyCommand)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintVerticalTeacherCommand)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintOneLineExamCommand)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLinePdfProgram)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
