#ifndef PRINT_OMML_WRITER_H_
#define PRINT_OMML_WRITER_H_

#include "notation/notation_layout.h"
#include "print/xml_writer.h"

// Writes rows of school notation as Office Math (OMML), the native
// equations of Word, at the size of the text around them (no run of an
// equation sets a size of its own): a stacked fraction as m:f, √ as m:rad
// with its degree hidden and ∛ as m:rad with the degree 3, a raised exponent
// as m:sSup on its base, log₂ as m:sSub, an absolute value as m:d between
// bars, brackets as m:d where they hold a stacked fraction and must grow
// with it (else as text), blanks as the text a pupil fills in. Text is math
// text, x in Word's italics; names of functions and π are normal text, which
// Word and LibreOffice both set upright. An equation with coloured parts
// (the teacher's red answers) is written twice, in an mc:AlternateContent
// whose Choice Word and every reader of Office Math take and whose Fallback
// LibreOffice takes: Word reads the colour from the runs' properties,
// LibreOffice from a colour command in the formula, so that the red shows
// in both. Holds no state.
class OmmlWriter {
 public:
  // One m:oMath holding `row` (twice, in an mc:AlternateContent, where it
  // has colour); nothing for an empty row. Its text is in the colour
  // `color` ("C00000"; nullptr: the text's own), the answers in its blanks
  // in `answer_color`. REQUIRES: the document declares the mc: prefix of
  // markup compatibility.
  static void WriteRow(XmlWriter& xml, const NotationRow& row,
                       const char* color = nullptr,
                       const char* answer_color = nullptr);

 private:
  OmmlWriter() = delete;
  OmmlWriter(const OmmlWriter&) = delete;
  OmmlWriter& operator=(const OmmlWriter&) = delete;
};

#endif  // PRINT_OMML_WRITER_H_
