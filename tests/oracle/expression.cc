#include "oracle/expression.h"

#include <utility>
#include <vector>

namespace oracle {
namespace {

constexpr std::size_t kMaxText = 4096;
constexpr int kMaxDepth = 48;
constexpr std::size_t kMaxDigits = 18;

enum class Tok {
  kNumber,    // digits, perhaps with a point
  kName,      // a run of letters
  kBox,       // □
  kDegree,    // °
  kOpen,      // (
  kClose,     // )
  kComma,     // ,
  kCaret,     // ^
  kSign,      // - with no blanks
  kSlash,     // / with no blanks (in an angle)
  kPlus,      // " + "
  kMinus,     // " - "
  kTimes,     // " * "
  kOver,      // " / "
  kEquals,    // " = "
  kAsk,       // ?
  kEllipsis,  // ……
  kEnd,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string_view text;
  std::size_t at = 0;
};

// The operators between blanks, with how tightly they bind.
struct Infix {
  Tok token;
  char sign;
  NodeType type;
  int power;
};
constexpr Infix kInfixes[] = {
    {Tok::kPlus, '+', NodeType::kAdd, 10},
    {Tok::kMinus, '-', NodeType::kSubtract, 10},
    {Tok::kTimes, '*', NodeType::kMultiply, 20},
    {Tok::kOver, '/', NodeType::kDivide, 20},
};

// The functions of one argument by name.
struct Function {
  std::string_view name;
  NodeType type;
};
constexpr Function kFunctions[] = {
    {"sqrt", NodeType::kSqrt}, {"cbrt", NodeType::kCbrt},
    {"abs", NodeType::kAbs},   {"lg", NodeType::kLg},
    {"sin", NodeType::kSin},   {"cos", NodeType::kCos},
    {"tan", NodeType::kTan},
};

// The words of more than one byte, and the single bytes.
struct Word {
  std::string_view text;
  Tok kind;
};
constexpr Word kWords[] = {
    {"□", Tok::kBox},   {"°", Tok::kDegree}, {"……", Tok::kEllipsis},
    {"(", Tok::kOpen},  {")", Tok::kClose},  {",", Tok::kComma},
    {"^", Tok::kCaret}, {"-", Tok::kSign},   {"/", Tok::kSlash},
    {"?", Tok::kAsk},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

bool Tokenize(std::string_view text, std::vector<Token>* tokens,
              std::string* error) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    Token token;
    token.at = i;
    if (c == ' ') {
      // A blank belongs to an operator written " op ".
      static constexpr std::pair<char, Tok> kSpaced[] = {{'+', Tok::kPlus},
                                                         {'-', Tok::kMinus},
                                                         {'*', Tok::kTimes},
                                                         {'/', Tok::kOver},
                                                         {'=', Tok::kEquals}};
      bool found = false;
      if (i + 2 < text.size() && text[i + 2] == ' ') {
        for (const auto& [sign, kind] : kSpaced) {
          if (text[i + 1] == sign) {
            token.kind = kind;
            found = true;
          }
        }
      }
      if (!found) {
        *error = "a blank not around an operator at byte " + std::to_string(i);
        return false;
      }
      token.text = text.substr(i, 3);
      i += 3;
    } else if (IsDigit(c)) {
      std::size_t j = i;
      while (j < text.size() && IsDigit(text[j])) ++j;
      if (j + 1 < text.size() && text[j] == '.' && IsDigit(text[j + 1])) {
        ++j;
        while (j < text.size() && IsDigit(text[j])) ++j;
      }
      token.kind = Tok::kNumber;
      token.text = text.substr(i, j - i);
      i = j;
    } else if (IsLetter(c)) {
      std::size_t j = i;
      while (j < text.size() && IsLetter(text[j])) ++j;
      token.kind = Tok::kName;
      token.text = text.substr(i, j - i);
      i = j;
    } else {
      bool found = false;
      for (const Word& word : kWords) {
        if (text.substr(i).starts_with(word.text)) {
          token.kind = word.kind;
          token.text = word.text;
          i += word.text.size();
          found = true;
          break;
        }
      }
      if (!found) {
        *error = "an unknown character at byte " + std::to_string(i);
        return false;
      }
    }
    tokens->push_back(token);
  }
  Token end;
  end.at = text.size();
  tokens->push_back(end);
  return true;
}

std::unique_ptr<Node> Make(NodeType type, std::unique_ptr<Node> first = {},
                           std::unique_ptr<Node> second = {}) {
  auto node = std::make_unique<Node>();
  node->type = type;
  node->first = std::move(first);
  node->second = std::move(second);
  return node;
}

// Reads one side after another from the tokens; every Parse* returns null
// with *error set when the tokens do not read.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, std::string* error)
      : tokens_(tokens), error_(error) {}

  const Token& Peek() const { return tokens_[at_]; }
  // The next token, taken; the end stays where it is.
  const Token& Next() {
    const Token& token = tokens_[at_];
    if (token.kind != Tok::kEnd) ++at_;
    return token;
  }
  bool Accept(Tok kind) {
    if (Peek().kind != kind) return false;
    ++at_;
    return true;
  }
  std::unique_ptr<Node> Fail(const std::string& why) {
    if (error_->empty()) {
      *error_ = why + " at byte " + std::to_string(Peek().at);
    }
    return nullptr;
  }

  // An expression whose operators bind more tightly than `floor`; a minus
  // sign may open it when `opening`.
  std::unique_ptr<Node> ParseExpression(int floor, bool opening) {
    if (++depth_ > kMaxDepth) return Fail("nested too deeply");
    std::unique_ptr<Node> left;
    if (Peek().kind == Tok::kSign) {
      if (!opening) return Fail("a minus sign after an operator");
      Next();
      std::unique_ptr<Node> operand = ParsePower();
      if (!operand) return nullptr;
      left = Make(NodeType::kNegate, std::move(operand));
    } else {
      left = ParsePower();
      if (!left) return nullptr;
    }
    for (;;) {
      const Infix* infix = nullptr;
      for (const Infix& candidate : kInfixes) {
        if (candidate.token == Peek().kind) infix = &candidate;
      }
      if (infix == nullptr || infix->power <= floor) break;
      Next();
      std::unique_ptr<Node> right = ParseExpression(infix->power, false);
      if (!right) return nullptr;
      left = Make(infix->type, std::move(left), std::move(right));
    }
    --depth_;
    return left;
  }

 private:
  // A unit, raised when "^" follows.
  std::unique_ptr<Node> ParsePower() {
    std::unique_ptr<Node> base = ParseUnit();
    if (!base || !Accept(Tok::kCaret)) return base;
    if (base->juxtaposed) return Fail("a power of a coefficient and factor");
    std::unique_ptr<Node> exponent = ParsePrimary();
    if (!exponent) return nullptr;
    const bool whole =
        exponent->type == NodeType::kNumber && exponent->places == 0;
    if (!whole && exponent->type != NodeType::kFraction &&
        exponent->type != NodeType::kGroup) {
      return Fail("an exponent that is no whole number, fraction or bracket");
    }
    if (Peek().kind == Tok::kCaret) return Fail("a power of a power");
    return Make(NodeType::kPower, std::move(base), std::move(exponent));
  }

  // A primary, or a number or frac with the sqrt, cbrt or x it multiplies.
  std::unique_ptr<Node> ParseUnit() {
    std::unique_ptr<Node> primary = ParsePrimary();
    if (!primary) return nullptr;
    const bool coefficient = primary->type == NodeType::kNumber ||
                             primary->type == NodeType::kFraction;
    const Token& next = Peek();
    if (coefficient && next.kind == Tok::kName &&
        (next.text == "sqrt" || next.text == "cbrt" || next.text == "x")) {
      std::unique_ptr<Node> factor = ParsePrimary();
      if (!factor) return nullptr;
      auto product =
          Make(NodeType::kMultiply, std::move(primary), std::move(factor));
      product->juxtaposed = true;
      return product;
    }
    return primary;
  }

  std::unique_ptr<Node> ParsePrimary() {
    if (++depth_ > kMaxDepth) return Fail("nested too deeply");
    std::unique_ptr<Node> node = ParsePrimaryInner();
    --depth_;
    return node;
  }

  std::unique_ptr<Node> ParsePrimaryInner() {
    const Token token = Next();
    switch (token.kind) {
      case Tok::kNumber:
        return ParseNumber(token);
      case Tok::kBox:
        return Make(NodeType::kBox);
      case Tok::kOpen: {
        std::unique_ptr<Node> inside = ParseExpression(0, true);
        if (!inside) return nullptr;
        const std::size_t close = Peek().at;
        if (!Accept(Tok::kClose)) return Fail("an unclosed bracket");
        auto group = Make(NodeType::kGroup, std::move(inside));
        group->open = token.at;
        group->close = close;
        return group;
      }
      case Tok::kName:
        return ParseNamed(token.text);
      default:
        if (token.kind != Tok::kEnd) --at_;
        return Fail("no number where one belongs");
    }
  }

  // A whole number as written: digits without a leading zero.
  bool Whole(const Token& token, mpz_class* value) {
    const std::string_view t = token.text;
    if (token.kind != Tok::kNumber || t.find('.') != std::string_view::npos ||
        t.size() > kMaxDigits || (t.size() > 1 && t[0] == '0')) {
      Fail("no whole number where one belongs");
      return false;
    }
    *value = mpz_class(std::string(t), 10);
    return true;
  }

  std::unique_ptr<Node> ParseNumber(const Token& token) {
    const std::string_view t = token.text;
    const std::size_t point = t.find('.');
    const std::string_view integer = t.substr(0, point);
    if (integer.size() > 1 && integer[0] == '0') {
      return Fail("a leading zero");
    }
    auto node = Make(NodeType::kNumber);
    std::string digits(integer);
    if (point != std::string_view::npos) {
      const std::string_view fraction = t.substr(point + 1);
      if (fraction.back() == '0') return Fail("a trailing zero");
      digits += fraction;
      node->places = static_cast<int>(fraction.size());
    }
    if (digits.size() > kMaxDigits) return Fail("too many digits");
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, node->places);
    node->number = mpq_class(mpz_class(digits, 10), scale);
    node->number.canonicalize();
    return node;
  }

  std::unique_ptr<Node> ParseNamed(std::string_view name) {
    if (name == "x") return Make(NodeType::kX);
    if (name == "frac" || name == "mixed") {
      const int parts = name == "frac" ? 2 : 3;
      auto node = Make(name == "frac" ? NodeType::kFraction : NodeType::kMixed);
      mpz_class* fields[] = {&node->whole, &node->numerator,
                             &node->denominator};
      if (!Accept(Tok::kOpen))
        return Fail("no bracket after " + std::string(name));
      for (int i = 0; i < parts; ++i) {
        if (i > 0 && !Accept(Tok::kComma)) return Fail("no comma");
        if (!Whole(Next(), fields[i + 3 - parts])) return nullptr;
      }
      if (!Accept(Tok::kClose)) return Fail("an unclosed " + std::string(name));
      return node;
    }
    if (name == "log") {
      if (!Accept(Tok::kOpen)) return Fail("no bracket after log");
      std::unique_ptr<Node> base = ParseExpression(0, true);
      if (!base) return nullptr;
      if (!Accept(Tok::kComma)) return Fail("a log without its comma");
      std::unique_ptr<Node> argument = ParseExpression(0, true);
      if (!argument) return nullptr;
      if (!Accept(Tok::kClose)) return Fail("an unclosed log");
      return Make(NodeType::kLog, std::move(base), std::move(argument));
    }
    for (const Function& function : kFunctions) {
      if (function.name != name) continue;
      if (!Accept(Tok::kOpen)) return Fail("no bracket after a function");
      std::unique_ptr<Node> node;
      if (IsTrig(function.type)) {
        node = Make(function.type);
        if (!ParseAngle(node.get())) return nullptr;
      } else {
        std::unique_ptr<Node> argument = ParseExpression(0, true);
        if (!argument) return nullptr;
        node = Make(function.type, std::move(argument));
      }
      if (!Accept(Tok::kClose)) return Fail("an unclosed function");
      return node;
    }
    return Fail("an unknown name");
  }

  // "30°", "-60°", "pi", "pi/6", "2pi/3", "-pi/4".
  bool ParseAngle(Node* node) {
    const bool negative = Accept(Tok::kSign);
    mpz_class k = 1;
    if (Peek().kind == Tok::kNumber) {
      if (!Whole(Next(), &k)) return false;
      if (Accept(Tok::kDegree)) {
        node->degrees = negative ? -k : k;
        return true;
      }
      if (k < 2) {
        Fail("a multiple of pi written 0 or 1");
        return false;
      }
    }
    const Token& pi = Next();
    if (pi.kind != Tok::kName || pi.text != "pi") {
      Fail("an angle neither in degrees nor in pi");
      return false;
    }
    mpz_class m = 1;
    if (Accept(Tok::kSlash)) {
      if (!Whole(Next(), &m)) return false;
      if (m < 2) {
        Fail("an angle over 0 or 1");
        return false;
      }
    }
    node->in_radians = true;
    node->pi_numerator = negative ? -k : k;
    node->pi_denominator = m;
    node->degrees = mpq_class(node->pi_numerator * 180, m);
    node->degrees.canonicalize();
    return true;
  }

  const std::vector<Token>& tokens_;
  std::string* error_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

int Count(const Node* node, NodeType type) {
  if (node == nullptr) return 0;
  return (node->type == type) + Count(node->first.get(), type) +
         Count(node->second.get(), type);
}

bool IsGivenNumber(const Node* node) {
  if (node->type == NodeType::kNegate) node = node->first.get();
  return node->type == NodeType::kNumber || node->type == NodeType::kFraction ||
         node->type == NodeType::kMixed;
}

bool IsWholeLiteral(const Node* node) {
  return node->type == NodeType::kNumber && node->places == 0;
}

}  // namespace

bool IsBinary(NodeType type) {
  return type == NodeType::kAdd || type == NodeType::kSubtract ||
         type == NodeType::kMultiply || type == NodeType::kDivide;
}

bool IsTrig(NodeType type) {
  return type == NodeType::kSin || type == NodeType::kCos ||
         type == NodeType::kTan;
}

bool ReadQuestion(std::string_view text, Question* question,
                  std::string* error) {
  *question = Question();
  error->clear();
  question->text = std::string(text);
  if (text.size() > kMaxText) {
    *error = "too long";
    return false;
  }
  std::vector<Token> tokens;
  if (!Tokenize(text, &tokens, error)) return false;
  Parser parser(tokens, error);
  question->left = parser.ParseExpression(0, true);
  if (!question->left) return false;
  if (parser.Accept(Tok::kEquals)) {
    if (parser.Accept(Tok::kAsk)) {
      if (parser.Accept(Tok::kEllipsis)) {
        if (!parser.Accept(Tok::kAsk)) {
          *error = "a remainder form without its second ?";
          return false;
        }
        question->form = Form::kRemainder;
      }
    } else {
      question->right = parser.ParseExpression(0, true);
      if (!question->right) return false;
      question->form = Form::kUnknown;
    }
  } else {
    question->asks = false;
  }
  if (parser.Peek().kind != Tok::kEnd) {
    *error =
        "more after the question at byte " + std::to_string(parser.Peek().at);
    return false;
  }
  const Node* left = question->left.get();
  const Node* right = question->right.get();
  const int boxes = Count(left, NodeType::kBox) + Count(right, NodeType::kBox);
  const int xs = Count(left, NodeType::kX) + Count(right, NodeType::kX);
  switch (question->form) {
    case Form::kResult:
      if (boxes + xs > 0) *error = "an unknown in a question asking a result";
      break;
    case Form::kRemainder:
      if (boxes + xs > 0 || left->type != NodeType::kDivide ||
          !IsWholeLiteral(left->first.get()) ||
          !IsWholeLiteral(left->second.get())) {
        *error = "a remainder form that is not one division of whole numbers";
      }
      break;
    case Form::kUnknown:
    case Form::kEquation:
      if (xs > 0) {
        question->form = Form::kEquation;
        if (boxes > 0) *error = "both □ and x";
      } else if (boxes != 1 || Count(left, NodeType::kBox) != 1 ||
                 !IsGivenNumber(right)) {
        *error = "an unknown form without one □ left of a number";
      }
      break;
  }
  return error->empty();
}

}  // namespace oracle
