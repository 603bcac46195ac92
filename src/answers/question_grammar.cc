#include "answers/question_grammar.h"

#include <string_view>

namespace {

constexpr std::string_view kResultEnd = " = ?";
constexpr std::string_view kRemainderEnd = " = ?……?";
constexpr std::string_view kEquals = " = ";
constexpr std::string_view kBox = "□";
constexpr std::string_view kDegreeClose = "°)";
constexpr unsigned kMaxNumber = 10000;
constexpr unsigned kMaxSquareBase = 20;
constexpr unsigned kMaxAngle = 90;
constexpr std::size_t kMaxRightSideDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes a decimal number without sign or leading zero in [low, high].
bool ParseNumber(std::string_view& text, unsigned low, unsigned high,
                 unsigned* number) {
  std::size_t length = 0;
  unsigned value = 0;
  while (length < text.size() && length < 5 && IsDigit(text[length])) {
    value = value * 10 + static_cast<unsigned>(text[length] - '0');
    ++length;
  }
  if (length == 0 || (length > 1 && text[0] == '0')) return false;
  if (length < text.size() && IsDigit(text[length])) return false;
  if (value < low || value > high) return false;
  text.remove_prefix(length);
  *number = value;
  return true;
}

// Consumes `prefix` when `text` starts with it.
inline bool Consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool ParseTrig(std::string_view& text, OperandKind kind, Operand* operand) {
  operand->kind = kind;
  text.remove_prefix(4);  // "sin(", "cos(" or "tan("
  return ParseNumber(text, 0, kMaxAngle, &operand->n) &&
         Consume(text, kDegreeClose);
}

bool ParseOperand(std::string_view& text, Operand* operand) {
  if (text.empty()) return false;
  if (IsDigit(text[0])) {
    if (!ParseNumber(text, 0, kMaxNumber, &operand->n)) return false;
    operand->kind = OperandKind::kNumber;
    if (text.size() >= 2 && text[0] == '^' && text[1] == '2') {
      text.remove_prefix(2);
      operand->kind = OperandKind::kSquare;
      return operand->n >= 1 && operand->n <= kMaxSquareBase;
    }
    return true;
  }
  if (Consume(text, "sqrt(")) {
    operand->kind = OperandKind::kRoot;
    return ParseNumber(text, 0, kMaxNumber, &operand->n) && Consume(text, ")");
  }
  if (text.starts_with("sin(")) {
    return ParseTrig(text, OperandKind::kSin, operand);
  }
  if (text.starts_with("cos(")) {
    return ParseTrig(text, OperandKind::kCos, operand);
  }
  if (text.starts_with("tan(")) {
    return ParseTrig(text, OperandKind::kTan, operand);
  }
  if (Consume(text, kBox)) {
    *operand = {OperandKind::kBox, 0};
    return true;
  }
  return false;
}

// A whole number, "-" allowed, no leading zero, no "-0", the whole text.
bool ParseRightSide(std::string_view text, std::int64_t* value) {
  const bool negative = Consume(text, "-");
  if (text.empty() || text.size() > kMaxRightSideDigits) return false;
  if (text[0] == '0' && (text.size() > 1 || negative)) return false;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    magnitude = magnitude * 10 + (c - '0');
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

// Where the parse of a left side stands.
struct SideState {
  Terms* current;  // the terms operands go to: the question's or the bracket's
  bool in_bracket = false;
  bool bracket_closed = false;
  std::size_t bracket_operands = 0;
  unsigned boxes = 0;
};

// Consumes an opening bracket before an operand: the bracket becomes a
// factor of the current term and takes the operands up to its end.
bool OpenBracket(std::string_view& text, Factor& factor, Question* question,
                 SideState& state) {
  if (text.empty() || text[0] != '(') return true;
  text.remove_prefix(1);
  if (state.in_bracket || state.bracket_closed) return false;
  factor.operand = {OperandKind::kBracket, 0};
  question->terms.back().factors.Append(factor);
  question->bracket.Append(Term{});
  state.current = &question->bracket;
  state.in_bracket = true;
  factor.divide = false;
  return true;
}

// Consumes a closing bracket after an operand; a bracket holds at least two.
bool CloseBracket(std::string_view& text, Question* question,
                  SideState& state) {
  if (text.empty() || text[0] != ')') return true;
  text.remove_prefix(1);
  if (!state.in_bracket || state.bracket_operands < 2) return false;
  state.in_bracket = false;
  state.bracket_closed = true;
  state.current = &question->terms;
  return true;
}

// Consumes " + ", " - ", " * " or " / " and starts the next factor.
bool ParseOperator(std::string_view& text, Factor& factor, SideState& state) {
  if (text.size() < 3 || text[0] != ' ' || text[2] != ' ') return false;
  const char op = text[1];
  text.remove_prefix(3);
  if (op == '+' || op == '-') {
    Term term;
    term.negative = op == '-';
    state.current->Append(term);
    factor.divide = false;
    return true;
  }
  if (op == '*' || op == '/') {
    factor.divide = op == '/';
    return true;
  }
  return false;
}

// Parses the left side of a question into question->terms (and its bracket);
// `boxes` is the number of "□" it must hold.
bool ParseSide(std::string_view text, unsigned boxes, Question* question) {
  SideState state{&question->terms};
  question->terms.Append(Term{});
  Factor factor{false, {}};
  for (std::size_t operands = 1;; ++operands) {
    if (!OpenBracket(text, factor, question, state) ||
        !ParseOperand(text, &factor.operand)) {
      return false;
    }
    if (factor.operand.kind == OperandKind::kBox) ++state.boxes;
    state.current->back().factors.Append(factor);
    if (state.in_bracket) ++state.bracket_operands;
    if (!CloseBracket(text, question, state)) return false;
    if (text.empty()) {
      question->has_bracket = state.bracket_closed;
      return !state.in_bracket && state.boxes == boxes;
    }
    if (operands == kMaxQuestionOperands) return false;
    if (!ParseOperator(text, factor, state)) return false;
  }
}

// True for "A / B" with two whole numbers.
bool IsPlainDivision(const Question& question) {
  if (question.has_bracket || question.terms.size() != 1) return false;
  const SmallList<Factor>& factors = question.terms[0].factors;
  return factors.size() == 2 && factors[1].divide &&
         factors[0].operand.kind == OperandKind::kNumber &&
         factors[1].operand.kind == OperandKind::kNumber;
}

}  // namespace

std::size_t QuestionGrammar::BracketTerm(const Question& question,
                                         const Factor** factor) {
  for (std::size_t i = 0; i < question.terms.size(); ++i) {
    for (const Factor& f : question.terms[i].factors) {
      if (f.operand.kind == OperandKind::kBracket) {
        *factor = &f;
        return i;
      }
    }
  }
  return 0;  // not reached: the question has a bracket
}

bool QuestionGrammar::Parse(std::string_view text, Question* question) {
  if (text.ends_with(kRemainderEnd)) {
    text.remove_suffix(kRemainderEnd.size());
    question->form = QuestionForm::kRemainder;
    return ParseSide(text, 0, question) && IsPlainDivision(*question);
  }
  if (text.ends_with(kResultEnd)) {
    text.remove_suffix(kResultEnd.size());
    return ParseSide(text, 0, question);
  }
  const std::size_t equals = text.find(kEquals);
  if (equals == std::string_view::npos) return ParseSide(text, 0, question);
  question->form = QuestionForm::kUnknown;
  return ParseRightSide(text.substr(equals + kEquals.size()),
                        &question->right_side) &&
         ParseSide(text.substr(0, equals), 1, question);
}
