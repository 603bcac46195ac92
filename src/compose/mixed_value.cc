#include "compose/mixed_value.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kNear = 1e-9L;

}  // namespace

MixedValue MixedValue::Rational(long numerator, long denominator) {
  MixedValue v;
  mpq_class value(numerator, denominator);
  // A whole number is in lowest terms already.
  if (denominator != 1) value.canonicalize();
  v.value_ = ExactValue(value);
  v.approx_ = static_cast<long double>(numerator) / denominator;
  return v;
}

MixedValue MixedValue::Root(long radicand, long numerator, long denominator) {
  MixedValue v;
  v.value_ = ExactValue::Root(static_cast<std::uint32_t>(radicand));
  mpq_class factor(numerator, denominator);
  factor.canonicalize();
  v.value_.MultiplyBy(ExactValue(factor));
  v.approx_ =
      std::sqrt(static_cast<long double>(radicand)) * numerator / denominator;
  return v;
}

MixedValue MixedValue::Sine(long angle) {
  switch (angle) {
    case 0:
      return Rational(0, 1);
    case 30:
      return Rational(1, 2);
    case 45:
      return Root(2, 1, 2);
    case 60:
      return Root(3, 1, 2);
    case 90:
      return Rational(1, 1);
  }
  MixedValue v;
  v.exact_ = false;
  v.approx_ = std::sin(angle * kPi / 180);
  return v;
}

MixedValue MixedValue::Tangent(long angle) {
  switch (angle) {
    case 0:
      return Rational(0, 1);
    case 30:
      return Root(3, 1, 3);
    case 45:
      return Rational(1, 1);
    case 60:
      return Root(3, 1, 1);
  }
  MixedValue v;
  v.exact_ = false;
  v.approx_ = std::tan(angle * kPi / 180);
  return v;
}

MixedValue MixedValue::Whole(long n) { return Rational(n, 1); }

MixedValue MixedValue::Of(const ComposedOperand& operand) {
  using Kind = ComposedOperand::Kind;
  switch (operand.kind) {
    case Kind::kNumber:
    case Kind::kBox:
      return Rational(operand.n, 1);
    case Kind::kSquare:
      return Rational(operand.n * operand.n, 1);
    case Kind::kRoot:
      return Root(operand.n, 1, 1);
    case Kind::kSin:
      return Sine(operand.n);
    case Kind::kCos:
      return Sine(90 - operand.n);
    case Kind::kTan:
      return Tangent(operand.n);
  }
  return Rational(0, 1);
}

MixedValue MixedValue::Join(char op, const MixedValue& a, const MixedValue& b) {
  MixedValue v;
  v.exact_ = a.exact_ && b.exact_;
  if (v.exact_) v.value_ = a.value_.Clone();
  switch (op) {
    case '+':
      if (v.exact_) v.value_.Add(b.value_);
      v.approx_ = a.approx_ + b.approx_;
      break;
    case '-':
      if (v.exact_) v.value_.Subtract(b.value_);
      v.approx_ = a.approx_ - b.approx_;
      break;
    case '*':
      if (v.exact_) v.value_.MultiplyBy(b.value_);
      v.approx_ = a.approx_ * b.approx_;
      break;
    case '/':
      if (v.exact_) v.value_.DivideBy(b.value_);
      v.approx_ = a.approx_ / b.approx_;
      break;
  }
  return v;
}

bool MixedValue::NearlyEqual(const MixedValue& a, const MixedValue& b) {
  if (a.exact_ && b.exact_) {
    if (a.value_.IsRational() && b.value_.IsRational()) {
      return a.value_.rational() == b.value_.rational();
    }
    ExactValue difference = a.value_.Clone();
    difference.Subtract(b.value_);
    return difference.IsZero();
  }
  return std::fabs(a.approx_ - b.approx_) <=
         kNear * std::max(1.0L, std::fabs(a.approx_));
}

bool MixedValue::NearlyOne() const {
  if (exact_) return value_.IsInteger() && value_.rational() == 1;
  return std::fabs(approx_ - 1) <= kNear * std::max(1.0L, std::fabs(approx_));
}

bool MixedValue::NearlyZero() const {
  return exact_ ? value_.IsZero() : std::fabs(approx_) <= kNear;
}

bool MixedValue::Trivial(char op, const MixedValue& a, const MixedValue& b,
                         bool a_special, bool b_special) {
  const bool a_zero = !a_special && a.NearlyZero();
  const bool b_zero = !b_special && b.NearlyZero();
  const bool a_one = !a_special && a.NearlyOne();
  const bool b_one = !b_special && b.NearlyOne();
  const bool same = !a_special && !b_special && NearlyEqual(a, b);
  switch (op) {
    case '+':
      return a_zero || b_zero;
    case '-':
      return b_zero || same;
    case '*':
      return a_zero || b_zero || a_one || b_one;
    case '/':
      return b_one || same || a_zero;
  }
  return false;
}

std::optional<long> MixedValue::Whole() const {
  if (!exact_ || !value_.IsInteger()) return std::nullopt;
  const mpz_class& n = value_.rational().get_num();
  if (!n.fits_slong_p()) return std::nullopt;
  return n.get_si();
}

bool MixedValue::WholeIn(const IntRange& range) const {
  const std::optional<long> n = Whole();
  return n && *n >= range.min && *n <= range.max;
}

std::string MixedValue::ExactText() const {
  return exact_ ? value_.ExactForm() : "";
}
