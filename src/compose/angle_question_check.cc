#include "compose/angle_question_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "compose/field_answer.h"
#include "compose/question_layout.h"

namespace {

using Value = AngleQuestionCheck::Value;

constexpr int kMaxOperands = QuestionLayout::kMaxOperands;

Value Rational(long numerator, long denominator) {
  return {{numerator, 0, 0, 0}, denominator};
}

bool IsZero(const Value& v) {
  return v.n[0] == 0 && v.n[1] == 0 && v.n[2] == 0 && v.n[3] == 0;
}
bool IsRational(const Value& v) {
  return v.n[1] == 0 && v.n[2] == 0 && v.n[3] == 0;
}
bool IsOne(const Value& v) { return IsRational(v) && v.n[0] == v.den; }

// Words of values are mostly small: when every word of both sides lies
// within 2^28 of 0, the steps below (at most four products of two words and
// a factor of 6, summed) stay within 2^61 and cannot overflow, so they skip
// the test of each product.
constexpr std::uint64_t kSmallWord = std::uint64_t{1} << 28;
bool Small(const Value& a, const Value& b) {
  // x + 2^28 < 2^29 for each word x, told at once: no bit from 29 up is set
  // in any of them.
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    bits |= (static_cast<std::uint64_t>(a.n[i]) + kSmallWord) |
            (static_cast<std::uint64_t>(b.n[i]) + kSmallWord);
  }
  bits |= (static_cast<std::uint64_t>(a.den) + kSmallWord) |
          (static_cast<std::uint64_t>(b.den) + kSmallWord);
  return bits < 2 * kSmallWord;
}

// Whether a and b are equal, in *same; false when a word overflows.
bool Same(const Value& a, const Value& b, bool* same) {
  if (Small(a, b)) {
    *same =
        a.n[0] * b.den == b.n[0] * a.den && a.n[1] * b.den == b.n[1] * a.den &&
        a.n[2] * b.den == b.n[2] * a.den && a.n[3] * b.den == b.n[3] * a.den;
    return true;
  }
  *same = true;
  for (int i = 0; i < 4; ++i) {
    long x = 0;
    long y = 0;
    if (__builtin_mul_overflow(a.n[i], b.den, &x) ||
        __builtin_mul_overflow(b.n[i], a.den, &y)) {
      return false;
    }
    *same = *same && x == y;
  }
  return true;
}

// x * y + z * w, false when it overflows.
bool MulAdd(long x, long y, long z, long w, long* out) {
  long p = 0;
  long q = 0;
  return !__builtin_mul_overflow(x, y, &p) &&
         !__builtin_mul_overflow(z, w, &q) &&
         !__builtin_add_overflow(p, q, out);
}

// a + sign * b; false when a word overflows. *out may be a or b, whose
// coefficient i is read before coefficient i of *out is written.
bool Add(const Value& a, const Value& b, long sign, Value* out) {
  if (Small(a, b)) {
    const long a_den = sign * a.den;
    const long b_den = b.den;
    for (int i = 0; i < 4; ++i) out->n[i] = a.n[i] * b_den + b.n[i] * a_den;
    out->den = a.den * b_den;
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    if (!MulAdd(a.n[i], b.den, b.n[i], sign * a.den, &out->n[i])) return false;
  }
  return !__builtin_mul_overflow(a.den, b.den, &out->den);
}

// a * b, with √2√2 = 2, √3√3 = 3, √6√6 = 6, √2√3 = √6, √2√6 = 2√3 and
// √3√6 = 3√2; false when a word overflows. *out may be a or b.
bool Multiply(const Value& a, const Value& b, Value* out) {
  // Per coefficient of the product: the pairs of coefficients of a and b
  // it takes, each with its factor.
  struct Part {
    int i;
    int j;
    long factor;
  };
  static constexpr Part kParts[4][4] = {
      {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 6}},
      {{0, 1, 1}, {1, 0, 1}, {2, 3, 3}, {3, 2, 3}},
      {{0, 2, 1}, {2, 0, 1}, {1, 3, 2}, {3, 1, 2}},
      {{0, 3, 1}, {3, 0, 1}, {1, 2, 1}, {2, 1, 1}},
  };
  Value product;
  if (Small(a, b)) {
    for (int k = 0; k < 4; ++k) {
      long sum = 0;
      for (const Part& part : kParts[k]) {
        sum += a.n[part.i] * b.n[part.j] * part.factor;
      }
      product.n[k] = sum;
    }
    product.den = a.den * b.den;
    *out = product;
    return true;
  }
  for (int k = 0; k < 4; ++k) {
    long sum = 0;
    for (const Part& part : kParts[k]) {
      long term = 0;
      if (__builtin_mul_overflow(a.n[part.i], b.n[part.j], &term) ||
          __builtin_mul_overflow(term, part.factor, &term) ||
          __builtin_add_overflow(sum, term, &sum)) {
        return false;
      }
    }
    product.n[k] = sum;
  }
  if (__builtin_mul_overflow(a.den, b.den, &product.den)) return false;
  *out = product;
  return true;
}

// a / b for a rational b other than 0; false for any other b, or when a
// word overflows. *out may be a or b.
bool Divide(const Value& a, const Value& b, Value* out) {
  if (!IsRational(b) || b.n[0] == 0) return false;
  const long sign = b.n[0] < 0 ? -1 : 1;
  Value quotient;
  for (int i = 0; i < 4; ++i) {
    if (__builtin_mul_overflow(a.n[i], sign * b.den, &quotient.n[i])) {
      return false;
    }
  }
  if (__builtin_mul_overflow(a.den, sign * b.n[0], &quotient.den)) {
    return false;
  }
  *out = quotient;
  return true;
}

// The value of sin (kind 's'), cos ('c') or tan ('t') of `angle` degrees;
// false for an angle other than 0°, 30°, 45°, 60° and 90°, and for tan 90°.
// Looked up by the angle in steps of 15°.
bool AngleValue(char kind, long angle, Value* value) {
  struct Entry {
    bool known;
    Value value;
  };
  static constexpr Entry kSines[7] = {
      {true, {{0, 0, 0, 0}, 1}}, {false, {}},
      {true, {{1, 0, 0, 0}, 2}}, {true, {{0, 1, 0, 0}, 2}},
      {true, {{0, 0, 1, 0}, 2}}, {false, {}},
      {true, {{1, 0, 0, 0}, 1}},
  };
  static constexpr Entry kTangents[7] = {
      {true, {{0, 0, 0, 0}, 1}},
      {false, {}},
      {true, {{0, 0, 1, 0}, 3}},
      {true, {{1, 0, 0, 0}, 1}},
      {true, {{0, 0, 1, 0}, 1}},
      {false, {}},
      {false, {}},
  };
  if (angle < 0 || angle > 90 || angle % 15 != 0) return false;
  const long step = (kind == 'c' ? 90 - angle : angle) / 15;
  const Entry& entry = kind == 't' ? kTangents[step] : kSines[step];
  *value = entry.value;
  return entry.known;
}

// Writes `v` as exact answers are written: the rational term, then the
// terms of ascending radicands, each p√r/q in lowest terms as
// FieldAnswer::WriteTerm writes it; "0" for zero. Returns the end.
// REQUIRES: room for FieldAnswer::kMaxText bytes.
char* Write(const Value& v, char* out) {
  if (IsZero(v)) {
    *out++ = '0';
    return out;
  }
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    if (v.n[i] == 0) continue;
    // Each term in lowest terms of its own, in 32 bits where it fits, where
    // dividing is quicker.
    long p = v.n[i];
    long q = v.den;
    const long magnitude_in = std::abs(p);
    if (q == 1) {
      // Whole already.
    } else if (magnitude_in <= UINT32_MAX && q <= UINT32_MAX) {
      const auto g = std::gcd(static_cast<std::uint32_t>(magnitude_in),
                              static_cast<std::uint32_t>(q));
      if (g != 1) {
        p = p < 0 ? -static_cast<long>(
                        static_cast<std::uint32_t>(magnitude_in) / g)
                  : static_cast<long>(static_cast<std::uint32_t>(magnitude_in) /
                                      g);
        q = static_cast<long>(static_cast<std::uint32_t>(q) / g);
      }
    } else {
      const long g = std::gcd(magnitude_in, q);
      p /= g;
      q /= g;
    }
    out = FieldAnswer::WriteTerm(i, p, q, first, out);
    first = false;
  }
  return out;
}

}  // namespace

AngleQuestionCheck::AngleQuestionCheck(const RecipeSection& section)
    : operand_(section.operand),
      divisor_(section.divisor.value_or(section.operand)),
      has_divisor_(section.divisor.has_value()),
      steps_(section.steps),
      allowed_(0),
      brackets_(section.brackets),
      trivial_(section.trivial) {
  for (char op : section.operators) allowed_ |= QuestionLayout::OperatorBit(op);
}

const char* AngleQuestionCheck::ReadOperand(const char* at, const char* end,
                                            Value* value, bool* special) const {
  if (at != end && (*at == 's' || *at == 'c' || *at == 't')) {
    // "sin(", "cos(" or "tan(", the angle, "°)".
    constexpr char kClose[] = "°)";
    constexpr long kCloseSize = sizeof kClose - 1;
    const char kind = *at;
    if (end - at < 4 || at[3] != '(' ||
        !(kind == 's'   ? at[1] == 'i' && at[2] == 'n'
          : kind == 'c' ? at[1] == 'o' && at[2] == 's'
                        : at[1] == 'a' && at[2] == 'n')) {
      return nullptr;
    }
    long angle = 0;
    at = QuestionLayout::TakeNumber(at + 4, end, &angle);
    if (at == nullptr || end - at < kCloseSize ||
        std::memcmp(at, kClose, kCloseSize) != 0 ||
        !AngleValue(kind, angle, value)) {
      return nullptr;
    }
    *special = true;
    return at + kCloseSize;
  }
  long n = 0;
  at = QuestionLayout::TakeNumber(at, end, &n);
  if (at == nullptr) return nullptr;
  *value = Rational(n, 1);
  *special = false;
  return at;
}

bool AngleQuestionCheck::Evaluates(std::string_view question,
                                   Value* value) const {
  Value values[kMaxOperands];
  unsigned specials = 0;  // bit i: operand i is an angle's value
  QuestionLayout layout;
  if (!layout.ReadOperands(
          question, allowed_,
          [this](const char* at, const char* end, Value* value, bool* special) {
            return ReadOperand(at, end, value, special);
          },
          values, &specials) ||
      !layout.Obeys(steps_, brackets_) ||
      !layout.PlainInRange(specials, operand_, divisor_,
                           [&](int i) { return values[i].n[0]; })) {
    return false;
  }
  bool special = false;
  const auto step = [this](int op, const Value& a, bool a_special,
                           const Value& b, bool b_special, Value* v) {
    return Step(op, a, a_special, b, b_special, v);
  };
  return layout.Evaluate<true>(values, specials, step, value, &special);
}

bool AngleQuestionCheck::Accepts(std::string_view question,
                                 std::string_view answer) const {
  Value value{};
  if (!Evaluates(question, &value)) return false;
  char text[FieldAnswer::kMaxText];
  return std::string_view(text, Write(value, text) - text) == answer;
}

bool AngleQuestionCheck::Accepts(std::string_view question,
                                 const FieldAnswer& answer) const {
  Value value{};
  if (!Evaluates(question, &value)) return false;
  // Each coefficient n[i] / den against p[i] / q[i], crosswise in 128 bits,
  // where no product of two words overflows.
  for (int i = 0; i < 4; ++i) {
    if (static_cast<__int128>(value.n[i]) * answer.q[i] !=
        static_cast<__int128>(answer.p[i]) * value.den) {
      return false;
    }
  }
  return true;
}

bool AngleQuestionCheck::Step(int op, const Value& a, bool a_special,
                              const Value& b, bool b_special,
                              Value* value) const {
  if (op == '/' && IsZero(b)) return false;
  if (!trivial_) {
    // An angle's value is never the trivial part of a step.
    const bool a_plain = !a_special;
    const bool b_plain = !b_special;
    bool same = false;
    if (a_plain && b_plain && (op == '-' || op == '/') && !Same(a, b, &same)) {
      return false;
    }
    const bool trivial =
        (op == '+' && ((a_plain && IsZero(a)) || (b_plain && IsZero(b)))) ||
        (op == '-' && ((b_plain && IsZero(b)) || same)) ||
        (op == '*' && ((a_plain && (IsZero(a) || IsOne(a))) ||
                       (b_plain && (IsZero(b) || IsOne(b))))) ||
        (op == '/' &&
         ((b_plain && IsOne(b)) || same || (a_plain && IsZero(a))));
    if (trivial) return false;
  }
  // The divisor range holds whole divisors only.
  if (op == '/' && has_divisor_ &&
      !(IsRational(b) && b.n[0] % b.den == 0 &&
        b.n[0] / b.den >= divisor_.min && b.n[0] / b.den <= divisor_.max)) {
    return false;
  }
  switch (op) {
    case '+':
      return Add(a, b, 1, value);
    case '-':
      return Add(a, b, -1, value);
    case '*':
      return Multiply(a, b, value);
    default:
      return Divide(a, b, value);
  }
}
