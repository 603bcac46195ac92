#include "notation/question_tree.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view kAsks = " = ?";
constexpr std::string_view kRemainderAsks = " = ?……?";
constexpr std::string_view kEquals = " = ";
constexpr std::string_view kDegree = "°";
constexpr std::string_view kPi = "pi";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The functions of one argument, as written before their "(".
struct Function {
  std::string_view name;
  NodeKind kind;
};
constexpr Function kFunctions[] = {
    {"sqrt", NodeKind::kSqrt}, {"cbrt", NodeKind::kCbrt},
    {"abs", NodeKind::kAbs},   {"sin", NodeKind::kSin},
    {"cos", NodeKind::kCos},   {"tan", NodeKind::kTan},
    {"lg", NodeKind::kLg},
};

// The binary operators, as written between their blanks.
struct Operator {
  char sign;
  NodeKind kind;
};
constexpr Operator kOperators[] = {{'+', NodeKind::kAdd},
                                   {'-', NodeKind::kSubtract},
                                   {'*', NodeKind::kMultiply},
                                   {'/', NodeKind::kDivide}};

char SignOf(NodeKind kind) {
  for (const Operator& op : kOperators) {
    if (op.kind == kind) return op.sign;
  }
  return 0;
}

std::string_view NameOf(NodeKind kind) {
  for (const Function& function : kFunctions) {
    if (function.kind == kind) return function.name;
  }
  return {};
}

bool IsTrig(NodeKind kind) {
  return kind == NodeKind::kSin || kind == NodeKind::kCos ||
         kind == NodeKind::kTan;
}

bool IsWholeNumber(const QuestionNode& node) {
  return node.kind == NodeKind::kNumber &&
         node.digits[0].find('.') == std::string::npos;
}

// A recursive-descent reading of one side of a question. Every Read*
// returns the index of the node it added, or -1 when the text does not
// read; the position then is unspecified.
class SideReader {
 public:
  SideReader(std::string_view text, QuestionTree* tree)
      : text_(text), tree_(tree) {}

  // Reads the whole of the text as an expression.
  int ReadAll() {
    const int root = ReadExpression();
    return root >= 0 && at_ == text_.size() ? root : -1;
  }

 private:
  bool Ahead(std::string_view word) const {
    return text_.substr(at_).starts_with(word);
  }
  bool Take(std::string_view word) {
    if (!Ahead(word)) return false;
    at_ += word.size();
    return true;
  }
  int Add(QuestionNode node) {
    if (tree_->nodes.size() >= QuestionReader::kMaxNodes) return -1;
    tree_->nodes.push_back(std::move(node));
    return static_cast<int>(tree_->nodes.size()) - 1;
  }
  int Add(NodeKind kind, int left, int right = -1) {
    QuestionNode node;
    node.kind = kind;
    node.left = left;
    node.right = right;
    return Add(std::move(node));
  }

  // A whole number: digits without a leading zero, "0" itself.
  bool TakeWhole(std::string* digits) {
    const std::size_t start = at_;
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    const std::size_t length = at_ - start;
    if (length == 0 || length > QuestionReader::kMaxDigits ||
        (length > 1 && text_[start] == '0')) {
      return false;
    }
    digits->assign(text_.substr(start, length));
    return true;
  }

  // A whole number or a decimal: "17", "0.5", "3.25", never "3.50" or ".5".
  int ReadNumber() {
    QuestionNode node;
    if (!TakeWhole(&node.digits[0])) return -1;
    if (at_ < text_.size() && text_[at_] == '.') {
      const std::size_t start = ++at_;
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
      const std::size_t length = at_ - start;
      if (length == 0 || text_[at_ - 1] == '0' ||
          node.digits[0].size() + length > QuestionReader::kMaxDigits) {
        return -1;
      }
      node.digits[0] += '.';
      node.digits[0] += text_.substr(start, length);
    }
    return Add(std::move(node));
  }

  // "frac(n,d)" or "mixed(w,n,d)", after its name.
  int ReadFractionParts(NodeKind kind, int parts) {
    QuestionNode node;
    node.kind = kind;
    if (!Take("(")) return -1;
    for (int i = 0; i < parts; ++i) {
      if (i > 0 && !Take(",")) return -1;
      if (!TakeWhole(&node.digits[i])) return -1;
    }
    if (!Take(")")) return -1;
    return Add(std::move(node));
  }

  // An angle inside sin(...), cos(...), tan(...): "-30°", "pi/6", "2pi".
  int ReadAngle() {
    QuestionNode node;
    node.kind = NodeKind::kAngle;
    node.negative = Take("-");
    if (Take(kPi)) {
      node.radians = true;
    } else {
      if (!TakeWhole(&node.digits[0])) return -1;
      if (Take(kDegree)) return Add(std::move(node));
      if (!Take(kPi) || node.digits[0] == "0" || node.digits[0] == "1") {
        return -1;
      }
      node.radians = true;
    }
    if (Take("/")) {
      if (!TakeWhole(&node.digits[1]) || node.digits[1] == "0" ||
          node.digits[1] == "1") {
        return -1;
      }
    }
    return Add(std::move(node));
  }

  // A name of a function followed by its bracketed argument(s).
  int ReadFunction(NodeKind kind) {
    if (!Take("(")) return -1;
    if (++depth_ > QuestionReader::kMaxDepth) return -1;
    int argument = IsTrig(kind) ? ReadAngle() : ReadExpression();
    --depth_;
    if (argument < 0 || !Take(")")) return -1;
    return Add(kind, argument);
  }

  int ReadLog() {
    if (!Take("(")) return -1;
    if (++depth_ > QuestionReader::kMaxDepth) return -1;
    const int base = ReadExpression();
    if (base < 0 || !Take(",")) return -1;
    const int argument = ReadExpression();
    --depth_;
    if (argument < 0 || !Take(")")) return -1;
    return Add(NodeKind::kLog, base, argument);
  }

  // A number, fraction, bracket, function, □ or x.
  int ReadPrimary() {
    if (at_ >= text_.size()) return -1;
    if (IsDigit(text_[at_])) return ReadNumber();
    if (Take("(")) {
      if (++depth_ > QuestionReader::kMaxDepth) return -1;
      const int inside = ReadExpression();
      --depth_;
      if (inside < 0 || !Take(")")) return -1;
      return Add(NodeKind::kBracket, inside);
    }
    if (Take(kBoxText)) return Add(NodeKind::kBox, -1);
    if (Take("frac")) return ReadFractionParts(NodeKind::kFraction, 2);
    if (Take("mixed")) return ReadFractionParts(NodeKind::kMixed, 3);
    if (Take("log")) return ReadLog();
    for (const Function& function : kFunctions) {
      if (Take(function.name)) return ReadFunction(function.kind);
    }
    if (Take("x")) return Add(NodeKind::kX, -1);
    return -1;
  }

  // A primary, or a coefficient (a number or fraction) written right
  // before the sqrt, cbrt or x it multiplies.
  int ReadUnit() {
    const int primary = ReadPrimary();
    if (primary < 0) return -1;
    const NodeKind kind = tree_->nodes[primary].kind;
    if ((kind == NodeKind::kNumber || kind == NodeKind::kFraction) &&
        (Ahead("sqrt(") || Ahead("cbrt(") || Ahead("x"))) {
      const int factor = ReadPrimary();
      if (factor < 0) return -1;
      QuestionNode node;
      node.kind = NodeKind::kMultiply;
      node.left = primary;
      node.right = factor;
      node.juxtaposed = true;
      return Add(std::move(node));
    }
    return primary;
  }

  // A unit, raised to an exponent when "^" follows: a whole number, a
  // fraction or a bracket.
  int ReadPower() {
    const int base = ReadUnit();
    if (base < 0 || !Take("^")) return base;
    if (tree_->nodes[base].kind == NodeKind::kMultiply) return -1;
    const int exponent = ReadPrimary();
    if (exponent < 0) return -1;
    const QuestionNode& node = tree_->nodes[exponent];
    if (node.kind != NodeKind::kBracket && node.kind != NodeKind::kFraction &&
        !IsWholeNumber(node)) {
      return -1;
    }
    return Add(NodeKind::kPower, base, exponent);
  }

  // A power, with a minus sign before it where `signed_start` allows one.
  int ReadFactor(bool signed_start) {
    if (signed_start && Take("-")) {
      const int operand = ReadPower();
      return operand < 0 ? -1 : Add(NodeKind::kNegate, operand);
    }
    return ReadPower();
  }

  // Factors joined by " * " and " / ", the first of which may be signed.
  int ReadTerm(bool signed_start) {
    int value = ReadFactor(signed_start);
    while (value >= 0) {
      NodeKind kind;
      if (Take(" * ")) {
        kind = NodeKind::kMultiply;
      } else if (Take(" / ")) {
        kind = NodeKind::kDivide;
      } else {
        break;
      }
      const int right = ReadFactor(false);
      value = right < 0 ? -1 : Add(kind, value, right);
    }
    return value;
  }

  // Terms joined by " + " and " - "; a minus may stand before the first.
  int ReadExpression() {
    int value = ReadTerm(true);
    while (value >= 0) {
      NodeKind kind;
      if (Take(" + ")) {
        kind = NodeKind::kAdd;
      } else if (Take(" - ")) {
        kind = NodeKind::kSubtract;
      } else {
        break;
      }
      const int right = ReadTerm(false);
      value = right < 0 ? -1 : Add(kind, value, right);
    }
    return value;
  }

  std::string_view text_;
  QuestionTree* tree_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// True when the node at `index` is a number as the right side of the
// unknown form writes it: a number or fraction, negated or not.
bool IsGivenNumber(const QuestionTree& tree, int index) {
  const QuestionNode* node = &tree.node(index);
  if (node->kind == NodeKind::kNegate) node = &tree.node(node->left);
  return node->kind == NodeKind::kNumber || node->kind == NodeKind::kFraction ||
         node->kind == NodeKind::kMixed;
}

int CountOf(const QuestionTree& tree, int index, NodeKind kind) {
  if (index < 0) return 0;
  const QuestionNode& node = tree.node(index);
  return (node.kind == kind) + CountOf(tree, node.left, kind) +
         CountOf(tree, node.right, kind);
}

int ReadSide(std::string_view text, QuestionTree* tree) {
  return SideReader(text, tree).ReadAll();
}

void WriteTo(const QuestionTree& tree, int index, std::string* text) {
  const QuestionNode& node = tree.node(index);
  switch (node.kind) {
    case NodeKind::kNumber:
      *text += node.digits[0];
      return;
    case NodeKind::kFraction:
      *text += "frac(" + node.digits[0] + "," + node.digits[1] + ")";
      return;
    case NodeKind::kMixed:
      *text += "mixed(" + node.digits[0] + "," + node.digits[1] + "," +
               node.digits[2] + ")";
      return;
    case NodeKind::kBox:
      *text += kBoxText;
      return;
    case NodeKind::kX:
      *text += 'x';
      return;
    case NodeKind::kNegate:
      *text += '-';
      WriteTo(tree, node.left, text);
      return;
    case NodeKind::kAdd:
    case NodeKind::kSubtract:
    case NodeKind::kMultiply:
    case NodeKind::kDivide:
      WriteTo(tree, node.left, text);
      if (!node.juxtaposed) {
        *text += ' ';
        *text += SignOf(node.kind);
        *text += ' ';
      }
      WriteTo(tree, node.right, text);
      return;
    case NodeKind::kPower:
      WriteTo(tree, node.left, text);
      *text += '^';
      WriteTo(tree, node.right, text);
      return;
    case NodeKind::kAngle:
      if (node.negative) *text += '-';
      *text += node.digits[0];
      if (!node.radians) {
        *text += kDegree;
        return;
      }
      *text += kPi;
      if (!node.digits[1].empty()) *text += "/" + node.digits[1];
      return;
    case NodeKind::kLog:
      *text += "log(";
      WriteTo(tree, node.left, text);
      *text += ',';
      WriteTo(tree, node.right, text);
      *text += ')';
      return;
    case NodeKind::kBracket:
      *text += '(';
      WriteTo(tree, node.left, text);
      *text += ')';
      return;
    case NodeKind::kSqrt:
    case NodeKind::kCbrt:
    case NodeKind::kAbs:
    case NodeKind::kSin:
    case NodeKind::kCos:
    case NodeKind::kTan:
    case NodeKind::kLg:
      *text += NameOf(node.kind);
      *text += '(';
      WriteTo(tree, node.left, text);
      *text += ')';
      return;
  }
}

}  // namespace

bool QuestionTree::Holds(int index, NodeKind kind) const {
  return CountOf(*this, index, kind) > 0;
}

bool QuestionTree::Holds(NodeKind kind) const {
  return Holds(left, kind) || Holds(right, kind);
}

bool QuestionReader::Read(std::string_view text, QuestionTree* tree) {
  *tree = QuestionTree();
  if (text.size() > kMaxTextBytes) return false;
  // Room for the nodes at once: a node takes at least two bytes of text but
  // the first (an operator and its blanks, a bracket, a digit and more).
  tree->nodes.reserve(std::min(text.size() / 2 + 2, kMaxNodes));
  std::string_view left = text;
  std::string_view right;
  if (text.ends_with(kRemainderAsks)) {
    tree->form = QuestionForm::kRemainder;
    left.remove_suffix(kRemainderAsks.size());
  } else if (text.ends_with(kAsks)) {
    left.remove_suffix(kAsks.size());
  } else if (const std::size_t equals = text.find(kEquals);
             equals != std::string_view::npos) {
    left = text.substr(0, equals);
    right = text.substr(equals + kEquals.size());
    tree->form = QuestionForm::kUnknown;
  } else {
    tree->asks = false;
  }
  tree->left = ReadSide(left, tree);
  if (tree->left < 0) return false;
  if (tree->form == QuestionForm::kUnknown) {
    tree->right = ReadSide(right, tree);
    if (tree->right < 0) return false;
  }
  const int boxes = CountOf(*tree, tree->left, NodeKind::kBox) +
                    CountOf(*tree, tree->right, NodeKind::kBox);
  const int xs = CountOf(*tree, tree->left, NodeKind::kX) +
                 CountOf(*tree, tree->right, NodeKind::kX);
  switch (tree->form) {
    case QuestionForm::kResult:
      return boxes == 0 && xs == 0;
    case QuestionForm::kRemainder: {
      const QuestionNode& root = tree->node(tree->left);
      return root.kind == NodeKind::kDivide &&
             IsWholeNumber(tree->node(root.left)) &&
             IsWholeNumber(tree->node(root.right));
    }
    case QuestionForm::kUnknown:
    case QuestionForm::kEquation:
      break;
  }
  if (xs > 0) {
    tree->form = QuestionForm::kEquation;
    return boxes == 0;
  }
  return boxes == 1 && CountOf(*tree, tree->left, NodeKind::kBox) == 1 &&
         IsGivenNumber(*tree, tree->right);
}

std::string QuestionReader::Write(const QuestionTree& tree) {
  std::string text;
  WriteInto(tree, &text);
  return text;
}

void QuestionReader::WriteInto(const QuestionTree& tree, std::string* out) {
  std::string& text = *out;
  text.clear();
  WriteTo(tree, tree.left, &text);
  switch (tree.form) {
    case QuestionForm::kResult:
      if (tree.asks) text += kAsks;
      break;
    case QuestionForm::kRemainder:
      text += kRemainderAsks;
      break;
    case QuestionForm::kUnknown:
    case QuestionForm::kEquation:
      text += kEquals;
      WriteTo(tree, tree.right, &text);
      break;
  }
}

std::string QuestionReader::WriteNode(const QuestionTree& tree, int index) {
  std::string text;
  WriteTo(tree, index, &text);
  return text;
}
