#ifndef PRINT_DOCX_WRITER_H_
#define PRINT_DOCX_WRITER_H_

#include <string>
#include <string_view>
#include <vector>

#include "print/laid_out_paper.h"

// Writes a laid-out paper as an Office Open XML document (.docx) for a
// teacher to edit in Word, WPS or LibreOffice: the same content as the
// printed edition, questions as native Word equations, drill columns and
// the score table as tables, section heads as headings, A4 or A3 page
// set-up, Chinese in Noto Serif CJK SC named with 宋体 (SimSun) as its
// fallback and digits and letters in Times New Roman, as Word papers of
// Chinese schools have them, beside which equations stand at the size of
// the text in Word and LibreOffice alike. The package is made with libzip
// and every XML part with libxml2's writer.
// Holds no state; writes no file.
class DocxWriter {
 public:
  // Stores the whole .docx file of `paper` in *docx. False with a message
  // (Chinese, one line without its line feed, as PaperPrinter::Print gives)
  // in *error when libxml2 or libzip fails; *docx is then left as it was.
  static bool Write(const LaidOutPaper& paper, std::string* docx,
                    std::string* error);
  // As Write, for `papers` one after another in one file, each starting on
  // a new page; false with *error also when there is none.
  static bool WriteAll(const std::vector<LaidOutPaper>& papers,
                       std::string* docx, std::string* error);

  // True when an output name asks for a Word file: it ends in ".docx" (in
  // any case).
  static bool IsDocxName(std::string_view output);

  // The default name of the Word file of the paper `stamp` in `edition`:
  // "<stamp>.docx", "<stamp>-key.docx" or "<stamp>-teacher.docx".
  static std::string DefaultName(std::string_view stamp, PrintEdition edition);

 private:
  DocxWriter() = delete;
  DocxWriter(const DocxWriter&) = delete;
  DocxWriter& operator=(const DocxWriter&) = delete;
};

#endif  // PRINT_DOCX_WRITER_H_
