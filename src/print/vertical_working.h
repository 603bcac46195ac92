#ifndef PRINT_VERTICAL_WORKING_H_
#define PRINT_VERTICAL_WORKING_H_

#include <string>
#include <string_view>
#include <vector>

// One line of a worked 竖式 on a grid of columns, one character to a
// column, counted from 0 at the left: its digits and, before them, what
// stands to their left (an operator's sign, or a long division's divisor),
// and the rule drawn under it.
struct WorkedRow {
  // '+', '-' or '*' (a sign, which a printer sets in school notation), or
  // a divisor's digits; empty: nothing.
  std::string lead;
  int lead_column = 0;  // of the first character of `lead`
  std::string digits;   // ASCII digits, never empty
  int column = 0;       // of the first digit
  // The rule under the row reaches over the columns rule_from to rule_to;
  // none when rule_to < rule_from.
  int rule_from = 0;
  int rule_to = -1;
  friend bool operator==(const WorkedRow&, const WorkedRow&) = default;
};

// A question of one operator worked out as schools write it in columns.
struct WorkedVertical {
  char op = 0;  // '+', '-', '*' or '/'
  long long left = 0;
  long long right = 0;
  // "623", or for a division with a remainder asked "7……2".
  std::string answer;
  int columns = 0;  // the grid's width: every row lies within it
  std::vector<WorkedRow> rows;
  // A long division (厂字形): the row of the dividend, under the bracket
  // whose roof reaches over the columns bracket_from to bracket_to and
  // whose stroke stands left of bracket_from; -1 for no bracket.
  int bracket_row = -1;
  int bracket_from = 0;
  int bracket_to = -1;
  friend bool operator==(const WorkedVertical&,
                         const WorkedVertical&) = default;
};

// The exact arithmetic of 竖式计算, done once for every printed form (the
// PDF and the Word file draw what it gives). Reads a question of the
// paper's programmer notation, "345 + 278 = ?", "612 / 6 = ?" or
// "44 / 6 = ?……?", and works it out digit by digit:
// - + and −: both numbers right-aligned, the sign left of the lower one,
//   a rule under it and the result under the rule;
// - ×: the factors right-aligned, the one of more digits on top (67 × 335
//   is worked as 335 over 67), then one partial product per digit of
//   the lower factor, each shifted a column further left (a digit 0 gives
//   none), and their sum under a second rule; a lower factor of one digit,
//   or with one digit but zeros, has only the product;
// - ÷: long division, the quotient above the dividend's last digits, each
//   step's product under the part of the dividend it is taken from, and
//   after its rule what remains with the next digits brought down, ending
//   with the remainder; 0 when none, under the last step (zeros of the
//   dividend after it are not brought down). A step whose quotient digit
//   is 0 is not written out.
// Pure functions; safe from any thread.
class VerticalWorking {
 public:
  // The most digits a number of such a question may have.
  static constexpr int kMostDigits = 9;

  // True, with the working stored in *worked, when `question` is one +,
  // −, × or ÷ of two whole numbers of at most kMostDigits digits, asking
  // its result (or a quotient and remainder) that is a whole number: no
  // negative difference, no division by 0, a quotient of at least 1, no
  // remainder unless one is asked. False, *worked unchanged, for anything
  // else, which is then printed as written.
  static bool Work(std::string_view question, WorkedVertical* worked);

  // The school sign of an operator of the working: "+", "−", "×", "÷";
  // empty for any other character.
  static std::string_view SignOf(char op);
  // The question as the pupil reads it, without its "=": "345 + 278",
  // "612 ÷ 6".
  static std::string ExpressionOf(const WorkedVertical& worked);

 private:
  VerticalWorking() = delete;
  VerticalWorking(const VerticalWorking&) = delete;
  VerticalWorking& operator=(const VerticalWorking&) = delete;
};

#endif  // PRINT_VERTICAL_WORKING_H_
