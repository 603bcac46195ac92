#include "compose/plain_question_check.h"

#include <array>
#include <cstring>

namespace {

// A section takes at most four steps, so a question it allows has at most
// five operands.
constexpr int kMaxOperands = 5;
// Digits of the longest number a question writes.
constexpr int kMaxDigits = 6;
// The bases of squares and the radicands a section may allow.
constexpr long kMaxBase = 20;
constexpr long kMaxRadicand = 400;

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
                                       IntRange results, bool junior)
    : operand_(section.operand),
      divisor_(section.divisor.value_or(section.operand)),
      has_divisor_(section.divisor.has_value()),
      results_(results),
      steps_(section.steps),
      allowed_(0),
      carry_(section.carry),
      brackets_(section.brackets),
      trivial_(section.trivial),
      squares_(junior && section.squares),
      roots_(junior ? section.roots : RootRule::kNone),
      specials_allowed_(squares_ || roots_ != RootRule::kNone) {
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

// Reads a number of one to kMaxDigits digits without a leading zero (but
// "0" itself) from `at` on; returns where it ends, or null.
inline const char* TakeNumber(const char* at, const char* end, long* number) {
  const char* p = at;
  long value = 0;
  for (; p != end && IsDigit(*p); ++p) {
    if (p - at == kMaxDigits) return nullptr;
    value = value * 10 + (*p - '0');
  }
  if (p == at || (p - at > 1 && *at == '0')) return nullptr;
  *number = value;
  return p;
}

template <bool kSpecials>
inline const char* PlainQuestionCheck::ReadOperand(const char* at,
                                                   const char* end, long* value,
                                                   bool* special) const {
  constexpr char kRoot[] = "sqrt(";
  constexpr long kRootSize = sizeof kRoot - 1;
  long n = 0;
  if (kSpecials && at != end && *at == 's') {
    if (end - at < kRootSize || std::memcmp(at, kRoot, kRootSize) != 0) {
      return nullptr;
    }
    at = TakeNumber(at + kRootSize, end, &n);
    if (at == nullptr || at == end || *at != ')') return nullptr;
    // A root of whole value: its radicand is a square.
    static constexpr auto kRoots = [] {
      std::array<signed char, kMaxRadicand + 1> roots{};
      roots.fill(-1);
      for (long r = 0; r * r <= kMaxRadicand; ++r) {
        roots[r * r] = static_cast<signed char>(r);
      }
      return roots;
    }();
    if (roots_ == RootRule::kNone || n < 1 || n > kMaxRadicand ||
        kRoots[n] < 0) {
      return nullptr;
    }
    *value = kRoots[n];
    *special = true;
    return at + 1;
  }
  at = TakeNumber(at, end, &n);
  if (at == nullptr) return nullptr;
  if (kSpecials && end - at >= 2 && at[0] == '^' && at[1] == '2') {
    if (!squares_ || n < 1 || n > kMaxBase) return nullptr;
    *value = n * n;
    *special = true;
    return at + 2;
  }
  *value = n;
  *special = false;
  return at;
}

bool PlainQuestionCheck::Accepts(std::string_view question, long answer) const {
  return specials_allowed_ ? Read<true>(question, answer)
                           : Read<false>(question, answer);
}

template <bool kSpecials>
bool PlainQuestionCheck::Read(std::string_view question, long answer) const {
  const char* at = question.data();
  const char* const end = at + question.size();
  long values[kMaxOperands];
  unsigned specials = 0;  // bit i: operand i is a square or root
  int ops[kMaxOperands - 1];
  int count = 0;
  int opens = 0;
  int closes = 0;
  int open = -1;   // the operand after "("
  int close = -1;  // the operand before ")"
  // Operands, each with "(" before it or ")" after it now and then, and
  // followed by " op " or, after the last, by " = ".
  for (;;) {
    if (at != end && *at == '(') {
      ++at;
      ++opens;
      open = count;
    }
    bool special = false;
    at = ReadOperand<kSpecials>(at, end, &values[count], &special);
    if (at == nullptr) return false;
    specials |= special ? 1u << count : 0;
    if (at != end && *at == ')') {
      ++at;
      ++closes;
      close = count;
    }
    ++count;
    if (end - at < 3 || at[0] != ' ' || at[2] != ' ') return false;
    const char op = at[1];
    at += 3;
    if (op == '=') break;
    const unsigned bit = OperatorBit(op);
    if ((allowed_ & bit) == 0) return false;  // also for no operator
    // Another operand past the room: more steps than a section takes.
    if (count == kMaxOperands) return false;
    ops[count - 1] = op;
  }
  if (end - at != 1 || *at != '?') return false;
  const int steps = count - 1;
  if (steps < steps_.min || steps > steps_.max) return false;
  if (opens != closes || opens > 1 || (opens == 1 && close <= open)) {
    return false;
  }
  if ((brackets_ == BracketRule::kNone && opens != 0) ||
      (brackets_ == BracketRule::kAll && opens == 0) ||
      (opens == 1 && !BracketsMatter(ops, count, open, close))) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if ((specials >> i) & 1) continue;  // allowed as read
    // The right side of a "/" is the operand after it, unless a bracket
    // opens there.
    const bool divides =
        i > 0 && ops[i - 1] == '/' && !(i == open && close > i);
    const IntRange& range = divides ? divisor_ : operand_;
    if (values[i] < range.min || values[i] > range.max) return false;
  }
  const Question q{values, specials, ops};
  long value = 0;
  bool special = false;
  const bool sound =
      specials == 0
          ? Evaluate<false>(q, 0, count - 1, open, close, &value, &special)
          : Evaluate<true>(q, 0, count - 1, open, close, &value, &special);
  return sound && value == answer;
}

template <bool kSpecials>
bool PlainQuestionCheck::Evaluate(Question q, int first, int last, int open,
                                  int close, long* value, bool* special) const {
  long sum = 0;
  long product = 0;
  // Whether the sum and the product so far are a single square or root.
  bool sum_special = false;
  bool product_special = false;
  int sum_op = 0;  // 0 while there is no sum yet
  int product_op = 0;
  for (int i = first; i <= last; ++i) {
    long operand = q.values[i];
    bool operand_special = kSpecials && ((q.specials >> i) & 1) != 0;
    if (i == open && (first != open || last != close)) {
      if (!Evaluate<kSpecials>(q, open, close, -1, -1, &operand,
                               &operand_special)) {
        return false;
      }
      i = close;
    }
    if (product_op == 0) {
      product = operand;
      product_special = operand_special;
    } else if (!Step<kSpecials>(product_op, product, operand, product_special,
                                operand_special, &product)) {
      return false;
    } else {
      product_special = false;
    }
    const int next = i < last ? q.ops[i] : '+';
    if (next == '*' || next == '/') {
      product_op = next;
      continue;
    }
    if (sum_op == 0) {
      sum = product;
      sum_special = product_special;
    } else if (!Step<kSpecials>(sum_op, sum, product, sum_special,
                                product_special, &sum)) {
      return false;
    } else {
      sum_special = false;
    }
    sum_op = next;
    product_op = 0;
  }
  *value = sum;
  *special = sum_special;
  return true;
}

template <bool kSpecials>
bool PlainQuestionCheck::Step(int op, long a, long b, bool a_special,
                              bool b_special, long* value) const {
  if (!trivial_) {
    // A square or root is never the trivial part of a step.
    const bool a_plain = !kSpecials || !a_special;
    const bool b_plain = !kSpecials || !b_special;
    const bool trivial =
        (op == '+' && ((a_plain && a == 0) || (b_plain && b == 0))) ||
        (op == '-' &&
         ((b_plain && b == 0) || (a_plain && b_plain && a == b))) ||
        (op == '*' && ((a_plain && (a == 0 || a == 1)) ||
                       (b_plain && (b == 0 || b == 1)))) ||
        (op == '/' && ((b_plain && b == 1) || (a_plain && b_plain && a == b) ||
                       (a_plain && a == 0)));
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
