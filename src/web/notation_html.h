#ifndef WEB_NOTATION_HTML_H_
#define WEB_NOTATION_HTML_H_

#include <string>

#include "notation/notation_layout.h"

// Rows of school notation as HTML for the pages of a paper, styled by the
// style sheet's classes: a stacked fraction as span.frac holding span.num
// over span.den, √ and ∛ (its degree in span.degree) before
// span.radicand, whose top border is the bar, exponents in <sup> and a
// logarithm's base in <sub> after their base, x as <var>, brackets and
// bars around a stacked fraction grown (span.tall), a blank as the mark it
// has in the question (□, ?) or as span.box around its answer, a line
// blank as span.blank. Every text is escaped, so a line of any bytes a paper
// file holds is never markup. Holds no state.
class NotationHtml {
 public:
  // The HTML of `row`, to stand inside an element of class "math".
  static std::string Of(const NotationRow& row);

 private:
  NotationHtml() = delete;
  NotationHtml(const NotationHtml&) = delete;
  NotationHtml& operator=(const NotationHtml&) = delete;
};

#endif  // WEB_NOTATION_HTML_H_
