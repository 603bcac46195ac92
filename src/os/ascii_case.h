#ifndef OS_ASCII_CASE_H_
#define OS_ASCII_CASE_H_

#include <algorithm>
#include <string_view>

// Whether `name` ends in `suffix` (lower-case ASCII) with its ASCII letters
// in any case: "Card.DOCX" ends in ".docx". Other bytes compare as they are.
inline bool EndsInAnyCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

#endif  // OS_ASCII_CASE_H_
