#ifndef NOTATION_SCHOOL_SIGNS_H_
#define NOTATION_SCHOOL_SIGNS_H_

#include <string_view>

// The signs a school paper prints where the programmer notation writes
// ASCII, read by every part that sets or draws school notation.
inline constexpr std::string_view kMinusSign = "−";  // U+2212, - of any kind
inline constexpr std::string_view kTimesSign = "×";
inline constexpr std::string_view kDivisionSign = "÷";
inline constexpr std::string_view kRadicalSign = "√";
inline constexpr std::string_view kCubeRootSign = "∛";  // of answer texts
inline constexpr std::string_view kPiSign = "π";

#endif  // NOTATION_SCHOOL_SIGNS_H_
