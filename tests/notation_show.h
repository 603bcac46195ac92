#ifndef NOTATION_SHOW_H_
#define NOTATION_SHOW_H_

#include <string>
#include <vector>

#include "notation/notation_layout.h"

// Rows of school notation written out compactly, so that tests compare a
// whole layout in one string.
namespace notation_show {

// `row` with every item visible: text as it is, x (the unknown, in
// italics) as {x}, frac[numerator|denominator], √[...] and ∛[...],
// sup[base|exponent], sub[base|subscript], (...) for brackets, |...| for
// an absolute value, a bracket blank as [its answer] or [its mark], a
// line blank as [its answer] or [____] after "{x} = " where it names one.
std::string Dump(const NotationRow& row);

// The text a reader of `row` sees on its line, exponents and subscripts
// left out when `scripts` is false (a PDF's text puts them elsewhere):
// "12 × √42 − 5 ÷ tan 30°" of "12 * sqrt(42) - 5^2 / tan(30°)"; a blank
// shows its answer, when it has one.
std::string Text(const NotationRow& row, bool scripts = true);

// The texts of `row` between its blanks, those that are not empty.
std::vector<std::string> TextsBetweenBlanks(const NotationRow& row,
                                            bool scripts = true);

// For each text of TextsBetweenBlanks(row): an ECMAScript pattern that
// matches it with its blanks left out and each exponent or subscript
// either on the line or not (a PDF's text puts a raised 2 on a line of its
// own or beside its base, by the fonts it was set in): "√16+3(?:2)?=" for
// the text of "sqrt(16) + 3^2 = ?" before its blank.
std::vector<std::string> PatternsBetweenBlanks(const NotationRow& row);

}  // namespace notation_show

#endif  // NOTATION_SHOW_H_
