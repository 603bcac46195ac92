#ifndef CLASSES_STATISTICS_EXPORT_H_
#define CLASSES_STATISTICS_EXPORT_H_

#include <string>

#include "classes/set_statistics.h"
#include "os/env.h"

// The statistics of a class set as files for the school: an XLSX workbook
// of three sheets (学生: 学号, 姓名, 得分, 满分 and 1 or 0 per question; 题组:
// each section's questions answered, answered right and correct rate; 错题:
// every question missed, with how many had it and missed it), or the
// pupils' sheet alone as CSV in UTF-8 with a byte order mark, as
// spreadsheet programs in China expect. The numbers are those of
// SetStatistics, so that the files agree with the text report. Holds no
// state.
class StatisticsExport {
 public:
  // The pupils' sheet as CSV text (fields quoted where they must be, lines
  // ending in CRLF).
  static std::string Csv(const SetStatistics& stats);

  // Writes the workbook to `path`, replacing what is there only when the
  // whole workbook was made. False with the reason in *error.
  static bool WriteXlsx(const SetStatistics& stats, const std::string& path,
                        std::string* error);

  // How an export replaces the file at its path: atomically, whole or not
  // at all.
  static Env::WriteOptions ReplaceOptions();

 private:
  StatisticsExport() = delete;
  StatisticsExport(const StatisticsExport&) = delete;
  StatisticsExport& operator=(const StatisticsExport&) = delete;
};

#endif  // CLASSES_STATISTICS_EXPORT_H_
