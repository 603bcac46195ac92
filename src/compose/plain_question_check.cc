/*
 * Reads a question's text once, works it out in whole numbers and accepts it only when it obeys
 * the section's rules and gives the expected answer. Accepts() picks a reader with or without
 * squares and roots. Read() fills in the operand values, checks the layout and the ranges of the
 * plain numbers, then evaluates with Step() as the callback that checks each operation and its
 * result. A false result says only that the question was not accepted here; no reason is given.
 */
#include "compose/plain_question_check.h"

#include <array>
#include <cstring>

#include "compose/question_layout.h"

namespace {

constexpr int kMaxOperands = QuestionLayout::kMaxOperands;
// The bases of squares a section may allow.
constexpr long kMaxBase = 20;

}  // namespace

// squares_ and roots_ must stay declared before specials_allowed_, which is computed from them:
// members are initialized in the order the class declares them.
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
  for (char op : section.operators) allowed_ |= QuestionLayout::OperatorBit(op);
}

bool PlainQuestionCheck::SquareRoot(long n, long* root) {
  static constexpr auto kRoots = [] {
    std::array<signed char, kMaxRadicand + 1> roots{};
    roots.fill(-1);
    for (long r = 0; r * r <= kMaxRadicand; ++r) {
      roots[r * r] = static_cast<signed char>(r);
    }
    return roots;
  }();
  if (n < 0 || n > kMaxRadicand || kRoots[n] < 0) return false;
  *root = kRoots[n];
  return true;
}

bool PlainQuestionCheck::CarriesOrBorrows(char op, long a, long b) {
  // No carry from the column before needs adding: the first column to carry does so on its digits
  // alone and ends the loop. 47 + 38 stops at 7 + 8 = 15.
  for (; a > 0 || b > 0; a /= 10, b /= 10) {
    const long x = a % 10;
    const long y = b % 10;
    if (op == '+' ? x + y > 9 : x < y) return true;
  }
  return false;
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
    at = QuestionLayout::TakeNumber(at + kRootSize, end, &n);
    if (at == nullptr || at == end || *at != ')') return nullptr;
    // A root of whole value: its radicand is a square.
    long root = 0;
    // sqrt(0) is refused by n < 1, although 0 has a root in the table.
    if (roots_ == RootRule::kNone || n < 1 || !SquareRoot(n, &root)) {
      return nullptr;
    }
    *value = root;
    *special = true;
    return at + 1;
  }
  at = QuestionLayout::TakeNumber(at, end, &n);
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
  long values[kMaxOperands];
  unsigned specials = 0;  // bit i: operand i is a square or root
  QuestionLayout layout;
  if (!layout.ReadOperands(
          question, allowed_,
          [this](const char* at, const char* end, long* value, bool* special) {
            return ReadOperand<kSpecials>(at, end, value, special);
          },
          values, &specials) ||
      !layout.Obeys(steps_, brackets_) ||
      !layout.PlainInRange(specials, operand_, divisor_,
                           [&](int i) { return values[i]; })) {
    return false;
  }
  long value = 0;
  bool special = false;
  // The layout hands over each value with its flag beside it; Step() takes both values first, so
  // the order changes here.
  const auto step = [this](int op, long a, bool a_special, long b,
                           bool b_special, long* v) {
    return Step<kSpecials>(op, a, b, a_special, b_special, v);
  };
  const bool sound =
      specials == 0
          ? layout.Evaluate<false>(values, specials, step, &value, &special)
          : layout.Evaluate<true>(values, specials, step, &value, &special);
  return sound && value == answer;
}

template <bool kSpecials>
bool PlainQuestionCheck::Step(int op, long a, long b, bool a_special,
                              bool b_special, long* value) const {
  if (!trivial_) {
    // A square or root is never the trivial part of a step.
    const bool a_plain = !kSpecials || !a_special;
    const bool b_plain = !kSpecials || !b_special;
    // 5 * 1 is trivial but 5 * 1^2 is not, and 5 - 5 is while sqrt(25) - 5 is not, since a side
    // written as a square or root is left out of the test.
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
  if (QuestionLayout::JoinsTerms(op) && carry_ != CarryRule::kAny) {
    // Digits can be compared column by column only when neither side nor the difference is
    // negative. After that kAll demands a carry or borrow, and any other rule that gets here
    // forbids one.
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
      // Zero is ruled out first because a % b would be undefined. The divisor range applies to the
      // value, so a bracketed divisor (2 + 4) counts as 6.
      if (b == 0 || (has_divisor_ && (b < divisor_.min || b > divisor_.max)) ||
          a % b != 0) {
        return false;
      }
      *value = a / b;
      break;
  }
  // Holds for intermediate results too: with results of 0 to 100, 60 + 50 - 20 fails at 110 though
  // it would end at 90.
  return *value >= results_.min && *value <= results_.max;
}
