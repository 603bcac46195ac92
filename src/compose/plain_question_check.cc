#include "compose/plain_question_check.h"

namespace {

// A section takes at most four steps, so a question it allows has at most
// five operands.
constexpr int kMaxOperands = 5;
// Digits of the longest number a question writes.
constexpr int kMaxDigits = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bit of operator `op` in a set of operators; 0 for any other byte.
unsigned OperatorBit(char op) {
  switch (op) {
    case '+':
      return 1;
    case '-':
      return 2;
    case '*':
      return 4;
    case '/':
      return 8;
  }
  return 0;
}

bool JoinsTerms(int op) { return op == '+' || op == '-'; }

}  // namespace

PlainQuestionCheck::PlainQuestionCheck(const RecipeSection& section,
                                       IntRange results)
    : operand_(section.operand),
      divisor_(section.divisor.value_or(section.operand)),
      has_divisor_(section.divisor.has_value()),
      results_(results),
      steps_(section.steps),
      allowed_(0),
      carry_(section.carry),
      brackets_(section.brackets),
      trivial_(section.trivial) {
  for (char op : section.operators) allowed_ |= OperatorBit(op);
}

bool PlainQuestionCheck::BracketsMatter(const int* ops, int operands, int first,
                                        int last) {
  // Without brackets a left side is a sum of products, worked out left to
  // right; the parts of that order are the single operands, the first
  // factors of each product, and the first terms of the sum. The bracketed
  // operands are worked out alike without their brackets exactly when they
  // are one of those parts.
  if (first == last) return false;
  bool one_term = true;
  for (int i = first; i < last; ++i) {
    one_term = one_term && !JoinsTerms(ops[i]);
  }
  const bool starts_term = first == 0 || JoinsTerms(ops[first - 1]);
  const bool ends_term = last == operands - 1 || JoinsTerms(ops[last]);
  return !(starts_term && one_term) && !(first == 0 && ends_term);
}

bool PlainQuestionCheck::CarriesOrBorrows(char op, long a, long b) {
  for (; a > 0 || b > 0; a /= 10, b /= 10) {
    const long x = a % 10;
    const long y = b % 10;
    if (op == '+' ? x + y > 9 : x < y) return true;
  }
  return false;
}

bool PlainQuestionCheck::Accepts(std::string_view question, long answer) const {
  const char* at = question.data();
  const char* const end = at + question.size();
  long values[kMaxOperands];
  int ops[kMaxOperands - 1];
  int operands = 0;
  int opens = 0;
  int closes = 0;
  int open = -1;   // the operand after "("
  int close = -1;  // the operand before ")"
  // Operands "N", "(N" or "N)", each followed by " op " or, after the
  // last, by " = ".
  for (;;) {
    if (operands == kMaxOperands) return false;
    if (at != end && *at == '(') {
      ++at;
      ++opens;
      open = operands;
    }
    const char* const digits = at;
    long value = 0;
    for (; at != end && IsDigit(*at); ++at) {
      if (at - digits == kMaxDigits) return false;
      value = value * 10 + (*at - '0');
    }
    if (at == digits || (at - digits > 1 && *digits == '0')) return false;
    values[operands] = value;
    if (at != end && *at == ')') {
      ++at;
      ++closes;
      close = operands;
    }
    ++operands;
    if (end - at < 3 || at[0] != ' ' || at[2] != ' ') return false;
    const char op = at[1];
    at += 3;
    if (op == '=') break;
    const unsigned bit = OperatorBit(op);
    if ((allowed_ & bit) == 0) return false;  // also for no operator
    ops[operands - 1] = op;
  }
  if (end - at != 1 || *at != '?') return false;
  const int steps = operands - 1;
  if (steps < steps_.min || steps > steps_.max) return false;
  if (opens != closes || opens > 1 || (opens == 1 && close <= open)) {
    return false;
  }
  if ((brackets_ == BracketRule::kNone && opens != 0) ||
      (brackets_ == BracketRule::kAll && opens == 0) ||
      (opens == 1 && !BracketsMatter(ops, operands, open, close))) {
    return false;
  }
  for (int i = 0; i < operands; ++i) {
    // The right side of a "/" is the operand after it, unless a bracket
    // opens there.
    const bool divides =
        i > 0 && ops[i - 1] == '/' && !(i == open && close > i);
    const IntRange& range = divides ? divisor_ : operand_;
    if (values[i] < range.min || values[i] > range.max) return false;
  }
  long value = 0;
  return Evaluate(values, ops, 0, operands - 1, open, close, &value) &&
         value == answer;
}

bool PlainQuestionCheck::Evaluate(const long* values, const int* ops, int first,
                                  int last, int open, int close,
                                  long* value) const {
  long sum = 0;
  long product = 0;
  int sum_op = 0;  // 0 while there is no sum yet
  int product_op = 0;
  for (int i = first; i <= last; ++i) {
    long operand = values[i];
    if (i == open && (first != open || last != close)) {
      if (!Evaluate(values, ops, open, close, -1, -1, &operand)) return false;
      i = close;
    }
    if (product_op == 0) {
      product = operand;
    } else if (!Step(product_op, product, operand, &product)) {
      return false;
    }
    const int next = i < last ? ops[i] : '+';
    if (next == '*' || next == '/') {
      product_op = next;
      continue;
    }
    if (sum_op == 0) {
      sum = product;
    } else if (!Step(sum_op, sum, product, &sum)) {
      return false;
    }
    sum_op = next;
    product_op = 0;
  }
  *value = sum;
  return true;
}

bool PlainQuestionCheck::Step(int op, long a, long b, long* value) const {
  if (!trivial_) {
    const bool trivial =
        (op == '+' && (a == 0 || b == 0)) ||
        (op == '-' && (b == 0 || a == b)) ||
        (op == '*' && (a == 0 || b == 0 || a == 1 || b == 1)) ||
        (op == '/' && (b == 1 || a == b || a == 0));
    if (trivial) return false;
  }
  if (JoinsTerms(op) && carry_ != CarryRule::kAny) {
    if (a < 0 || b < 0 || (op == '-' && a < b)) return false;
    if (CarriesOrBorrows(static_cast<char>(op), a, b) !=
        (carry_ == CarryRule::kAll)) {
      return false;
    }
  }
  switch (op) {
    case '+':
      if (__builtin_add_overflow(a, b, value)) return false;
      break;
    case '-':
      if (__builtin_sub_overflow(a, b, value)) return false;
      break;
    case '*':
      if (__builtin_mul_overflow(a, b, value)) return false;
      break;
    default:
      if (b == 0 || (has_divisor_ && (b < divisor_.min || b > divisor_.max)) ||
          a % b != 0) {
        return false;
      }
      *value = a / b;
      break;
  }
  return *value >= results_.min && *value <= results_.max;
}
