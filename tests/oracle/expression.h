#ifndef ORACLE_EXPRESSION_H_
#define ORACLE_EXPRESSION_H_

#include <gmpxx.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The tests' own reading of question texts: a tokenizer and a
// precedence-climbing (Pratt) parser over its tokens, written from the
// notation's description and sharing no code with the program's reader.
// The notation, all ASCII but "°", "□" and "……":
//   numbers       17  3.25 (no leading ".", no trailing 0 after the point)
//                 frac(3,4)  mixed(2,3,4)
//   minus sign    first in a side, a bracket or an argument: -7, (-7),
//                 -3^2 = -(3^2); after an operator only bracketed
//   operators     " + " " - " " * " " / ", one blank each side, * and /
//                 before + and -, left to right
//   powers        a^n, a a number, fraction, bracket or function, n a whole
//                 number, a fraction or a bracket; no chains
//   functions     sqrt cbrt abs lg (one argument), log(base,argument),
//                 sin cos tan of an angle: 30°, -60°, pi/6, 2pi/3, -pi
//   coefficients  a number or frac written right before sqrt, cbrt or x
//   unknowns      □ and x
// Forms: "... = ?" (or no " = " at all), "□ ... = N", "a / b = ?……?", and an
// equation with x on either side.
//
// The promise: a Question is a tree exactly as the text writes it, with
// brackets kept as nodes (and where they stand in the text), literal
// numbers exact, angles in degrees exact.
namespace oracle {

enum class NodeType {
  kNumber,    // 17, 3.25
  kFraction,  // frac(n,d)
  kMixed,     // mixed(w,n,d)
  kBox,       // □
  kX,         // x
  kNegate,    // -a
  kAdd,
  kSubtract,
  kMultiply,  // a * b, or a coefficient before sqrt, cbrt or x
  kDivide,
  kPower,  // first ^ second
  kSqrt,
  kCbrt,
  kAbs,
  kSin,
  kCos,
  kTan,
  kLog,  // log(first, second): base first
  kLg,
  kGroup,  // (first)
};

struct Node {
  NodeType type = NodeType::kNumber;
  std::unique_ptr<Node> first;
  std::unique_ptr<Node> second;
  // kMultiply: a coefficient written right before its factor.
  bool juxtaposed = false;
  // kNumber: its value, and the places written after the point.
  mpq_class number;
  int places = 0;
  // kFraction and kMixed (whole 0 for a fraction).
  mpz_class whole;
  mpz_class numerator;
  mpz_class denominator;
  // kSin, kCos, kTan: the angle in degrees; in_radians when written with
  // pi, then pi_numerator * pi / pi_denominator as written (signed).
  mpq_class degrees;
  bool in_radians = false;
  mpz_class pi_numerator;
  mpz_class pi_denominator;
  // kGroup: the bytes of "(" and ")" in the question's text.
  std::size_t open = 0;
  std::size_t close = 0;
};

enum class Form { kResult, kUnknown, kRemainder, kEquation };

struct Question {
  std::string text;
  Form form = Form::kResult;
  bool asks = true;  // kResult: written with " = ?"
  std::unique_ptr<Node> left;
  std::unique_ptr<Node> right;  // kUnknown and kEquation
};

// True for the four operators written between blanks (and a coefficient).
bool IsBinary(NodeType type);
bool IsTrig(NodeType type);

// Stores the tree of `text` in *question. False, with the reason in *error,
// when `text` is not a question of the notation.
bool ReadQuestion(std::string_view text, Question* question,
                  std::string* error);

}  // namespace oracle

#endif  // ORACLE_EXPRESSION_H_
