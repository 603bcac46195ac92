#include "answers/separation_bound.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "answers/angle.h"
#include "answers/prime_factors.h"

namespace {

// The most bits a bound may have, and the largest degree and cyclotomic
// order worked with: beyond them no precision would reach the bound.
constexpr long kMaxBits = 1L << 22;
constexpr long kMaxDegree = 1L << 16;
constexpr unsigned long kMaxCyclotomicOrder = 1UL << 24;

// log2 of upper bounds on the conjugates of U and L, rounded up.
struct Measure {
  long u = 0;
  long l = 0;
};

Measure Sum(const Measure& a, const Measure& b) {
  return {std::max(a.u + b.l, b.u + a.l) + 1, a.l + b.l};
}
Measure Product(const Measure& a, const Measure& b) {
  return {a.u + b.u, a.l + b.l};
}
Measure Quotient(const Measure& a, const Measure& b) {
  return {a.u + b.l, a.l + b.u};
}
// The q-th root of x^p, p >= 0: (U^p L^(p(q-1)))^(1/q) / L^p.
Measure Root(const Measure& x, long p, long q) {
  return {(p * x.u + p * (q - 1) * x.l + q - 1) / q, p * x.l};
}

long BitsOf(const mpz_class& n) {
  return static_cast<long>(mpz_sizeinbase(n.get_mpz_t(), 2));
}

// What the degree of the field of a value is made of.
struct Degree {
  std::set<mpz_class> radicands;  // of exact values
  mpz_class cyclotomic = 1;       // the lcm of the angles' orders
  long roots = 1;                 // the product of the roots' indices
  bool bounded = true;
  std::set<std::string> radicals;  // the roots counted, as written
  // Counts the root of index q that `text` writes; the same root written
  // again adds nothing to the field.
  void AddRoot(const std::string& text, long q) {
    if (!radicals.insert(text).second) return;
    roots *= q;
    if (roots > kMaxDegree) bounded = false;
  }
};

Measure OfExact(const ExactValue& value, Degree* degree) {
  mpz_class l = value.rational().get_den();
  for (const auto& [radicand, coefficient] : value.roots()) {
    l = lcm(l, mpz_class(coefficient.get_den()));
    degree->radicands.insert(radicand);
  }
  // U = L q + sum of L c sqrt(r): each term below 2^largest.
  long largest = BitsOf(mpz_class(abs(value.rational().get_num()) *
                                  (l / value.rational().get_den())));
  for (const auto& [radicand, coefficient] : value.roots()) {
    const mpz_class scaled =
        abs(coefficient.get_num()) * (l / coefficient.get_den());
    largest = std::max(largest, BitsOf(scaled) + (BitsOf(radicand) + 1) / 2);
  }
  const long terms = static_cast<long>(value.RootCount()) + 1;
  return {largest + BitsOf(mpz_class(terms)), BitsOf(l)};
}

class Measurer {
 public:
  Measurer(const QuestionTree& tree, const std::vector<NodeValue>& values)
      : tree_(tree), values_(values) {}

  // The measure of node `index`, adding to *degree; nothing when it is not
  // algebraic.
  std::optional<Measure> Of(int index, Degree* degree) {
    const NodeValue& value = values_[index];
    if (value.kind == NodeValue::Kind::kExact) {
      return OfExact(value.exact, degree);
    }
    if (value.kind != NodeValue::Kind::kApproximate || !value.algebraic) {
      return std::nullopt;
    }
    const QuestionNode& node = tree_.node(index);
    switch (node.kind) {
      case NodeKind::kBracket:
      case NodeKind::kNegate:
      case NodeKind::kAbs:
        return Of(node.left, degree);
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
      case NodeKind::kDivide: {
        const std::optional<Measure> a = Of(node.left, degree);
        const std::optional<Measure> b = Of(node.right, degree);
        if (!a || !b) return std::nullopt;
        if (node.kind == NodeKind::kMultiply) return Product(*a, *b);
        if (node.kind == NodeKind::kDivide) return Quotient(*a, *b);
        return Sum(*a, *b);
      }
      case NodeKind::kPower: {
        const NodeValue& exponent = values_[node.right];
        if (!exponent.IsRational()) return std::nullopt;
        const std::optional<Measure> base = Of(node.left, degree);
        if (!base) return std::nullopt;
        const mpq_class& e = exponent.exact.rational();
        const long p = mpz_class(abs(e.get_num())).get_si();
        const long q = e.get_den().get_si();
        Measure power = Root(*base, p, q);
        if (q > 1) degree->AddRoot(QuestionReader::WriteNode(tree_, index), q);
        if (e < 0) std::swap(power.u, power.l);
        return power;
      }
      case NodeKind::kSqrt:
      case NodeKind::kCbrt: {
        const std::optional<Measure> x = Of(node.left, degree);
        if (!x) return std::nullopt;
        const long q = node.kind == NodeKind::kSqrt ? 2 : 3;
        degree->AddRoot(QuestionReader::WriteNode(tree_, index), q);
        return Root(*x, 1, q);
      }
      case NodeKind::kSin:
      case NodeKind::kCos:
      case NodeKind::kTan: {
        const mpz_class order =
            Angle::Of(tree_.node(node.left)).CyclotomicOrder();
        degree->cyclotomic = lcm(degree->cyclotomic, order);
        if (degree->cyclotomic > kMaxCyclotomicOrder) degree->bounded = false;
        return Measure{1, 1};
      }
      default:
        return std::nullopt;
    }
  }

 private:
  const QuestionTree& tree_;
  const std::vector<NodeValue>& values_;
};

// Euler's phi of n. REQUIRES: n <= kMaxCyclotomicOrder.
long Phi(const mpz_class& n) {
  std::vector<PrimeFactors::Power> factors;
  PrimeFactors::Factor(n, &factors);  // small: always factors
  long phi = n.get_si();
  for (const PrimeFactors::Power& power : factors) {
    phi = phi / static_cast<long>(power.prime) *
          (static_cast<long>(power.prime) - 1);
  }
  return phi;
}

}  // namespace

std::optional<long> SeparationBound::Bits(const QuestionTree& tree,
                                          const std::vector<NodeValue>& values,
                                          int index, const mpq_class& offset) {
  Degree degree;
  Measurer measurer(tree, values);
  const std::optional<Measure> value = measurer.Of(index, &degree);
  if (!value || !degree.bounded) return std::nullopt;
  const Measure difference =
      offset == 0 ? *value
                  : Sum(*value, {BitsOf(mpz_class(abs(offset.get_num()))),
                                 BitsOf(offset.get_den())});
  // The degree: 2 per radicand, phi of the cyclotomic order, the roots.
  const long double d = static_cast<long double>(Phi(degree.cyclotomic)) *
                        static_cast<long double>(degree.roots) *
                        std::pow(2.0L, degree.radicands.size());
  if (d > kMaxDegree) return std::nullopt;
  const long double bits = (d - 1) * difference.u + difference.l + 2;
  if (bits > kMaxBits) return std::nullopt;
  return static_cast<long>(bits) + 1;
}
