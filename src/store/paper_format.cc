#include "store/paper_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "accounts/difficulty_level.h"

namespace {

constexpr std::string_view kUserHeader = "用户名: ";
constexpr std::string_view kTimeHeader = "生成时间: ";
constexpr std::string_view kCountHeader = "题目数量: ";
// The design lines of a composed paper, in the order they are written.
constexpr std::string_view kTitleHeader = "方案: ";
constexpr std::string_view kLevelHeader = "学段: ";
constexpr std::string_view kVersionHeader = "版本: ";
constexpr std::string_view kVersionCountHeader = "版本数: ";
constexpr std::string_view kSeedHeader = "种子: ";
constexpr std::string_view kLayoutHeader = "版式: ";
constexpr std::string_view kPaperSizeHeader = "纸张: ";
constexpr std::string_view kSchoolHeader = "学校: ";
constexpr std::string_view kGradeHeader = "年级: ";
constexpr std::string_view kMinutesHeader = "限时: ";
constexpr std::string_view kClassHeader = "班级: ";
constexpr std::string_view kPupilNumberHeader = "学号: ";
constexpr std::string_view kPupilNameHeader = "姓名: ";
constexpr std::string_view kSetHeader = "套卷: ";
constexpr std::string_view kFollowsHeader = "巩固练习: ";
constexpr std::string_view kSpaceHeader = "留白: ";
constexpr std::string_view kSectionLayoutHeader = "算式: ";
constexpr std::string_view kMinutesUnit = "分钟";
constexpr std::string_view kNoSpace = "-";
// A section heading line: numeral, this mark, heading, points.
constexpr std::string_view kNumeralMark = "、";
constexpr std::string_view kPointsStart = "（每题";
constexpr std::string_view kPointsMiddle = "分，共";
constexpr std::string_view kPointsEnd = "分）";
constexpr std::size_t kStampLength = 15;  // YYYYmmdd_HHMMSS
constexpr std::size_t kStampUnderscoreAt = 8;
// Points per question and in all, as digits a heading line may hold.
constexpr std::size_t kMaxPointsDigits = 9;

// Writes `text` and a line feed at `out`; returns the end of what it wrote.
char* CopyQuestion(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\n';
  return out + text.size() + 1;
}

void AppendLine(std::string* out, std::string_view key,
                std::string_view value) {
  out->append(key).append(value).push_back('\n');
}

// The header lines every paper begins with.
void AppendHeader(std::string* out, std::string_view username,
                  std::string_view directory_name, std::string_view stamp,
                  std::size_t question_count) {
  out->append(kUserHeader).append(username).append(" (");
  out->append(directory_name).append(")\n");
  AppendLine(out, kTimeHeader, stamp);
  AppendLine(out, kCountHeader, std::to_string(question_count));
}

// The lines of a class set's paper and of a follow-up paper, with the
// field each holds, in the order they are written.
struct ClassLine {
  std::string_view key;
  std::string PaperDesign::*field;
};
constexpr ClassLine kClassLines[] = {
    {kClassHeader, &PaperDesign::class_name},
    {kPupilNumberHeader, &PaperDesign::pupil_number},
    {kPupilNameHeader, &PaperDesign::pupil_name},
    {kSetHeader, &PaperDesign::set_id},
    {kFollowsHeader, &PaperDesign::follows_set},
};

void AppendDesign(std::string* out, const PaperDesign& design,
                  const std::vector<PaperSection>& sections) {
  AppendLine(out, kTitleHeader, design.title);
  const DifficultyLevel* level = FindLevelByCode(design.level);
  AppendLine(out, kLevelHeader, level != nullptr ? level->name : "");
  AppendLine(out, kVersionHeader, design.version);
  if (design.version_count > 0) {
    AppendLine(out, kVersionCountHeader, std::to_string(design.version_count));
  }
  AppendLine(out, kSeedHeader, std::to_string(design.seed));
  const auto* layout = WordOfValue(kLayoutWords, design.layout);
  AppendLine(out, kLayoutHeader, layout != nullptr ? layout->name : "");
  const auto* paper = WordOfValue(kPaperSizeWords, design.paper);
  AppendLine(out, kPaperSizeHeader, paper != nullptr ? paper->name : "");
  if (!design.school.empty()) AppendLine(out, kSchoolHeader, design.school);
  if (!design.grade.empty()) AppendLine(out, kGradeHeader, design.grade);
  if (design.minutes.has_value()) {
    AppendLine(out, kMinutesHeader,
               std::to_string(*design.minutes).append(kMinutesUnit));
  }
  for (const ClassLine& line : kClassLines) {
    const std::string& value = design.*line.field;
    if (!value.empty()) AppendLine(out, line.key, value);
  }
  const bool any_space =
      std::any_of(sections.begin(), sections.end(),
                  [](const PaperSection& s) { return s.space_mm.has_value(); });
  if (any_space) {
    std::string fields;
    for (const PaperSection& section : sections) {
      if (!fields.empty()) fields.push_back(' ');
      fields.append(section.space_mm.has_value()
                        ? std::to_string(*section.space_mm)
                        : std::string(kNoSpace));
    }
    AppendLine(out, kSpaceHeader, fields);
  }
  // Papers whose sections are all set in a line, as every paper was before
  // the line existed, have none.
  const bool any_vertical = std::any_of(
      sections.begin(), sections.end(),
      [](const PaperSection& s) { return s.layout != SectionLayout::kInline; });
  if (any_vertical) {
    std::string fields;
    for (const PaperSection& section : sections) {
      if (!fields.empty()) fields.push_back(' ');
      const auto* word = WordOfValue(kSectionLayoutWords, section.layout);
      fields.append(word != nullptr ? word->name : kSectionLayoutWords[0].name);
    }
    AppendLine(out, kSectionLayoutHeader, fields);
  }
}

// The whole number `digits` stands for: decimal digits only, no sign, no
// leading zero (but "0"), at most `max_digits` of them.
bool ParseNumber(std::string_view digits, std::size_t max_digits,
                 std::uint64_t* number) {
  if (digits.empty() || digits.size() > max_digits) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  const char* const end = digits.data() + digits.size();
  const auto [at, error] = std::from_chars(digits.data(), end, *number);
  return error == std::errc() && at == end;
}

bool ParseInt(std::string_view digits, std::size_t max_digits, int* number) {
  std::uint64_t value = 0;
  if (max_digits > kMaxPointsDigits ||
      !ParseNumber(digits, max_digits, &value)) {
    return false;
  }
  *number = static_cast<int>(value);
  return true;
}

// The points of a heading's end "（每题<p>分，共<t>分）", stored in *points
// with the heading before it in *heading; false when `text` does not end
// so or p is 0.
bool SplitPoints(std::string_view text, std::string_view* heading,
                 int* points) {
  if (!text.ends_with(kPointsEnd)) return false;
  const std::size_t start = text.rfind(kPointsStart);
  if (start == std::string_view::npos) return false;
  std::string_view rest = text.substr(start + kPointsStart.size());
  rest.remove_suffix(kPointsEnd.size());
  const std::size_t middle = rest.find(kPointsMiddle);
  if (middle == std::string_view::npos) return false;
  int each = 0;
  int total = 0;
  if (!ParseInt(rest.substr(0, middle), kMaxPointsDigits, &each) ||
      !ParseInt(rest.substr(middle + kPointsMiddle.size()), kMaxPointsDigits,
                &total) ||
      each == 0) {
    return false;
  }
  *heading = text.substr(0, start);
  *points = each;
  return true;
}

// The number a Chinese numeral as ChineseNumeral writes it stands for, or
// 0 when `numeral` is none.
int NumeralValue(std::string_view numeral) {
  static constexpr std::string_view kDigits[] = {
      "零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百"};
  // Three bytes each; read as digits, tens and hundreds, then written
  // again, so only the one spelling of each number counts.
  if (numeral.empty() || numeral.size() % 3 != 0 || numeral.size() > 15) {
    return 0;
  }
  int value = 0;
  int pending = 0;
  for (std::size_t i = 0; i < numeral.size(); i += 3) {
    const std::string_view piece = numeral.substr(i, 3);
    int digit = -1;
    for (int d = 0; d < 12; ++d) {
      if (kDigits[d] == piece) digit = d;
    }
    if (digit < 0) return 0;
    if (digit == 10 || digit == 11) {
      value += (pending == 0 ? 1 : pending) * (digit == 10 ? 10 : 100);
      pending = 0;
    } else {
      pending = digit;
    }
  }
  value += pending;
  if (value < 1 || value > 999) return 0;
  return PaperFormat::ChineseNumeral(value) == numeral ? value : 0;
}

// Calls f(line) for each line of `text`, without its line feed.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The design lines of a header as they were read, before they are told
// apart from a console paper's header.
struct HeaderLines {
  bool has_title = false;
  PaperDesign design;
  std::string_view spaces;
  std::string_view section_layouts;
};

void ReadSpaces(std::string_view fields, std::vector<PaperSection>* sections) {
  std::size_t index = 0;
  while (!fields.empty() && index < sections->size()) {
    const std::size_t end = fields.find(' ');
    const std::string_view field = fields.substr(0, end);
    int mm = 0;
    if (ParseInt(field, 4, &mm)) (*sections)[index].space_mm = mm;
    ++index;
    if (end == std::string_view::npos) break;
    fields.remove_prefix(end + 1);
  }
}

// A name the paper does not know leaves its section set in a line.
void ReadSectionLayouts(std::string_view fields,
                        std::vector<PaperSection>* sections) {
  std::size_t index = 0;
  while (!fields.empty() && index < sections->size()) {
    const std::size_t end = fields.find(' ');
    const auto* word = WordOfName(kSectionLayoutWords, fields.substr(0, end));
    if (word != nullptr) (*sections)[index].layout = word->value;
    ++index;
    if (end == std::string_view::npos) break;
    fields.remove_prefix(end + 1);
  }
}

void ReadDesignLine(std::string_view line, HeaderLines* header) {
  PaperDesign& design = header->design;
  const auto value_of = [line](std::string_view key, std::string_view* value) {
    if (!line.starts_with(key)) return false;
    *value = line.substr(key.size());
    return true;
  };
  std::string_view value;
  if (value_of(kTitleHeader, &value)) {
    header->has_title = true;
    design.title = value;
  } else if (value_of(kLevelHeader, &value)) {
    const DifficultyLevel* level = FindLevelByName(value);
    if (level != nullptr) design.level = level->code;
  } else if (value_of(kVersionHeader, &value)) {
    design.version = value;
  } else if (value_of(kVersionCountHeader, &value)) {
    ParseInt(value, 1, &design.version_count);
  } else if (value_of(kSeedHeader, &value)) {
    ParseNumber(value, 20, &design.seed);
  } else if (value_of(kLayoutHeader, &value)) {
    // A name the paper does not know leaves the default.
    const auto* layout = WordOfName(kLayoutWords, value);
    if (layout != nullptr) design.layout = layout->value;
  } else if (value_of(kPaperSizeHeader, &value)) {
    const auto* paper = WordOfName(kPaperSizeWords, value);
    if (paper != nullptr) design.paper = paper->value;
  } else if (value_of(kSchoolHeader, &value)) {
    design.school = value;
  } else if (value_of(kGradeHeader, &value)) {
    design.grade = value;
  } else if (value_of(kMinutesHeader, &value)) {
    int minutes = 0;
    if (value.ends_with(kMinutesUnit) &&
        ParseInt(value.substr(0, value.size() - kMinutesUnit.size()), 4,
                 &minutes)) {
      design.minutes = minutes;
    }
  } else if (value_of(kSpaceHeader, &value)) {
    header->spaces = value;
  } else if (value_of(kSectionLayoutHeader, &value)) {
    header->section_layouts = value;
  } else {
    for (const ClassLine& class_line : kClassLines) {
      if (value_of(class_line.key, &value)) {
        design.*class_line.field = value;
        break;
      }
    }
  }
}

void ReadHeaderLine(std::string_view line, PaperOutline* outline,
                    HeaderLines* header) {
  if (line.starts_with(kUserHeader)) {
    const std::string_view value = line.substr(kUserHeader.size());
    const std::size_t open = value.find(" (");
    outline->username = value.substr(0, open);
    if (open != std::string_view::npos && value.ends_with(')')) {
      outline->directory_name = value.substr(open + 2, value.size() - open - 3);
    }
  } else if (line.starts_with(kTimeHeader)) {
    outline->stamp = line.substr(kTimeHeader.size());
  } else {
    ReadDesignLine(line, header);
  }
}

}  // namespace

bool PaperFormat::IsStamp(std::string_view text) {
  if (text.size() != kStampLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ok = i == kStampUnderscoreAt ? text[i] == '_'
                                            : text[i] >= '0' && text[i] <= '9';
    if (!ok) return false;
  }
  return true;
}

bool PaperFormat::IsPaperFileName(std::string_view name) {
  return name.ends_with(kPaperSuffix) &&
         IsStamp(name.substr(0, name.size() - kPaperSuffix.size()));
}

void PaperFormat::AppendQuestionLine(std::size_t number, std::string_view text,
                                     std::string* out) {
  out->append(kQuestionLineStart).append(std::to_string(number));
  out->append(kQuestionMarker).append(text);
}

std::string PaperFormat::ComposeDesigned(
    std::string_view username, std::string_view directory_name,
    std::string_view stamp, const PaperDesign& design,
    const std::vector<PaperSection>& sections) {
  std::size_t count = 0;
  std::size_t size = 512 + username.size() + design.title.size();
  for (const PaperSection& section : sections) {
    count += section.questions.size();
    size += section.heading.size() + 64;
    for (const std::string& question : section.questions) {
      size += question.size() + 16;
    }
  }
  std::string paper;
  paper.reserve(size);
  AppendHeader(&paper, username, directory_name, stamp, count);
  AppendDesign(&paper, design, sections);
  paper.append(kSeparatorMarker).append("\n\n");
  std::size_t number = 0;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    paper.append(SectionLine(static_cast<int>(s + 1), sections[s]));
    paper.append("\n\n");
    for (const std::string& question : sections[s].questions) {
      AppendQuestionLine(++number, question, &paper);
      paper.append("\n\n");
    }
  }
  return paper;
}

std::string PaperFormat::ChineseNumeral(int number) {
  static constexpr std::string_view kDigits[] = {"零", "一", "二", "三", "四",
                                                 "五", "六", "七", "八", "九"};
  const int hundreds = number / 100;
  const int tens = number / 10 % 10;
  const int ones = number % 10;
  std::string numeral;
  if (hundreds > 0) numeral.append(kDigits[hundreds]).append("百");
  if (tens > 0) {
    // 十一 alone, but 一百一十一 within a larger number.
    if (tens > 1 || hundreds > 0) numeral.append(kDigits[tens]);
    numeral.append("十");
  } else if (hundreds > 0 && ones > 0) {
    numeral.append(kDigits[0]);
  }
  if (ones > 0) numeral.append(kDigits[ones]);
  return numeral;
}

std::string PaperFormat::SectionLine(int number, const PaperSection& section) {
  std::string line = ChineseNumeral(number);
  line.append(kNumeralMark).append(section.heading);
  if (section.points == 0) return line;
  line.append(kPointsStart).append(std::to_string(section.points));
  line.append(kPointsMiddle);
  line.append(std::to_string(static_cast<long long>(section.points) *
                             static_cast<long long>(section.questions.size())));
  return line.append(kPointsEnd);
}

bool PaperFormat::ParseSectionLine(std::string_view line, std::string* heading,
                                   int* points) {
  const std::size_t mark = line.find(kNumeralMark);
  if (mark == std::string_view::npos ||
      NumeralValue(line.substr(0, mark)) == 0) {
    return false;
  }
  std::string_view text = line.substr(mark + kNumeralMark.size());
  int each = 0;
  SplitPoints(text, &text, &each);
  heading->assign(text);
  *points = each;
  return true;
}

PaperOutline PaperFormat::ReadOutline(std::string_view paper) {
  PaperOutline outline;
  HeaderLines header;
  const std::size_t questions_start = QuestionsStart(paper);
  const std::size_t separator = paper.find(kSeparatorMarker);
  if (separator != std::string_view::npos) {
    const std::size_t line_start = paper.rfind('\n', separator);
    ForEachLine(
        paper.substr(0,
                     line_start == std::string_view::npos ? 0 : line_start + 1),
        [&](std::string_view line) {
          ReadHeaderLine(WithoutCarriageReturn(line), &outline, &header);
        });
  }
  std::vector<PaperSection>& sections = outline.sections;
  ForEachLine(paper.substr(questions_start), [&](std::string_view line) {
    PaperSection heading_line;
    const std::string_view question = QuestionOfLine(line);
    if (!question.empty()) {
      if (sections.empty()) sections.emplace_back();
      sections.back().questions.emplace_back(question);
    } else if (ParseSectionLine(WithoutCarriageReturn(line),
                                &heading_line.heading, &heading_line.points)) {
      sections.push_back(std::move(heading_line));
    }
  });
  if (header.has_title) {
    outline.design = std::move(header.design);
    ReadSpaces(header.spaces, &sections);
    ReadSectionLayouts(header.section_layouts, &sections);
  }
  return outline;
}

std::string PaperFormat::Compose(std::string_view username,
                                 std::string_view directory_name,
                                 std::string_view stamp,
                                 const std::vector<std::string>& questions) {
  std::size_t size = 128 + username.size() + directory_name.size();
  for (const std::string& question : questions) size += question.size() + 16;
  std::string paper;
  paper.reserve(size);
  AppendHeader(&paper, username, directory_name, stamp, questions.size());
  paper.append(kSeparatorMarker).append("\n\n");
  for (std::size_t k = 0; k < questions.size(); ++k) {
    AppendQuestionLine(k + 1, questions[k], &paper);
    paper.append("\n\n");
  }
  return paper;
}

void PaperFormat::AppendQuestions(std::string_view paper,
                                  std::vector<std::string>* questions) {
  ForEachQuestion(paper, [questions](std::string_view text) {
    questions->emplace_back(text);
  });
}

char* PaperFormat::CopyQuestions(std::string_view paper, std::size_t readable,
                                 char* out) {
  const char* const end = paper.data() + paper.size();
  return CopyQuestionLines(paper.data() + QuestionsStart(paper), end,
                           end + readable, out);
}

char* PaperFormat::CopyQuestionOfLineSlowly(std::string_view line, char* out) {
  const std::string_view text = QuestionOfLine(line);
  return text.empty() ? out : CopyQuestion(text, out);
}

#if defined(__SSE2__)

namespace {

// The line feeds and the equals signs of 64 bytes, byte i at bit i.
struct ChunkBits {
  std::uint64_t line_feeds;
  std::uint64_t equals_signs;
};

[[gnu::always_inline]] inline ChunkBits BitsOfChunk(const char* bytes) {
  const __m128i* const from = reinterpret_cast<const __m128i*>(bytes);
  const __m128i c0 = _mm_loadu_si128(from);
  const __m128i c1 = _mm_loadu_si128(from + 1);
  const __m128i c2 = _mm_loadu_si128(from + 2);
  const __m128i c3 = _mm_loadu_si128(from + 3);
  const auto bits_of = [&](char byte) {
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto bits16 = [&](__m128i chunk) -> std::uint64_t {
      return static_cast<std::uint16_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    };
    return bits16(c0) | bits16(c1) << 16 | bits16(c2) << 32 | bits16(c3) << 48;
  };
  return {bits_of('\n'), bits_of('=')};
}

void Copy16(const char* from, char* to) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

}  // namespace

// Inlined by force: it runs for every line, the empty ones too.
[[gnu::always_inline]] inline char* PaperFormat::CopyQuestionOfLine(
    const char* line, const char* line_end, const char* readable_end,
    bool maybe_separator, char* out) {
  // The shortest question line: the line start, the marker and one byte.
  // Every other line of a paper is empty.
  constexpr std::size_t kShortest =
      kQuestionLineStart.size() + kQuestionMarker.size() + 1;
  const std::size_t length = static_cast<std::size_t>(line_end - line);
  if (length < kShortest || std::memcmp(line, kQuestionLineStart.data(),
                                        kQuestionLineStart.size()) != 0) {
    return out;
  }
  // The marker behind the question number: the first byte like its first
  // among the eight behind the line start, checked whole; anything else
  // is left to the plain reading.
  constexpr std::size_t kLooked = 8;
  const char* const looked = line + kQuestionLineStart.size();
  if (readable_end - looked < static_cast<std::ptrdiff_t>(kLooked)) {
    return CopyQuestionOfLineSlowly({line, length}, out);
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::uint64_t bytes;
  std::memcpy(&bytes, looked, sizeof bytes);
  bytes ^= kOnes * static_cast<unsigned char>(kQuestionMarker[0]);
  const std::uint64_t matches = (bytes - kOnes) & ~bytes & kHighBits;
  if (matches == 0) return CopyQuestionOfLineSlowly({line, length}, out);
  const std::size_t at =
      kQuestionLineStart.size() +
      static_cast<std::size_t>(std::countr_zero(matches)) / 8;
  // No marker in the line: any would start at or behind `at`.
  if (at + kQuestionMarker.size() > length) return out;
  if (std::memcmp(line + at + 1, kQuestionMarker.data() + 1,
                  kQuestionMarker.size() - 1) != 0) {
    return CopyQuestionOfLineSlowly({line, length}, out);
  }
  const char* const text = line + at + kQuestionMarker.size();
  std::size_t size = static_cast<std::size_t>(line_end - text);
  if (size != 0 && text[size - 1] == '\r') --size;
  if (size == 0 || (maybe_separator && IsSeparatorLine({line, length}))) {
    return out;
  }
  // In 16-byte pieces, 48 bytes or 64, where they may be read: no branch
  // on the length of the common questions.
  if (size > 64 || readable_end - text < 64) {
    std::memcpy(out, text, size);
  } else {
    Copy16(text, out);
    Copy16(text + 16, out + 16);
    Copy16(text + 32, out + 32);
    if (size > 48) Copy16(text + 48, out + 48);
  }
  out[size] = '\n';
  return out + size + 1;
}

char* PaperFormat::CopyQuestionLines(const char* begin, const char* end,
                                     const char* readable_end, char* out) {
  // 64 bytes at a time: where their lines end and where their equals signs
  // stand are found at once, then each line that ends there is read. A
  // separator line holds 30 equals signs in a row, and so two in a row
  // within one such piece: it is looked for only in the lines that reach
  // the last piece with such a pair.
  constexpr std::size_t kChunk = 64;
  const char* line = begin;
  const char* pairs_end = begin;  // no pair of equals signs from here on
  for (const char* chunk = begin; chunk < end; chunk += kChunk) {
    ChunkBits bits;
    if (end - chunk >= static_cast<std::ptrdiff_t>(kChunk)) {
      bits = BitsOfChunk(chunk);
    } else {
      // The last bytes, with no line feed after them.
      char last[kChunk] = {};
      std::memcpy(last, chunk, static_cast<std::size_t>(end - chunk));
      bits = BitsOfChunk(last);
    }
    if ((bits.equals_signs & bits.equals_signs >> 1) != 0) {
      pairs_end = chunk + kChunk;
    }
    for (std::uint64_t feeds = bits.line_feeds; feeds != 0;
         feeds &= feeds - 1) {
      const char* const line_end = chunk + std::countr_zero(feeds);
      out = CopyQuestionOfLine(line, line_end, readable_end, line < pairs_end,
                               out);
      line = line_end + 1;
    }
  }
  // A last line without a line feed.
  if (line < end) out = CopyQuestionOfLine(line, end, readable_end, true, out);
  return out;
}

#else

char* PaperFormat::CopyQuestionLines(const char* begin, const char* end,
                                     const char* /*readable_end*/, char* out) {
  ForEachQuestionIn(begin, end, [&out](std::string_view text) {
    out = CopyQuestion(text, out);
  });
  return out;
}

#endif
