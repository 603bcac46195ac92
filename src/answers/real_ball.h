#ifndef ANSWERS_REAL_BALL_H_
#define ANSWERS_REAL_BALL_H_

#include <gmpxx.h>
#include <mpfr.h>

// A real number known to lie within a radius of a midpoint: the midpoint an
// MPFR number of the ball's precision, the radius one rounded upwards. Every
// operation returns a ball that holds the true result whenever its operands
// held theirs, so a value worked out in balls carries a proven bound on its
// error; a higher precision gives a smaller ball. Operations that need their
// operand clear of zero or of negatives refuse when the ball is not (a
// higher precision may settle it). Owns its MPFR numbers; moved, never
// copied; not thread-safe.
class RealBall {
 public:
  explicit RealBall(mpfr_prec_t precision);  // the exact 0
  ~RealBall();
  RealBall(RealBall&& other) noexcept;
  RealBall& operator=(RealBall&& other) noexcept;

  // The exact value, or its rounding within the radius.
  static RealBall Of(const mpq_class& value, mpfr_prec_t precision);
  // pi * k / m (k, m whole, m > 0) as an angle in half turns: sin, cos and
  // tan of it. REQUIRES for Tan: the angle is no odd multiple of a right
  // angle.
  static RealBall Sin(const mpz_class& k, const mpz_class& m,
                      mpfr_prec_t precision);
  static RealBall Cos(const mpz_class& k, const mpz_class& m,
                      mpfr_prec_t precision);
  static RealBall Tan(const mpz_class& k, const mpz_class& m,
                      mpfr_prec_t precision);

  RealBall Clone() const;
  void Add(const RealBall& other);
  void Subtract(const RealBall& other);
  void MultiplyBy(const RealBall& other);
  // False, leaving this ball unchanged, when the divisor may be zero.
  bool DivideBy(const RealBall& divisor);
  void Negate();
  void Abs();
  // this^n by repeated squaring. REQUIRES: n >= 0.
  void Power(unsigned long n);
  // sqrt; `non_negative`: the true value is known to be >= 0, so a ball
  // reaching below zero is cut there. False when the ball may hold a
  // negative value and that is not known.
  bool Sqrt(bool non_negative);
  void Cbrt();
  // this^e for this > 0, or this >= 0 and e > 0 when `non_negative`. False
  // when the ball is not so.
  bool Pow(const mpq_class& e, bool non_negative);
  // ln; false when the ball may hold a value <= 0.
  bool Log();
  // e^this.
  void Exp();

  // True when every value of the ball is > 0 (< 0).
  bool IsPositive() const;
  bool IsNegative() const;
  // True when the radius is below 2^-bits.
  bool RadiusBelow(long bits) const;
  // The ball times 100 rounded half away from zero, in *hundredths, when the
  // ball decides that: it stays on one side of the half-way point nearest
  // its midpoint. Else false, with that half-way point times 2 in
  // *twice_half (an odd number).
  bool Hundredths(mpz_class* hundredths, mpz_class* twice_half) const;
  // The side of `twice_half` / 200 the ball lies on: -1 below, 1 above, 0
  // when the ball holds it. Used past a separation bound.
  int SideOf(const mpz_class& twice_half) const;

  // The midpoint as a long double, rounded to nearest.
  long double Midpoint() const;

  // False once a midpoint or radius left the range values may have (beyond
  // 2^kMaxMagnitude, or not finite): the ball then holds nothing useful.
  bool IsValid() const;
  static constexpr long kMaxMagnitude = 1L << 20;

  mpfr_prec_t precision() const { return precision_; }

 private:
  RealBall(const RealBall&) = delete;
  RealBall& operator=(const RealBall&) = delete;

  using TurnFunction = int (*)(mpfr_ptr, mpfr_srcptr, unsigned long,
                               mpfr_rnd_t);
  // f(2 pi k / (2 m)), as MPFR's functions of a fraction of a turn give it.
  static RealBall Turn(TurnFunction f, const mpz_class& k, const mpz_class& m,
                       mpfr_prec_t precision);
  // radius += |midpoint| * 2^(1 - precision): one rounding of the midpoint.
  void AddRounding();
  // Sets the ball to [low, high]. REQUIRES: low <= high.
  void SetInterval(const mpfr_t low, const mpfr_t high);
  // The ends of the ball, rounded outwards.
  void Ends(mpfr_t low, mpfr_t high) const;

  mpfr_prec_t precision_;
  mpfr_t mid_;
  mpfr_t rad_;
};

#endif  // ANSWERS_REAL_BALL_H_
