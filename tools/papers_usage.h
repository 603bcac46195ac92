#ifndef PAPERS_USAGE_H_
#define PAPERS_USAGE_H_

#include <string_view>

// What every usage error of varneth-papers ends with, after the one line
// that says what was wrong: how to see the usage text. Shared by the program
// and by the print program it hands its print command to, so that both say
// the same.
inline constexpr std::string_view kPapersUsageHint =
    "用法见 varneth-papers --help\n";

#endif  // PAPERS_USAGE_H_
