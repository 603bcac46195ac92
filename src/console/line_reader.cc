#include "console/line_reader.h"

#include <histedit.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "os/console_output.h"

namespace {

// Extra bindings for the Home and End keys as the common terminals send
// them; libedit itself binds those its terminal description names.
constexpr const char* kKeyBindings[][2] = {
    {"\033[1~", "ed-move-to-beg"}, {"\033[7~", "ed-move-to-beg"},
    {"\033OH", "ed-move-to-beg"},  {"\033[H", "ed-move-to-beg"},
    {"\033[4~", "ed-move-to-end"}, {"\033[8~", "ed-move-to-end"},
    {"\033OF", "ed-move-to-end"},  {"\033[F", "ed-move-to-end"},
};
constexpr int kHistorySize = 100;

// Sets LC_CTYPE to a UTF-8 locale for the line editor: the user's own when
// it is UTF-8, else C.UTF-8. Returns the locale it replaced, for
// RestoreCtype.
std::string EnterUtf8Ctype() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr ||
      std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  return saved;
}

void RestoreCtype(const std::string& saved) {
  std::setlocale(LC_CTYPE, saved.c_str());
}

History* NewHistory() {
  History* lines = history_init();
  if (lines == nullptr) return nullptr;
  HistEvent event;
  ::history(lines, &event, H_SETSIZE, kHistorySize);
  ::history(lines, &event, H_SETUNIQUE, 1);
  return lines;
}

}  // namespace

LineReader::LineReader() {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return;
  kept_lines_ = NewHistory();
  no_lines_ = NewHistory();
  if (kept_lines_ == nullptr || no_lines_ == nullptr) return;
  const std::string ctype = EnterUtf8Ctype();
  editor_ = el_init("varneth", stdin, stdout, stderr);
  RestoreCtype(ctype);
  if (editor_ == nullptr) return;
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_SIGNAL, 1);
  el_set(editor_, EL_PROMPT, &LineReader::Prompt);
  for (const auto& binding : kKeyBindings) {
    el_set(editor_, EL_BIND, binding[0], binding[1], nullptr);
  }
}

LineReader::~LineReader() {
  if (editor_ != nullptr) el_end(editor_);
  if (kept_lines_ != nullptr) history_end(kept_lines_);
  if (no_lines_ != nullptr) history_end(no_lines_);
}

bool LineReader::ReadLine(std::string_view prompt, HistoryUse history_use,
                          std::string* line) {
  line_too_long_ = false;
  if (at_end_) return false;
  const bool read = editor_ != nullptr
                        ? ReadEditedLine(prompt, history_use, line)
                        : ReadPlainLine(prompt, line);
  if (!read) at_end_ = true;
  return read;
}

void LineReader::ClearHistory() {
  if (kept_lines_ == nullptr) return;
  HistEvent event;
  ::history(kept_lines_, &event, H_CLEAR);
}

bool LineReader::ReadPlainLine(std::string_view prompt, std::string* line) {
  std::cout << prompt;
  if (!ConsoleOutput::Flush()) return false;
  line->clear();
  std::streambuf* input = std::cin.rdbuf();
  bool read_any = false;
  while (true) {
    const int c = input->sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    read_any = true;
    if (c == '\n') break;
    if (line->size() < kMaxLineBytes) {
      line->push_back(static_cast<char>(c));
    } else {
      line_too_long_ = true;  // read on to the line end, keeping nothing
    }
  }
  if (line_too_long_) line->clear();
  return read_any;
}

bool LineReader::ReadEditedLine(std::string_view prompt, HistoryUse history_use,
                                std::string* line) {
  if (!ConsoleOutput::Flush()) return false;
  prompt_ = prompt;
  const bool keep = history_use == HistoryUse::kKeep;
  el_set(editor_, EL_HIST, ::history, keep ? kept_lines_ : no_lines_);
  int count = 0;
  const std::string ctype = EnterUtf8Ctype();
  const char* typed = el_gets(editor_, &count);
  RestoreCtype(ctype);
  if (typed == nullptr || count <= 0) {
    // End of input (Ctrl-D on an empty line): end the prompt's line so that
    // what follows starts at the left margin.
    std::cout << '\n';
    std::cout.flush();
    return false;
  }
  std::size_t length = static_cast<std::size_t>(count);
  if (typed[length - 1] == '\n') --length;
  if (length > kMaxLineBytes) {
    line_too_long_ = true;
    line->clear();
    return true;
  }
  line->assign(typed, length);
  if (keep && !line->empty()) {
    HistEvent event;
    ::history(kept_lines_, &event, H_ENTER, line->c_str());
  }
  return true;
}

char* LineReader::Prompt(editline* editor) {
  void* data = nullptr;
  el_get(editor, EL_CLIENTDATA, &data);
  return const_cast<char*>(static_cast<LineReader*>(data)->prompt_.c_str());
}
