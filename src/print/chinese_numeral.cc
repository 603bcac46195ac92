/*
 * Joins a tens digit, 十 and a ones digit from one lookup table.
 */
#include "print/chinese_numeral.h"

#include <array>
#include <string_view>

std::string ChineseNumeral(int number) {
  static constexpr std::array<std::string_view, 10> kDigits = {
      "", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (number < 1 || number > 99) return std::to_string(number);
  const int tens = number / 10;
  const int ones = number % 10;
  std::string numeral;
  // A single ten gets no digit before it: 15 gives 十五, 45 gives 四十五.
  if (tens > 1) numeral += kDigits[static_cast<std::size_t>(tens)];
  if (tens > 0) numeral += "十";
  numeral += kDigits[static_cast<std::size_t>(ones)];
  return numeral;
}
