#include "compose/mixed_value.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "compose/trivial_steps.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNear = TrivialSteps::kNear;

}  // namespace

void MixedValue::SetRational(long numerator, long denominator) {
  exact_ = true;
  word_.SetRational(numerator, denominator);
  // A wide value left from earlier use would hide the new word value.
  wide_.reset();
}

// Sets √radicand * numerator / denominator. The radicand is narrowed to 32 bits, so it must lie
// between 0 and 4294967295.
void MixedValue::SetRoot(long radicand, long numerator, long denominator) {
  exact_ = true;
  wide_.reset();
  const auto n = static_cast<std::uint32_t>(radicand);
  if (!WordRootSum::Root(n, numerator, denominator, &word_)) {
    ExactValue value = ExactValue::Root(n);
    mpq_class factor(numerator, denominator);
    // GMP does not reduce a fraction built from two integers, yet its arithmetic expects reduced
    // ones.
    factor.canonicalize();
    value.MultiplyBy(ExactValue(factor));
    word_.SetTerm(WordTerm());
    wide_ = std::make_unique<ExactValue>(std::move(value));
    // Approx reads approx_ for a wide value, so it has to be set along with wide_.
    approx_ =
        std::sqrt(static_cast<long double>(radicand)) * numerator / denominator;
  }
}

void MixedValue::SetRootPair(long first, char op, long second,
                             long denominator) {
  MixedValue a;
  MixedValue b;
  a.SetRoot(first, 1, denominator);
  b.SetRoot(second, 1, denominator);
  SetJoin(op, a, b);
}

void MixedValue::SetSine(long angle) {
  switch (angle) {
    case 0:
      return SetRational(0, 1);
    case 15:
      return SetRootPair(6, '-', 2, 4);
    case 75:
      return SetRootPair(6, '+', 2, 4);
    case 30:
      return SetRational(1, 2);
    case 45:
      return SetRoot(2, 1, 2);
    case 60:
      return SetRoot(3, 1, 2);
    case 90:
      return SetRational(1, 1);
  }
  SetRational(0, 1);
  exact_ = false;
  approx_ = std::sin(angle * kPi / 180);
}

void MixedValue::SetTangent(long angle) {
  switch (angle) {
    case 0:
      return SetRational(0, 1);
    case 15:
    case 75: {
      MixedValue two;
      MixedValue root;
      two.SetRational(2, 1);
      root.SetRoot(3, 1, 1);
      return SetJoin(angle == 15 ? '-' : '+', two, root);
    }
    case 30:
      return SetRoot(3, 1, 3);
    case 45:
      return SetRational(1, 1);
    case 60:
      return SetRoot(3, 1, 1);
  }
  SetRational(0, 1);
  exact_ = false;
  approx_ = std::tan(angle * kPi / 180);
}

void MixedValue::SetTrig(OperandKind kind, long degrees) {
  // Into a turn, then into the first quarter with the sign the quarter
  // gives.
  long a = degrees % 360;
  if (a < 0) a += 360;
  if (kind == OperandKind::kCos) {
    a = (a + 90) % 360;  // cos x = sin(x + 90°)
    kind = OperandKind::kSin;
  }
  bool negative = false;
  if (kind == OperandKind::kTan) {
    a %= 180;
    if (a > 90) {
      a = 180 - a;
      negative = true;
    }
    SetTangent(a);
  } else {
    if (a >= 180) {
      a -= 180;
      negative = true;
    }
    if (a > 90) a = 180 - a;
    SetSine(a);
  }
  if (negative) {
    MixedValue zero;
    zero.SetRational(0, 1);
    MixedValue positive = std::move(*this);
    SetJoin('-', zero, positive);
  }
}

MixedValue MixedValue::Whole(long n) {
  MixedValue v;
  v.SetRational(n, 1);
  return v;
}

MixedValue MixedValue::Of(const ComposedOperand& operand) {
  MixedValue v;
  v.SetOf(operand);
  return v;
}

void MixedValue::SetOf(const ComposedOperand& operand) {
  switch (operand.kind) {
    case OperandKind::kNumber:
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return SetRational(operand.n, 1);
    case OperandKind::kSquare:
      return SetRational(operand.n * operand.n, 1);
    case OperandKind::kRoot:
      return SetRoot(operand.n, 1, 1);
    case OperandKind::kSin:
      return SetSine(operand.n);
    case OperandKind::kCos:
      return SetSine(90 - operand.n);
    case OperandKind::kTan:
      return SetTangent(operand.n);
  }
  SetRational(0, 1);
}

// Gives a separate copy that the caller may change. The result has meaning only while exact_
// holds, which the callers here check first.
ExactValue MixedValue::Exact() const {
  return wide_ ? wide_->Clone() : word_.ToExact();
}

void MixedValue::JoinWide(char op, const MixedValue& a, const MixedValue& b) {
  ExactValue value = a.Exact();
  switch (op) {
    case '+':
      value.Add(b.Exact());
      break;
    case '-':
      value.Subtract(b.Exact());
      break;
    case '*':
      value.MultiplyBy(b.Exact());
      break;
    case '/':
      value.DivideBy(b.Exact());
      break;
  }
  // The word part is emptied because wide_ now carries the value. approx_ is not touched here;
  // JoinApart has set it already.
  word_.SetTerm(WordTerm());
  wide_ = std::make_unique<ExactValue>(std::move(value));
}

MixedValue MixedValue::Join(char op, const MixedValue& a, const MixedValue& b) {
  MixedValue v;
  v.SetJoin(op, a, b);
  return v;
}

// Reads the word parts alone, so both operands must be exact and not wide. It leaves exact_ and
// wide_ as they are, and returns false for an unknown operator.
bool MixedValue::JoinWords(char op, const MixedValue& a, const MixedValue& b) {
  switch (op) {
    case '+':
      return WordRootSum::Add(a.word_, b.word_, false, &word_);
    case '-':
      return WordRootSum::Add(a.word_, b.word_, true, &word_);
    case '*':
      return WordRootSum::Multiply(a.word_, b.word_, &word_);
    case '/':
      return WordRootSum::Divide(a.word_, b.word_, &word_);
  }
  return false;
}

void MixedValue::JoinApart(char op, const MixedValue& a, const MixedValue& b) {
  // An exactly zero factor, or dividend, makes the value exactly zero
  // whatever stands beside it, as the answers part has it.
  const auto exact_zero = [](const MixedValue& v) {
    return v.exact_ && (v.wide_ ? v.wide_->IsZero() : v.word_.IsZero());
  };
  if ((op == '*' && (exact_zero(a) || exact_zero(b))) ||
      (op == '/' && exact_zero(a))) {
    SetWhole(0);
    return;
  }
  exact_ = a.exact_ && b.exact_;
  wide_.reset();
  const long double x = a.Approx();
  const long double y = b.Approx();
  switch (op) {
    case '+':
      approx_ = x + y;
      break;
    case '-':
      approx_ = x - y;
      break;
    case '*':
      approx_ = x * y;
      break;
    case '/':
      approx_ = x / y;
      break;
    default:
      approx_ = 0;
  }
  if (exact_) JoinWide(op, a, b);
}

long double MixedValue::Approx() const {
  // Setting a word value does not update approx_, which may be stale, so the figure is worked out
  // from the word.
  return exact_ && !wide_ ? word_.Approximation() : approx_;
}

bool MixedValue::NearlyEqual(const MixedValue& a, const MixedValue& b) {
  if (a.exact_ && b.exact_) {
    if (!a.wide_ && !b.wide_) return a.word_ == b.word_;
    // With a wide side the exact difference is tested, so two exact values that differ by less
    // than the tolerance still count as different.
    ExactValue difference = a.Exact();
    difference.Subtract(b.Exact());
    return difference.IsZero();
  }
  const long double x = a.Approx();
  // The tolerance grows with the value above 1: it is 1e-9 for 0.5 and 5e-6 for 5000.
  return std::fabs(x - b.Approx()) <= kNear * std::max(1.0L, std::fabs(x));
}

// Expects a wide or approximate value: for an exact one wide_ is read without a check, and it is
// null for a word value. The same holds for NearlyZeroApart.
bool MixedValue::NearlyOneApart() const {
  if (exact_) return wide_->IsInteger() && wide_->rational() == 1;
  return std::fabs(approx_ - 1) <= kNear * std::max(1.0L, std::fabs(approx_));
}

bool MixedValue::NearlyZeroApart() const {
  if (!exact_) return std::fabs(approx_) <= kNear;
  return wide_->IsZero();
}

std::optional<long> MixedValue::Whole() const {
  if (!exact_) return std::nullopt;
  if (!wide_) {
    if (!word_.IsInteger()) return std::nullopt;
    return word_.rational().numerator;
  }
  if (!wide_->IsInteger()) return std::nullopt;
  const mpz_class& n = wide_->rational().get_num();
  // A whole number too large for a long gives no result instead of a truncated one, so WholeIn
  // places it outside the range.
  if (!n.fits_slong_p()) return std::nullopt;
  return n.get_si();
}

bool MixedValue::RationalIn(long* numerator, long* denominator) const {
  if (!exact_) return false;
  if (!wide_) {
    if (word_.root_count() != 0) return false;
    *numerator = word_.rational().numerator;
    *denominator = word_.rational().denominator;
    return true;
  }
  if (!wide_->IsRational()) return false;
  const mpq_class& q = wide_->rational();
  if (!q.get_num().fits_slong_p() || !q.get_den().fits_slong_p()) return false;
  *numerator = q.get_num().get_si();
  *denominator = q.get_den().get_si();
  return true;
}

int MixedValue::CompareTo(long bound) const {
  long num = 0;
  long den = 1;
  if (RationalIn(&num, &den)) {
    const __int128 left = num;
    const __int128 right = static_cast<__int128>(bound) * den;
    return left < right ? -1 : left > right ? 1 : 0;
  }
  if (exact_) {
    ExactValue difference = Exact();
    difference.Subtract(ExactValue(mpq_class(bound)));
    return difference.Sign();
  }
  const long double x = approx_ - bound;
  if (std::fabs(x) <= kNear * std::max(1.0L, std::fabs(approx_))) return 0;
  return x < 0 ? -1 : 1;
}

bool MixedValue::ClearlyWithin(long lo, long hi, bool* within) const {
  const long double x = Approx();
  const long double margin = 1e-6L * std::max(1.0L, std::fabs(x));
  if (x > lo + margin && x < hi - margin) {
    *within = true;
    return true;
  }
  if (x < lo - margin || x > hi + margin) {
    *within = false;
    return true;
  }
  return false;
}

bool MixedValue::WholeIn(const IntRange& range) const {
  const std::optional<long> n = Whole();
  return n && *n >= range.min && *n <= range.max;
}

std::string MixedValue::ExactText() const {
  std::string text;
  AppendExactText(&text);
  return text;
}

void MixedValue::AppendExactText(std::string* text) const {
  if (!exact_) return;
  if (wide_) {
    *text += wide_->ExactForm();
  } else {
    word_.AppendExactForm(text);
  }
}
