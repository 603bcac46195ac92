#include "question_grammar.h"

#include <string_view>

namespace {

constexpr std::string_view kQuestionEnd = " = ?";
constexpr std::string_view kDegreeClose = "°)";

// Consumes a decimal number without sign or leading zero in [low, high].
bool ParseNumber(std::string_view& text, unsigned low, unsigned high,
                 unsigned* number) {
  std::size_t length = 0;
  unsigned value = 0;
  while (length < text.size() && length < 4 && text[length] >= '0' &&
         text[length] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[length] - '0');
    ++length;
  }
  if (length == 0 || (length > 1 && text[0] == '0')) return false;
  if (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    return false;
  }
  if (value < low || value > high) return false;
  text.remove_prefix(length);
  *number = value;
  return true;
}

// Consumes `prefix` when `text` starts with it.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool ParseOperand(std::string_view& text, Operand* operand) {
  static constexpr struct {
    std::string_view opening;
    OperandKind kind;
  } kTrigNames[] = {{"sin(", OperandKind::kSin},
                    {"cos(", OperandKind::kCos},
                    {"tan(", OperandKind::kTan}};
  if (text.empty()) return false;
  if (text[0] >= '0' && text[0] <= '9') {
    if (!ParseNumber(text, 1, 100, &operand->n)) return false;
    operand->kind = OperandKind::kNumber;
    if (Consume(text, "^2")) {
      operand->kind = OperandKind::kSquare;
      return operand->n <= 10;
    }
    return true;
  }
  if (Consume(text, "sqrt(")) {
    operand->kind = OperandKind::kRoot;
    return ParseNumber(text, 1, 100, &operand->n) && Consume(text, ")");
  }
  for (const auto& name : kTrigNames) {
    if (Consume(text, name.opening)) {
      operand->kind = name.kind;
      return ParseNumber(text, 1, 90, &operand->n) &&
             Consume(text, kDegreeClose);
    }
  }
  return false;
}

}  // namespace

// Splits a question into terms; false when it is not of the grammar.
bool QuestionGrammar::Parse(std::string_view text, Terms* terms) {
  if (text.ends_with(kQuestionEnd)) text.remove_suffix(kQuestionEnd.size());
  terms->Append(Term{});
  Factor factor{false, {}};
  for (std::size_t operands = 1;; ++operands) {
    if (operands > kMaxQuestionOperands ||
        !ParseOperand(text, &factor.operand)) {
      return false;
    }
    terms->back().factors.Append(factor);
    if (text.empty()) return true;
    if (operands == kMaxQuestionOperands) return false;
    if (text.size() < 3 || text[0] != ' ' || text[2] != ' ') return false;
    const char op = text[1];
    text.remove_prefix(3);
    if (op == '+' || op == '-') {
      Term term;
      term.negative = op == '-';
      terms->Append(term);
      factor.divide = false;
    } else if (op == '*' || op == '/') {
      factor.divide = op == '/';
    } else {
      return false;
    }
  }
}
