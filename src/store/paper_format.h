#ifndef STORE_PAPER_FORMAT_H_
#define STORE_PAPER_FORMAT_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/paper_outline.h"

// The paper file format as pure functions on bytes: the names of paper
// files, composing a paper (as the console saves it, or as a recipe designs
// it, with its design lines and section headings), reading the questions
// out of one, and reading its outline. The writer, the reader, the tools
// and the fuzz target share them, so the format is defined in one place. No
// state, no I/O; safe from any thread.
class PaperFormat {
 public:
  // ---- Paper file names ----

  // What every paper file name ends in.
  static constexpr std::string_view kPaperSuffix = ".txt";
  // True when `text` is a time stamp "YYYYmmdd_HHMMSS": eight digits, an
  // underscore, six digits.
  static bool IsStamp(std::string_view text);
  // True when `name` is a time stamp followed by kPaperSuffix.
  static bool IsPaperFileName(std::string_view name);
  // The paper file name of `stamp`.
  static std::string PaperFileName(std::string_view stamp) {
    return std::string(stamp).append(kPaperSuffix);
  }

  // ---- Composing ----

  // The whole paper file: the header naming `username`, its
  // `directory_name` and `stamp`, the separator line, and the numbered
  // questions in list order, every line ending in "\n".
  static std::string Compose(std::string_view username,
                             std::string_view directory_name,
                             std::string_view stamp,
                             const std::vector<std::string>& questions);

  // The whole paper file of a composed paper: the header lines as Compose
  // writes them, with the number of questions of all sections, then the
  // design lines ("方案: ", "学段: ", "版本: ", "版本数: " when known,
  // "种子: ", "版式: ", "纸张: ", and "学校: ", "年级: ", "限时: <n>分钟",
  // "班级: ", "学号: ", "姓名: ", "套卷: ", "巩固练习: " when given, "留白: "
  // with one field per section when any section gives its room, "算式: "
  // with one per section, "横式" or "竖式", when any is 竖式), the
  // separator line, and each section's heading line before its questions,
  // which are numbered through all sections. Every line is followed by an
  // empty one, as the questions are.
  // REQUIRES: design.level a difficulty code; title, headings, school,
  // grade and the class set's fields single lines without runs of "=" (the
  // recipe reader and the roster reader see to it).
  static std::string ComposeDesigned(std::string_view username,
                                     std::string_view directory_name,
                                     std::string_view stamp,
                                     const PaperDesign& design,
                                     const std::vector<PaperSection>& sections);

  // Appends the question line "第<number>题: <text>" (without a line
  // feed) to *out. Every list of numbered lines the tools print uses it.
  static void AppendQuestionLine(std::size_t number, std::string_view text,
                                 std::string* out);

  // The Chinese numeral of `number` as sections are numbered: "一",
  // "十", "十一", "二十", "一百零五", "一百一十". REQUIRES: 1 <= number <=
  // 999.
  static std::string ChineseNumeral(int number);
  // The heading line of the section numbered `number` (from 1):
  // "一、口算（每题1分，共50分）", or "一、口算" when it has no points.
  static std::string SectionLine(int number, const PaperSection& section);
  // True when `line` (without its line feed) is a section heading line,
  // with its heading and points per question stored. A line that is no
  // heading line leaves both alone.
  static bool ParseSectionLine(std::string_view line, std::string* heading,
                               int* points);

  // ---- Reading ----

  // The outline of any bytes: the header lines before the first separator
  // line, and the sections after it, with exactly the questions
  // ForEachQuestion hands on, in the same order. Lines it does not know,
  // and design lines whose value it cannot read, are left out (the field
  // keeps its default), so every version of the format and every broken
  // paper gives an outline.
  static PaperOutline ReadOutline(std::string_view paper);

  // Calls sink(text) with the text (a std::string_view into `paper`) of
  // every question of the paper, in line order: the non-empty texts behind
  // the question marker of question lines after the first separator line,
  // without one trailing carriage return. Allocates nothing.
  template <typename Sink>
  static void ForEachQuestion(std::string_view paper, Sink&& sink);

  // Bytes CopyQuestions may write past the end it returns.
  static constexpr std::size_t kCopySlack = 64;
  // Bytes past a paper which, when CopyQuestions may read them, let it
  // copy every question the fast way.
  static constexpr std::size_t kCopyReach = 64;

  // Writes, from `out` on, the text of every question ForEachQuestion
  // hands on, in the same order, each followed by "\n", and returns the
  // end of what it wrote. A question and its line feed take fewer bytes
  // than its line, so `out` needs room for paper.size() + kCopySlack
  // bytes; those past the returned end are left with no meaning. Besides
  // the bytes of `paper` it may read the `readable` bytes that follow them
  // in memory, whatever they hold (see kCopyReach).
  static char* CopyQuestions(std::string_view paper, std::size_t readable,
                             char* out);
  static char* CopyQuestions(std::string_view paper, char* out) {
    return CopyQuestions(paper, 0, out);
  }

  // Appends every question of `paper` to *questions.
  static void AppendQuestions(std::string_view paper,
                              std::vector<std::string>* questions);

  // The question text of one line (no line feed), carriage return and
  // all; empty when the line is not a question line.
  static std::string_view QuestionTextOfLine(std::string_view line);
  // `text` without one trailing carriage return.
  static std::string_view WithoutCarriageReturn(std::string_view text);
  // The whole lines of `bytes`: everything up to and including the last
  // line feed. After a read error, the lines read whole before it still
  // count; a line it cut short does not.
  static std::string_view WholeLines(std::string_view bytes) {
    const std::size_t last_line_end = bytes.rfind('\n');
    return bytes.substr(
        0, last_line_end == std::string_view::npos ? 0 : last_line_end + 1);
  }
  static bool IsSeparatorLine(std::string_view line);
  // The first line feed in [from, end), or `end` when there is none.
  static const char* FindLineFeed(const char* from, const char* end);

 private:
  // Where the question lines begin: after the line of the first separator
  // marker, or the end of `paper` when there is none (nothing before it is
  // read).
  static std::size_t QuestionsStart(std::string_view paper);
  // The question one line (no line feed) of the question section yields:
  // the text behind its marker without one trailing carriage return, unless
  // that is empty or the line is a separator line; empty when none.
  static std::string_view QuestionOfLine(std::string_view line);
  // ForEachQuestion over the lines of [next, end), all after the first
  // separator line.
  template <typename Sink>
  static void ForEachQuestionIn(const char* next, const char* end, Sink&& sink);
  // CopyQuestions over the lines of [begin, end), all after the first
  // separator line; the bytes up to `readable_end` may be read.
  static char* CopyQuestionLines(const char* begin, const char* end,
                                 const char* readable_end, char* out);
  // The question of the line [line, line_end), if it is one, copied to
  // `out` with its line feed; returns the end of what it wrote. Unless
  // `maybe_separator`, the line holds no two equals signs in a row.
  static char* CopyQuestionOfLine(const char* line, const char* line_end,
                                  const char* readable_end,
                                  bool maybe_separator, char* out);
  // The same, reading the line no further than its end.
  static char* CopyQuestionOfLineSlowly(std::string_view line, char* out);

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
  // Any run of n equals signs covers one of the bytes n - 1, 2n - 1, ...:
  // only those are looked at, and around the ones that are equals signs.
  constexpr std::size_t n = kSeparatorMarker.size();
  for (std::size_t probe = n - 1; probe < line.size(); probe += n) {
    if (line[probe] != '=') continue;
    std::size_t first = probe;
    std::size_t last = probe;
    while (first > 0 && line[first - 1] == '=') --first;
    while (last + 1 < line.size() && line[last + 1] == '=') ++last;
    if (last - first + 1 >= n) return true;
  }
  return false;
}

inline std::string_view PaperFormat::QuestionTextOfLine(std::string_view line) {
  if (!line.starts_with(kQuestionLineStart)) return {};
  // The marker cannot overlap the line start, whose bytes differ from its
  // first; it stands a few bytes in, behind the number, so a plain loop
  // finds it sooner than a library search.
  const char first = kQuestionMarker[0];
  const std::size_t last_start = line.size() - kQuestionMarker.size();
  for (std::size_t i = kQuestionLineStart.size();
       line.size() >= kQuestionMarker.size() && i <= last_start; ++i) {
    if (line[i] == first &&
        std::memcmp(line.data() + i + 1, kQuestionMarker.data() + 1,
                    kQuestionMarker.size() - 1) == 0) {
      return line.substr(i + kQuestionMarker.size());
    }
  }
  return {};
}

inline std::string_view PaperFormat::QuestionOfLine(std::string_view line) {
  // A separator line yields nothing, so it need only be looked for in the
  // lines that would yield a question.
  const std::string_view text = WithoutCarriageReturn(QuestionTextOfLine(line));
  return text.empty() || IsSeparatorLine(line) ? std::string_view() : text;
}

inline std::string_view PaperFormat::WithoutCarriageReturn(
    std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

inline const char* PaperFormat::FindLineFeed(const char* from,
                                             const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: lines are short, and a library search costs
    // more to start than it saves on them.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    constexpr std::uint64_t kLineFeeds = 0x0a0a0a0a0a0a0a0au;
    while (end - from >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, from, sizeof bytes);
      bytes ^= kLineFeeds;  // a line feed becomes a zero byte
      const std::uint64_t zero_bytes = (bytes - kOnes) & ~bytes & kHighBits;
      if (zero_bytes != 0) return from + std::countr_zero(zero_bytes) / 8;
      from += 8;
    }
    while (from < end && *from != '\n') ++from;
    return from;
  } else {
    const void* found =
        std::memchr(from, '\n', static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
  }
}

inline std::size_t PaperFormat::QuestionsStart(std::string_view paper) {
  const std::size_t separator = paper.find(kSeparatorMarker);
  if (separator == std::string_view::npos) return paper.size();
  const std::size_t separator_end = paper.find('\n', separator);
  if (separator_end == std::string_view::npos) return paper.size();
  return separator_end + 1;
}

template <typename Sink>
void PaperFormat::ForEachQuestion(std::string_view paper, Sink&& sink) {
  ForEachQuestionIn(paper.data() + QuestionsStart(paper),
                    paper.data() + paper.size(), sink);
}

template <typename Sink>
void PaperFormat::ForEachQuestionIn(const char* next, const char* const end,
                                    Sink&& sink) {
  while (next < end) {
    // Every other line of a paper is empty.
    if (*next == '\n') {
      ++next;
      continue;
    }
    const char* const line_end = FindLineFeed(next, end);
    const std::string_view line(next,
                                static_cast<std::size_t>(line_end - next));
    next = line_end == end ? end : line_end + 1;
    const std::string_view text = QuestionOfLine(line);
    if (!text.empty()) sink(text);
  }
}

#endif  // STORE_PAPER_FORMAT_H_
