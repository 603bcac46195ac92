#ifndef PDF_CHECK_H_
#define PDF_CHECK_H_

#include <string>
#include <vector>

// Looks into a PDF file through poppler-utils, as a reader of the file would
// see it: its page size and count, its fonts, its text and its rendering.
namespace pdf_check {

// The output of pdfinfo for `pdf_path`; empty when pdfinfo fails.
std::string Info(const std::string& pdf_path);
// The number of pages that pdfinfo reports; -1 when it fails.
int PageCount(const std::string& pdf_path);
// The output of pdffonts; empty when it fails.
std::string Fonts(const std::string& pdf_path);
// The text of pages `first` to `last` (0: to the end) as pdftotext -layout
// gives it, with every run of blanks squeezed to one; empty on failure.
std::string Text(const std::string& pdf_path, int first = 1, int last = 0);

// A page rendered in grey at 72 dots per inch, one byte per point.
struct GreyPage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // row by row, 255 is white
};
// Renders page `page` with pdftoppm; false when it fails or its output is no
// grey image.
bool Render(const std::string& pdf_path, int page, GreyPage* grey);

// A colour page rendered at 72 dots per inch, three bytes (red, green,
// blue) per point.
struct ColourPage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // row by row
};
// Renders page `page` in colour with pdftoppm; false when it fails.
bool RenderColour(const std::string& pdf_path, int page, ColourPage* colour);

// One word as pdftotext -bbox places it, in points from the page's top left
// corner (its box is the font's, for the word's whole line height).
struct Word {
  int page = 0;  // from 1
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  std::string text;
};
// Every word of every page of `pdf_path`, page by page in reading order;
// empty when pdftotext fails.
std::vector<Word> Words(const std::string& pdf_path);

// True when `needles` occur in `haystack` one after the other, in this
// order; else false, naming the first one missing in `missing`.
bool InOrder(const std::string& haystack,
             const std::vector<std::string>& needles, std::string* missing);

}  // namespace pdf_check

#endif  // PDF_CHECK_H_
