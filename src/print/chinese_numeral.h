#ifndef PRINT_CHINESE_NUMERAL_H_
#define PRINT_CHINESE_NUMERAL_H_

#include <string>

// The Chinese numeral that counts sections on a paper: 一 for 1, 十 for 10,
// 十一, 二十, 九十九; numbers outside 1..99 in digits.
std::string ChineseNumeral(int number);

#endif  // PRINT_CHINESE_NUMERAL_H_
