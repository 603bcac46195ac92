// Feeds arbitrary bytes through the streaming reader as the papers of a
// teacher (the input cut at each byte 0x01 into up to kMaxPapers papers) and
// checks what comes back: every question is non-empty, holds no line feed
// and occurs in the input; the list equals that of a plain line-by-line
// reading of the paper file format, paper by paper in the order of the
// listing; and the pool of threads gives byte for byte the list and the
// answers of one thread.
//
// The papers live in a scratch teacher directory, in /dev/shm when there is
// one, so the real path through the directory listing and the reads is
// taken on every input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "os/env.h"
#include "reference_reader.h"
#include "store/file_manager.h"
#include "store/paper_scanner.h"

namespace {

using reference_reader::Fail;

constexpr char kTeacher[] = "fuzz";
constexpr char kTeacherDir[] = "exams/fuzz";
constexpr std::size_t kMaxPapers = 6;

std::string scratch_dir;

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch_dir, ec);
}

// The input cut at each byte 0x01, into at most kMaxPapers papers.
std::vector<std::string> Papers(std::string_view input) {
  std::vector<std::string> papers;
  while (papers.size() + 1 < kMaxPapers) {
    const std::size_t cut = input.find('\x01');
    if (cut == std::string_view::npos) break;
    papers.emplace_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  papers.emplace_back(input);
  return papers;
}

void WritePaper(const std::string& path, const std::string& paper) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::abort();
  if (std::fwrite(paper.data(), 1, paper.size(), out) != paper.size() ||
      std::fclose(out) != 0) {
    std::abort();
  }
}

PaperScanner::Options Parallel(std::size_t batch_papers) {
  PaperScanner::Options options;
  options.threads = 3;
  options.parallel_threshold = 1;
  options.batch_papers = batch_papers;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/varneth-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  scratch_dir = pattern;
  std::atexit(RemoveScratch);
  if (chdir(scratch_dir.c_str()) != 0) std::abort();
  std::filesystem::create_directories("exams/fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  std::filesystem::remove_all(kTeacherDir, ec);
  std::filesystem::create_directories(kTeacherDir);
  const std::vector<std::string> papers = Papers(input);
  for (std::size_t i = 0; i < papers.size(); ++i) {
    WritePaper(std::string(kTeacherDir) + "/" + std::to_string(i) + ".txt",
               papers[i]);
  }
  // What the papers hold, in the order the directory lists them.
  std::vector<Env::DirectoryEntry> entries;
  Env::Error error;
  if (!Env::Default()->ListDirectory(kTeacherDir, &entries, &error)) {
    std::abort();
  }
  std::vector<std::string> expected;
  for (const Env::DirectoryEntry& entry : entries) {
    const std::size_t index = std::stoul(entry.name);
    for (std::string& question : reference_reader::Questions(papers[index])) {
      expected.push_back(std::move(question));
    }
  }

  FileManager manager;
  const std::vector<std::string> questions =
      manager.LoadExistingQuestions(kTeacher);
  for (const std::string& question : questions) {
    if (question.empty()) Fail("empty question", question);
    if (question.find('\n') != std::string::npos) {
      Fail("question holds a line feed", question);
    }
    if (input.find(question) == std::string::npos) {
      Fail("question not in the input", question);
    }
  }
  if (questions != expected) {
    Fail("differs from a line-by-line reading", "");
  }
  if (!questions.empty() && !manager.IsQuestionExists(kTeacher, "")) {
    Fail("empty question not found among saved ones", "");
  }

  // A few bytes of the input as a question to check: found or not, the
  // pool must give the same answer.
  const std::string probe = input.substr(input.size() / 2, 6);
  const bool probe_exists = manager.IsQuestionExists(kTeacher, probe);
  for (std::size_t batch : {1, 2}) {
    FileManager parallel(Env::Default(), Parallel(batch));
    if (parallel.LoadExistingQuestions(kTeacher) != questions) {
      Fail("the pool of threads reads another list", "");
    }
    if (parallel.IsQuestionExists(kTeacher, probe) != probe_exists) {
      Fail("the pool of threads answers the check otherwise", probe);
    }
  }
  return 0;
}
