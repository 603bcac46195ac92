#include "answers/tree_evaluator.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "answers/angle.h"
#include "answers/prime_factors.h"
#include "answers/separation_bound.h"

namespace {

using Kind = NodeValue::Kind;

// The precision balls start at, and the most radicand primes a divisor
// with roots may have (its conjugates multiply the terms).
constexpr mpfr_prec_t kFirstPrecision = 64;
constexpr std::size_t kMaxDivisorPrimes = 6;
constexpr std::size_t kMaxRootTerms = 64;

// An exact result, or kTooLarge when it exceeds the bounds on sizes. (A
// value of logarithms too large to hold, or a divisor with too many roots,
// is known only as a decimal instead: its children still give its ball.)
NodeValue Bounded(ExactValue value) {
  if (value.Bits() > TreeEvaluator::kMaxBits ||
      value.RootCount() > kMaxRootTerms) {
    return NodeValue::TooLarge();
  }
  return NodeValue::Exact(std::move(value));
}

// The LogValue of an exact rational or a value of logarithms.
LogValue LogOf(const NodeValue& value) {
  return value.kind == Kind::kLog ? *value.log
                                  : LogValue(value.exact.rational());
}

// True when `value` is a rational or a value of logarithms.
bool IsLogLike(const NodeValue& value) {
  return value.kind == Kind::kLog || value.IsRational();
}

// What a result is when an operand is not exact: the first undefined,
// too large or variable kind, else approximate (algebraic when both are).
std::optional<NodeValue> Unusual(const NodeValue& a, const NodeValue* b) {
  for (Kind kind : {Kind::kUndefined, Kind::kTooLarge, Kind::kVariable}) {
    if (a.kind == kind || (b != nullptr && b->kind == kind)) {
      return NodeValue::Of(kind);
    }
  }
  return std::nullopt;
}

bool IsAlgebraic(const NodeValue& value) {
  return value.kind == Kind::kExact ||
         (value.kind == Kind::kApproximate && value.algebraic);
}

// The number of distinct primes in the radicands of `value`; nothing when
// one cannot be factored.
std::optional<std::size_t> RadicandPrimes(const ExactValue& value) {
  std::set<std::uint64_t> primes;
  std::vector<PrimeFactors::Power> factors;
  for (const auto& [radicand, coefficient] : value.roots()) {
    if (!PrimeFactors::Factor(radicand, &factors)) return std::nullopt;
    for (const PrimeFactors::Power& power : factors) primes.insert(power.prime);
  }
  return primes.size();
}

// x^n for whole n, exactly; kTooLarge beyond the bounds.
NodeValue ExactPower(const ExactValue& x, long n) {
  if (n == 0) return NodeValue::Rational(1);
  const unsigned long magnitude = n < 0 ? -n : n;
  if (x.Bits() * magnitude > 4 * TreeEvaluator::kMaxBits) {
    return NodeValue::TooLarge();
  }
  ExactValue result(mpq_class(1)), base = x.Clone();
  for (unsigned long e = magnitude; e != 0; e >>= 1) {
    if (e & 1) result.MultiplyBy(base);
    if (e > 1) {
      ExactValue square = base.Clone();
      square.MultiplyBy(base);
      base = std::move(square);
    }
    if (result.Bits() > TreeEvaluator::kMaxBits ||
        base.Bits() > 4 * TreeEvaluator::kMaxBits ||
        result.RootCount() > kMaxRootTerms) {
      return NodeValue::TooLarge();
    }
  }
  if (n < 0) {
    ExactValue one(mpq_class(1));
    one.DivideBy(result);  // x is not zero
    result = std::move(one);
  }
  return Bounded(std::move(result));
}

// The exact q-th root of a whole n >= 0 in *root when n is a q-th power.
bool WholeRoot(const mpz_class& n, unsigned long q, mpz_class* root) {
  return mpz_root(root->get_mpz_t(), n.get_mpz_t(), q) != 0;
}

// sin(j * 15°) in Q(√2, √3): a + b√2 + c√6 over 4, for j = 0 to 6.
ExactValue FifteenDegreeSine(int j) {
  // A negative half turn, and the mirror at 90°.
  if (j >= 12) {
    ExactValue value = FifteenDegreeSine(j - 12);
    ExactValue negated;
    negated.Subtract(value);
    return negated;
  }
  if (j > 6) return FifteenDegreeSine(12 - j);
  struct Row {
    int rational, root2, root3, root6;  // quarters
  };
  constexpr Row kRows[] = {{0, 0, 0, 0}, {0, -1, 0, 1}, {2, 0, 0, 0},
                           {0, 2, 0, 0}, {0, 0, 2, 0},  {0, 1, 0, 1},
                           {4, 0, 0, 0}};
  const Row& row = kRows[j];
  const auto quarters = [](int n) {
    mpq_class q(n, 4);
    q.canonicalize();
    return q;
  };
  ExactValue value(quarters(row.rational));
  value.Add(ExactValue::Term(quarters(row.root2), 2));
  value.Add(ExactValue::Term(quarters(row.root3), 3));
  value.Add(ExactValue::Term(quarters(row.root6), 6));
  return value;
}

}  // namespace

// ---- Arithmetic of exact values. ----

NodeValue TreeEvaluator::Negate(const NodeValue& a) {
  switch (a.kind) {
    case Kind::kExact: {
      ExactValue negated;
      negated.Subtract(a.exact);
      return NodeValue::Exact(std::move(negated));
    }
    case Kind::kLog: {
      LogValue negated(mpq_class(0));
      negated.Subtract(*a.log);  // never larger
      return NodeValue::Log(std::move(negated));
    }
    default:
      return a.Clone();
  }
}

NodeValue TreeEvaluator::Add(const NodeValue& a, const NodeValue& b,
                             bool subtract) {
  if (std::optional<NodeValue> unusual = Unusual(a, &b)) {
    return std::move(*unusual);
  }
  if (a.IsExact() && b.IsExact()) {
    ExactValue sum = a.exact.Clone();
    if (subtract) {
      sum.Subtract(b.exact);
    } else {
      sum.Add(b.exact);
    }
    return Bounded(std::move(sum));
  }
  if (IsLogLike(a) && IsLogLike(b)) {
    LogValue sum = LogOf(a);
    const bool fits = subtract ? sum.Subtract(LogOf(b)) : sum.Add(LogOf(b));
    return fits ? NodeValue::Log(std::move(sum))
                : NodeValue::Approximate(false);
  }
  return NodeValue::Approximate(IsAlgebraic(a) && IsAlgebraic(b));
}

NodeValue TreeEvaluator::Multiply(const NodeValue& a, const NodeValue& b) {
  if (a.kind == Kind::kUndefined || b.kind == Kind::kUndefined) {
    return NodeValue::Undefined();
  }
  // An exactly zero factor: the product is exactly zero.
  if (a.IsExactZero() || b.IsExactZero()) return NodeValue::Rational(0);
  if (std::optional<NodeValue> unusual = Unusual(a, &b)) {
    return std::move(*unusual);
  }
  if (a.IsExact() && b.IsExact()) {
    if (a.exact.RootCount() * b.exact.RootCount() > 16 * kMaxRootTerms) {
      return NodeValue::TooLarge();
    }
    ExactValue product = a.exact.Clone();
    product.MultiplyBy(b.exact);
    return Bounded(std::move(product));
  }
  if (IsLogLike(a) && IsLogLike(b)) {
    LogValue product = LogOf(a);
    return product.MultiplyBy(LogOf(b)) ? NodeValue::Log(std::move(product))
                                        : NodeValue::Approximate(false);
  }
  return NodeValue::Approximate(IsAlgebraic(a) && IsAlgebraic(b));
}

NodeValue TreeEvaluator::Divide(const NodeValue& a, const NodeValue& b) {
  if (a.kind == Kind::kUndefined || b.IsExactZero()) {
    return NodeValue::Undefined();
  }
  if (std::optional<NodeValue> unusual = Unusual(a, &b)) {
    return std::move(*unusual);
  }
  // A zero divided by what is not zero (as EvaluateDivide decides of an
  // approximate divisor) is exactly zero.
  if (a.IsExactZero()) return NodeValue::Rational(0);
  if (b.kind == Kind::kApproximate) {
    return NodeValue::Approximate(IsAlgebraic(a) && b.algebraic);
  }
  if (a.IsExact() && b.IsExact()) {
    const std::optional<std::size_t> primes = RadicandPrimes(b.exact);
    if (!primes || *primes > kMaxDivisorPrimes)
      return NodeValue::Approximate(true);
    ExactValue quotient = a.exact.Clone();
    quotient.DivideBy(b.exact);
    return Bounded(std::move(quotient));
  }
  if (IsLogLike(a) && IsLogLike(b)) {
    LogValue quotient = LogOf(a);
    return quotient.DivideBy(LogOf(b)) ? NodeValue::Log(std::move(quotient))
                                       : NodeValue::Approximate(false);
  }
  return NodeValue::Approximate(IsAlgebraic(a) && IsAlgebraic(b));
}

NodeValue TreeEvaluator::RationalPower(const NodeValue& a, const mpq_class& e) {
  if (std::optional<NodeValue> unusual = Unusual(a, nullptr)) {
    return std::move(*unusual);
  }
  const mpz_class& p = e.get_num();
  const mpz_class& q = e.get_den();
  if (abs(p) > kMaxExponent || q > kMaxExponent) return NodeValue::TooLarge();
  const long n = p.get_si();
  if (a.IsExactZero()) {
    return n > 0 ? NodeValue::Rational(0) : NodeValue::Undefined();
  }
  if (q == 1) {
    if (a.IsExact()) return ExactPower(a.exact, n);
    if (a.kind == Kind::kLog) {
      LogValue power(mpq_class(1));
      for (long i = 0; i < (n < 0 ? -n : n); ++i) {
        if (!power.MultiplyBy(*a.log)) return NodeValue::Approximate(false);
      }
      if (n < 0) {
        LogValue one(mpq_class(1));
        one.DivideBy(power);
        power = std::move(one);
      }
      return NodeValue::Log(std::move(power));
    }
    return NodeValue::Approximate(a.algebraic);
  }
  // A fractional exponent: the base must not be negative.
  if (a.IsExact() && a.exact.Sign() < 0) return NodeValue::Undefined();
  if (a.IsRational()) {
    const mpq_class& x = a.exact.rational();
    mpz_class top, bottom;
    if (WholeRoot(x.get_num(), q.get_ui(), &top) &&
        WholeRoot(x.get_den(), q.get_ui(), &bottom)) {
      return ExactPower(ExactValue(mpq_class(top, bottom)), n);
    }
  }
  return NodeValue::Approximate(IsAlgebraic(a));
}

namespace {

// True when `value` is a positive rational, or one times the root of one:
// what a logarithm is taken of exactly.
bool IsPlainPositive(const NodeValue& value) {
  if (!value.IsExact()) return false;
  const ExactValue& x = value.exact;
  if (x.IsRational()) return x.rational() > 0;
  return x.rational() == 0 && x.RootCount() == 1 &&
         x.roots().begin()->second > 0;
}

// ln of a positive rational c, or of c sqrt(r): ln c + ln(r) / 2.
bool LnOf(const ExactValue& x, LogValue* ln) {
  if (x.IsRational()) return LogValue::Ln(x.rational(), ln);
  const auto& [radicand, coefficient] = *x.roots().begin();
  LogValue root(mpq_class(0));
  if (!LogValue::Ln(coefficient, ln) ||
      !LogValue::Ln(mpq_class(radicand), &root) ||
      !root.MultiplyBy(LogValue(mpq_class(1, 2)))) {
    return false;
  }
  return ln->Add(root);
}

}  // namespace

NodeValue TreeEvaluator::Logarithm(const NodeValue& base,
                                   const NodeValue& argument) {
  if (std::optional<NodeValue> unusual = Unusual(base, &argument)) {
    return std::move(*unusual);
  }
  if (base.IsRational() && argument.IsRational()) {
    const mpq_class& b = base.exact.rational();
    const mpq_class& a = argument.exact.rational();
    if (b <= 0 || b == 1 || a <= 0) return NodeValue::Undefined();
  }
  if (!IsPlainPositive(base) || !IsPlainPositive(argument)) {
    return NodeValue::Approximate(false);
  }
  LogValue numerator(mpq_class(0)), denominator(mpq_class(0));
  if (!LnOf(argument.exact, &numerator) || !LnOf(base.exact, &denominator)) {
    return NodeValue::Approximate(false);
  }
  if (!numerator.DivideBy(denominator)) return NodeValue::Approximate(false);
  return NodeValue::Log(std::move(numerator));
}

// ---- Evaluation of the tree. ----

TreeEvaluator::TreeEvaluator(const QuestionTree& tree, const ExactValue* box)
    : tree_(tree), box_(box) {
  values_.reserve(tree.nodes.size());
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    values_.push_back(Evaluate(static_cast<int>(i)));
  }
}

bool TreeEvaluator::AnyUndefined() const {
  return std::any_of(values_.begin(), values_.end(), [](const NodeValue& v) {
    return v.kind == Kind::kUndefined;
  });
}

bool TreeEvaluator::AnyApproximate() const {
  return std::any_of(values_.begin(), values_.end(), [](const NodeValue& v) {
    return v.kind == Kind::kApproximate;
  });
}

NodeValue TreeEvaluator::Evaluate(int index) {
  const QuestionNode& node = tree_.node(index);
  const auto child = [&](int i) -> const NodeValue& { return values_[i]; };
  switch (node.kind) {
    case NodeKind::kNumber: {
      const std::string& digits = node.digits[0];
      const std::size_t point = digits.find('.');
      if (point == std::string::npos) {
        return NodeValue::Rational(mpq_class(mpz_class(digits, 10)));
      }
      std::string whole = digits.substr(0, point) + digits.substr(point + 1);
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 10, digits.size() - point - 1);
      mpq_class value(mpz_class(whole, 10), scale);
      value.canonicalize();
      return NodeValue::Rational(value);
    }
    case NodeKind::kFraction:
    case NodeKind::kMixed: {
      const bool mixed = node.kind == NodeKind::kMixed;
      const mpz_class n(node.digits[mixed ? 1 : 0], 10);
      const mpz_class d(node.digits[mixed ? 2 : 1], 10);
      if (d == 0) return NodeValue::Undefined();
      mpq_class value(n, d);
      value.canonicalize();
      if (mixed) value += mpz_class(node.digits[0], 10);
      return NodeValue::Rational(value);
    }
    case NodeKind::kBox:
      if (box_ != nullptr) return NodeValue::Exact(box_->Clone());
      return NodeValue::Of(Kind::kVariable);
    case NodeKind::kX:
      return NodeValue::Of(Kind::kVariable);
    case NodeKind::kAngle:
      return NodeValue::Rational(0);  // read by its function
    case NodeKind::kBracket:
      return child(node.left).Clone();
    case NodeKind::kNegate:
      return Negate(child(node.left));
    case NodeKind::kAdd:
    case NodeKind::kSubtract:
      return Add(child(node.left), child(node.right),
                 node.kind == NodeKind::kSubtract);
    case NodeKind::kMultiply:
      return Multiply(child(node.left), child(node.right));
    case NodeKind::kDivide:
      return EvaluateDivide(index);
    case NodeKind::kPower:
      return EvaluatePower(index);
    case NodeKind::kSqrt:
      return EvaluateRoot(index, 2);
    case NodeKind::kCbrt:
      return EvaluateRoot(index, 3);
    case NodeKind::kAbs:
      return EvaluateAbs(index);
    case NodeKind::kSin:
    case NodeKind::kCos:
    case NodeKind::kTan:
      return EvaluateTrig(index);
    case NodeKind::kLog:
      return EvaluateLog(node.left, node.right);
    case NodeKind::kLg:
      return EvaluateLog(-1, node.left);
  }
  return NodeValue::TooLarge();
}

NodeValue TreeEvaluator::EvaluateDivide(int index) {
  const QuestionNode& node = tree_.node(index);
  const NodeValue& divisor = values_[node.right];
  if (divisor.kind == Kind::kApproximate) {
    const std::optional<int> sign = SignOf(node.right);
    if (!sign) return NodeValue::TooLarge();
    if (*sign == 0) return NodeValue::Undefined();
  }
  return Divide(values_[node.left], divisor);
}

NodeValue TreeEvaluator::EvaluatePower(int index) {
  const QuestionNode& node = tree_.node(index);
  const NodeValue& base = values_[node.left];
  const NodeValue& exponent = values_[node.right];
  if (std::optional<NodeValue> unusual = Unusual(base, &exponent)) {
    return std::move(*unusual);
  }
  if (exponent.IsRational()) {
    const mpq_class& e = exponent.exact.rational();
    const bool whole = e.get_den() == 1;
    if (base.kind == Kind::kExact || base.kind == Kind::kLog) {
      if (base.kind == Kind::kLog && !whole) {
        const std::optional<int> sign = SignOf(node.left);
        if (!sign) return NodeValue::TooLarge();
        if (*sign < 0) return NodeValue::Undefined();
        return NodeValue::Approximate(false);
      }
      return RationalPower(base, e);
    }
    // An approximate base: its sign decides where it has a value.
    if (abs(e.get_num()) > kMaxExponent || e.get_den() > kMaxExponent) {
      return NodeValue::TooLarge();
    }
    if (whole && e > 0) return NodeValue::Approximate(base.algebraic);
    const std::optional<int> sign = SignOf(node.left);
    if (!sign) return NodeValue::TooLarge();
    if (*sign == 0 && e <= 0) return NodeValue::Undefined();
    if (*sign < 0 && !whole) return NodeValue::Undefined();
    if (e == 0) return NodeValue::Rational(1);
    return NodeValue::Approximate(base.algebraic);
  }
  // An exponent that is not rational: the base must be positive, or zero
  // under a positive exponent.
  std::optional<int> base_sign = base.IsExact()
                                     ? std::optional<int>(base.exact.Sign())
                                     : SignOf(node.left);
  if (!base_sign) return NodeValue::TooLarge();
  if (*base_sign < 0) return NodeValue::Undefined();
  if (*base_sign == 0) {
    const std::optional<int> exponent_sign =
        exponent.IsExact() ? std::optional<int>(exponent.exact.Sign())
                           : SignOf(node.right);
    if (!exponent_sign) return NodeValue::TooLarge();
    if (*exponent_sign <= 0) return NodeValue::Undefined();
    return base.IsExact() ? NodeValue::Rational(0)
                          : NodeValue::Approximate(false);
  }
  return NodeValue::Approximate(false);
}

NodeValue TreeEvaluator::EvaluateRoot(int index, int degree) {
  const QuestionNode& node = tree_.node(index);
  const NodeValue& x = values_[node.left];
  if (std::optional<NodeValue> unusual = Unusual(x, nullptr)) {
    return std::move(*unusual);
  }
  if (degree == 2) {
    const std::optional<int> sign =
        x.IsExact() ? std::optional<int>(x.exact.Sign()) : SignOf(node.left);
    if (!sign) return NodeValue::TooLarge();
    if (*sign < 0) return NodeValue::Undefined();
    if (x.IsRational()) {
      ExactValue root;
      if (ExactValue::RootOf(x.exact.rational(), &root)) {
        return Bounded(std::move(root));
      }
    }
  } else if (x.IsRational()) {
    const mpq_class& value = x.exact.rational();
    mpz_class top, bottom;
    if (WholeRoot(abs(value.get_num()), 3, &top) &&
        WholeRoot(value.get_den(), 3, &bottom)) {
      mpq_class root(value < 0 ? mpz_class(-top) : top, bottom);
      return NodeValue::Rational(root);
    }
  }
  return NodeValue::Approximate(IsAlgebraic(x));
}

NodeValue TreeEvaluator::EvaluateAbs(int index) {
  const QuestionNode& node = tree_.node(index);
  const NodeValue& x = values_[node.left];
  if (std::optional<NodeValue> unusual = Unusual(x, nullptr)) {
    return std::move(*unusual);
  }
  if (x.IsExact()) return x.exact.Sign() < 0 ? Negate(x) : x.Clone();
  if (x.kind == Kind::kLog) {
    const std::optional<int> sign = SignOf(node.left);
    if (!sign) return NodeValue::TooLarge();
    return *sign < 0 ? Negate(x) : x.Clone();
  }
  return NodeValue::Approximate(x.algebraic);
}

NodeValue TreeEvaluator::EvaluateTrig(int index) {
  const QuestionNode& node = tree_.node(index);
  const Angle angle = Angle::Of(tree_.node(node.left));
  const std::optional<int> j = angle.FifteenDegrees();
  if (!j) return NodeValue::Approximate(true);
  const ExactValue sine = FifteenDegreeSine(*j);
  const ExactValue cosine = FifteenDegreeSine((*j + 6) % 24);
  switch (node.kind) {
    case NodeKind::kSin:
      return NodeValue::Exact(sine.Clone());
    case NodeKind::kCos:
      return NodeValue::Exact(cosine.Clone());
    default: {
      ExactValue tangent = sine.Clone();
      if (!tangent.DivideBy(cosine)) return NodeValue::Undefined();
      return NodeValue::Exact(std::move(tangent));
    }
  }
}

NodeValue TreeEvaluator::EvaluateLog(int base, int argument) {
  const NodeValue ten = NodeValue::Rational(10);
  const NodeValue& b = base < 0 ? ten : values_[base];
  const NodeValue& a = values_[argument];
  if (std::optional<NodeValue> unusual = Unusual(b, &a)) {
    return std::move(*unusual);
  }
  if (b.IsRational() && a.IsRational()) return Logarithm(b, a);
  // Somewhere not rational: the argument and the base must be positive, the
  // base not 1 (a root never is).
  auto sign_of = [&](int index, const NodeValue& value,
                     const mpq_class& offset) -> std::optional<int> {
    if (value.IsExact()) {
      ExactValue shifted = value.exact.Clone();
      shifted.Subtract(ExactValue(offset));
      return shifted.Sign();
    }
    return SignOf(index, offset);
  };
  const std::optional<int> argument_sign = sign_of(argument, a, 0);
  if (!argument_sign) return NodeValue::TooLarge();
  if (*argument_sign <= 0) return NodeValue::Undefined();
  if (base >= 0) {
    const std::optional<int> base_sign = sign_of(base, b, 0);
    const std::optional<int> base_one = sign_of(base, b, 1);
    if (!base_sign || !base_one) return NodeValue::TooLarge();
    if (*base_sign <= 0 || *base_one == 0) return NodeValue::Undefined();
  }
  return Logarithm(b, a);
}

// ---- Balls and decisions. ----

namespace {

RealBall ExactBall(const ExactValue& value, mpfr_prec_t precision) {
  RealBall sum = RealBall::Of(value.rational(), precision);
  for (const auto& [radicand, coefficient] : value.roots()) {
    RealBall term = RealBall::Of(mpq_class(radicand), precision);
    term.Sqrt(true);
    term.MultiplyBy(RealBall::Of(coefficient, precision));
    sum.Add(term);
  }
  return sum;
}

RealBall PolynomialBall(const LogValue::Polynomial& polynomial,
                        mpfr_prec_t precision) {
  RealBall sum(precision);
  for (const auto& [monomial, coefficient] : polynomial) {
    RealBall term = RealBall::Of(coefficient, precision);
    for (const auto& [prime, exponent] : monomial) {
      RealBall ln = RealBall::Of(
          mpq_class(mpz_class(static_cast<unsigned long>(prime))), precision);
      ln.Log();  // prime > 1
      ln.Power(static_cast<unsigned long>(exponent));
      term.MultiplyBy(ln);
    }
    sum.Add(term);
  }
  return sum;
}

}  // namespace

bool TreeEvaluator::Ball(int index, mpfr_prec_t precision, RealBall* ball) {
  const NodeValue& value = values_[index];
  if (value.kind == Kind::kExact) {
    *ball = ExactBall(value.exact, precision);
    return ball->IsValid();
  }
  if (value.kind == Kind::kLog) {
    *ball = PolynomialBall(value.log->numerator(), precision);
    return ball->DivideBy(
               PolynomialBall(value.log->denominator(), precision)) &&
           ball->IsValid();
  }
  if (value.kind != Kind::kApproximate) return false;
  const QuestionNode& node = tree_.node(index);
  RealBall right(precision);
  if (node.kind != NodeKind::kSin && node.kind != NodeKind::kCos &&
      node.kind != NodeKind::kTan && node.kind != NodeKind::kLg &&
      !Ball(node.left, precision, ball)) {
    return false;
  }
  bool fine = true;
  switch (node.kind) {
    case NodeKind::kBracket:
      break;
    case NodeKind::kNegate:
      ball->Negate();
      break;
    case NodeKind::kAdd:
    case NodeKind::kSubtract:
      if (!Ball(node.right, precision, &right)) return false;
      if (node.kind == NodeKind::kAdd) {
        ball->Add(right);
      } else {
        ball->Subtract(right);
      }
      break;
    case NodeKind::kMultiply:
      if (!Ball(node.right, precision, &right)) return false;
      ball->MultiplyBy(right);
      break;
    case NodeKind::kDivide:
      if (!Ball(node.right, precision, &right)) return false;
      fine = ball->DivideBy(right);
      break;
    case NodeKind::kPower: {
      const NodeValue& exponent = values_[node.right];
      const NodeValue& base = values_[node.left];
      const bool non_negative =
          base.IsExact() ? base.exact.Sign() >= 0
                         : (base.sign.has_value() && *base.sign >= 0);
      if (exponent.IsRational()) {
        const mpq_class& e = exponent.exact.rational();
        if (e.get_den() == 1) {
          ball->Power(mpz_class(abs(e.get_num())).get_ui());
          if (e < 0) {
            RealBall one = RealBall::Of(mpq_class(1), precision);
            fine = one.DivideBy(*ball);
            *ball = std::move(one);
          }
        } else {
          fine = ball->Pow(e, non_negative);
        }
        break;
      }
      // x^y = e^(y ln x), x > 0.
      if (!Ball(node.right, precision, &right)) return false;
      fine = ball->Log();
      ball->MultiplyBy(right);
      ball->Exp();
      break;
    }
    case NodeKind::kSqrt:
      fine = ball->Sqrt(true);
      break;
    case NodeKind::kCbrt:
      ball->Cbrt();
      break;
    case NodeKind::kAbs:
      ball->Abs();
      break;
    case NodeKind::kSin:
    case NodeKind::kCos:
    case NodeKind::kTan: {
      const Angle angle = Angle::Of(tree_.node(node.left));
      *ball = node.kind == NodeKind::kSin
                  ? RealBall::Sin(angle.k, angle.m, precision)
              : node.kind == NodeKind::kCos
                  ? RealBall::Cos(angle.k, angle.m, precision)
                  : RealBall::Tan(angle.k, angle.m, precision);
      break;
    }
    case NodeKind::kLog:
    case NodeKind::kLg: {
      // log(b, a) = ln a / ln b.
      const int argument = node.kind == NodeKind::kLog ? node.right : node.left;
      if (!Ball(argument, precision, ball) || !ball->Log()) return false;
      if (node.kind == NodeKind::kLog) {
        if (!Ball(node.left, precision, &right)) return false;
      } else {
        right = RealBall::Of(mpq_class(10), precision);
      }
      fine = right.Log() && ball->DivideBy(right);
      break;
    }
    default:
      return false;
  }
  return fine && ball->IsValid();
}

std::optional<long> TreeEvaluator::SeparationBits(int index,
                                                  const mpq_class& offset) {
  return SeparationBound::Bits(tree_, values_, index, offset);
}

std::optional<int> TreeEvaluator::SignOf(int index, const mpq_class& offset) {
  NodeValue& value = values_[index];
  if (offset == 0 && value.sign) return value.sign;
  std::optional<long> bits;
  bool bounded = false;
  for (mpfr_prec_t precision = kFirstPrecision; precision <= kMaxPrecision;
       precision *= 2) {
    RealBall ball(precision);
    if (Ball(index, precision, &ball)) {
      ball.Subtract(RealBall::Of(offset, precision));
      std::optional<int> sign;
      if (ball.IsPositive()) sign = 1;
      if (ball.IsNegative()) sign = -1;
      if (!sign && bits && ball.RadiusBelow(*bits + 1)) sign = 0;
      if (sign) {
        if (offset == 0) value.sign = sign;
        return sign;
      }
    }
    if (precision >= 256 && !bounded) {
      // Past the first tries: go straight to the precision the bound asks;
      // without one, precision rises to its cap.
      bounded = true;
      if (IsAlgebraic(value)) bits = SeparationBits(index, offset);
      while (bits && precision * 2 < *bits + 64 &&
             precision * 2 <= kMaxPrecision) {
        precision *= 2;
      }
    }
  }
  return std::nullopt;
}

bool TreeEvaluator::Decimal(int index, long double* value) {
  constexpr mpfr_prec_t kDecimalPrecision = 128;
  RealBall ball(kDecimalPrecision);
  if (!Ball(index, kDecimalPrecision, &ball)) return false;
  *value = ball.Midpoint();
  return true;
}

bool TreeEvaluator::Hundredths(int index, mpz_class* hundredths) {
  mpz_class twice_half;
  std::optional<long> bits;
  bool bounded = false;
  for (mpfr_prec_t precision = kFirstPrecision; precision <= kMaxPrecision;
       precision *= 2) {
    RealBall ball(precision);
    if (!Ball(index, precision, &ball)) continue;
    if (ball.Hundredths(hundredths, &twice_half)) return true;
    // The half-way point near the value is known once the ball is well
    // within a hundredth.
    if (!ball.RadiusBelow(9)) continue;
    if (!bounded) {
      bounded = true;
      const mpq_class half(twice_half, 200);
      if (values_[index].algebraic) bits = SeparationBits(index, half);
      if (!bits) {
        // No bound: rising precision alone, up to the cap.
        continue;
      }
      while (precision * 2 < *bits + 80 && precision * 2 <= kMaxPrecision) {
        precision *= 2;
      }
      continue;
    }
    if (!bits || !ball.RadiusBelow(*bits + 9)) continue;
    const int side = ball.SideOf(twice_half);
    // On the half-way point itself: away from zero.
    const mpz_class below = (twice_half - 1) / 2;
    if (side == 0) {
      *hundredths = twice_half > 0 ? mpz_class(below + 1) : below;
    } else {
      *hundredths = side < 0 ? below : mpz_class(below + 1);
    }
    return true;
  }
  return false;
}
