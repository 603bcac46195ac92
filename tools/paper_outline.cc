/*
 * Reads a paper's text in one pass, line by line, in two phases. Up to the separator line, keyed
 * lines fill the header map; after it, a numeral line opens a section and a question line is
 * counted for the section opened last. Without a separator the whole text is taken as header, and
 * no section or question is recorded.
 */
#include "paper_outline.h"

#include <array>
#include <charconv>

namespace {

constexpr std::string_view kSeparator = "==============================";
constexpr std::string_view kKeyEnd = ": ";
constexpr std::string_view kQuestionStart = "第";
constexpr std::string_view kQuestionEnd = "题: ";
constexpr std::string_view kNumeralEnd = "、";
constexpr std::string_view kPointsStart = "（每题";
constexpr std::string_view kPointsMiddle = "分，共";
constexpr std::string_view kPointsEnd = "分）";

// At least one ASCII digit is needed between the two marks: "第12题: " passes, "第题: " does not.
bool IsQuestionLine(std::string_view line) {
  if (!line.starts_with(kQuestionStart)) return false;
  line.remove_prefix(kQuestionStart.size());
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
    ++digits;
  }
  return digits > 0 && line.substr(digits).starts_with(kQuestionEnd);
}

// True when `line` starts with Chinese numerals followed by "、".
bool HasNumeral(std::string_view line, std::size_t* end) {
  static constexpr std::array<std::string_view, 11> kNumerals = {
      "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百"};
  std::size_t at = 0;
  // Each pass takes one numeral, and the loop ends when none fits. Their order is not checked,
  // only that they are numerals. A numeral spans several bytes, hence the step by its size.
  for (bool more = true; more;) {
    more = false;
    for (std::string_view numeral : kNumerals) {
      if (line.substr(at).starts_with(numeral)) {
        at += numeral.size();
        more = true;
        break;
      }
    }
  }
  if (at == 0 || !line.substr(at).starts_with(kNumeralEnd)) return false;
  *end = at + kNumeralEnd.size();
  return true;
}

// "口算（每题1分，共50分）" as heading "口算" and 1 point; a heading without
// the points part is taken whole.
PaperOutline::Section SectionOf(std::string_view rest) {
  PaperOutline::Section section;
  section.heading = std::string(rest);
  // The last opening mark is used, so an earlier one stays part of the heading.
  const std::size_t open = rest.rfind(kPointsStart);
  if (open == std::string_view::npos || !rest.ends_with(kPointsEnd)) {
    return section;
  }
  const std::string_view points = rest.substr(open + kPointsStart.size());
  const std::size_t middle = points.find(kPointsMiddle);
  int value = 0;
  const auto [end, error] =
      std::from_chars(points.data(), points.data() + points.size(), value);
  // The number must reach exactly to the middle mark: "1.5分，共" stops at the point and is refused.
  // The missing mark is tested first, because the pointer sum needs a real position.
  if (middle == std::string_view::npos || error != std::errc() ||
      end != points.data() + middle || value <= 0) {
    return section;
  }
  section.heading = std::string(rest.substr(0, open));
  section.points = value;
  return section;
}

}  // namespace

PaperOutline ReadPaperOutline(std::string_view bytes) {
  PaperOutline outline;
  bool in_header = true;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    // The separator is compared as a whole line, so a carriage return left in place would keep the
    // header from ending.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (in_header) {
      if (line == kSeparator) {
        in_header = false;
        continue;
      }
      const std::size_t colon = line.find(kKeyEnd);
      if (colon != std::string_view::npos) {
        // Splits at the first ": ", leaving later ones in the value. For a repeated key, emplace
        // keeps the first value.
        outline.header.emplace(std::string(line.substr(0, colon)),
                               std::string(line.substr(colon + 2)));
      }
      continue;
    }
    std::size_t numeral_end = 0;
    if (IsQuestionLine(line)) {
      if (outline.sections.empty()) {
        ++outline.questions_before_sections;
      } else {
        ++outline.sections.back().questions;
      }
    } else if (HasNumeral(line, &numeral_end)) {
      outline.sections.push_back(SectionOf(line.substr(numeral_end)));
    }
  }
  return outline;
}
