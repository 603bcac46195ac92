// Feeds arbitrary bytes through the paper reader as the bytes of one paper
// and checks what comes back: every question is non-empty, holds no line
// feed and occurs in the input; the list equals that of a plain
// line-by-line reading of the paper file format; and the copy of the
// questions writes the same texts, and so does the outline. Runs in memory: the
// reader takes the bytes as they stand, as the paper store does after reading a
// file whole.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reference_reader.h"
#include "store/paper_format.h"

using reference_reader::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string paper(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> questions;
  PaperFormat::AppendQuestions(paper, &questions);
  for (const std::string& question : questions) {
    if (question.empty()) Fail("empty question", question);
    if (question.find('\n') != std::string::npos) {
      Fail("question holds a line feed", question);
    }
    if (paper.find(question) == std::string::npos) {
      Fail("question not in the input", question);
    }
  }
  if (questions != reference_reader::Questions(paper)) {
    Fail("differs from a line-by-line reading", "");
  }
  // The outline holds the same questions, section after section.
  std::vector<std::string> outlined;
  for (const PaperSection& section : PaperFormat::ReadOutline(paper).sections) {
    outlined.insert(outlined.end(), section.questions.begin(),
                    section.questions.end());
  }
  if (outlined != questions) Fail("the outline holds other questions", "");
  // The sink sees the same texts, as views into the input.
  std::size_t seen = 0;
  PaperFormat::ForEachQuestion(paper, [&](std::string_view text) {
    if (seen >= questions.size() || text != questions[seen]) {
      Fail("sink differs from the list", std::string(text));
    }
    if (text.data() < paper.data() ||
        text.data() + text.size() > paper.data() + paper.size()) {
      Fail("sink text does not point into the input", std::string(text));
    }
    ++seen;
  });
  if (seen != questions.size()) Fail("sink saw fewer questions", "");
  // The copy writes the same texts, each with its line feed, whether or
  // not it may read past the paper, and whatever stands there.
  std::string joined;
  for (const std::string& question : questions) joined += question + "\n";
  for (const std::size_t readable : {std::size_t{0}, PaperFormat::kCopyReach}) {
    const std::unique_ptr<char[]> in(new char[size + readable]);
    std::memcpy(in.get(), paper.data(), size);
    for (std::size_t i = 0; i < readable; ++i) {
      in[size + i] = "\xa2\x98: \n=="[i % 7];
    }
    const std::unique_ptr<char[]> out(new char[size + PaperFormat::kCopySlack]);
    const char* const end = PaperFormat::CopyQuestions(
        std::string_view(in.get(), size), readable, out.get());
    if (std::string_view(out.get(),
                         static_cast<std::size_t>(end - out.get())) != joined) {
      Fail("copy differs from the list", "");
    }
  }
  return 0;
}
