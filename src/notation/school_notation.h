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

// Turns the programmer notation of saved papers and their answers into the
// notation of a school paper: × and ÷ for * and /, the minus sign − (U+2212)
// for - , 5² for 5^2, √42 with 42 marked as the radicand for sqrt(42), and
// sin 30° for sin(30°). Pure functions of their argument: no state, no
// failure. Text they do not recognise passes through unchanged, so a line that
// is no question of the paper grammar still prints as written.
class SchoolNotation {
 public:
  // The runs of `question`, a question text such as "12 * sqrt(42) = ?",
  // without its closing " = ?" (the printer sets " = " and the space to
  // write). Adjacent runs of the same style are merged.
  static std::vector<NotationRun> FromQuestion(std::string_view question);

  // The runs of `answer`, an answer text such as "-1 + √3/2 ≈ -0.13": every
  // - becomes −, the digits after √ are the radicand, and / stays the
  // fraction slash.
  static std::vector<NotationRun> FromAnswer(std::string_view answer);

 private:
  SchoolNotation() = delete;
  SchoolNotation(const SchoolNotation&) = delete;
  SchoolNotation& operator=(const SchoolNotation&) = delete;
};

#endif  // NOTATION_SCHOOL_NOTATION_H_
