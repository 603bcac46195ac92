#include "pdf_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "test_support.h"

namespace pdf_check {
namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;

std::string Run(std::vector<std::string> argv) {
  const ProcessResult result = RunProcess(argv, "", ".");
  return result.exit_code == 0 ? result.out : "";
}

std::string Squeeze(const std::string& text) {
  std::string squeezed;
  for (char c : text) {
    if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed += c;
  }
  return squeezed;
}

}  // namespace

std::string Info(const std::string& pdf_path) {
  return Run({"/usr/bin/pdfinfo", pdf_path});
}

int PageCount(const std::string& pdf_path) {
  std::istringstream info(Info(pdf_path));
  for (std::string line; std::getline(info, line);) {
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
  argv.push_back("-");
  return Squeeze(Run(argv));
}

bool Render(const std::string& pdf_path, int page, GreyPage* grey) {
  const std::string image =
      Run({"/usr/bin/pdftoppm", "-gray", "-r", "72", "-f", std::to_string(page),
           "-l", std::to_string(page), pdf_path});
  // A binary PGM: "P5", width, height, maximum value, one blank, the pixels.
  std::istringstream header(image);
  std::string magic;
  int max_value = 0;
  header >> magic >> grey->width >> grey->height >> max_value;
  if (magic != "P5" || max_value != 255 || grey->width <= 0 ||
      grey->height <= 0) {
    return false;
  }
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const auto size = static_cast<std::size_t>(grey->width) *
                    static_cast<std::size_t>(grey->height);
  if (image.size() != start + size) return false;
  grey->pixels.assign(image.begin() + static_cast<long>(start), image.end());
  return true;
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
    from = at + needle.size();
  }
  return true;
}

}  // namespace pdf_check
