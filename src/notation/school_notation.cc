#include "notation/school_notation.h"

#include <array>

#include "notation/school_signs.h"

namespace {

constexpr std::string_view kQuestionEnd = " = ?";
constexpr std::string_view kRootName = "sqrt";

using Style = NotationRun::Style;

// Appends `text` in `style`, extending the last run when it has that style.
void Append(std::vector<NotationRun>& runs, Style style,
            std::string_view text) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().style == style) {
    runs.back().text += text;
  } else {
    runs.push_back({style, std::string(text)});
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the run of digits at the start of `text`.
std::size_t DigitsAt(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

// When `text` starts with `name` and "(", and a ")" closes it, stores what
// stands between the parentheses in `inner`, and returns the length up to and
// including the ")"; else 0. `close` is where the first ")" of `text` is
// (npos: none), found once by the caller for every call at the same place.
std::size_t CallAt(std::string_view text, std::string_view name,
                   std::size_t close, std::string_view& inner) {
  if (!text.starts_with(name) || text.size() <= name.size() ||
      text[name.size()] != '(' || close == std::string_view::npos) {
    return 0;
  }
  inner = text.substr(name.size() + 1, close - name.size() - 1);
  return close + 1;
}

void AppendQuestion(std::vector<NotationRun>& runs, std::string_view text) {
  static constexpr std::array<std::string_view, 3> kTrigFunctions = {
      "sin", "cos", "tan"};
  // The first ")" at or after i: looked for again only once i has passed
  // it, so that a text of many unclosed "sqrt(" is read in linear time.
  std::size_t close = text.find(')');
  std::size_t i = 0;
  while (i < text.size()) {
    if (close != std::string_view::npos && close < i) close = text.find(')', i);
    const std::size_t close_here =
        close == std::string_view::npos ? close : close - i;
    const std::string_view rest = text.substr(i);
    std::string_view inner;
    if (const std::size_t n = CallAt(rest, kRootName, close_here, inner)) {
      Append(runs, Style::kPlain, kRadicalSign);
      Append(runs, Style::kRadicand, inner);
      i += n;
      continue;
    }
    bool was_trig = false;
    for (std::string_view name : kTrigFunctions) {
      if (const std::size_t n = CallAt(rest, name, close_here, inner)) {
        Append(runs, Style::kPlain, name);
        Append(runs, Style::kPlain, " ");
        AppendQuestion(runs, inner);
        i += n;
        was_trig = true;
        break;
      }
    }
    if (was_trig) continue;
    if (rest[0] == '^' && DigitsAt(rest.substr(1)) > 0) {
      const std::size_t digits = DigitsAt(rest.substr(1));
      Append(runs, Style::kSuperscript, rest.substr(1, digits));
      i += 1 + digits;
      continue;
    }
    switch (rest[0]) {
      case '*':
        Append(runs, Style::kPlain, kTimesSign);
        break;
      case '/':
        Append(runs, Style::kPlain, kDivisionSign);
        break;
      case '-':
        Append(runs, Style::kPlain, kMinusSign);
        break;
      default:
        Append(runs, Style::kPlain, rest.substr(0, 1));
    }
    ++i;
  }
}

}  // namespace

std::vector<NotationRun> SchoolNotation::FromQuestion(
    std::string_view question) {
  if (question.ends_with(kQuestionEnd)) {
    question.remove_suffix(kQuestionEnd.size());
  }
  std::vector<NotationRun> runs;
  AppendQuestion(runs, question);
  return runs;
}
