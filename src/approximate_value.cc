#include "approximate_value.h"

#include <mpfr.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace {

using Wide = __int128;

// An MPFR number that frees itself.
struct Real {
  explicit Real(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  ~Real() { mpfr_clear(value); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_t value;
};

// Sets `out` to the operand's value, correctly rounded. REQUIRES: defined.
void ApproximateOperand(const Operand& operand, mpfr_t out) {
  switch (operand.kind) {
    case OperandKind::kNumber:
      mpfr_set_ui(out, operand.n, MPFR_RNDN);
      return;
    case OperandKind::kSquare:
      mpfr_set_ui(out, operand.n * operand.n, MPFR_RNDN);
      return;
    case OperandKind::kRoot:
      mpfr_sqrt_ui(out, operand.n, MPFR_RNDN);
      return;
    case OperandKind::kSin:
    case OperandKind::kCos:
    case OperandKind::kTan: {
      // The angle in units of a full turn of 360: sin(2 * pi * n / 360).
      Real angle(32);
      mpfr_set_ui(angle.value, operand.n, MPFR_RNDN);
      if (operand.kind == OperandKind::kSin) {
        mpfr_sinu(out, angle.value, 360, MPFR_RNDN);
      } else if (operand.kind == OperandKind::kCos) {
        mpfr_cosu(out, angle.value, 360, MPFR_RNDN);
      } else {
        mpfr_tanu(out, angle.value, 360, MPFR_RNDN);
      }
      return;
    }
  }
}

// Sets `scaled` to about 100 times the question's value at `precision` bits
// and `error` to a bound on the distance to the true value. Terms marked in
// `zero` count as exactly 0. REQUIRES: no zero divisor, no tan(90°).
//
// Every operand and every operation is rounded once, to within a relative
// 2^-precision: a term of at most 5 factors has at most 9 roundings, so it
// lies within 10 * 2^-precision of its own magnitude; the sum of at most 5
// terms adds at most 4 roundings of partial sums no larger than the sum S of
// the terms' magnitudes, and scaling by 100 one more. So the error stays
// below 100 * 15 * 2^-precision * (S + 1), and 2^(12 - precision) * (S + 1)
// bounds it with room to spare.
void ApproximateScaled(const Terms& terms, const ZeroTerms& zero,
                       mpfr_prec_t precision, mpfr_t scaled, mpfr_t error) {
  Real term(precision), factor(precision), magnitudes(precision);
  mpfr_set_zero(scaled, 1);
  mpfr_set_zero(magnitudes.value, 1);
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    mpfr_set_ui(term.value, 1, MPFR_RNDN);
    for (const Factor& f : terms[i].factors) {
      ApproximateOperand(f.operand, factor.value);
      if (f.divide) {
        mpfr_div(term.value, term.value, factor.value, MPFR_RNDN);
      } else {
        mpfr_mul(term.value, term.value, factor.value, MPFR_RNDN);
      }
    }
    if (terms[i].negative) {
      mpfr_sub(scaled, scaled, term.value, MPFR_RNDN);
    } else {
      mpfr_add(scaled, scaled, term.value, MPFR_RNDN);
    }
    mpfr_abs(term.value, term.value, MPFR_RNDN);
    mpfr_add(magnitudes.value, magnitudes.value, term.value, MPFR_RNDU);
  }
  mpfr_mul_ui(scaled, scaled, 100, MPFR_RNDN);
  mpfr_add_ui(error, magnitudes.value, 1, MPFR_RNDU);
  mpfr_mul_2si(error, error, 12 - precision, MPFR_RNDU);
}

// Bits b such that a question value v and a rational t = (2m + 1) / 200
// that differ, differ by at least 2^-b.
//
// Why this holds: v lies in the field L made from the 360th roots of unity
// (degree 96) and the question's square roots (each at most doubles the
// degree), so L has degree D <= 96 * 2^roots. For a whole number d such that
// d * (v - t) is an algebraic integer, its norm, the product of its D
// conjugates, is a whole number, so not below 1 when v != t. Hence
// |v - t| >= 1 / (d^D * B^(D - 1)) where B bounds every conjugate of
// v - t. Per operand: a whole number or square m times adds log2 m to B and
// divided adds it to d; sqrt(N) adds log2 N to B, or divided (sqrt(N) / N)
// to d; sin and cos are halves of algebraic integers (1 bit of d) of
// magnitude at most 1; 1 / sin, 1 / cos, tan and 1 / tan of whole degrees
// are quotients of algebraic integers 2 sin x, 2 cos x of the 48th-degree
// real subfield, so d grows by at most 2^48 (the norm of the divisor), and
// all their conjugates are bounded by 1 / sin(1°) < 2^6. The 200 of t adds 8
// bits to d, and at most 5 terms plus t add 3 bits to B.
long SeparationBits(const Terms& terms) {
  long denominator_bits = 8;
  long conjugate_bits = 4;
  long degree = 96;
  for (const Term& term : terms) {
    for (const Factor& f : term.factors) {
      const Operand& operand = f.operand;
      const unsigned value = operand.kind == OperandKind::kSquare
                                 ? operand.n * operand.n
                                 : operand.n;
      const long bits = static_cast<long>(mpz_sizeinbase(
          mpz_class(static_cast<unsigned long>(value)).get_mpz_t(), 2));
      if (operand.kind == OperandKind::kRoot) degree *= 2;
      if (!QuestionGrammar::IsTrig(operand.kind)) {
        (f.divide ? denominator_bits : conjugate_bits) += bits;
      } else if (operand.kind == OperandKind::kTan || f.divide) {
        denominator_bits += 48;
        conjugate_bits += 6;
      } else {
        denominator_bits += 1;
      }
    }
  }
  return degree * denominator_bits + (degree - 1) * conjugate_bits + 1;
}

// sin, cos and tan of the whole degrees 0 to 90 as long doubles, each
// correctly rounded (tan 90° left 0: never used). Built on first use.
struct TrigTable {
  long double sin[91], cos[91], tan[91];
};

const TrigTable& Trig() {
  static const TrigTable table = [] {
    TrigTable t{};
    Real angle(32), value(std::numeric_limits<long double>::digits);
    for (unsigned n = 0; n <= 90; ++n) {
      mpfr_set_ui(angle.value, n, MPFR_RNDN);
      mpfr_sinu(value.value, angle.value, 360, MPFR_RNDN);
      t.sin[n] = mpfr_get_ld(value.value, MPFR_RNDN);
      mpfr_cosu(value.value, angle.value, 360, MPFR_RNDN);
      t.cos[n] = mpfr_get_ld(value.value, MPFR_RNDN);
      if (n < 90) {
        mpfr_tanu(value.value, angle.value, 360, MPFR_RNDN);
        t.tan[n] = mpfr_get_ld(value.value, MPFR_RNDN);
      }
    }
    return t;
  }();
  return table;
}

// The operand's value as a long double, correctly rounded.
long double LongOperand(const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::kNumber:
      return operand.n;
    case OperandKind::kSquare:
      return operand.n * operand.n;
    case OperandKind::kRoot:
      return std::sqrt(static_cast<long double>(operand.n));
    case OperandKind::kSin:
      return Trig().sin[operand.n];
    case OperandKind::kCos:
      return Trig().cos[operand.n];
    case OperandKind::kTan:
      return Trig().tan[operand.n];
  }
  return 0;
}

// The bound of ApproximateScaled for a sum of term magnitudes `magnitudes`
// computed in long double.
long double LongErrorBound(long double magnitudes) {
  return std::ldexp(magnitudes + 1,
                    12 - std::numeric_limits<long double>::digits);
}

// The true value rounded half away from zero to a whole number, when
// `scaled`, within `error` of it, lies far enough from a half-way point to
// decide that; else nothing. (Near a half-way point the subtraction below is
// exact, so the test itself does not round.)
std::optional<Wide> DecideLong(long double scaled, long double error) {
  const long double below = std::floor(scaled);
  const long double half = below + 0.5L;
  if (!(std::fabs(scaled - half) > error)) return std::nullopt;
  return static_cast<Wide>(below) + (scaled < half ? 0 : 1);
}

}  // namespace

// 100 times the question's value, rounded half away from zero, for a
// question with other angles. REQUIRES: no zero divisor, no tan(90°).
//
// A close approximation decides the rounding unless it lies within its error
// bound of a half-way point h. Then v is compared with h / 100 at a precision
// past the separation bound: either they differ by more than the error, and
// the side is known, or they are equal and v is a tie.
mpz_class ApproximateValue::Hundredths(const Terms& terms,
                                       const ZeroTerms& zero) {
  constexpr mpfr_prec_t kFirstPrecision = 256;
  Real scaled(kFirstPrecision), error(kFirstPrecision), half(kFirstPrecision),
      distance(kFirstPrecision);
  ApproximateScaled(terms, zero, kFirstPrecision, scaled.value, error.value);
  mpfr_floor(half.value, scaled.value);
  mpz_class below;
  mpfr_get_z(below.get_mpz_t(), half.value, MPFR_RNDN);
  mpfr_add_d(half.value, half.value, 0.5, MPFR_RNDN);  // exact: few bits
  mpfr_sub(distance.value, scaled.value, half.value, MPFR_RNDN);
  mpfr_abs(distance.value, distance.value, MPFR_RNDN);
  if (mpfr_greater_p(distance.value, error.value)) {
    return mpfr_less_p(scaled.value, half.value) ? below : below + 1;
  }

  const long separation = SeparationBits(terms);
  for (mpfr_prec_t precision = separation + 128;; precision *= 2) {
    Real fine(precision), fine_error(precision), fine_half(precision),
        threshold(precision);
    ApproximateScaled(terms, zero, precision, fine.value, fine_error.value);
    mpfr_set_ui(threshold.value, 1, MPFR_RNDN);
    mpfr_mul_2si(threshold.value, threshold.value, -(separation + 1),
                 MPFR_RNDN);
    // Needed: error < 2^-(separation + 1); true but for absurd magnitudes.
    if (!mpfr_less_p(fine_error.value, threshold.value)) continue;
    mpfr_set_z(fine_half.value, below.get_mpz_t(), MPFR_RNDN);
    mpfr_add_d(fine_half.value, fine_half.value, 0.5, MPFR_RNDN);
    mpfr_sub(fine.value, fine.value, fine_half.value, MPFR_RNDN);
    Real gap(precision);
    mpfr_abs(gap.value, fine.value, MPFR_RNDN);
    if (mpfr_lessequal_p(gap.value, threshold.value)) {
      // |v - h / 100| < 2^-separation: equal, a tie; away from zero.
      return mpfr_sgn(fine_half.value) > 0 ? below + 1 : below;
    }
    return mpfr_sgn(fine.value) < 0 ? below : below + 1;
  }
}

std::optional<Wide> ApproximateValue::QuickHundredths(const Terms& terms,
                                                      const ZeroTerms& zero) {
  long double sum = 0, magnitudes = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    long double term = 1;
    for (const Factor& f : terms[i].factors) {
      const long double value = LongOperand(f.operand);
      term = f.divide ? term / value : term * value;
    }
    sum = terms[i].negative ? sum - term : sum + term;
    magnitudes += std::fabs(term);
  }
  return Decide(sum * 100, magnitudes);
}

std::optional<Wide> ApproximateValue::Decide(long double scaled,
                                             long double magnitudes) {
  return DecideLong(scaled, LongErrorBound(magnitudes));
}
