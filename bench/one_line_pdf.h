#ifndef ONE_LINE_PDF_H_
#define ONE_LINE_PDF_H_

#include <string>

// The floor of printing: Cairo and Pango lay out one line of text in the
// font papers are set in and write it as a one-page A4 PDF, which embeds the
// font's subset. Returns the PDF's bytes; empty on failure.
std::string OneLinePdf();

#endif  // ONE_LINE_PDF_H_
