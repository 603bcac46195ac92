#ifndef NOTATION_QUESTION_TREE_H_
#define NOTATION_QUESTION_TREE_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "notation/question_text.h"

// A question as a tree of what its text says, read from the notation that
// papers hold and written back to it. It is the one reader of question
// texts: the answers, the composer's last look at a question and the
// printers take questions from here. Numbers keep their digits as written,
// so the tree does no arithmetic (exact values are the answers part's).
//
// The notation, all ASCII but "°" and "□":
//   numbers        17   3.25 (no leading ".", no trailing 0 after the
//                  point)   frac(3,4)   mixed(2,3,4) (2¾)
//   a minus sign   -7 first, or right after "(" or "," (after an operator a
//                  negative number is always bracketed: 3 - (-7)); -3^2 is
//                  -(3^2)
//   operators      " + ", " - ", " * ", " / " with one blank on each side,
//                  * and / before + and -, left to right; brackets nest
//   powers         a^n for a number, fraction, bracket or function and an
//                  exponent that is a whole number, a fraction or a bracket:
//                  5^2, 2^(-3), 8^frac(2,3), 16^(-frac(1,2))
//   functions      sqrt(a)  cbrt(a)  abs(a)  log(2,8)  lg(100)  and
//                  sin, cos, tan of an angle: sin(30°), cos(-60°),
//                  tan(2pi/3), sin(pi/6), cos(-pi)
//   coefficients   a number or fraction written right before sqrt, cbrt or
//                  x multiplies it: 2sqrt(3), 3x
//   unknowns       □ (the unknown form) and x (equations)
// Forms, told by what stands right of " = ":
//   result     "(3 + 5) * 2 = ?"  (the trailing " = ?" may be left out)
//   unknown    "□ + 5 = 12"       (one □ on the left, a number on the right)
//   remainder  "17 / 5 = ?……?"    (one division of two whole numbers)
//   equation   "3 * (x - 2) = x + 4"  (x on either side, no □)
// A value type; reading and writing hold no state and are safe from any
// thread.

enum class NodeKind {
  kNumber,    // a whole number or a decimal: digits[0] "17", "3.25"
  kFraction,  // frac(n,d): digits n, d
  kMixed,     // mixed(w,n,d): digits w, n, d
  kBox,       // □
  kX,         // x
  kNegate,    // -a
  kAdd,       // a + b
  kSubtract,  // a - b
  kMultiply,  // a * b, or a coefficient written before b (juxtaposed)
  kDivide,    // a / b
  kPower,     // a^b
  kSqrt,      // sqrt(a)
  kCbrt,      // cbrt(a)
  kAbs,       // abs(a)
  kSin,       // sin(a), a an angle
  kCos,
  kTan,
  kAngle,    // degrees digits[0]°, or radians digits[0] pi / digits[1]
  kLog,      // log(a,b): base a, argument b
  kLg,       // lg(a): base 10
  kBracket,  // (a): the brackets as written
};

struct QuestionNode {
  NodeKind kind = NodeKind::kNumber;
  int left = -1;   // the only child, or the first
  int right = -1;  // the second child of two-child kinds
  // kMultiply: a coefficient written right before its factor, no " * ".
  bool juxtaposed = false;
  // kAngle: in radians (k pi / m) rather than degrees; negative: "-" first.
  bool radians = false;
  bool negative = false;
  // The digits the kind names above; kAngle in radians keeps k and m, each
  // empty where the text leaves it out ("pi/6": "", "6"; "2pi": "2", "").
  std::array<std::string, 3> digits;
  friend bool operator==(const QuestionNode&, const QuestionNode&) = default;
};

struct QuestionTree {
  QuestionForm form = QuestionForm::kResult;
  std::vector<QuestionNode> nodes;  // children before their parents
  int left = -1;                    // the root of the left side
  // kUnknown: the number on the right; kEquation: the right side's root;
  // -1 otherwise.
  int right = -1;
  // kResult: the text ends in " = ?" (it may be left out).
  bool asks = true;

  const QuestionNode& node(int index) const { return nodes[index]; }
  // True when the subtree at `index` holds a node of `kind`.
  bool Holds(int index, NodeKind kind) const;
  // True when the question holds a node of `kind` anywhere.
  bool Holds(NodeKind kind) const;
  friend bool operator==(const QuestionTree&, const QuestionTree&) = default;
};

class QuestionReader {
 public:
  // The longest text read, and the most nodes and the deepest nesting of
  // brackets and functions a question may have: questions are a line of a
  // paper, and a hostile text must not exhaust the stack or memory.
  static constexpr std::size_t kMaxTextBytes = 1024;
  static constexpr std::size_t kMaxNodes = 256;
  static constexpr int kMaxDepth = 24;
  // The most digits a number may have, before and after its point together:
  // as many as the right side of the unknown form has always had.
  static constexpr std::size_t kMaxDigits = 18;

  // Stores the tree of `text` in *tree. False when `text` is not a question
  // of the notation (then *tree is unspecified).
  static bool Read(std::string_view text, QuestionTree* tree);

  // The text of `tree`, as Read reads it back: Write(t) for a tree that
  // Read made from text t is t itself.
  static std::string Write(const QuestionTree& tree);
  // The same text, stored in *text, whose room is used again.
  static void WriteInto(const QuestionTree& tree, std::string* text);
  // The text of the subtree at `index` alone.
  static std::string WriteNode(const QuestionTree& tree, int index);

 private:
  QuestionReader() = delete;
  QuestionReader(const QuestionReader&) = delete;
  QuestionReader& operator=(const QuestionReader&) = delete;
};

#endif  // NOTATION_QUESTION_TREE_H_
