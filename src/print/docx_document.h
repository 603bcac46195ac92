#ifndef PRINT_DOCX_DOCUMENT_H_
#define PRINT_DOCX_DOCUMENT_H_

#include <string>
#include <vector>

#include "print/laid_out_paper.h"

// The main part of a Word file, word/document.xml, for one laid-out paper,
// made for a teacher to edit: the title (with the full marks on an exam and
// the edition), the pupil's line and the paper's facts, on an exam the
// score table as a real table, each section head as a Heading 1 paragraph,
// each question as native Word equations (m:oMath) with its blank or its
// answer (plain text where it has no fraction or root, so that the
// teacher's red shows in every editor), a drill card's questions in the
// columns of a real table, and the page set-up (A4 portrait, or A3
// landscape in two columns) with margins of 20 mm. The 密封线 is left out.
// Holds no state.
// The size of the Title style, in half points; a title too long for its
// line is set smaller.
inline constexpr int kTitleHalfPoints = 40;

class DocxDocument {
 public:
  // Stores the XML of the part in *xml. False when libxml2 fails.
  static bool Write(const LaidOutPaper& paper, std::string* xml);
  // As Write, for `papers` one after another, each in a section of its own
  // that starts on a new page. REQUIRES: papers not empty.
  static bool WriteAll(const std::vector<LaidOutPaper>& papers,
                       std::string* xml);

 private:
  DocxDocument() = delete;
  DocxDocument(const DocxDocument&) = delete;
  DocxDocument& operator=(const DocxDocument&) = delete;
};

#endif  // PRINT_DOCX_DOCUMENT_H_
