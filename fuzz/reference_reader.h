#ifndef REFERENCE_READER_H_
#define REFERENCE_READER_H_

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// What the fuzz targets hold the paper readers against: the paper file format
// read the plain way, line by line, with none of the readers' shortcuts.
namespace reference_reader {

// The questions of one paper file, read line by line as the format says.
inline std::vector<std::string> Questions(const std::string& paper) {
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

// Reports a finding about `question` and stops the fuzzer on it.
[[noreturn]] inline void Fail(const char* what, const std::string& question) {
  std::fprintf(stderr, "%s: [%s]\n", what, question.c_str());
  std::abort();
}

}  // namespace reference_reader

#endif  // REFERENCE_READER_H_
