// The in-process work of `varneth-papers answers` against that of
// `varneth-papers list` on the same 30-question paper, one paper per level:
//   BM_List     reading the teacher's papers (here the one) and composing one
//               line per question, as list does;
//   BM_Answers  finding the newest paper, reading it and composing one answer
//               line per question, as answers does.
// Each level gets its own scratch working directory under $TMPDIR (or /tmp),
// whose one paper comes from that level's generator with a fixed seed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/senior_generator.h"
#include "papers_answers.h"
#include "store/file_manager.h"

namespace {

constexpr int kQuestions = 30;
constexpr char kTeacher[] = "bench";

// Thirty questions of the composed papers' notation: brackets, the unknown
// and remainder forms, zero operands and squares to 20.
std::vector<std::string> ComposedQuestions() {
  static const char* const kForms[] = {"(3 + 5) * 2 = ?",
                                       "□ + 5 = 12",
                                       "17 / 5 = ?……?",
                                       "100 - (25 + 36) / 3 = ?",
                                       "12 / (□ - 4) = 3",
                                       "20^2 - sqrt(400) * 0 = ?",
                                       "(sqrt(8) + 2) * sqrt(2) = ?",
                                       "sin(0°) + cos(60°) * (3 + 1) = ?",
                                       "9876 / 43 = ?……?",
                                       "(sin(10°) + cos(10°)) * 100 = ?"};
  std::vector<std::string> questions;
  while (questions.size() < static_cast<std::size_t>(kQuestions)) {
    questions.push_back(kForms[questions.size() % std::size(kForms)]);
  }
  return questions;
}

std::vector<std::string> LevelQuestions(int level) {
  constexpr std::uint32_t kSeed = 20261222;
  if (level == 3) return ComposedQuestions();
  if (level == 0)
    return PrimaryGenerator(kSeed).GenerateQuestions(kQuestions, "");
  if (level == 1)
    return JuniorGenerator(kSeed).GenerateQuestions(kQuestions, "");
  return SeniorGenerator(kSeed).GenerateQuestions(kQuestions, "");
}

// A scratch working directory holding exams/bench/20261222_024024.txt with
// one level's paper; removed on destruction.
class PaperDirectory {
 public:
  explicit PaperDirectory(int level) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/varneth-answers-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::filesystem::create_directories(root_ + "/exams/" + kTeacher);
    std::ofstream paper(root_ + "/exams/" + kTeacher + "/20261222_024024.txt");
    paper << "用户名: bench (bench)\n生成时间: 20261222_024024\n题目数量: "
          << kQuestions << "\n==============================\n\n";
    const std::vector<std::string> questions = LevelQuestions(level);
    for (int i = 0; i < kQuestions; ++i) {
      paper << "第" << i + 1 << "题: " << questions[i] << "\n\n";
    }
  }
  ~PaperDirectory() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  PaperDirectory(const PaperDirectory&) = delete;
  PaperDirectory& operator=(const PaperDirectory&) = delete;
  std::string root_;
};

// Works inside the level's directory for the lifetime of the object.
class InDirectory {
 public:
  explicit InDirectory(int level) : dir_(level) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.root());
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }

 private:
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  PaperDirectory dir_;
  std::filesystem::path previous_;
};

void SetLevelLabel(benchmark::State& state) {
  static const char* const kLevels[] = {"primary", "junior", "senior",
                                        "composed"};
  state.SetLabel(kLevels[state.range(0)]);
}

void BM_List(benchmark::State& state) {
  InDirectory in(static_cast<int>(state.range(0)));
  FileManager manager;
  for (auto _ : state) {
    std::string out;
    for (const std::string& question :
         manager.LoadExistingQuestions(kTeacher)) {
      out += question;
      out += '\n';
    }
    benchmark::DoNotOptimize(out);
  }
  SetLevelLabel(state);
}
BENCHMARK(BM_List)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_Answers(benchmark::State& state) {
  InDirectory in(static_cast<int>(state.range(0)));
  FileManager manager;
  const std::vector<std::string> args = {"answers", kTeacher};
  for (auto _ : state) {
    PaperCommandResult result = RunAnswerCommand(manager, args);
    if (result.status != 0) {
      state.SkipWithError("answers failed");
      break;
    }
    benchmark::DoNotOptimize(result.out);
  }
  SetLevelLabel(state);
}
BENCHMARK(BM_Answers)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
