#ifndef CONSOLE_LINE_READER_H_
#define CONSOLE_LINE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

struct editline;
struct history;

// Reads the lines a teacher types, one at a time, from standard input.
//
// When standard input and standard output are both a terminal, the lines are
// edited with libedit: the arrow keys, Home and End move in the line,
// backspace removes one whole character (a Chinese one too) on the screen and
// in the line, and Up and Down recall the lines kept in the history. The
// history lives in memory only (nothing is ever written to a file) and holds
// only lines read with HistoryUse::kKeep; while a line is read with kForget,
// no history is offered at all. The line editor decodes keys as UTF-8 with
// its own LC_CTYPE, set only while a line is being read, so the rest of the
// program keeps the "C" locale and its output stays byte for byte the same.
//
// Otherwise (a file or a pipe) the prompt is written to std::cout, which is
// then flushed, and the line is read from std::cin's buffer, byte for byte
// as it comes; no history is kept.
//
// A line holds at most kMaxLineBytes bytes, so memory stays bounded whatever
// the input (an endless line with no line feed included): a longer line is
// read on to its line feed (or the end of input) without being kept, and is
// reported by line_too_long() instead of being handed out.
//
// Standard output is flushed through ConsoleOutput before every read; once
// it has failed, no further line is read.
//
// Not thread-safe; a program has one.
class LineReader {
 public:
  enum class HistoryUse { kKeep, kForget };

  // The longest line handed out, in bytes (its line end not counted); no
  // command or login line comes near it.
  static constexpr std::size_t kMaxLineBytes = std::size_t{64} << 10;

  // Decides, once, whether the line editor is used.
  LineReader();
  // Hands the terminal back in the state it was found in.
  ~LineReader();

  // Shows `prompt` after whatever std::cout holds, flushes standard output
  // (ConsoleOutput::Flush) and reads one line into *line, without its line
  // end. With kKeep a non-empty line is added to the history (unless it
  // equals the newest entry). Returns false when no line can be read (end of
  // input, a failed read, or standard output has failed, so that nobody
  // could see the prompt); then at_end() is true and *line is unspecified.
  // A line longer than kMaxLineBytes counts as read: true with *line empty
  // and line_too_long() true; it is never added to the history.
  bool ReadLine(std::string_view prompt, HistoryUse history_use,
                std::string* line);

  // True when the line the last ReadLine read was longer than
  // kMaxLineBytes.
  bool line_too_long() const { return line_too_long_; }

  // Forgets every line kept in the history so far.
  void ClearHistory();

  // True once a read has failed; every later read fails too.
  bool at_end() const { return at_end_; }

 private:
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool ReadPlainLine(std::string_view prompt, std::string* line);
  bool ReadEditedLine(std::string_view prompt, HistoryUse history_use,
                      std::string* line);
  // The prompt callback libedit calls while a line is edited.
  static char* Prompt(editline* editor);

  editline* editor_ = nullptr;
  struct history* kept_lines_ = nullptr;  // recalled by Up and Down
  struct history* no_lines_ = nullptr;    // always empty: offered with kForget
  std::string prompt_;
  bool at_end_ = false;
  bool line_too_long_ = false;
};

#endif  // CONSOLE_LINE_READER_H_
