#ifndef PRINT_OMML_WRITER_H_
#define PRINT_OMML_WRITER_H_

#include <vector>

#include "notation/school_notation.h"
#include "print/school_typography.h"
#include "print/xml_writer.h"

// Writes school notation as Office Math (OMML), the native equations of
// Word: √ as m:rad with its bar over the whole radicand, a square as m:sSup
// on its base, a stacked fraction as m:f, everything else (digits, × ÷ −,
// brackets, sin 30°) as math text. Holds no state.
class OmmlWriter {
 public:
  // One m:oMath holding `runs`; nothing for no runs.
  static void WriteRuns(XmlWriter& xml, const std::vector<NotationRun>& runs);
  // One m:oMath holding the terms of an answer, fractions stacked, in the
  // colour `color` ("C00000"; nullptr: the text's own).
  static void WriteAnswer(XmlWriter& xml, const std::vector<AnswerPart>& parts,
                          const char* color = nullptr);

 private:
  OmmlWriter() = delete;
  OmmlWriter(const OmmlWriter&) = delete;
  OmmlWriter& operator=(const OmmlWriter&) = delete;
};

#endif  // PRINT_OMML_WRITER_H_
