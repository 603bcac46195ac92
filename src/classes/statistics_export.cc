#include "classes/statistics_export.h"

#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <string_view>
#include <vector>

#include "os/env.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr const char* kPupilSheet = "学生";
constexpr const char* kSectionSheet = "题组";
constexpr const char* kQuestionSheet = "错题";

// A pupil's cells: text, or a number when `is_number`.
struct Cell {
  std::string text;
  bool is_number = false;
  double number = 0;
};

Cell Text(std::string text) { return {std::move(text), false, 0}; }
Cell Number(double value) {
  return {std::to_string(static_cast<long long>(value)), true, value};
}

// The pupils' sheet, header first: the one table both files write.
std::vector<std::vector<Cell>> PupilTable(const SetStatistics& stats) {
  std::vector<std::vector<Cell>> table;
  std::vector<Cell> header = {Text("学号"), Text("姓名"), Text("得分"),
                              Text("满分")};
  for (int q = 1; q <= stats.question_count(); ++q) {
    header.push_back(Text("第" + std::to_string(q) + "题"));
  }
  table.push_back(std::move(header));
  for (const SetStatistics::PupilRow& pupil : stats.pupils()) {
    std::vector<Cell> row = {Text(pupil.number), Text(pupil.name)};
    switch (pupil.state) {
      case SetStatistics::State::kMarked:
        row.push_back(Number(pupil.score));
        break;
      case SetStatistics::State::kAbsent:
        row.push_back(Text("缺考"));
        break;
      case SetStatistics::State::kUnmarked:
        row.push_back(Text("未批改"));
        break;
    }
    row.push_back(Number(pupil.full));
    for (bool right : pupil.right) row.push_back(Number(right ? 1 : 0));
    table.push_back(std::move(row));
  }
  return table;
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Removes the file it names on destruction.
class TemporaryFile {
 public:
  TemporaryFile() {
    const char* dir = getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir ? dir : "/tmp") +
                          "/varneth-export-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
      close(fd);
      path_ = pattern;
    }
  }
  ~TemporaryFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

void WriteCell(lxw_worksheet* sheet, int row, int column, const Cell& cell) {
  if (cell.is_number) {
    worksheet_write_number(sheet, row, column, cell.number, nullptr);
  } else {
    worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr);
  }
}

}  // namespace

Env::WriteOptions StatisticsExport::ReplaceOptions() {
  Env::WriteOptions options;
  options.replace = true;
  return options;
}

std::string StatisticsExport::Csv(const SetStatistics& stats) {
  std::string out(kUtf8Bom);
  for (const std::vector<Cell>& row : PupilTable(stats)) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) out += ',';
      out += CsvField(row[i].text);
    }
    out += "\r\n";
  }
  return out;
}

bool StatisticsExport::WriteXlsx(const SetStatistics& stats,
                                 const std::string& path, std::string* error) {
  TemporaryFile scratch;
  if (scratch.path().empty()) {
    *error = "无法建立临时文件，未导出";
    return false;
  }
  lxw_workbook* workbook = workbook_new(scratch.path().c_str());
  if (workbook == nullptr) {
    *error = "无法建立工作簿，未导出";
    return false;
  }
  lxw_worksheet* pupils = workbook_add_worksheet(workbook, kPupilSheet);
  const std::vector<std::vector<Cell>> table = PupilTable(stats);
  for (std::size_t r = 0; r < table.size(); ++r) {
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      WriteCell(pupils, static_cast<int>(r), static_cast<int>(c), table[r][c]);
    }
  }
  lxw_format* percent = workbook_add_format(workbook);
  format_set_num_format(percent, "0.0%");
  lxw_worksheet* sections = workbook_add_worksheet(workbook, kSectionSheet);
  const char* section_header[] = {"题组", "答题数", "答对数", "正确率"};
  for (int c = 0; c < 4; ++c) {
    worksheet_write_string(sections, 0, c, section_header[c], nullptr);
  }
  for (std::size_t s = 0; s < stats.sections().size(); ++s) {
    const SetStatistics::SectionRow& row = stats.sections()[s];
    const int r = static_cast<int>(s) + 1;
    worksheet_write_string(sections, r, 0, row.heading.c_str(), nullptr);
    worksheet_write_number(sections, r, 1, row.answered, nullptr);
    worksheet_write_number(sections, r, 2, row.right, nullptr);
    worksheet_write_number(sections, r, 3, row.Rate(), percent);
  }
  lxw_worksheet* questions = workbook_add_worksheet(workbook, kQuestionSheet);
  const char* question_header[] = {"题目", "做过的人数", "做错的人数"};
  for (int c = 0; c < 3; ++c) {
    worksheet_write_string(questions, 0, c, question_header[c], nullptr);
  }
  for (std::size_t q = 0; q < stats.missed_questions().size(); ++q) {
    const SetStatistics::QuestionRow& row = stats.missed_questions()[q];
    const int r = static_cast<int>(q) + 1;
    worksheet_write_string(questions, r, 0, row.text.c_str(), nullptr);
    worksheet_write_number(questions, r, 1, row.had, nullptr);
    worksheet_write_number(questions, r, 2, row.missed, nullptr);
  }
  const lxw_error closed = workbook_close(workbook);
  if (closed != LXW_NO_ERROR) {
    *error = std::string("无法写出工作簿: ") + lxw_strerror(closed);
    return false;
  }
  std::string content;
  Env::Error env_error;
  if (!Env::Default()->ReadFile(scratch.path(), &content, &env_error) ||
      !Env::Default()->WriteFileAtomically(path, content, ReplaceOptions(),
                                           &env_error)) {
    *error = env_error.message;
    return false;
  }
  return true;
}
