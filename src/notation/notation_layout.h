#ifndef NOTATION_NOTATION_LAYOUT_H_
#define NOTATION_NOTATION_LAYOUT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notation/question_tree.h"
#include "notation/school_notation.h"

struct NotationItem;

// A row of school notation: items set one after the other on one line.
using NotationRow = std::vector<NotationItem>;

// One item of a row of school notation, and the rows it holds: what a
// school paper prints, with nothing yet of a font, a page or a format. The
// PDF typesetter, the Word writer and the web pages each set these items.
struct NotationItem {
  enum class Kind {
    kText,         // text on the baseline: "12 × ", "sin ", "30°", "π"
    kFraction,     // rows[0] stacked over rows[1]
    kRadical,      // √ over rows[0]; ∛ when `text`, its degree, is "3"
    kSuperscript,  // rows[0], the base, and rows[1] raised after it
    kSubscript,    // rows[0], the base, and rows[1] lowered after it: log₂
    // rows[0] in brackets, which grow with it: round ones, or as school
    // nests them, [ ] around round ones and { } around [ ]; `text` is
    // "[" or "{" for those, empty for round ones (see BracketSigns).
    kBrackets,
    kAbs,  // rows[0] between the bars of an absolute value
    // A bracket blank: the □ of an unknown, each ? of a remainder; `text`
    // is that mark as written, rows[0] (when there is a row) the answer.
    kBox,
    // The line a pupil writes on; `text` names the unknown asked for
    // before it ("x" of "x = ____"), empty after a result's " = ";
    // rows[0] (when there is a row) the answer.
    kLine,
  };
  enum class Style {
    kPlain,     // upright: digits, signs, names of functions, π
    kVariable,  // the unknown x, set in italics
  };

  Kind kind = Kind::kText;
  Style style = Style::kPlain;  // of kText
  std::string text;             // UTF-8; what the kind above says
  std::vector<NotationRow> rows;
  friend bool operator==(const NotationItem&, const NotationItem&) = default;
};

// Sets questions and answers in the notation of a Chinese school paper:
// × and ÷ for * and /, the minus sign − (U+2212), a negative number after
// an operator bracketed as written, fractions and mixed numbers stacked,
// exponents raised (brackets around an exponent dropped, around a base
// that is a fraction, root or logarithm added), √ and ∛ over their
// radicands, |−5| for abs, π for pi, sin 30° and cos(−60°), sin²30° for a
// power of sin, log₂8 and lg 100, a coefficient written against what it
// multiplies (2√3, 3x), and × dropped before x or a bracket that holds x
// where the factor before it is a number, fraction, x, bracket or power
// (3(x − 2), 2x; but 3 × 4, 3 × (−2), x × 2). Pure functions of their
// arguments, safe from any thread; they never fail: text that is no
// question of the notation is set as the flat runs of SchoolNotation,
// which pass what they do not recognise through as written.
class NotationLayout {
 public:
  // The row of the question `text` as a paper prints it, asked parts
  // included but for a result's closing " = ?": "□ + 5 = 12" with the □ a
  // kBox, "17 / 5 = ?……?" with each ? a kBox, an equation with both sides.
  static NotationRow OfQuestion(std::string_view text);
  // The same for a question already read.
  static NotationRow OfTree(const QuestionTree& tree);
  // The row of flat runs: a superscript raised on the word before it, a
  // radicand under its radical sign.
  static NotationRow OfRuns(const std::vector<NotationRun>& runs);

  // The row of `answer`, an answer text such as "-√3/2 ≈ -0.87",
  // "x = 5/3" or "3……2": words between blanks, each a/b (a whole number,
  // a root or a number before a root, b a whole number) stacked with its
  // sign on the line, every - the minus sign, the digits after √ or ∛ its
  // radicand, x the unknown. With `mixed_numbers` an improper fraction of
  // whole numbers is followed by " = " and its mixed number (7/2 = 3½).
  static NotationRow OfAnswer(std::string_view answer, bool mixed_numbers);

  // Appends `text` in `style` to `row`, joined to its last item when that
  // is text of the same style.
  static void AddText(NotationRow& row, std::string_view text,
                      NotationItem::Style style = NotationItem::Style::kPlain);
  // True when `row`, at any depth, holds a stacked fraction: brackets and
  // radicals around it grow.
  static bool Stacks(const NotationRow& row);
  // True when `row` holds text only.
  static bool IsFlat(const NotationRow& row);
  // The opening and closing signs of `item`, a kBrackets: "(" and ")",
  // "[" and "]", or "{" and "}".
  static std::pair<std::string_view, std::string_view> BracketSigns(
      const NotationItem& item);

 private:
  NotationLayout() = delete;
  NotationLayout(const NotationLayout&) = delete;
  NotationLayout& operator=(const NotationLayout&) = delete;
};

#endif  // NOTATION_NOTATION_LAYOUT_H_
