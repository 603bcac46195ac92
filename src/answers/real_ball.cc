#include "answers/real_ball.h"

#include <algorithm>
#include <utility>

namespace {

constexpr mpfr_prec_t kRadiusPrecision = 64;

// An MPFR number that frees itself.
struct Real {
  explicit Real(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  ~Real() { mpfr_clear(value); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_t value;
};

// The angle pi * k / m as k' / u of a full turn with k' reduced modulo u.
void TurnOf(const mpz_class& k, const mpz_class& m, mpz_class* reduced,
            unsigned long* turn) {
  const mpz_class u = 2 * m;
  *turn = u.get_ui();
  mpz_fdiv_r(reduced->get_mpz_t(), k.get_mpz_t(), u.get_mpz_t());
}

}  // namespace

RealBall::RealBall(mpfr_prec_t precision) : precision_(precision) {
  mpfr_init2(mid_, precision);
  mpfr_init2(rad_, kRadiusPrecision);
  mpfr_set_zero(mid_, 1);
  mpfr_set_zero(rad_, 1);
}

RealBall::~RealBall() {
  mpfr_clear(mid_);
  mpfr_clear(rad_);
}

RealBall::RealBall(RealBall&& other) noexcept : precision_(other.precision_) {
  mpfr_init2(mid_, precision_);
  mpfr_init2(rad_, kRadiusPrecision);
  mpfr_swap(mid_, other.mid_);
  mpfr_swap(rad_, other.rad_);
}

RealBall& RealBall::operator=(RealBall&& other) noexcept {
  if (this != &other) {
    mpfr_set_prec(mid_, other.precision_);
    precision_ = other.precision_;
    mpfr_swap(mid_, other.mid_);
    mpfr_swap(rad_, other.rad_);
  }
  return *this;
}

void RealBall::AddRounding() {
  Real part(kRadiusPrecision);
  mpfr_abs(part.value, mid_, MPFR_RNDU);
  mpfr_mul_2si(part.value, part.value, 1 - precision_, MPFR_RNDU);
  mpfr_add(rad_, rad_, part.value, MPFR_RNDU);
}

void RealBall::Ends(mpfr_t low, mpfr_t high) const {
  mpfr_sub(low, mid_, rad_, MPFR_RNDD);
  mpfr_add(high, mid_, rad_, MPFR_RNDU);
}

void RealBall::SetInterval(const mpfr_t low, const mpfr_t high) {
  mpfr_add(mid_, low, high, MPFR_RNDN);
  mpfr_div_2ui(mid_, mid_, 1, MPFR_RNDN);
  Real up(kRadiusPrecision), down(kRadiusPrecision);
  mpfr_sub(up.value, high, mid_, MPFR_RNDU);
  mpfr_sub(down.value, mid_, low, MPFR_RNDU);
  mpfr_max(rad_, up.value, down.value, MPFR_RNDU);
}

RealBall RealBall::Of(const mpq_class& value, mpfr_prec_t precision) {
  RealBall ball(precision);
  if (mpfr_set_q(ball.mid_, value.get_mpq_t(), MPFR_RNDN) != 0) {
    ball.AddRounding();
  }
  return ball;
}

RealBall RealBall::Clone() const {
  RealBall copy(precision_);
  mpfr_set(copy.mid_, mid_, MPFR_RNDN);
  mpfr_set(copy.rad_, rad_, MPFR_RNDU);
  return copy;
}

void RealBall::Add(const RealBall& other) {
  mpfr_add(rad_, rad_, other.rad_, MPFR_RNDU);
  if (mpfr_add(mid_, mid_, other.mid_, MPFR_RNDN) != 0) AddRounding();
}

void RealBall::Subtract(const RealBall& other) {
  mpfr_add(rad_, rad_, other.rad_, MPFR_RNDU);
  if (mpfr_sub(mid_, mid_, other.mid_, MPFR_RNDN) != 0) AddRounding();
}

void RealBall::MultiplyBy(const RealBall& other) {
  // |xy - x'y'| <= |x'| e_y + |y'| e_x + e_x e_y.
  Real bound(kRadiusPrecision), part(kRadiusPrecision);
  mpfr_abs(part.value, mid_, MPFR_RNDU);
  mpfr_set(part.value, part.value, MPFR_RNDU);
  mpfr_mul(bound.value, part.value, other.rad_, MPFR_RNDU);
  mpfr_abs(part.value, other.mid_, MPFR_RNDU);
  mpfr_mul(part.value, part.value, rad_, MPFR_RNDU);
  mpfr_add(bound.value, bound.value, part.value, MPFR_RNDU);
  mpfr_mul(part.value, rad_, other.rad_, MPFR_RNDU);
  mpfr_add(rad_, bound.value, part.value, MPFR_RNDU);
  if (mpfr_mul(mid_, mid_, other.mid_, MPFR_RNDN) != 0) AddRounding();
}

bool RealBall::DivideBy(const RealBall& divisor) {
  // |x/y - x'/y'| <= (e_x |y'| + |x'| e_y) / ((|y'| - e_y) |y'|).
  Real low(kRadiusPrecision), numerator(kRadiusPrecision),
      part(kRadiusPrecision);
  mpfr_abs(part.value, divisor.mid_, MPFR_RNDD);
  mpfr_sub(low.value, part.value, divisor.rad_, MPFR_RNDD);
  if (mpfr_sgn(low.value) <= 0) return false;
  mpfr_mul(low.value, low.value, part.value, MPFR_RNDD);
  mpfr_abs(part.value, divisor.mid_, MPFR_RNDU);
  mpfr_mul(numerator.value, rad_, part.value, MPFR_RNDU);
  mpfr_abs(part.value, mid_, MPFR_RNDU);
  mpfr_mul(part.value, part.value, divisor.rad_, MPFR_RNDU);
  mpfr_add(numerator.value, numerator.value, part.value, MPFR_RNDU);
  mpfr_div(rad_, numerator.value, low.value, MPFR_RNDU);
  if (mpfr_div(mid_, mid_, divisor.mid_, MPFR_RNDN) != 0) AddRounding();
  return true;
}

void RealBall::Negate() { mpfr_neg(mid_, mid_, MPFR_RNDN); }

void RealBall::Abs() { mpfr_abs(mid_, mid_, MPFR_RNDN); }

void RealBall::Power(unsigned long n) {
  RealBall base = Clone();
  RealBall result = Of(mpq_class(1), precision_);
  while (n != 0) {
    if (n & 1) result.MultiplyBy(base);
    n >>= 1;
    if (n != 0) {
      RealBall square = base.Clone();
      square.MultiplyBy(base);
      base = std::move(square);
    }
  }
  *this = std::move(result);
}

bool RealBall::Sqrt(bool non_negative) {
  Real low(precision_), high(precision_);
  Ends(low.value, high.value);
  if (mpfr_sgn(low.value) < 0) {
    if (!non_negative) return false;
    mpfr_set_zero(low.value, 1);
    if (mpfr_sgn(high.value) < 0) mpfr_set_zero(high.value, 1);
  }
  mpfr_sqrt(low.value, low.value, MPFR_RNDD);
  mpfr_sqrt(high.value, high.value, MPFR_RNDU);
  SetInterval(low.value, high.value);
  return true;
}

void RealBall::Cbrt() {
  Real low(precision_), high(precision_);
  Ends(low.value, high.value);
  mpfr_cbrt(low.value, low.value, MPFR_RNDD);
  mpfr_cbrt(high.value, high.value, MPFR_RNDU);
  SetInterval(low.value, high.value);
}

bool RealBall::Pow(const mpq_class& e, bool non_negative) {
  Real low(precision_), high(precision_);
  Ends(low.value, high.value);
  const bool positive_exponent = e > 0;
  if (mpfr_sgn(low.value) <= 0) {
    if (!non_negative || !positive_exponent) return false;
    mpfr_set_zero(low.value, 1);
    if (mpfr_sgn(high.value) < 0) mpfr_set_zero(high.value, 1);
  }
  const mpz_class p = abs(e.get_num());
  const unsigned long q = e.get_den().get_ui();
  // x^(|p| / q) is increasing in x >= 0: each end rounded outwards.
  mpfr_pow_ui(low.value, low.value, p.get_ui(), MPFR_RNDD);
  mpfr_rootn_ui(low.value, low.value, q, MPFR_RNDD);
  mpfr_pow_ui(high.value, high.value, p.get_ui(), MPFR_RNDU);
  mpfr_rootn_ui(high.value, high.value, q, MPFR_RNDU);
  if (!positive_exponent) {
    // 1 / [a, b] = [1 / b, 1 / a], with a > 0.
    mpfr_ui_div(low.value, 1, low.value, MPFR_RNDU);
    mpfr_ui_div(high.value, 1, high.value, MPFR_RNDD);
    mpfr_swap(low.value, high.value);
  }
  SetInterval(low.value, high.value);
  return true;
}

bool RealBall::Log() {
  Real low(precision_), high(precision_);
  Ends(low.value, high.value);
  if (mpfr_sgn(low.value) <= 0) return false;
  mpfr_log(low.value, low.value, MPFR_RNDD);
  mpfr_log(high.value, high.value, MPFR_RNDU);
  SetInterval(low.value, high.value);
  return true;
}

void RealBall::Exp() {
  Real low(precision_), high(precision_);
  Ends(low.value, high.value);
  mpfr_exp(low.value, low.value, MPFR_RNDD);
  mpfr_exp(high.value, high.value, MPFR_RNDU);
  SetInterval(low.value, high.value);
}

long double RealBall::Midpoint() const { return mpfr_get_ld(mid_, MPFR_RNDN); }

bool RealBall::IsValid() const {
  if (!mpfr_number_p(mid_) || !mpfr_number_p(rad_)) return false;
  const auto within = [](const mpfr_t x) {
    return mpfr_zero_p(x) || (mpfr_get_exp(x) < kMaxMagnitude &&
                              mpfr_get_exp(x) > -kMaxMagnitude);
  };
  return within(mid_) &&
         (mpfr_zero_p(rad_) || mpfr_get_exp(rad_) < kMaxMagnitude);
}

bool RealBall::IsPositive() const {
  Real low(precision_);
  mpfr_sub(low.value, mid_, rad_, MPFR_RNDD);
  return mpfr_sgn(low.value) > 0;
}

bool RealBall::IsNegative() const {
  Real high(precision_);
  mpfr_add(high.value, mid_, rad_, MPFR_RNDU);
  return mpfr_sgn(high.value) < 0;
}

bool RealBall::RadiusBelow(long bits) const {
  if (mpfr_zero_p(rad_)) return true;
  return mpfr_get_exp(rad_) <= -bits;  // rad < 2^exp <= 2^-bits
}

bool RealBall::Hundredths(mpz_class* hundredths, mpz_class* twice_half) const {
  RealBall scaled = Clone();
  scaled.MultiplyBy(Of(mpq_class(100), precision_));
  // Whole numbers and their halves beside the midpoint, exactly.
  const mpfr_exp_t exponent =
      mpfr_zero_p(scaled.mid_) ? 0 : mpfr_get_exp(scaled.mid_);
  Real below(std::max<mpfr_prec_t>(precision_, exponent + 8));
  Real half(mpfr_get_prec(below.value)), distance(kRadiusPrecision);
  mpfr_floor(below.value, scaled.mid_);
  mpfr_add_d(half.value, below.value, 0.5, MPFR_RNDN);  // exact
  mpfr_sub(distance.value, scaled.mid_, half.value, MPFR_RNDZ);
  mpfr_abs(distance.value, distance.value, MPFR_RNDZ);
  mpz_class floor;
  mpfr_get_z(floor.get_mpz_t(), below.value, MPFR_RNDN);  // whole: exact
  if (mpfr_greater_p(distance.value, scaled.rad_)) {
    *hundredths =
        mpfr_less_p(scaled.mid_, half.value) ? floor : mpz_class(floor + 1);
    return true;
  }
  *twice_half = 2 * floor + 1;
  return false;
}

int RealBall::SideOf(const mpz_class& twice_half) const {
  RealBall scaled = Clone();
  scaled.MultiplyBy(Of(mpq_class(200), precision_));
  const mpfr_prec_t precision = std::max<mpfr_prec_t>(
      precision_,
      static_cast<mpfr_prec_t>(mpz_sizeinbase(twice_half.get_mpz_t(), 2)) + 8);
  Real low(precision), high(precision);
  scaled.Ends(low.value, high.value);
  if (mpfr_cmp_z(low.value, twice_half.get_mpz_t()) > 0) return 1;
  if (mpfr_cmp_z(high.value, twice_half.get_mpz_t()) < 0) return -1;
  return 0;
}

RealBall RealBall::Turn(TurnFunction f, const mpz_class& k, const mpz_class& m,
                        mpfr_prec_t precision) {
  mpz_class reduced;
  unsigned long turn = 0;
  TurnOf(k, m, &reduced, &turn);
  Real angle(std::max<mpfr_prec_t>(
      64, static_cast<mpfr_prec_t>(mpz_sizeinbase(reduced.get_mpz_t(), 2))));
  mpfr_set_z(angle.value, reduced.get_mpz_t(), MPFR_RNDN);  // exact
  // Correctly rounded: within half a unit of the last place.
  RealBall ball(precision);
  if (f(ball.mid_, angle.value, turn, MPFR_RNDN) != 0) ball.AddRounding();
  return ball;
}

RealBall RealBall::Sin(const mpz_class& k, const mpz_class& m,
                       mpfr_prec_t precision) {
  return Turn(mpfr_sinu, k, m, precision);
}

RealBall RealBall::Cos(const mpz_class& k, const mpz_class& m,
                       mpfr_prec_t precision) {
  return Turn(mpfr_cosu, k, m, precision);
}

RealBall RealBall::Tan(const mpz_class& k, const mpz_class& m,
                       mpfr_prec_t precision) {
  return Turn(mpfr_tanu, k, m, precision);
}
