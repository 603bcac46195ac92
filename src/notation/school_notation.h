#ifndef NOTATION_SCHOOL_NOTATION_H_
#define NOTATION_SCHOOL_NOTATION_H_

#include <string>
#include <string_view>
#include <vector>

// One piece of text in school notation and how it is set.
struct NotationRun {
  enum class Style {
    kPlain,        // set on the baseline
    kSuperscript,  // raised and smaller: the 2 of 5²
    kRadicand,     // under the bar of the radical sign before it
  };

  Style style = Style::kPlain;
  std::string text;  // UTF-8

  bool operator==(const NotationRun&) const = default;
};

// Reads a line of a saved paper that is no question of the notation (one
// QuestionReader refuses: edited by hand, too long, of bytes that are no
// UTF-8) into flat runs of school notation, which NotationLayout sets: ×
// and ÷ for * and /, the minus sign − (U+2212) for - , 5² for 5^2, √42 with
// 42 marked as the radicand for sqrt(42), and sin 30° for sin(30°). A pure
// function of its argument: no state, no failure. Text it does not
// recognise passes through unchanged, so such a line still prints as
// written.
class SchoolNotation {
 public:
  // The runs of `question`, a question text such as "12 * sqrt(42) = ?",
  // without its closing " = ?" (the printer sets " = " and the space to
  // write). Adjacent runs of the same style are merged.
  static std::vector<NotationRun> FromQuestion(std::string_view question);

 private:
  SchoolNotation() = delete;
  SchoolNotation(const SchoolNotation&) = delete;
  SchoolNotation& operator=(const SchoolNotation&) = delete;
};

#endif  // NOTATION_SCHOOL_NOTATION_H_
