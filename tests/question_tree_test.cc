// The reader and writer of question trees: which texts are questions of the
// notation, how they are read (precedence, signs, coefficients, forms), and
// that every text read is written back byte for byte.

#include "notation/question_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The tree of `text` in a bracketed prefix form that shows how it was read:
// "(+ 1 (* 2 3))".
std::string Shape(const QuestionTree& tree, int index) {
  const QuestionNode& node = tree.node(index);
  auto one = [&](const char* name) {
    return std::string("(") + name + " " + Shape(tree, node.left) + ")";
  };
  auto two = [&](const char* name) {
    return std::string("(") + name + " " + Shape(tree, node.left) + " " +
           Shape(tree, node.right) + ")";
  };
  switch (node.kind) {
    case NodeKind::kNumber:
      return node.digits[0];
    case NodeKind::kFraction:
      return node.digits[0] + "/" + node.digits[1];
    case NodeKind::kMixed:
      return node.digits[0] + "_" + node.digits[1] + "/" + node.digits[2];
    case NodeKind::kBox:
      return "box";
    case NodeKind::kX:
      return "x";
    case NodeKind::kNegate:
      return one("neg");
    case NodeKind::kAdd:
      return two("+");
    case NodeKind::kSubtract:
      return two("-");
    case NodeKind::kMultiply:
      return two(node.juxtaposed ? "coef" : "*");
    case NodeKind::kDivide:
      return two("/");
    case NodeKind::kPower:
      return two("^");
    case NodeKind::kSqrt:
      return one("sqrt");
    case NodeKind::kCbrt:
      return one("cbrt");
    case NodeKind::kAbs:
      return one("abs");
    case NodeKind::kSin:
      return one("sin");
    case NodeKind::kCos:
      return one("cos");
    case NodeKind::kTan:
      return one("tan");
    case NodeKind::kAngle:
      return std::string(node.negative ? "-" : "") +
             (node.radians ? "[" + node.digits[0] + "pi/" + node.digits[1] + "]"
                           : node.digits[0] + "deg");
    case NodeKind::kLog:
      return two("log");
    case NodeKind::kLg:
      return one("lg");
    case NodeKind::kBracket:
      return one("()");
  }
  return "?";
}

const char* FormName(QuestionForm form) {
  switch (form) {
    case QuestionForm::kResult:
      return "result";
    case QuestionForm::kUnknown:
      return "unknown";
    case QuestionForm::kRemainder:
      return "remainder";
    case QuestionForm::kEquation:
      return "equation";
  }
  return "?";
}

// What a text reads as: its form, its left side and, where there is one,
// its right side.
std::string ReadAs(const std::string& text) {
  QuestionTree tree;
  if (!QuestionReader::Read(text, &tree)) return "unreadable";
  std::string shape =
      std::string(FormName(tree.form)) + " " + Shape(tree, tree.left);
  if (tree.right >= 0) shape += " = " + Shape(tree, tree.right);
  if (tree.form == QuestionForm::kResult && !tree.asks) shape += " (no ?)";
  return shape;
}

struct Reading {
  std::string text;
  std::string shape;
};

TEST(QuestionReaderTest, ReadsEachFormAndPrecedence) {
  const std::vector<Reading> cases = {
      {"1 + 2 * 3 = ?", "result (+ 1 (* 2 3))"},
      {"8 - 4 - 2 = ?", "result (- (- 8 4) 2)"},
      {"8 / 4 / 2", "result (/ (/ 8 4) 2) (no ?)"},
      {"(3 + 5) * 2 = ?", "result (* (() (+ 3 5)) 2)"},
      {"2 * ((1 + 2) * (3 - 1)) = ?",
       "result (* 2 (() (* (() (+ 1 2)) (() (- 3 1)))))"},
      {"□ + 5 = 12", "unknown (+ box 5) = 12"},
      {"60 / □ = 7.5", "unknown (/ 60 box) = 7.5"},
      {"17 / 5 = ?……?", "remainder (/ 17 5)"},
      {"3 * (x - 2) = x + 4", "equation (* 3 (() (- x 2))) = (+ x 4)"},
      {"2x + 3 = 11", "equation (+ (coef 2 x) 3) = 11"},
      {"x / 4 = 2.5", "equation (/ x 4) = 2.5"},
      {"5 = 2x - 1", "equation 5 = (- (coef 2 x) 1)"},
  };
  for (const Reading& reading : cases) {
    EXPECT_EQ(ReadAs(reading.text), reading.shape) << reading.text;
  }
}

TEST(QuestionReaderTest, ReadsNumbersSignsPowersAndFunctions) {
  const std::vector<Reading> cases = {
      {"3.25 + 0.5 = ?", "result (+ 3.25 0.5)"},
      {"frac(3,4) - mixed(2,1,3) = ?", "result (- 3/4 2_1/3)"},
      {"-7 + 3 = ?", "result (+ (neg 7) 3)"},
      {"3 - (-7) = ?", "result (- 3 (() (neg 7)))"},
      {"(-frac(3,4)) * 2 = ?", "result (* (() (neg 3/4)) 2)"},
      {"-3^2 = ?", "result (neg (^ 3 2))"},
      {"(-2)^3 = ?", "result (^ (() (neg 2)) 3)"},
      {"2^(-3) = ?", "result (^ 2 (() (neg 3)))"},
      {"8^frac(2,3) + 16^(-frac(1,2)) = ?",
       "result (+ (^ 8 2/3) (^ 16 (() (neg 1/2))))"},
      {"frac(2,3)^2 = ?", "result (^ 2/3 2)"},
      {"sqrt(49) - 3^2 = ?", "result (- (sqrt 49) (^ 3 2))"},
      {"2sqrt(3) * 3sqrt(6) = ?",
       "result (* (coef 2 (sqrt 3)) (coef 3 (sqrt 6)))"},
      {"cbrt(-8) + abs(-5) = ?", "result (+ (cbrt (neg 8)) (abs (neg 5)))"},
      {"sqrt(frac(1,4)) = ?", "result (sqrt 1/4)"},
      {"sin(150°) + cos(-60°) = ?", "result (+ (sin 150deg) (cos -60deg))"},
      {"sin(pi/6) * tan(-pi/4) = ?", "result (* (sin [pi/6]) (tan -[pi/4]))"},
      {"cos(2pi/3) - sin(pi) = ?", "result (- (cos [2pi/3]) (sin [pi/]))"},
      {"log(2,8) + lg(100) = ?", "result (+ (log 2 8) (lg 100))"},
      {"lg(2) + lg(5) = ?", "result (+ (lg 2) (lg 5))"},
      {"sqrt(8) * sqrt(2) / 2^2 = ?",
       "result (/ (* (sqrt 8) (sqrt 2)) (^ 2 2))"},
  };
  for (const Reading& reading : cases) {
    EXPECT_EQ(ReadAs(reading.text), reading.shape) << reading.text;
  }
}

TEST(QuestionReaderTest, RefusesWhatIsNoQuestionOfTheNotation) {
  const std::vector<std::string> cases = {
      "",
      "1 +2 = ?",
      "1  + 2 = ?",
      "1+2 = ?",
      "3 - -7 = ?",  // a negative number after an operator
      "3 * -2 = ?",
      "2^-3 = ?",  // a negative exponent without brackets
      "2^3^2 = ?",
      "2^2.5 = ?",
      "2sqrt(3)^2 = ?",
      ".5 + 1 = ?",
      "3.50 + 1 = ?",  // a trailing zero after the point
      "3. + 1 = ?",
      "007 + 1 = ?",
      "1234567890123456789 + 1 = ?",  // nineteen digits
      "sqrt(4 = ?",
      "(1 + 2 = ?",
      "1 + 2) = ?",
      "sin(30) = ?",  // an angle without its unit
      "sin(1pi) = ?",
      "sin(pi/1) = ?",
      "sin(x) = 1",
      "frac(3, 4) = ?",
      "frac(3,4,5) = ?",
      "mixed(2,3) = ?",
      "log(2) = ?",
      "□ + □ = 5",  // two boxes
      "□ + 1 = ?",
      "3 + 4 = □",
      "□ + 1 = 2 + 3",  // the right side of the unknown form is a number
      "x + □ = 3",
      "x + 1 = ?",
      "17.5 / 5 = ?……?",
      "17 + 5 = ?……?",
      "1 + 2 = ? ",
      "y + 1 = 2",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(ReadAs(text), "unreadable") << text;
  }
}

TEST(QuestionReaderTest, RefusesTextsPastItsLimits) {
  std::string deep = "1";
  for (int i = 0; i <= QuestionReader::kMaxDepth; ++i) {
    deep = "(" + deep + ")";
  }
  EXPECT_EQ(ReadAs(deep + " = ?"), "unreadable");
  std::string nested = "1";
  for (int i = 0; i < QuestionReader::kMaxDepth; ++i) {
    nested = "(" + nested + ")";
  }
  EXPECT_NE(ReadAs(nested + " = ?"), "unreadable");

  std::string long_sum = "1";
  while (long_sum.size() <= QuestionReader::kMaxTextBytes) long_sum += " + 1";
  EXPECT_EQ(ReadAs(long_sum), "unreadable");
  std::string many = "1";
  for (std::size_t i = 1; i < QuestionReader::kMaxNodes / 2; ++i) {
    many += " + 1";
  }
  EXPECT_NE(ReadAs(many), "unreadable");

  std::string roots = "2";
  for (int i = 0; i < 40; ++i) roots = "sqrt(" + roots + ")";
  EXPECT_EQ(ReadAs(roots), "unreadable");
}

// Every text the reader takes is written back as it was: the questions of
// saved papers (the answers table) and the notation's own forms.
TEST(QuestionReaderTest, WritesBackWhatItRead) {
  std::vector<std::string> texts = {
      "3 * (x - 2) = x + 4",     "-3^2 + (-2)^3 = ?",
      "frac(1,2)x - 1 = 0",      "16^(-frac(1,2)) * 8^frac(2,3) = ?",
      "cos(2pi/3) = ?",          "tan(-pi/4) - sin(-30°) = ?",
      "log(3,27) + lg(100)",     "cbrt(-8) * abs(3 - 7) = ?",
      "mixed(2,3,4) / 0.25 = ?", "□ * 4 = 26",
  };
  std::ifstream table(VARNETH_TEST_DATA_DIR "/paper_answers.tsv");
  ASSERT_TRUE(table.is_open());
  std::string line;
  while (std::getline(table, line))
    texts.push_back(line.substr(0, line.find('\t')));
  ASSERT_GT(texts.size(), 1000u);
  for (const std::string& text : texts) {
    QuestionTree tree;
    ASSERT_TRUE(QuestionReader::Read(text, &tree)) << text;
    EXPECT_EQ(QuestionReader::Write(tree), text);
  }
}

TEST(QuestionReaderTest, WritesOneSubtree) {
  QuestionTree tree;
  ASSERT_TRUE(QuestionReader::Read("2 * (3 + sqrt(5)) - 1 = ?", &tree));
  const QuestionNode& root = tree.node(tree.left);
  ASSERT_EQ(root.kind, NodeKind::kSubtract);
  EXPECT_EQ(QuestionReader::WriteNode(tree, root.left), "2 * (3 + sqrt(5))");
  EXPECT_TRUE(tree.Holds(NodeKind::kSqrt));
  EXPECT_FALSE(tree.Holds(NodeKind::kPower));
  EXPECT_TRUE(tree.Holds(root.left, NodeKind::kBracket));
  EXPECT_FALSE(tree.Holds(root.right, NodeKind::kBracket));
}

}  // namespace
