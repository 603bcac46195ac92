#ifndef CLASSES_ROSTER_READER_H_
#define CLASSES_ROSTER_READER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "classes/class_store.h"

// Reads a school's roster: a table whose header row names the columns 学号
// and 姓名 (in either order, among any others, which are ignored), one
// pupil per later row. Takes CSV in UTF-8 (with or without a byte order
// mark; quoted fields as spreadsheet programs write them) or an XLSX
// workbook (its first sheet; shared, inline and number cells). Blank rows
// are skipped; white space around a cell is dropped.
//
// Promise: a roster is taken whole or refused whole, with the row (as the
// spreadsheet numbers it) and the reason: not a table (no such header, not
// CSV nor XLSX, not UTF-8 — GBK is told to be saved as UTF-8), an empty
// 学号 or 姓名, a 学号 twice, a character that cannot be seen or misleads
// (controls, line breaks, direction controls, invisible characters) or
// "=" (which a paper's header cannot hold), a
// file larger than kMaxBytes or with more than kMaxPupils pupils.
// Holds no state.
class RosterReader {
 public:
  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxPupils = 1000;
  // The longest 学号 and 姓名, in characters.
  static constexpr std::size_t kMaxFieldCharacters = 64;

  // Reads `content`, the bytes of a roster file, taking it as XLSX when it
  // is a zip archive and as CSV otherwise. On success stores the pupils in
  // the order of their rows; on failure leaves *pupils empty and stores
  // the reason (Chinese, without a line end) in *error.
  static bool Read(std::string_view content,
                   std::vector<ClassStore::Pupil>* pupils, std::string* error);

 private:
  RosterReader() = delete;
  RosterReader(const RosterReader&) = delete;
  RosterReader& operator=(const RosterReader&) = delete;
};

#endif  // CLASSES_ROSTER_READER_H_
