#ifndef PAPER_FORMAT_H_
#define PAPER_FORMAT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The paper file format as pure functions on bytes: composing a paper, and
// reading the questions out of one. The writer, the reader, the tools and
// the fuzz target share them, so the format is defined in one place. No
// state, no I/O; safe from any thread.
class PaperFormat {
 public:
  // The whole paper file: the header naming `username`, its
  // `directory_name` and `stamp`, the separator line, and the numbered
  // questions in list order, every line ending in "\n".
  static std::string Compose(std::string_view username,
                             std::string_view directory_name,
                             std::string_view stamp,
                             const std::vector<std::string>& questions);

  // Calls sink(text) with the text (a std::string_view into `paper`) of
  // every question of the paper, in line order: the non-empty texts behind
  // the question marker of question lines after the first separator line,
  // without one trailing carriage return. Allocates nothing.
  template <typename Sink>
  static void ForEachQuestion(std::string_view paper, Sink&& sink);

  // Appends every question of `paper` to *questions.
  static void AppendQuestions(std::string_view paper,
                              std::vector<std::string>* questions);

  // The question text of one line (no line feed), carriage return and
  // all; empty when the line is not a question line.
  static std::string_view QuestionTextOfLine(std::string_view line);
  // `text` without one trailing carriage return.
  static std::string_view WithoutCarriageReturn(std::string_view text);
  static bool IsSeparatorLine(std::string_view line);

 private:
  PaperFormat() = delete;
  PaperFormat(const PaperFormat&) = delete;
  PaperFormat& operator=(const PaperFormat&) = delete;

  static constexpr std::string_view kSeparatorMarker =
      "==============================";
  // A question line starts with this at byte 0 ...
  static constexpr std::string_view kQuestionLineStart = "第";
  // ... and its question text follows the first occurrence of this, after
  // the question number.
  static constexpr std::string_view kQuestionMarker = "题: ";
};

inline bool PaperFormat::IsSeparatorLine(std::string_view line) {
  return line.find(kSeparatorMarker) != std::string_view::npos;
}

inline std::string_view PaperFormat::QuestionTextOfLine(std::string_view line) {
  if (!line.starts_with(kQuestionLineStart)) return {};
  const std::size_t marker = line.find(kQuestionMarker);
  if (marker == std::string_view::npos) return {};
  return line.substr(marker + kQuestionMarker.size());
}

inline std::string_view PaperFormat::WithoutCarriageReturn(
    std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

template <typename Sink>
void PaperFormat::ForEachQuestion(std::string_view paper, Sink&& sink) {
  // Nothing before the first separator line is read.
  const std::size_t separator = paper.find(kSeparatorMarker);
  if (separator == std::string_view::npos) return;
  const std::size_t separator_end = paper.find('\n', separator);
  if (separator_end == std::string_view::npos) return;
  std::string_view rest = paper.substr(separator_end + 1);
  while (!rest.empty()) {
    const std::size_t line_end = rest.find('\n');
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(line_end == std::string_view::npos ? rest.size()
                                                          : line_end + 1);
    if (line.empty() || IsSeparatorLine(line)) continue;
    const std::string_view text =
        WithoutCarriageReturn(QuestionTextOfLine(line));
    if (!text.empty()) sink(text);
  }
}

#endif  // PAPER_FORMAT_H_
