// Holds the evaluator against an independent evaluation of random trees of
// the whole notation, built here: numbers, decimals, fractions and mixed
// numbers, negatives, the four operations, whole and fractional powers,
// sqrt, cbrt, abs, logarithms and sin, cos, tan of angles in degrees and
// radians, nested in brackets. Each tree is written in the notation and
// evaluated a second time here: with its own exact rationals where every
// part is rational, and in 1024-bit floating point (the angles through pi,
// not fractions of a turn) for the rest. A rational value must come back
// exact, written as the question's literals ask; any other value must match
// the floating-point one, as an exact form or a rounded decimal. Values
// within a whisker of a half-way point or of zero, which floating point
// cannot settle, are counted as unchecked, never as passed.

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"

namespace {

constexpr mpfr_prec_t kPrecision = 1024;
constexpr long kCloseBits = 600;  // |x| < 2^-600 counts as a possible zero

// An MPFR number of kPrecision bits that frees itself.
struct Real {
  Real() { mpfr_init2(v, kPrecision); }
  ~Real() { mpfr_clear(v); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_t v;
};

bool NearZero(const mpfr_t x) {
  return mpfr_zero_p(x) || mpfr_get_exp(x) < -kCloseBits;
}

// What the reference knows of a value.
struct Value {
  bool undefined = false;
  bool doubtful = false;  // a sign or zero that floating point cannot tell
  std::optional<mpq_class> rational;
  std::shared_ptr<Real> real = std::make_shared<Real>();
};

Value Undefined() {
  Value v;
  v.undefined = true;
  return v;
}

// Random trees, written in the notation as they are built and evaluated.
class TreeBuilder {
 public:
  explicit TreeBuilder(std::uint32_t seed) : rng_(seed) {}

  struct Built {
    std::string text;
    Value value;
  };

  // A question "... = ?" and its value; the literals it writes in
  // *fraction and *decimal.
  Built Question(bool* fraction, bool* decimal) {
    fraction_ = decimal_ = false;
    Built built = Expression(Pick(1, 4));
    *fraction = fraction_;
    *decimal = decimal_;
    built.text += " = ?";
    return built;
  }

  unsigned Pick(unsigned low, unsigned high) {
    return std::uniform_int_distribution<unsigned>(low, high)(rng_);
  }

 private:
  static Built FromRational(std::string text, const mpq_class& q) {
    Built b{std::move(text), {}};
    b.value.rational = q;
    mpfr_set_q(b.value.real->v, q.get_mpq_t(), MPFR_RNDN);
    return b;
  }

  Built Leaf() {
    switch (Pick(0, 5)) {
      case 0:
      case 1: {
        const unsigned n = Pick(0, 3) == 0 ? Pick(0, 1000) : Pick(0, 12);
        return FromRational(std::to_string(n), n);
      }
      case 2: {
        decimal_ = true;
        const unsigned whole = Pick(0, 20), tenths = Pick(1, 9);
        const bool hundredths = Pick(0, 1) == 1;
        const unsigned last = hundredths ? Pick(1, 9) : 0;
        std::string text = std::to_string(whole) + "." +
                           std::to_string(tenths) +
                           (hundredths ? std::to_string(last) : "");
        mpq_class q(whole * 100 + tenths * 10 + last, 100);
        q.canonicalize();
        return FromRational(text, q);
      }
      case 3: {
        fraction_ = true;
        const unsigned n = Pick(0, 12), d = Pick(0, 20) == 0 ? 0 : Pick(1, 12);
        const std::string text =
            "frac(" + std::to_string(n) + "," + std::to_string(d) + ")";
        if (d == 0) return {text, Undefined()};
        mpq_class q(n, d);
        q.canonicalize();
        return FromRational(text, q);
      }
      case 4: {
        fraction_ = true;
        const unsigned w = Pick(1, 5), n = Pick(1, 6), d = Pick(2, 7);
        mpq_class q(n, d);
        q.canonicalize();
        q += w;
        return FromRational("mixed(" + std::to_string(w) + "," +
                                std::to_string(n) + "," + std::to_string(d) +
                                ")",
                            q);
      }
      default:
        return Trig();
    }
  }

  // sin, cos or tan of an angle pi * k / m, written in degrees or radians.
  Built Trig() {
    static const char* const kNames[] = {"sin", "cos", "tan"};
    const unsigned name = Pick(0, 2);
    long k = 0, m = 1;
    std::string angle;
    if (Pick(0, 1) == 0) {
      const long degrees = Pick(0, 2) == 0 ? Pick(0, 24) * 15 : Pick(0, 400);
      const bool negative = degrees != 0 && Pick(0, 3) == 0;
      k = negative ? -degrees : degrees;
      m = 180;
      angle = (negative ? "-" : "") + std::to_string(degrees) + "°";
    } else {
      const long top = Pick(1, 7), bottom = Pick(1, 12);
      const bool negative = Pick(0, 3) == 0;
      k = negative ? -top : top;
      m = bottom;
      angle = std::string(negative ? "-" : "") +
              (top == 1 ? "" : std::to_string(top)) + "pi" +
              (bottom == 1 ? "" : "/" + std::to_string(bottom));
    }
    Built b{std::string(kNames[name]) + "(" + angle + ")", {}};
    // tan has no value at odd multiples of a right angle: 2k / m odd.
    if (name == 2 && (2 * k) % m == 0 && ((2 * k) / m) % 2 != 0) {
      b.value = Undefined();
      return b;
    }
    Real x;
    mpfr_const_pi(x.v, MPFR_RNDN);
    mpfr_mul_si(x.v, x.v, k, MPFR_RNDN);
    mpfr_div_si(x.v, x.v, m, MPFR_RNDN);
    mpfr_t& out = b.value.real->v;
    if (name == 0) mpfr_sin(out, x.v, MPFR_RNDN);
    if (name == 1) mpfr_cos(out, x.v, MPFR_RNDN);
    if (name == 2) mpfr_tan(out, x.v, MPFR_RNDN);
    // Exact zeros: sin of whole half turns, cos of odd right angles.
    const bool whole_half_turn = k % m == 0;
    const bool odd_right_angle = (2 * k) % m == 0 && ((2 * k) / m) % 2 != 0;
    if ((name != 1 && whole_half_turn) || (name == 1 && odd_right_angle)) {
      b.value.rational = mpq_class(0);
      mpfr_set_zero(out, 1);
    }
    return b;
  }

  // A unit: a leaf, or a bracketed expression.
  Built Unit(int depth) {
    if (depth <= 0 || Pick(0, 2) == 0) return Leaf();
    Built inner = Expression(depth - 1);
    inner.text = "(" + inner.text + ")";
    return inner;
  }

  Built Expression(int depth) {
    if (depth <= 0) return Leaf();
    switch (Pick(0, 9)) {
      case 0:
      case 1:
      case 2:
      case 3:
        return Binary(depth);
      case 4:
        return Negated(depth);
      case 5:
        return Power(depth);
      case 6:
      case 7:
        return Function(depth);
      default:
        return Logarithm(depth);
    }
  }

  Built Binary(int depth) {
    static const char kSigns[] = {'+', '-', '*', '/'};
    const char sign = kSigns[Pick(0, 3)];
    Built a = Unit(depth - 1), b = Unit(depth - 1);
    Built r{a.text + " " + sign + " " + b.text, {}};
    Value& v = r.value;
    if (a.value.undefined || b.value.undefined) return {r.text, Undefined()};
    v.doubtful = a.value.doubtful || b.value.doubtful;
    const auto& ra = a.value.rational;
    const auto& rb = b.value.rational;
    mpfr_t& x = a.value.real->v;
    mpfr_t& y = b.value.real->v;
    switch (sign) {
      case '+':
      case '-':
        mpfr_func(sign == '+' ? mpfr_add : mpfr_sub, v.real->v, x, y);
        if (ra && rb) {
          v.rational =
              sign == '+' ? mpq_class(*ra + *rb) : mpq_class(*ra - *rb);
        }
        break;
      case '*':
        mpfr_mul(v.real->v, x, y, MPFR_RNDN);
        if (ra && rb) v.rational = *ra * *rb;
        // An exactly zero factor: exactly zero.
        if ((ra && *ra == 0) || (rb && *rb == 0)) {
          v.rational = mpq_class(0);
          v.doubtful = false;
          mpfr_set_zero(v.real->v, 1);
        }
        break;
      default:
        if (rb && *rb == 0) return {r.text, Undefined()};
        if (!rb && NearZero(y)) v.doubtful = true;
        mpfr_div(v.real->v, x, y, MPFR_RNDN);
        if (ra && rb) v.rational = *ra / *rb;
        if (ra && *ra == 0) {
          v.rational = mpq_class(0);
          mpfr_set_zero(v.real->v, 1);
        }
    }
    return r;
  }

  static void mpfr_func(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr,
                                 mpfr_rnd_t),
                        mpfr_t out, const mpfr_t x, const mpfr_t y) {
    f(out, x, y, MPFR_RNDN);
  }

  Built Negated(int depth) {
    Built a = Unit(depth - 1);
    Built r{"(-" + a.text + ")", {}};
    if (a.value.undefined) return {r.text, Undefined()};
    r.value.doubtful = a.value.doubtful;
    mpfr_neg(r.value.real->v, a.value.real->v, MPFR_RNDN);
    if (a.value.rational) r.value.rational = -*a.value.rational;
    return r;
  }

  Built Power(int depth) {
    Built base = Unit(depth - 1);
    // Exponents: whole, negative whole, or a fraction, signed or not.
    long p = 0, q = 1;
    std::string exponent;
    switch (Pick(0, 3)) {
      case 0:
        p = Pick(0, 4);
        exponent = std::to_string(p);
        break;
      case 1:
        p = -static_cast<long>(Pick(1, 3));
        exponent = "(" + std::to_string(p) + ")";
        break;
      default: {
        fraction_ = true;
        p = Pick(1, 3);
        q = Pick(2, 3);
        const bool negative = Pick(0, 2) == 0;
        exponent = "frac(" + std::to_string(p) + "," + std::to_string(q) + ")";
        if (negative) {
          p = -p;
          exponent = "(-" + exponent + ")";
        }
      }
    }
    Built r{base.text + "^" + exponent, {}};
    if (base.value.undefined) return {r.text, Undefined()};
    // The exponent's value in lowest terms: frac(2,2) is 1.
    mpq_class e_value(p, q);
    e_value.canonicalize();
    p = e_value.get_num().get_si();
    q = e_value.get_den().get_si();
    Value& v = r.value;
    v.doubtful = base.value.doubtful;
    const auto& rb = base.value.rational;
    mpfr_t& x = base.value.real->v;
    const bool fractional = q != 1;
    if (!rb && NearZero(x)) {
      v.doubtful = true;
      return r;
    }
    if (rb && *rb == 0 && p <= 0) return {r.text, Undefined()};
    if (fractional && (rb ? *rb < 0 : mpfr_sgn(x) < 0)) {
      return {r.text, Undefined()};
    }
    if (!fractional) {
      mpfr_pow_si(v.real->v, x, p, MPFR_RNDN);
      if (rb) {
        mpz_class top, bottom;
        mpz_pow_ui(top.get_mpz_t(), rb->get_num_mpz_t(), p < 0 ? -p : p);
        mpz_pow_ui(bottom.get_mpz_t(), rb->get_den_mpz_t(), p < 0 ? -p : p);
        mpq_class power(top, bottom);
        power.canonicalize();
        v.rational = p < 0 ? mpq_class(1 / power) : power;
      }
    } else {
      Real e;
      mpfr_set_si(e.v, p, MPFR_RNDN);
      mpfr_div_si(e.v, e.v, q, MPFR_RNDN);
      mpfr_pow(v.real->v, x, e.v, MPFR_RNDN);
      if (rb) {
        mpz_class top, bottom;
        const bool exact =
            mpz_root(top.get_mpz_t(), rb->get_num_mpz_t(), q) != 0 &&
            mpz_root(bottom.get_mpz_t(), rb->get_den_mpz_t(), q) != 0;
        if (exact) {
          mpz_pow_ui(top.get_mpz_t(), top.get_mpz_t(), p < 0 ? -p : p);
          mpz_pow_ui(bottom.get_mpz_t(), bottom.get_mpz_t(), p < 0 ? -p : p);
          mpq_class power(top, bottom);
          power.canonicalize();
          v.rational = p < 0 ? mpq_class(1 / power) : power;
        }
      }
    }
    return r;
  }

  Built Function(int depth) {
    static const char* const kNames[] = {"sqrt", "cbrt", "abs"};
    const unsigned name = Pick(0, 2);
    Built a = Expression(depth - 1);
    Built r{std::string(kNames[name]) + "(" + a.text + ")", {}};
    if (a.value.undefined) return {r.text, Undefined()};
    Value& v = r.value;
    v.doubtful = a.value.doubtful;
    const auto& ra = a.value.rational;
    mpfr_t& x = a.value.real->v;
    if (name == 0) {
      if (ra ? *ra < 0 : mpfr_sgn(x) < 0) {
        if (!ra && NearZero(x)) v.doubtful = true;
        if (!v.doubtful) return {r.text, Undefined()};
      }
      mpfr_sqrt(v.real->v, x, MPFR_RNDN);
      if (!ra && NearZero(x)) v.doubtful = true;
      mpz_class top, bottom;
      if (ra && *ra >= 0 && mpz_root(top.get_mpz_t(), ra->get_num_mpz_t(), 2) &&
          mpz_root(bottom.get_mpz_t(), ra->get_den_mpz_t(), 2)) {
        v.rational = mpq_class(top, bottom);
      }
    } else if (name == 1) {
      mpfr_cbrt(v.real->v, x, MPFR_RNDN);
      mpz_class top, bottom;
      if (ra) {
        const mpz_class magnitude = abs(ra->get_num());
        if (mpz_root(top.get_mpz_t(), magnitude.get_mpz_t(), 3) &&
            mpz_root(bottom.get_mpz_t(), ra->get_den_mpz_t(), 3)) {
          v.rational = mpq_class(*ra < 0 ? mpz_class(-top) : top, bottom);
        }
      }
    } else {
      mpfr_abs(v.real->v, x, MPFR_RNDN);
      if (ra) v.rational = abs(*ra);
    }
    return r;
  }

  Built Logarithm(int depth) {
    static const char* const kBases[] = {"2", "3", "10", "frac(1,2)", "4"};
    static const int kBaseValues[][2] = {
        {2, 1}, {3, 1}, {10, 1}, {1, 2}, {4, 1}};
    const bool lg = Pick(0, 2) == 0;
    const unsigned base = lg ? 2 : Pick(0, 4);
    if (base == 3) fraction_ = true;
    // Powers of the base as arguments now and then, so that some logarithms
    // are rational.
    Built a;
    if (Pick(0, 2) == 0) {
      const unsigned e = Pick(0, 3);
      const mpq_class b(kBaseValues[base][0], kBaseValues[base][1]);
      mpq_class power = 1;
      for (unsigned i = 0; i < e; ++i) power *= b;
      a = FromRational(std::string(kBases[base]) + "^" + std::to_string(e),
                       power);
    } else {
      a = Expression(depth - 1);
    }
    Built r{lg ? "lg(" + a.text + ")"
               : "log(" + std::string(kBases[base]) + "," + a.text + ")",
            {}};
    if (a.value.undefined) return {r.text, Undefined()};
    Value& v = r.value;
    v.doubtful = a.value.doubtful;
    const auto& ra = a.value.rational;
    mpfr_t& x = a.value.real->v;
    if (ra ? *ra <= 0 : mpfr_sgn(x) <= 0) {
      if (!ra && NearZero(x)) v.doubtful = true;
      if (!v.doubtful) return {r.text, Undefined()};
    }
    if (!ra && NearZero(x)) v.doubtful = true;
    const mpq_class b(kBaseValues[base][0], kBaseValues[base][1]);
    Real ln_b;
    mpfr_set_q(ln_b.v, b.get_mpq_t(), MPFR_RNDN);
    mpfr_log(ln_b.v, ln_b.v, MPFR_RNDN);
    mpfr_log(v.real->v, x, MPFR_RNDN);
    mpfr_div(v.real->v, v.real->v, ln_b.v, MPFR_RNDN);
    if (ra && *ra > 0) {
      // Rational when the argument is a whole power of the base.
      mpq_class power = 1;
      for (int k = 0; k <= 12; ++k) {
        if (power == *ra) v.rational = mpq_class(k);
        if (mpq_class(1 / power) == *ra) v.rational = mpq_class(-k);
        power *= b;
      }
    }
    return r;
  }

  std::mt19937 rng_;
  bool fraction_ = false;
  bool decimal_ = false;
};

// "-12.34" for -1234.
std::string Decimal(const mpz_class& hundredths) {
  const mpz_class magnitude = abs(hundredths);
  std::string cents = mpz_class(magnitude % 100).get_str();
  if (cents.size() == 1) cents.insert(0, 1, '0');
  std::string decimal = hundredths < 0 ? "-" : "";
  decimal += mpz_class(magnitude / 100).get_str();
  decimal += '.';
  decimal += cents;
  return decimal;
}

// The text of a rational as the rules write it.
std::string RationalText(const mpq_class& q, bool fraction, bool decimal) {
  if (q.get_den() == 1) return q.get_num().get_str();
  if (fraction) return q.get_str();
  mpz_class rest = q.get_den();
  const unsigned long twos =
      mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
  const unsigned long fives =
      mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
  if (decimal && rest == 1) {
    // The digits of q * 10^places with the point put in.
    const unsigned long places = std::max(twos, fives);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
    const mpq_class scaled = q * scale;
    std::string digits = mpz_class(abs(scaled.get_num())).get_str();
    if (digits.size() <= places) {
      digits.insert(0, places + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - places, 1, '.');
    return (q < 0 ? "-" : "") + digits;
  }
  // Rounded half away from zero, and whether that is q itself.
  const mpq_class x = q * 100;
  const mpq_class shifted = abs(x) + mpq_class(1, 2);
  mpz_class rounded;
  mpz_fdiv_q(rounded.get_mpz_t(), shifted.get_num_mpz_t(),
             shifted.get_den_mpz_t());
  if (x < 0) rounded = -rounded;
  return q.get_str() + (x.get_den() == 1 ? " = " : " ≈ ") + Decimal(rounded);
}

// The value of an answer's terms.
void TermsValue(const std::vector<AnswerTerm>& terms, mpfr_t out) {
  mpfr_set_zero(out, 1);
  for (const AnswerTerm& t : terms) {
    Real term, part;
    mpfr_set_str(term.v, t.numerator.c_str(), 10, MPFR_RNDN);
    if (!t.radicand.empty()) {
      mpfr_set_str(part.v, t.radicand.c_str(), 10, MPFR_RNDN);
      mpfr_sqrt(part.v, part.v, MPFR_RNDN);
      mpfr_mul(term.v, term.v, part.v, MPFR_RNDN);
    }
    mpfr_set_str(part.v, t.denominator.c_str(), 10, MPFR_RNDN);
    mpfr_div(term.v, term.v, part.v, MPFR_RNDN);
    (t.negative ? mpfr_sub : mpfr_add)(out, out, term.v, MPFR_RNDN);
  }
}

struct Tally {
  int undefined = 0, rational = 0, other = 0, unchecked = 0;
};

void CheckQuestion(const std::string& question, const Value& ref, bool fraction,
                   bool decimal, Tally& tally) {
  SCOPED_TRACE(question);
  const Answer answer = AnswerEvaluator::Evaluate(question);
  if (ref.doubtful) {
    ++tally.unchecked;
    return;
  }
  if (ref.undefined) {
    ++tally.undefined;
    EXPECT_EQ(answer.text, "无意义");
    return;
  }
  ASSERT_NE(answer.kind, Answer::Kind::kUndefined);
  ASSERT_NE(answer.kind, Answer::Kind::kUnreadable);
  if (ref.rational) {
    ++tally.rational;
    EXPECT_EQ(answer.text, RationalText(*ref.rational, fraction, decimal));
    ASSERT_EQ(answer.terms.size(), 1u);
    EXPECT_EQ(answer.terms[0].radicand, "");
    return;
  }
  // Known here only in floating point: the exact form, or the decimal.
  Real scaled, half_way, nearest;
  mpfr_mul_ui(scaled.v, ref.real->v, 100, MPFR_RNDN);
  mpfr_floor(half_way.v, scaled.v);
  mpfr_add_d(half_way.v, half_way.v, 0.5, MPFR_RNDN);
  mpfr_sub(nearest.v, scaled.v, half_way.v, MPFR_RNDN);
  if (NearZero(nearest.v)) {
    ++tally.unchecked;
    return;
  }
  ++tally.other;
  mpfr_round(nearest.v, scaled.v);
  mpz_class expected;
  mpfr_get_z(expected.get_mpz_t(), nearest.v, MPFR_RNDN);
  if (answer.kind == Answer::Kind::kDecimalOnly) {
    EXPECT_EQ(answer.decimal, Decimal(expected));
    return;
  }
  Real value, difference;
  TermsValue(answer.terms, value.v);
  mpfr_sub(difference.v, value.v, ref.real->v, MPFR_RNDN);
  EXPECT_TRUE(NearZero(difference.v)) << answer.text;
  if (answer.kind == Answer::Kind::kExact) {
    EXPECT_EQ(answer.decimal, Decimal(expected)) << answer.text;
  }
}

TEST(AnswerTreePropertyTest, RandomTreesAgreeWithIndependentEvaluation) {
  TreeBuilder builder(20270104);
  Tally tally;
  for (int i = 0; i < 20000 && !testing::Test::HasFatalFailure(); ++i) {
    bool fraction = false, decimal = false;
    const TreeBuilder::Built built = builder.Question(&fraction, &decimal);
    CheckQuestion(built.text, built.value, fraction, decimal, tally);
  }
  std::printf("%d undefined, %d rational, %d others checked, %d unchecked\n",
              tally.undefined, tally.rational, tally.other, tally.unchecked);
  EXPECT_GT(tally.undefined, 100);
  EXPECT_GT(tally.rational, 1000);
  EXPECT_GT(tally.other, 1000);
  EXPECT_LE(tally.unchecked * 100, tally.rational + tally.other);
}

// Linear equations with decimal and fractional coefficients: the solution
// (d - b) / (a - c) of a x + b = c x + d, or "无法计算" when a = c.
TEST(AnswerTreePropertyTest, RandomLinearEquationsHaveTheirSolution) {
  TreeBuilder builder(20270105);
  int solved = 0, unsolvable = 0;
  for (int i = 0; i < 3000; ++i) {
    // Coefficients written as decimals or as fractions, never both.
    const bool as_fraction = builder.Pick(0, 1) == 1;
    auto coefficient = [&](mpq_class* value) {
      const unsigned n = builder.Pick(0, 40), d = builder.Pick(1, 8);
      if (as_fraction) {
        *value = mpq_class(n, d);
        value->canonicalize();
        return "frac(" + std::to_string(n) + "," + std::to_string(d) + ")";
      }
      *value = mpq_class(n, 4);
      value->canonicalize();
      return std::to_string(n / 4) + (n % 4 == 0   ? ".0"
                                      : n % 4 == 1 ? ".25"
                                      : n % 4 == 2 ? ".5"
                                                   : ".75");
    };
    mpq_class a, b, c, d;
    std::string ta = coefficient(&a), tb = coefficient(&b),
                tc = coefficient(&c), td = coefficient(&d);
    // "x.0" is no number of the notation: write whole ones without a point.
    for (std::string* t : {&ta, &tb, &tc, &td}) {
      if (t->ends_with(".0")) t->resize(t->size() - 2);
    }
    const std::string question =
        ta + " * x + " + tb + " = " + tc + " * (x + " + td + ")";
    SCOPED_TRACE(question);
    // a x + b = c x + c d.
    const std::string text = AnswerEvaluator::AnswerText(question);
    if (a == c) {
      ++unsolvable;
      EXPECT_EQ(text, "无法计算");
      continue;
    }
    ++solved;
    const mpq_class x = (c * d - b) / (a - c);
    const bool has_decimal =
        !as_fraction && (ta.find('.') != std::string::npos ||
                         tb.find('.') != std::string::npos ||
                         tc.find('.') != std::string::npos ||
                         td.find('.') != std::string::npos);
    std::string written = RationalText(x, as_fraction, has_decimal);
    // An equation writes a rational without its decimal.
    if (const std::size_t tail = written.find(' '); tail != std::string::npos) {
      written.resize(tail);
    }
    EXPECT_EQ(text, "x = " + written);
  }
  EXPECT_GT(solved, 1000);
  EXPECT_GT(unsolvable, 10);
}

}  // namespace
