#include "answers/approximate_value.h"

#include <mpfr.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "answers/separation_bound.h"

namespace {

using Wide = __int128;

// ---- MPFR values with a proven error bound. ----

// An MPFR number that frees itself.
struct Real {
  explicit Real(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  ~Real() { mpfr_clear(value); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_t value;
};

// An approximation and a bound on its distance to the true value.
struct Bounded {
  explicit Bounded(mpfr_prec_t precision)
      : approximation(precision), error(precision) {}
  Real approximation;
  Real error;
};

// error += |x| * 2^(1 - precision): one rounding to nearest of x.
void AddRounding(const mpfr_t x, mpfr_prec_t precision, mpfr_t error) {
  Real part(mpfr_get_prec(error));
  mpfr_abs(part.value, x, MPFR_RNDU);
  mpfr_mul_2si(part.value, part.value, 1 - precision, MPFR_RNDU);
  mpfr_add(error, error, part.value, MPFR_RNDU);
}

// Sets `out` to the operand's value, correctly rounded, and its error.
// REQUIRES: a number, square, root or angle, not tan(90°).
void SetOperand(const Operand& operand, mpfr_prec_t precision, Bounded& out) {
  mpfr_t& x = out.approximation.value;
  int inexact = 0;
  switch (operand.kind) {
    case OperandKind::kNumber:
      inexact = mpfr_set_ui(x, operand.n, MPFR_RNDN);
      break;
    case OperandKind::kSquare:
      inexact = mpfr_set_ui(x, operand.n * operand.n, MPFR_RNDN);
      break;
    case OperandKind::kRoot:
      inexact = mpfr_sqrt_ui(x, operand.n, MPFR_RNDN);
      break;
    default: {
      // The angle in units of a full turn of 360: sin(2 * pi * n / 360).
      Real angle(32);
      mpfr_set_ui(angle.value, operand.n, MPFR_RNDN);
      if (operand.kind == OperandKind::kSin) {
        inexact = mpfr_sinu(x, angle.value, 360, MPFR_RNDN);
      } else if (operand.kind == OperandKind::kCos) {
        inexact = mpfr_cosu(x, angle.value, 360, MPFR_RNDN);
      } else {
        inexact = mpfr_tanu(x, angle.value, 360, MPFR_RNDN);
      }
    }
  }
  mpfr_set_zero(out.error.value, 1);
  if (inexact != 0) AddRounding(x, precision, out.error.value);
}

// acc *= factor.
void MultiplyBounded(Bounded& acc, const Bounded& factor,
                     mpfr_prec_t precision) {
  // |xy - x'y'| <= |x'| e_y + |y'| e_x + e_x e_y, plus the rounding.
  Real bound(precision), part(precision);
  mpfr_abs(part.value, acc.approximation.value, MPFR_RNDU);
  mpfr_mul(bound.value, part.value, factor.error.value, MPFR_RNDU);
  mpfr_abs(part.value, factor.approximation.value, MPFR_RNDU);
  mpfr_mul(part.value, part.value, acc.error.value, MPFR_RNDU);
  mpfr_add(bound.value, bound.value, part.value, MPFR_RNDU);
  mpfr_mul(part.value, acc.error.value, factor.error.value, MPFR_RNDU);
  mpfr_add(acc.error.value, bound.value, part.value, MPFR_RNDU);
  mpfr_mul(acc.approximation.value, acc.approximation.value,
           factor.approximation.value, MPFR_RNDN);
  AddRounding(acc.approximation.value, precision, acc.error.value);
}

// acc /= divisor. False when the divisor's approximation does not keep it
// clear of zero.
bool DivideBounded(Bounded& acc, const Bounded& divisor,
                   mpfr_prec_t precision) {
  // |x/y - x'/y'| <= (e_x |y'| + |x'| e_y) / ((|y'| - e_y) |y'|).
  Real low(precision), numerator(precision), part(precision);
  mpfr_abs(part.value, divisor.approximation.value, MPFR_RNDD);
  mpfr_sub(low.value, part.value, divisor.error.value, MPFR_RNDD);
  if (mpfr_sgn(low.value) <= 0) return false;
  mpfr_mul(low.value, low.value, part.value, MPFR_RNDD);
  mpfr_abs(part.value, divisor.approximation.value, MPFR_RNDU);
  mpfr_mul(numerator.value, acc.error.value, part.value, MPFR_RNDU);
  mpfr_abs(part.value, acc.approximation.value, MPFR_RNDU);
  mpfr_mul(part.value, part.value, divisor.error.value, MPFR_RNDU);
  mpfr_add(numerator.value, numerator.value, part.value, MPFR_RNDU);
  mpfr_div(acc.error.value, numerator.value, low.value, MPFR_RNDU);
  mpfr_div(acc.approximation.value, acc.approximation.value,
           divisor.approximation.value, MPFR_RNDN);
  AddRounding(acc.approximation.value, precision, acc.error.value);
  return true;
}

// sum += term, or -= when `negative`.
void AddBounded(Bounded& sum, const Bounded& term, bool negative,
                mpfr_prec_t precision) {
  mpfr_add(sum.error.value, sum.error.value, term.error.value, MPFR_RNDU);
  if (negative) {
    mpfr_sub(sum.approximation.value, sum.approximation.value,
             term.approximation.value, MPFR_RNDN);
  } else {
    mpfr_add(sum.approximation.value, sum.approximation.value,
             term.approximation.value, MPFR_RNDN);
  }
  AddRounding(sum.approximation.value, precision, sum.error.value);
}

// The value of `terms` in *out; `bracket` stands for a bracket factor. False
// when a divisor is not kept clear of zero at this precision.
bool EvaluateBounded(const Terms& terms, const ZeroTerms& zero,
                     const Bounded* bracket, mpfr_prec_t precision,
                     Bounded& out) {
  mpfr_set_zero(out.approximation.value, 1);
  mpfr_set_zero(out.error.value, 1);
  Bounded term(precision), operand(precision);
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    mpfr_set_ui(term.approximation.value, 1, MPFR_RNDN);
    mpfr_set_zero(term.error.value, 1);
    for (const Factor& f : terms[i].factors) {
      const bool is_bracket = f.operand.kind == OperandKind::kBracket;
      if (!is_bracket) SetOperand(f.operand, precision, operand);
      const Bounded& factor = is_bracket ? *bracket : operand;
      if (!f.divide) {
        MultiplyBounded(term, factor, precision);
      } else if (!DivideBounded(term, factor, precision)) {
        return false;
      }
    }
    AddBounded(out, term, terms[i].negative, precision);
  }
  return true;
}

// 100 times the question's value in *scaled, with its error. False when a
// divisor is not kept clear of zero at this precision.
bool ScaledBounded(const Question& question, const ZeroMarks& zero,
                   mpfr_prec_t precision, Bounded& scaled) {
  Bounded bracket(precision);
  if (QuestionGrammar::NeedsBracket(question, &zero) &&
      !EvaluateBounded(question.bracket, zero.bracket, nullptr, precision,
                       bracket)) {
    return false;
  }
  if (!EvaluateBounded(question.terms, zero.terms, &bracket, precision,
                       scaled)) {
    return false;
  }
  mpfr_mul_ui(scaled.approximation.value, scaled.approximation.value, 100,
              MPFR_RNDN);
  mpfr_mul_ui(scaled.error.value, scaled.error.value, 100, MPFR_RNDU);
  AddRounding(scaled.approximation.value, precision, scaled.error.value);
  return true;
}

// ---- long double values with an error bound. ----

// One rounding's relative error, with room for those of the bounds.
long double LongUnit() {
  return std::ldexp(1.0L, 2 - std::numeric_limits<long double>::digits);
}

struct LongBounded {
  long double approximation = 0;
  long double error = 0;
};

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

// The operand's value as a long double, correctly rounded, and its error.
LongBounded LongOperand(const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::kNumber:
      return {static_cast<long double>(operand.n), 0};
    case OperandKind::kSquare:
      return {static_cast<long double>(operand.n * operand.n), 0};
    default:
      break;
  }
  long double x = 0;
  if (operand.kind == OperandKind::kRoot) {
    x = std::sqrt(static_cast<long double>(operand.n));
  } else if (operand.kind == OperandKind::kSin) {
    x = Trig().sin[operand.n];
  } else if (operand.kind == OperandKind::kCos) {
    x = Trig().cos[operand.n];
  } else {
    x = Trig().tan[operand.n];
  }
  return {x, std::fabs(x) * LongUnit()};
}

// The value of `terms`; nothing when a divisor is not kept well clear of
// zero.
std::optional<LongBounded> LongEvaluate(const Terms& terms,
                                        const ZeroTerms& zero,
                                        const LongBounded& bracket) {
  const long double unit = LongUnit();
  LongBounded sum;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    LongBounded term{1, 0};
    for (const Factor& f : terms[i].factors) {
      const LongBounded y = f.operand.kind == OperandKind::kBracket
                                ? bracket
                                : LongOperand(f.operand);
      const long double x = term.approximation;
      if (f.divide) {
        const long double magnitude = std::fabs(y.approximation);
        if (!(y.error * 2 < magnitude)) return std::nullopt;
        term.approximation = x / y.approximation;
        term.error = (term.error * magnitude + std::fabs(x) * y.error) /
                     ((magnitude - y.error) * magnitude);
      } else {
        term.approximation = x * y.approximation;
        term.error = std::fabs(x) * y.error +
                     std::fabs(y.approximation) * term.error +
                     term.error * y.error;
      }
      term.error += std::fabs(term.approximation) * unit;
    }
    sum.approximation = terms[i].negative
                            ? sum.approximation - term.approximation
                            : sum.approximation + term.approximation;
    sum.error += term.error + std::fabs(sum.approximation) * unit;
  }
  return sum;
}

// The bracket's value; {0, 0} when the question has none.
std::optional<LongBounded> LongBracket(const Question& question,
                                       const ZeroMarks& zero) {
  if (!QuestionGrammar::NeedsBracket(question, &zero)) return LongBounded{};
  return LongEvaluate(question.bracket, zero.bracket, {});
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

// The bound on the error of a long double sum, times 100, of terms of total
// magnitude `magnitudes`, each with at most 9 roundings.
long double LongErrorBound(long double magnitudes) {
  return std::ldexp(magnitudes + 1,
                    12 - std::numeric_limits<long double>::digits);
}

}  // namespace

// 100 times the question's value, rounded half away from zero.
//
// A close approximation decides the rounding unless it lies within its error
// bound of a half-way point h. Then v is compared with h / 100 at a precision
// past the separation bound: either they differ by more than the error, and
// the side is known, or they are equal and v is a tie.
mpz_class ApproximateValue::Hundredths(const Question& question,
                                       const ZeroMarks& zero) {
  mpfr_prec_t precision = 256;
  mpz_class below;
  for (;; precision *= 2) {
    Bounded scaled(precision);
    if (!ScaledBounded(question, zero, precision, scaled)) continue;
    // A quarter at most, so that the half-way point found is the one near
    // the true value.
    if (mpfr_cmp_d(scaled.error.value, 0.25) >= 0) continue;
    Real half(precision), distance(precision);
    mpfr_floor(half.value, scaled.approximation.value);
    mpfr_get_z(below.get_mpz_t(), half.value, MPFR_RNDN);
    mpfr_add_d(half.value, half.value, 0.5, MPFR_RNDN);  // exact: few bits
    mpfr_sub(distance.value, scaled.approximation.value, half.value, MPFR_RNDN);
    mpfr_abs(distance.value, distance.value, MPFR_RNDN);
    if (mpfr_greater_p(distance.value, scaled.error.value)) {
      return mpfr_less_p(scaled.approximation.value, half.value) ? below
                                                                 : below + 1;
    }
    break;
  }

  const long separation =
      SeparationBound::FromHalfWay(question, zero, 2 * below + 1);
  for (precision = separation + 128;; precision *= 2) {
    Bounded fine(precision);
    if (!ScaledBounded(question, zero, precision, fine)) continue;
    Real threshold(precision), fine_half(precision), gap(precision);
    mpfr_set_ui(threshold.value, 1, MPFR_RNDN);
    mpfr_mul_2si(threshold.value, threshold.value, -(separation + 1),
                 MPFR_RNDN);
    // Needed: error < 2^-(separation + 1).
    if (!mpfr_less_p(fine.error.value, threshold.value)) continue;
    mpfr_set_z(fine_half.value, below.get_mpz_t(), MPFR_RNDN);
    mpfr_add_d(fine_half.value, fine_half.value, 0.5, MPFR_RNDN);
    mpfr_sub(gap.value, fine.approximation.value, fine_half.value, MPFR_RNDN);
    if (mpfr_cmpabs(gap.value, threshold.value) <= 0) {
      // |v - h / 100| < 2^-separation: equal, a tie; away from zero.
      return mpfr_sgn(fine_half.value) > 0 ? below + 1 : below;
    }
    return mpfr_sgn(gap.value) < 0 ? below : below + 1;
  }
}

std::optional<Wide> ApproximateValue::QuickHundredths(const Question& question,
                                                      const ZeroMarks& zero) {
  const std::optional<LongBounded> bracket = LongBracket(question, zero);
  if (!bracket) return std::nullopt;
  const std::optional<LongBounded> value =
      LongEvaluate(question.terms, zero.terms, *bracket);
  if (!value) return std::nullopt;
  const long double scaled = value->approximation * 100;
  // Twice the bound: room for the roundings of the bound itself.
  const long double error =
      2 * (value->error * 100 + std::fabs(scaled) * LongUnit());
  return DecideLong(scaled, error);
}

bool ApproximateValue::BracketIsZero(const Question& question,
                                     const ZeroMarks& zero, bool quick) {
  if (quick) {
    const std::optional<LongBounded> bracket = LongBracket(question, zero);
    if (bracket && std::fabs(bracket->approximation) > 2 * bracket->error) {
      return false;
    }
  }
  const long separation = SeparationBound::OfBracket(question, zero);
  for (mpfr_prec_t precision = separation + 128;; precision *= 2) {
    Bounded value(precision);
    if (!EvaluateBounded(question.bracket, zero.bracket, nullptr, precision,
                         value)) {
      continue;
    }
    Real threshold(precision);
    mpfr_set_ui(threshold.value, 1, MPFR_RNDN);
    mpfr_mul_2si(threshold.value, threshold.value, -(separation + 1),
                 MPFR_RNDN);
    if (!mpfr_less_p(value.error.value, threshold.value)) continue;
    return mpfr_cmpabs(value.approximation.value, threshold.value) < 0;
  }
}

std::optional<Wide> ApproximateValue::Decide(long double scaled,
                                             long double magnitudes) {
  return DecideLong(scaled, LongErrorBound(magnitudes));
}
