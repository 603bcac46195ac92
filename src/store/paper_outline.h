#ifndef STORE_PAPER_OUTLINE_H_
#define STORE_PAPER_OUTLINE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a paper file holds beyond its question texts: the design lines a
// composed paper carries before the separator, and its sections with their
// headings and points. PaperFormat writes these and reads them back; the
// printer and the web front end take them from there. Plain data.

// How a paper is laid out when printed: a drill card (口算卡) or an exam
// paper (试卷), on A4 or A3.
enum class PaperLayout { kDrill, kExam };
enum class PaperSize { kA4, kA3 };
// How a section's questions are set: in a line (横式), or worked in columns
// under each question (竖式计算).
enum class SectionLayout { kInline, kVertical };

// The two words of a layout or a paper size: its code, which recipes and
// the print command's options take ("drill"), and its name, which the paper
// file's 版式 and 纸张 lines hold and the web form shows ("口算卡"). The
// tables below are the one place that spells them; every value has one row.
template <typename T>
struct DesignWord {
  T value;
  std::string_view code;
  std::string_view name;
};

inline constexpr DesignWord<PaperLayout> kLayoutWords[] = {
    {PaperLayout::kDrill, "drill", "口算卡"},
    {PaperLayout::kExam, "exam", "试卷"}};
inline constexpr DesignWord<PaperSize> kPaperSizeWords[] = {
    {PaperSize::kA4, "A4", "A4"}, {PaperSize::kA3, "A3", "A3"}};
inline constexpr DesignWord<SectionLayout> kSectionLayoutWords[] = {
    {SectionLayout::kInline, "inline", "横式"},
    {SectionLayout::kVertical, "vertical", "竖式"}};

// The row of `value` in `words`, or null when it has none.
template <typename T, std::size_t N>
constexpr const DesignWord<T>* WordOfValue(const DesignWord<T> (&words)[N],
                                           T value) {
  for (const DesignWord<T>& word : words) {
    if (word.value == value) return &word;
  }
  return nullptr;
}

// The row whose code is `code` (byte for byte), or null.
template <typename T, std::size_t N>
constexpr const DesignWord<T>* WordOfCode(const DesignWord<T> (&words)[N],
                                          std::string_view code) {
  for (const DesignWord<T>& word : words) {
    if (word.code == code) return &word;
  }
  return nullptr;
}

// The row whose name is `name` (byte for byte), or null.
template <typename T, std::size_t N>
constexpr const DesignWord<T>* WordOfName(const DesignWord<T> (&words)[N],
                                          std::string_view name) {
  for (const DesignWord<T>& word : words) {
    if (word.name == name) return &word;
  }
  return nullptr;
}

// The lines a composed paper adds to the header. A paper saved by the
// console dialogue has none.
struct PaperDesign {
  std::string title;  // 方案: the recipe's title
  // 学段: a difficulty code; empty when the line names no level.
  std::string level;
  std::string version = "A";  // 版本: "A" to "D"
  // 版本数: how many versions were composed together (1 to 4), so that a
  // paper of one version is told from one of several; 0 for a paper saved
  // before the line was written.
  int version_count = 0;
  std::uint64_t seed = 0;                   // 种子
  PaperLayout layout = PaperLayout::kExam;  // 版式
  PaperSize paper = PaperSize::kA4;         // 纸张
  std::string school;                       // 学校; empty: no line
  std::string grade;                        // 年级; empty: no line
  std::optional<int> minutes;               // 限时
  // A paper of a class set, made for one pupil: 班级, 学号, 姓名 and 套卷
  // (the set's id); all empty for any other paper (no lines).
  std::string class_name;
  std::string pupil_number;
  std::string pupil_name;
  std::string set_id;
  // 巩固练习: the set whose misses a follow-up paper drills; empty for any
  // other paper.
  std::string follows_set;
  friend bool operator==(const PaperDesign&, const PaperDesign&) = default;
};

// One section of a paper: its heading line's heading and points, its room
// to work (the 留白 line's field), how its questions are set (the 算式
// line's field) and its questions in paper order.
struct PaperSection {
  std::string heading;  // empty for the questions before any heading line
  int points = 0;       // per question; 0: the heading shows none
  std::optional<int> space_mm;
  SectionLayout layout = SectionLayout::kInline;
  std::vector<std::string> questions;
  friend bool operator==(const PaperSection&, const PaperSection&) = default;
};

// A paper as the outline reader leaves it.
struct PaperOutline {
  std::string username;               // from the 用户名 line
  std::string directory_name;         // in its brackets
  std::string stamp;                  // 生成时间
  std::optional<PaperDesign> design;  // set when the paper has a 方案 line
  // In paper order. The questions of a paper without heading lines form
  // one section with an empty heading; a paper without questions has none.
  std::vector<PaperSection> sections;
  friend bool operator==(const PaperOutline&, const PaperOutline&) = default;
};

#endif  // STORE_PAPER_OUTLINE_H_
