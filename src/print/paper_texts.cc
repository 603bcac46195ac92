#include "print/paper_texts.h"

#include "accounts/difficulty_level.h"
#include "print/chinese_numeral.h"

namespace {

constexpr std::string_view kLevelTitle = "数学练习";
constexpr std::string_view kKeySuffix = "（参考答案）";
constexpr std::string_view kTeacherSuffix = "（教师版）";
constexpr std::string_view kVersionMark = "卷";  // after its letter: "A卷"
constexpr std::string_view kInfoLine =
    "班级：________  姓名：________  学号：________  得分：________";
// An exam's left band holds the 密封线: its line is a little shorter.
constexpr std::string_view kExamInfoLine =
    "班级：______  姓名：______  学号：______  得分：______";
// A drill card's fields, and the date's, which it has when no date is shown.
constexpr std::string_view kDrillNameLine =
    "姓名____ 班级____ 用时____ 对题____道";
constexpr std::string_view kDrillDateField = "日期____ ";
constexpr std::string_view kDrillDateBefore = "用时";
constexpr std::string_view kFactsSeparator = "    ";
constexpr std::string_view kLaidOutFactsSeparator = "   ";
constexpr std::string_view kNumberHead = "题号";
constexpr std::string_view kTotalHead = "总分";
constexpr std::string_view kScoreLabel = "得分";
constexpr std::string_view kNumberMark = "．";  // U+FF0E

// Points are per question: 20 questions at 1 point and 10 at 3 make 50. A section with 0 points
// adds nothing.
int FullMarks(const LaidOutPaper& paper) {
  int marks = 0;
  for (const LaidOutSection& section : paper.sections) {
    marks += section.points * static_cast<int>(section.questions.size());
  }
  return marks;
}

std::string TitleOf(const LaidOutPaper& paper, PrintEdition edition) {
  std::string title = paper.title;
  if (title.empty()) {
    // Only a level's own name goes into a level's title.
    if (FindLevelByName(paper.level_name) != nullptr) {
      title = paper.level_name;
    }
    title += kLevelTitle;
  }
  if (!paper.version.empty()) {
    title += " " + paper.version + std::string(kVersionMark);
  }
  const int marks = FullMarks(paper);
  if (paper.layout == PaperLayout::kExam && marks > 0 &&
      edition != PrintEdition::kKey) {
    title += "（满分" + std::to_string(marks) + "分）";
  }
  if (edition == PrintEdition::kKey) title += kKeySuffix;
  if (edition == PrintEdition::kTeacher) title += kTeacherSuffix;
  return title;
}

// `line` with the blank ("____") after `label` (and its "：", if any)
// holding `value` instead, when `value` is not empty.
std::string FillField(std::string line, std::string_view label,
                      const std::string& value) {
  if (value.empty()) return line;
  std::size_t at = line.find(label);
  if (at == std::string::npos) return line;
  at += label.size();
  constexpr std::string_view kColon = "：";
  const bool colon = line.compare(at, kColon.size(), kColon) == 0;
  if (colon) at += kColon.size();
  std::size_t end = at;
  while (end < line.size() && line[end] == '_') ++end;
  return line.replace(at, end - at, colon ? value : " " + value + " ");
}

// The name line with a class set's pupil written into its fields.
std::string FilledFor(const LaidOutPaper& paper, std::string line) {
  line = FillField(std::move(line), "班级", paper.class_name);
  line = FillField(std::move(line), "姓名", paper.pupil_name);
  return FillField(std::move(line), "学号", paper.pupil_number);
}

std::string NameLineOf(const LaidOutPaper& paper, PrintEdition edition) {
  if (edition == PrintEdition::kKey) return "";
  if (paper.layout == PaperLayout::kDrill) {
    // Either the date is printed or the pupil writes it in, not both.
    std::string line(kDrillNameLine);
    if (paper.date.empty()) {
      line.insert(line.find(kDrillDateBefore), kDrillDateField);
    }
    return FilledFor(paper, line);
  }
  if (paper.layout == PaperLayout::kExam) {
    return FilledFor(paper, std::string(kExamInfoLine));
  }
  return FilledFor(paper, std::string(kInfoLine));
}

std::string FactsOf(const LaidOutPaper& paper) {
  std::vector<std::string> parts;
  if (!paper.school.empty()) parts.push_back("学校：" + paper.school);
  if (!paper.grade.empty()) parts.push_back("年级：" + paper.grade);
  if (paper.minutes.has_value()) {
    parts.push_back("限时：" + std::to_string(*paper.minutes) + "分钟");
  }
  if (!paper.date.empty()) parts.push_back(paper.date);
  // A class set's paper names its pupil: the serial, and on the answer
  // sheet, which has no name line, the name too.
  if (!paper.serial.empty()) {
    parts.push_back(paper.edition == PrintEdition::kKey
                        ? paper.serial + " " + paper.pupil_name
                        : paper.serial);
  }
  std::size_t count = 0;
  for (const LaidOutSection& section : paper.sections) {
    count += section.questions.size();
  }
  parts.push_back("共" + std::to_string(count) + "题");
  const std::string_view separator =
      paper.layout.has_value() ? kLaidOutFactsSeparator : kFactsSeparator;
  std::string facts;
  for (const std::string& part : parts) {
    if (!facts.empty()) facts += separator;
    facts += part;
  }
  return facts;
}

std::vector<std::string> ScoreHeadsOf(const LaidOutPaper& paper,
                                      PrintEdition edition) {
  std::vector<std::string> heads;
  if (paper.layout != PaperLayout::kExam || edition == PrintEdition::kKey) {
    return heads;
  }
  heads.emplace_back(kNumberHead);
  int numeral = 0;
  for (const LaidOutSection& section : paper.sections) {
    if (!section.heading.empty()) heads.push_back(ChineseNumeral(++numeral));
  }
  heads.emplace_back(kTotalHead);
  return heads;
}

}  // namespace

HeaderTexts HeaderTextsOf(const LaidOutPaper& paper) {
  return HeaderTextsOf(paper, paper.edition);
}

HeaderTexts HeaderTextsOf(const LaidOutPaper& paper, PrintEdition edition) {
  HeaderTexts texts;
  texts.title = TitleOf(paper, edition);
  texts.name_line = NameLineOf(paper, edition);
  texts.facts = FactsOf(paper);
  texts.score_heads = ScoreHeadsOf(paper, edition);
  if (!texts.score_heads.empty()) texts.score_label = kScoreLabel;
  return texts;
}

bool HasMarkingBox(const LaidOutPaper& paper, PrintEdition edition) {
  return paper.layout == PaperLayout::kExam && edition != PrintEdition::kKey;
}

std::string QuestionNumberText(int number) {
  return std::to_string(number) + std::string(kNumberMark);
}

// The caller counts `numeral`, from 1 and over titled sections only.
std::string SectionHeadText(const LaidOutSection& section, int numeral) {
  std::string head = ChineseNumeral(numeral) + "、" + section.heading;
  if (section.points > 0) {
    // The same product as in FullMarks, so the section totals add up to the marks in the title: 10
    // questions at 3 points read 每题3分，共30分.
    head += "（每题" + std::to_string(section.points) + "分，共" +
            std::to_string(section.points *
                           static_cast<int>(section.questions.size())) +
            "分）";
  }
  return head;
}
