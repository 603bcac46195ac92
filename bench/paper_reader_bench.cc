// Reading a teacher's saved papers back: LoadExistingQuestions, and a
// duplicate check that finds nothing and so compares against every saved
// question, over 100, 1,000 and 10,000 papers of 30 questions each; and the
// streaming scan under them on 1 to 8 threads over 16 to 10,000 papers,
// which shows where a pool of threads starts to pay (the threshold of
// PaperScanner) and how far it scales.
//
// Each size gets its own scratch directory under $TMPDIR (or /tmp), made once
// in the paper file format and removed when the program ends.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "os/env.h"
#include "store/file_manager.h"
#include "store/paper_format.h"
#include "store/paper_scanner.h"

namespace {

constexpr int kQuestionsPerPaper = 30;
constexpr char kTeacher[] = "bench";
// No saved question contains it or is contained in it: operands are 1 to 100.
constexpr char kMissingQuestion[] = "0 / 0 = ?";

// A primary-level question text: 2 to 5 operands from 1 to 100.
std::string ComposeQuestion(std::mt19937& rng) {
  static const char* const kOperators[] = {" + ", " - ", " * ", " / "};
  std::uniform_int_distribution<int> operands(2, 5), number(1, 100), op(0, 3);
  std::string text = std::to_string(number(rng));
  for (int i = operands(rng); i > 1; --i) {
    text += kOperators[op(rng)];
    text += std::to_string(number(rng));
  }
  return text + " = ?";
}

// The time stamp `second` seconds after midnight of 5 March 2024.
std::string StampAfter(int second) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "20240305_%02d%02d%02d", second / 3600,
                second / 60 % 60, second % 60);
  return stamp;
}

// A scratch working directory whose exams/bench holds `papers` papers.
class PaperDirectory {
 public:
  explicit PaperDirectory(int papers) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/varneth-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    const std::string teacher_dir = root_ + "/exams/" + kTeacher;
    std::filesystem::create_directories(teacher_dir);
    std::mt19937 rng(static_cast<std::uint32_t>(papers));
    for (int i = 0; i < papers; ++i) {
      const std::string stamp = StampAfter(i);
      std::ofstream out(teacher_dir + "/" + stamp + ".txt");
      out << "用户名: " << kTeacher << " (" << kTeacher << ")\n"
          << "生成时间: " << stamp << "\n"
          << "题目数量: " << kQuestionsPerPaper << "\n"
          << "==============================\n\n";
      for (int k = 1; k <= kQuestionsPerPaper; ++k) {
        out << "第" << k << "题: " << ComposeQuestion(rng) << "\n\n";
      }
      bytes_ += static_cast<std::int64_t>(out.tellp());
    }
  }
  ~PaperDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::string& root() const { return root_; }
  std::int64_t bytes() const { return bytes_; }

 private:
  PaperDirectory(const PaperDirectory&) = delete;
  PaperDirectory& operator=(const PaperDirectory&) = delete;

  std::string root_;
  std::int64_t bytes_ = 0;
};

// Makes (once) the directory for `papers` papers and works inside it.
const PaperDirectory& EnterPaperDirectory(int papers) {
  static std::map<int, std::unique_ptr<PaperDirectory>> directories;
  std::unique_ptr<PaperDirectory>& directory = directories[papers];
  if (!directory) directory = std::make_unique<PaperDirectory>(papers);
  if (chdir(directory->root().c_str()) != 0) std::abort();
  return *directory;
}

void BM_LoadExistingQuestions(benchmark::State& state) {
  const int papers = static_cast<int>(state.range(0));
  const PaperDirectory& directory = EnterPaperDirectory(papers);
  FileManager manager;
  for (auto _ : state) {
    std::vector<std::string> questions =
        manager.LoadExistingQuestions(kTeacher);
    if (questions.size() !=
        static_cast<std::size_t>(papers * kQuestionsPerPaper)) {
      state.SkipWithError("wrong number of questions read");
      break;
    }
    benchmark::DoNotOptimize(questions.data());
  }
  state.SetItemsProcessed(state.iterations() * papers * kQuestionsPerPaper);
  state.SetBytesProcessed(state.iterations() * directory.bytes());
}
BENCHMARK(BM_LoadExistingQuestions)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

void BM_IsQuestionExistsMissing(benchmark::State& state) {
  const int papers = static_cast<int>(state.range(0));
  const PaperDirectory& directory = EnterPaperDirectory(papers);
  FileManager manager;
  for (auto _ : state) {
    if (manager.IsQuestionExists(kTeacher, kMissingQuestion)) {
      state.SkipWithError("the missing question was found");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * papers * kQuestionsPerPaper);
  state.SetBytesProcessed(state.iterations() * directory.bytes());
}
BENCHMARK(BM_IsQuestionExistsMissing)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

// Counts the questions it is handed.
class CountingSink : public PaperScanner::Sink {
 public:
  CountingSink() = default;
  bool Take(std::string_view block) override {
    PaperScanner::ForEachQuestion(block, [this](std::string_view) {
      ++questions_;
      return true;
    });
    return true;
  }
  std::size_t questions() const { return questions_; }

 private:
  CountingSink(const CountingSink&) = delete;
  CountingSink& operator=(const CountingSink&) = delete;

  std::size_t questions_ = 0;
};

// The scan alone on range(1) threads, forced even below the threshold.
void BM_ScanPapers(benchmark::State& state) {
  const int papers = static_cast<int>(state.range(0));
  const PaperDirectory& directory = EnterPaperDirectory(papers);
  PaperScanner::Options options;
  options.threads = static_cast<int>(state.range(1));
  options.parallel_threshold = 0;
  PaperScanner scanner(Env::Default(), options);
  for (auto _ : state) {
    CountingSink sink;
    scanner.Scan(std::string("exams/") + kTeacher, &sink);
    if (sink.questions() !=
        static_cast<std::size_t>(papers * kQuestionsPerPaper)) {
      state.SkipWithError("wrong number of questions read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * papers * kQuestionsPerPaper);
  state.SetBytesProcessed(state.iterations() * directory.bytes());
}
BENCHMARK(BM_ScanPapers)
    ->ArgsProduct({{16, 32, 64, 128, 256, 1000, 10000},
                   {1, 2, 4, 6, 7, 8, 10, 12, 14}})
    ->ArgNames({"papers", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// 100 papers in memory, as the scanner holds them after reading (with
// bytes to spare behind each), and room for their questions.
struct PapersInMemory {
  std::vector<std::string_view> papers;
  std::vector<std::string> buffers;
  std::int64_t bytes = 0;
  std::string out;

  PapersInMemory() {
    std::mt19937 rng(100);
    for (int i = 0; i < 100; ++i) {
      std::vector<std::string> questions;
      for (int k = 0; k < kQuestionsPerPaper; ++k) {
        questions.push_back(ComposeQuestion(rng));
      }
      buffers.push_back(
          PaperFormat::Compose(kTeacher, kTeacher, StampAfter(i), questions));
      bytes += static_cast<std::int64_t>(buffers.back().size());
    }
    for (std::string& buffer : buffers) {
      papers.push_back(buffer);
      buffer.append(PaperFormat::kCopyReach, '\0');
    }
    out.resize(64 * 1024);
  }
};

// Reading the questions out of papers already in memory, each copied out
// with its line feed: through the sink of ForEachQuestion, and by
// CopyQuestions, which the scanner uses.
void BM_QuestionsCopiedBySink(benchmark::State& state) {
  PapersInMemory memory;
  for (auto _ : state) {
    for (std::string_view paper : memory.papers) {
      char* out = memory.out.data();
      PaperFormat::ForEachQuestion(paper, [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
        *out++ = '\n';
      });
      benchmark::DoNotOptimize(out);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 100 * kQuestionsPerPaper);
  state.SetBytesProcessed(state.iterations() * memory.bytes);
}
BENCHMARK(BM_QuestionsCopiedBySink);

void BM_CopyQuestions(benchmark::State& state) {
  PapersInMemory memory;
  for (auto _ : state) {
    for (std::string_view paper : memory.papers) {
      benchmark::DoNotOptimize(PaperFormat::CopyQuestions(
          paper, PaperFormat::kCopyReach, memory.out.data()));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 100 * kQuestionsPerPaper);
  state.SetBytesProcessed(state.iterations() * memory.bytes);
}
BENCHMARK(BM_CopyQuestions);

}  // namespace
