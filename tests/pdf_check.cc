/*
 * Runs the poppler command-line tools on a PDF and parses their standard output into page counts,
 * pixel buffers and word boxes. Every query starts a new process through Run, which turns a failed
 * exit into an empty string. The parsers rely on that: empty text gives a page count of -1, a
 * refused image or an empty word list. InOrder starts no process and only searches text already
 * fetched.
 */
#include "pdf_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include "test_support.h"

namespace pdf_check {
namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;

// A caller cannot tell a failed tool from one that printed nothing. Relative paths resolve against
// the current directory.
std::string Run(std::vector<std::string> argv) {
  const ProcessResult result = RunProcess(argv, "", ".");
  return result.exit_code == 0 ? result.out : "";
}

// Only spaces are merged and line breaks stay, so "a   b\n  c" becomes "a b\n c".
std::string Squeeze(const std::string& text) {
  std::string squeezed;
  for (char c : text) {
    if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed += c;
  }
  return squeezed;
}

}  // namespace

namespace {

// Reads a binary PNM of `magic` ("P5" grey, "P6" colour) with `channels`
// bytes per pixel.
bool ReadPnm(const std::string& image, const char* magic, int channels,
             int* width, int* height, std::vector<unsigned char>* pixels) {
  std::istringstream header(image);
  std::string found;
  int max_value = 0;
  header >> found >> *width >> *height >> max_value;
  if (found != magic || max_value != 255 || *width <= 0 || *height <= 0) {
    return false;
  }
  // Extraction stops right after the last digit of the maximum value, and one more byte skips the
  // single blank. For "P5\n595 842\n255\n" tellg gives 14 and the pixels start at 15.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const auto size = static_cast<std::size_t>(*width) *
                    static_cast<std::size_t>(*height) *
                    static_cast<std::size_t>(channels);
  // The exact match refuses both a truncated image and trailing bytes, so pixels always holds
  // width * height * channels bytes on success.
  if (image.size() != start + size) return false;
  pixels->assign(image.begin() + static_cast<long>(start), image.end());
  return true;
}

// The value of attribute `name` in the element text `element`, or -1.
double Attribute(const std::string& element, const std::string& name) {
  // The leading blank keeps `name` from matching the tail of a longer attribute name. The 3 added
  // below covers that blank, the equals sign and the opening quote.
  const std::size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return -1;
  return std::atof(element.c_str() + at + name.size() + 3);
}

// `text` with the XML escapes pdftotext writes undone.
std::string Unescape(std::string text) {
  // The ampersand must come last: "&amp;lt;" then ends as the literal "&lt;" and is not unescaped
  // twice.
  for (const auto& [escaped, plain] :
       {std::pair<std::string, std::string>{"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&apos;", "'"},
        {"&amp;", "&"}}) {
    for (std::size_t at = text.find(escaped); at != std::string::npos;
         at = text.find(escaped, at + plain.size())) {
      text.replace(at, escaped.size(), plain);
    }
  }
  return text;
}

}  // namespace

std::string Info(const std::string& pdf_path) {
  return Run({"/usr/bin/pdfinfo", pdf_path});
}

int PageCount(const std::string& pdf_path) {
  std::istringstream info(Info(pdf_path));
  for (std::string line; std::getline(info, line);) {
    // atoi skips the padding between the label and the number.
    if (line.starts_with("Pages:")) return std::atoi(line.c_str() + 6);
  }
  return -1;
}

std::string Fonts(const std::string& pdf_path) {
  return Run({"/usr/bin/pdffonts", pdf_path});
}

std::string Text(const std::string& pdf_path, int first, int last) {
  std::vector<std::string> argv = {"/usr/bin/pdftotext", "-layout", "-f",
                                   std::to_string(first)};
  if (last > 0) {
    argv.push_back("-l");
    argv.push_back(std::to_string(last));
  }
  argv.push_back(pdf_path);
  // The dash sends the text to standard output, where Run collects it, instead of to a file.
  argv.push_back("-");
  return Squeeze(Run(argv));
}

bool Render(const std::string& pdf_path, int page, GreyPage* grey) {
  // First and last page are the same, so the output holds the one image ReadPnm accepts.
  const std::string image =
      Run({"/usr/bin/pdftoppm", "-gray", "-r", "72", "-f", std::to_string(page),
           "-l", std::to_string(page), pdf_path});
  // A binary PGM: "P5", width, height, maximum value, one blank, the pixels.
  return ReadPnm(image, "P5", 1, &grey->width, &grey->height, &grey->pixels);
}

bool RenderColour(const std::string& pdf_path, int page, ColourPage* colour) {
  const std::string image =
      Run({"/usr/bin/pdftoppm", "-r", "72", "-f", std::to_string(page), "-l",
           std::to_string(page), pdf_path});
  return ReadPnm(image, "P6", 3, &colour->width, &colour->height,
                 &colour->pixels);
}

std::vector<Word> Words(const std::string& pdf_path) {
  const std::string html = Run({"/usr/bin/pdftotext", "-bbox", pdf_path, "-"});
  std::vector<Word> words;
  int page = 0;
  for (std::size_t at = html.find('<'); at != std::string::npos;
       at = html.find('<', at + 1)) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    const std::string element = html.substr(at, end + 1 - at);
    // Page tags precede their words, so counting them numbers the pages from 1.
    if (element.starts_with("<page ")) ++page;
    if (!element.starts_with("<word ")) continue;
    const std::size_t close = html.find("</word>", end);
    if (close == std::string::npos) break;
    words.push_back({page, Attribute(element, "xMin"),
                     Attribute(element, "yMin"), Attribute(element, "xMax"),
                     Attribute(element, "yMax"),
                     Unescape(html.substr(end + 1, close - end - 1))});
    // The search resumes after the word's closing tag begins, past its text.
    at = close;
  }
  return words;
}

bool InOrder(const std::string& haystack,
             const std::vector<std::string>& needles, std::string* missing) {
  std::size_t from = 0;
  for (const std::string& needle : needles) {
    const std::size_t at = haystack.find(needle, from);
    if (at == std::string::npos) {
      *missing = needle;
      return false;
    }
    // Continuing behind the match stops needles from sharing characters: {"1", "1"} needs two
    // separate ones.
    from = at + needle.size();
  }
  return true;
}

}  // namespace pdf_check
