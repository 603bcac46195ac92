// The floor for timing a whole run of varneth-papers print: a program that
// loads Cairo, Pango and the font and writes a one-line PDF to standard
// output.

#include <cstdio>

#include "one_line_pdf.h"

int main() {
  const std::string pdf = OneLinePdf();
  if (pdf.empty()) return 1;
  return std::fwrite(pdf.data(), 1, pdf.size(), stdout) == pdf.size() ? 0 : 1;
}
