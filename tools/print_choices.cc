#include "print_choices.h"

#include <algorithm>
#include <charconv>

#include "accounts/difficulty_level.h"
#include "answers/answer_evaluator.h"
#include "os/ascii_case.h"
#include "print/docx_writer.h"
#include "print/school_typography.h"
#include "store/paper_format.h"
#include "store/paper_index.h"
#include "store/paper_outline.h"

namespace {

constexpr std::string_view kLayoutOption = "--layout";
constexpr std::string_view kPaperOption = "--paper";
constexpr std::string_view kDateOption = "--date";
constexpr std::string_view kTeacherOption = "--teacher";
constexpr std::string_view kDocxOption = "--docx";

constexpr std::string_view kBadLayout = "错误：--layout 后面应为 ";
constexpr std::string_view kBadPaper = "错误：--paper 后面应为 ";
constexpr std::string_view kBadValueAfter = ": ";
constexpr std::string_view kBadDate =
    "错误：--date 后面应为日期，如 2027-01-08: ";
constexpr std::string_view kTwice = " 只能给出一次\n";
constexpr std::string_view kDocxAndPdfName =
    "错误：--docx 生成 Word 文件，输出文件名不能以 .pdf 结尾: ";
constexpr std::string_view kKeyAndTeacher =
    "错误：--key 与 --teacher 只能选一个\n";

constexpr std::string_view kFirstVersion = "A";

constexpr std::string_view kPdfSuffix = ".pdf";
constexpr std::string_view kKeySuffix = "-key";
constexpr std::string_view kTeacherSuffix = "-teacher";

// The layouts the option takes: "drill（口算卡）或 exam（试卷）".
std::string LayoutCodes() {
  std::string codes;
  for (const DesignWord<PaperLayout>& word : kLayoutWords) {
    if (!codes.empty()) codes += "或 ";
    codes.append(word.code).append("（").append(word.name).append("）");
  }
  return codes;
}

// The paper sizes the option takes: "A4 或 A3".
std::string PaperSizeCodes() {
  std::string codes;
  for (const DesignWord<PaperSize>& word : kPaperSizeWords) {
    if (!codes.empty()) codes += " 或 ";
    codes.append(word.code);
  }
  return codes;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The paper size whose code is `text` with its letters in any case ("a4").
const DesignWord<PaperSize>* PaperSizeOfCode(std::string_view text) {
  for (const DesignWord<PaperSize>& word : kPaperSizeWords) {
    if (std::equal(
            text.begin(), text.end(), word.code.begin(), word.code.end(),
            [](char a, char b) { return LowerAscii(a) == LowerAscii(b); })) {
      return &word;
    }
  }
  return nullptr;
}

// True only when the number takes up the whole text: for "1a" from_chars stops before the "a", and
// an empty text is an error. A minus sign is accepted, so callers check the range themselves.
bool ParseNumber(std::string_view text, int* value) {
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// "2027年1月8日" for "2027-01-08"; false for anything but a real date.
bool ChineseDate(std::string_view text, std::string* date) {
  int year = 0;
  int month = 0;
  int day = 0;
  // The length is tested first, since the indexing and substr calls after it rely on ten
  // characters being there. The month range checked here also keeps the kDays index within the
  // table.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !ParseNumber(text.substr(0, 4), &year) ||
      !ParseNumber(text.substr(5, 2), &month) ||
      !ParseNumber(text.substr(8, 2), &day) || year < 1 || month < 1 ||
      month > 12 || day < 1) {
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February 2028 gives 28 + 1 = 29 days; February 2100 stays at 28, as 2100 divides by 100 but
  // not by 400.
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > days) return false;
  *date = std::to_string(year) + "年" + std::to_string(month) + "月" +
          std::to_string(day) + "日";
  return true;
}

// "2026年12月22日" for the stamp 20261222_024024; empty when malformed.
std::string DateOfStamp(std::string_view stamp) {
  std::string date;
  // substr throws when it starts past the end, so a short stamp has to leave here. What follows
  // the first eight characters is ignored.
  if (stamp.size() < 8) return date;
  const std::string iso = std::string(stamp.substr(0, 4)) + "-" +
                          std::string(stamp.substr(4, 2)) + "-" +
                          std::string(stamp.substr(6, 2));
  ChineseDate(iso, &date);
  return date;
}

// The sections of `questions` as the outline divides them; one untitled
// section when it has no heading lines, questions stand before the first,
// or they do not add up.
std::vector<LaidOutSection> SectionsOf(
    const PaperOutline& outline, const std::vector<std::string>& questions) {
  std::size_t counted = 0;
  for (const PaperSection& section : outline.sections) {
    counted += section.questions.size();
  }
  // The questions before any heading line form a section without heading.
  const bool divided = !outline.sections.empty() &&
                       !(outline.sections[0].heading.empty() &&
                         outline.sections[0].points == 0) &&
                       counted == questions.size();
  std::vector<LaidOutSection> sections;
  if (!divided) sections.emplace_back();
  for (std::size_t s = 0; divided && s < outline.sections.size(); ++s) {
    LaidOutSection laid_out;
    laid_out.heading = outline.sections[s].heading;
    laid_out.points = outline.sections[s].points;
    laid_out.space_mm = outline.sections[s].space_mm;
    laid_out.layout = outline.sections[s].layout;
    sections.push_back(std::move(laid_out));
  }
  std::size_t section = 0;
  std::size_t left_in_section =
      divided ? outline.sections[0].questions.size() : 0;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    while (divided && left_in_section == 0) {
      left_in_section = outline.sections[++section].questions.size();
    }
    LaidOutQuestion question;
    question.number = static_cast<int>(i + 1);
    question.text = questions[i];
    question.form = SchoolTypography::FormOf(question.text);
    sections[section].questions.push_back(std::move(question));
    --left_in_section;
  }
  return sections;
}

}  // namespace

int TakePrintChoice(const std::vector<std::string>& args, std::size_t* i,
                    PrintChoices* choices, std::string* message) {
  const std::string& option = args[*i];
  if (option == kTeacherOption) {
    choices->teacher = true;
    return 1;
  }
  if (option == kDocxOption) {
    choices->docx = true;
    return 1;
  }
  const bool takes_value = option == kLayoutOption || option == kPaperOption ||
                           option == kDateOption;
  if (!takes_value) return 0;
  const bool given = option == kLayoutOption  ? choices->layout.has_value()
                     : option == kPaperOption ? choices->paper.has_value()
                                              : !choices->date.empty();
  if (given) {
    *message = "错误：" + option + std::string(kTwice);
    return -1;
  }
  const std::string value = *i + 1 < args.size() ? args[*i + 1] : "";
  ++*i;
  if (option == kLayoutOption) {
    const auto* layout = WordOfCode(kLayoutWords, value);
    if (layout == nullptr) {
      *message = std::string(kBadLayout) + LayoutCodes() +
                 std::string(kBadValueAfter) + value + "\n";
      return -1;
    }
    choices->layout = layout->value;
  } else if (option == kPaperOption) {
    const auto* paper = PaperSizeOfCode(value);
    if (paper == nullptr) {
      *message = std::string(kBadPaper) + PaperSizeCodes() +
                 std::string(kBadValueAfter) + value + "\n";
      return -1;
    }
    choices->paper = paper->value;
  } else {
    if (!ChineseDate(value, &choices->date)) {
      *message = std::string(kBadDate) + value + "\n";
      return -1;
    }
  }
  return 1;
}

bool SettlePrintChoices(bool key, const std::string* output,
                        PrintChoices* choices, std::string* message) {
  if (key && choices->teacher) {
    *message = kKeyAndTeacher;
    return false;
  }
  if (output == nullptr) return true;
  // Tested before the name can set docx, so only an explicit --docx can clash with a PDF name.
  if (choices->docx && EndsInAnyCase(*output, kPdfSuffix)) {
    *message = std::string(kDocxAndPdfName) + *output + "\n";
    return false;
  }
  // Only ever turns docx on: --docx with a name of some other ending remains a Word file.
  if (DocxWriter::IsDocxName(*output)) choices->docx = true;
  return true;
}

PrintEdition EditionOf(bool key, const PrintChoices& choices) {
  if (key) return PrintEdition::kKey;
  return choices.teacher ? PrintEdition::kTeacher : PrintEdition::kPupil;
}

std::string DefaultOutputName(std::string_view stamp, bool key,
                              const PrintChoices& choices) {
  const PrintEdition edition = EditionOf(key, choices);
  if (choices.docx) return DocxWriter::DefaultName(stamp, edition);
  // For the teacher's edition, 20261222_024024 becomes 20261222_024024-teacher.pdf.
  std::string name(stamp);
  if (edition == PrintEdition::kKey) name += kKeySuffix;
  if (edition == PrintEdition::kTeacher) name += kTeacherSuffix;
  return name + std::string(kPdfSuffix);
}

std::string VersionShown(
    const PaperDesign& design,
    const std::function<std::vector<PaperDesign>()>& other_designs) {
  if (design.version_count > 0) {
    return design.version_count > 1 ? design.version : "";
  }
  if (design.version != kFirstVersion) return design.version;
  for (const PaperDesign& other : other_designs()) {
    if (other.title == design.title && other.seed == design.seed &&
        other.version != design.version) {
      return design.version;
    }
  }
  return "";
}

LaidOutPaper LayOutPaper(
    const std::string& stamp, const std::vector<std::string>& questions,
    std::string_view paper_file, bool key, const PrintChoices& choices,
    const std::function<std::vector<PaperDesign>()>& other_designs) {
  const PaperOutline outline = PaperFormat::ReadOutline(paper_file);
  LaidOutPaper paper;
  paper.stamp = stamp;
  paper.level_name = PaperIndex::LevelOf(questions);
  if (outline.design.has_value()) {
    const PaperDesign& design = *outline.design;
    paper.title = design.title;
    const DifficultyLevel* level = FindLevelByCode(design.level);
    if (level != nullptr) paper.level_name = level->name;
    paper.layout = design.layout;
    paper.paper = design.paper;
    paper.school = design.school;
    paper.grade = design.grade;
    paper.version = VersionShown(design, other_designs);
    paper.class_name = design.class_name;
    paper.pupil_number = design.pupil_number;
    paper.pupil_name = design.pupil_name;
    if (!design.set_id.empty() && !design.pupil_number.empty()) {
      paper.serial = design.set_id + "-" + design.pupil_number;
    }
    if (design.minutes.has_value() && *design.minutes > 0) {
      paper.minutes = design.minutes;
    }
  }
  if (choices.layout.has_value()) paper.layout = choices.layout;
  if (choices.paper.has_value()) paper.paper = *choices.paper;
  // A drill card is used on days of its own: without a date chosen it has
  // the pupil write one in, rather than print the day it was made.
  if (!choices.date.empty()) {
    paper.date = choices.date;
  } else if (paper.layout != PaperLayout::kDrill) {
    paper.date = DateOfStamp(stamp);
  }
  paper.edition = EditionOf(key, choices);
  paper.sections = SectionsOf(outline, questions);
  // The pupils' paper shows no answer but leaves the room each takes in the
  // teacher's edition, so that the two editions match.
  for (LaidOutSection& section : paper.sections) {
    for (LaidOutQuestion& question : section.questions) {
      question.answer = AnswerEvaluator::AnswerText(question.text);
    }
  }
  return paper;
}
