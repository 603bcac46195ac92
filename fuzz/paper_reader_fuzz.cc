// Feeds arbitrary bytes through the paper reader as the one paper of a
// teacher and checks what comes back: every question is non-empty, holds no
// line feed and occurs in the input, and the list equals that of a plain
// line-by-line reading of the paper file format.
//
// The paper lives in a scratch teacher directory, in /dev/shm when there is
// one, so the real path through the directory listing and the file stream is
// taken on every input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "file_manager.h"

namespace {

constexpr char kTeacher[] = "fuzz";
constexpr char kPaperPath[] = "exams/fuzz/20240305_140709.txt";

std::string scratch_dir;

void RemoveScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch_dir, ec);
}

// The questions of one paper file, read line by line as the format says.
std::vector<std::string> ReferenceQuestions(const std::string& paper) {
  std::vector<std::string> questions;
  std::istringstream in(paper);
  bool in_questions_section = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("==============================") != std::string::npos) {
      in_questions_section = true;
      continue;
    }
    if (!in_questions_section || line.rfind("第", 0) != 0) continue;
    const std::size_t marker = line.find("题: ");
    if (marker == std::string::npos) continue;
    std::string text = line.substr(marker + std::string("题: ").size());
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty()) questions.push_back(text);
  }
  return questions;
}

[[noreturn]] void Fail(const char* what, const std::string& question) {
  std::fprintf(stderr, "%s: [%s]\n", what, question.c_str());
  std::abort();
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
  const std::string paper(reinterpret_cast<const char*>(data), size);
  std::FILE* out = std::fopen(kPaperPath, "wb");
  if (out == nullptr) std::abort();
  if (std::fwrite(paper.data(), 1, paper.size(), out) != paper.size() ||
      std::fclose(out) != 0) {
    std::abort();
  }

  FileManager manager;
  const std::vector<std::string> questions =
      manager.LoadExistingQuestions(kTeacher);
  for (const std::string& question : questions) {
    if (question.empty()) Fail("empty question", question);
    if (question.find('\n') != std::string::npos) {
      Fail("question holds a line feed", question);
    }
    if (paper.find(question) == std::string::npos) {
      Fail("question not in the input", question);
    }
  }
  if (questions != ReferenceQuestions(paper)) {
    Fail("differs from a line-by-line reading", "");
  }
  if (!questions.empty() && !manager.IsQuestionExists(kTeacher, "")) {
    Fail("empty question not found among saved ones", "");
  }
  return 0;
}
