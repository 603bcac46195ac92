#include "answers/exact_value.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "answers/prime_factors.h"

namespace {

// The smallest prime factor of n. REQUIRES: n > 1.
mpz_class SmallestPrimeFactor(const mpz_class& n) {
  if (mpz_divisible_ui_p(n.get_mpz_t(), 2)) return 2;
  for (unsigned long d = 3;; d += 2) {
    if (mpz_cmp_ui(n.get_mpz_t(), d * d) < 0) return n;
    if (mpz_divisible_ui_p(n.get_mpz_t(), d)) return d;
  }
}

// x rounded to a whole number, half away from zero.
mpz_class RoundHalfAway(const mpq_class& x) {
  const mpq_class half(1, 2);
  mpz_class result;
  if (x >= 0) {
    const mpq_class shifted = x + half;
    mpz_fdiv_q(result.get_mpz_t(), shifted.get_num_mpz_t(),
               shifted.get_den_mpz_t());
  } else {
    const mpq_class shifted = x - half;
    mpz_cdiv_q(result.get_mpz_t(), shifted.get_num_mpz_t(),
               shifted.get_den_mpz_t());
  }
  return result;
}

// Appends |x| as "p" or "p/q", with `root` ("√r" or empty) after p; a p of 1
// in front of a root is left out.
void AppendMagnitude(const mpq_class& x, const std::string& root,
                     std::string& out) {
  const mpz_class numerator = abs(x.get_num());
  if (root.empty() || numerator != 1) out += numerator.get_str();
  out += root;
  if (x.get_den() != 1) {
    out += '/';
    out += x.get_den().get_str();
  }
}

}  // namespace

ExactValue::ExactValue(const mpq_class& value) : rational_(value) {
  rational_.canonicalize();
}

std::uint64_t ExactValue::SquareFactorRoot(std::uint32_t n) {
  std::uint64_t outside = 1;
  std::uint64_t inside = n;
  for (std::uint64_t d = 2; d * d <= inside; ++d) {
    while (inside % (d * d) == 0) {
      inside /= d * d;
      outside *= d;
    }
  }
  return outside;
}

ExactValue ExactValue::Root(std::uint32_t n) {
  // n = outside^2 * inside with inside square-free.
  const std::uint64_t outside = SquareFactorRoot(n);
  const std::uint64_t inside = n / (outside * outside);
  ExactValue value;
  if (n != 0)
    value.AddTerm(mpz_class(static_cast<unsigned long>(inside)),
                  mpq_class(static_cast<unsigned long>(outside)));
  return value;
}

ExactValue ExactValue::Term(const mpq_class& coefficient,
                            const mpz_class& radicand) {
  ExactValue value;
  if (coefficient != 0) value.AddTerm(radicand, coefficient);
  return value;
}

bool ExactValue::RootOf(const mpq_class& x, ExactValue* root) {
  // sqrt(p / q) = sqrt(p * q) / q; p * q = outside^2 * inside.
  std::vector<PrimeFactors::Power> numerator, denominator;
  if (!PrimeFactors::Factor(x.get_num(), &numerator) ||
      !PrimeFactors::Factor(x.get_den(), &denominator)) {
    return false;
  }
  mpz_class outside = 1, inside = 1;
  for (const std::vector<PrimeFactors::Power>* part :
       {&numerator, &denominator}) {
    for (const PrimeFactors::Power& power : *part) {
      const mpz_class prime(static_cast<unsigned long>(power.prime));
      mpz_class square;
      mpz_pow_ui(square.get_mpz_t(), prime.get_mpz_t(), power.exponent / 2);
      outside *= square;
      if (power.exponent % 2 != 0) inside *= prime;
    }
  }
  *root = ExactValue();
  if (x != 0) {
    mpq_class coefficient(outside, x.get_den());
    coefficient.canonicalize();
    root->AddTerm(inside, coefficient);
  }
  return true;
}

int ExactValue::Sign() const {
  if (roots_.empty()) return sgn(rational_);
  // As in RoundToHundredths: lower <= value * 2^k < lower + terms, refined
  // until the interval leaves zero, which it does, as the value is not zero
  // (the form is unique, and it has roots).
  const mpz_class terms = static_cast<unsigned long>(roots_.size() + 1);
  for (unsigned long k = 64;; k *= 2) {
    const mpz_class scale = mpz_class(1) << k;
    const mpq_class scaled = rational_ * scale;
    mpz_class lower;
    mpz_fdiv_q(lower.get_mpz_t(), scaled.get_num_mpz_t(),
               scaled.get_den_mpz_t());
    for (const auto& [radicand, coefficient] : roots_) {
      const mpq_class square =
          coefficient * coefficient * radicand * mpq_class(scale * scale);
      mpz_class whole;
      mpz_fdiv_q(whole.get_mpz_t(), square.get_num_mpz_t(),
                 square.get_den_mpz_t());
      const mpz_class root = sqrt(whole);
      lower += coefficient > 0 ? root : mpz_class(-root - 1);
    }
    if (lower > 0) return 1;
    if (lower + terms <= 0) return -1;
  }
}

bool ExactValue::Equals(const ExactValue& other) const {
  return rational_ == other.rational_ && roots_ == other.roots_;
}

std::size_t ExactValue::Bits() const {
  auto bits = [](const mpz_class& n) {
    return mpz_sizeinbase(n.get_mpz_t(), 2);
  };
  std::size_t total = bits(rational_.get_num()) + bits(rational_.get_den());
  for (const auto& [radicand, coefficient] : roots_) {
    total += bits(radicand) + bits(coefficient.get_num()) +
             bits(coefficient.get_den());
  }
  return total;
}

ExactValue ExactValue::Clone() const {
  ExactValue copy(rational_);
  copy.roots_ = roots_;
  return copy;
}

void ExactValue::AddTerm(const mpz_class& radicand,
                         const mpq_class& coefficient) {
  if (radicand == 1) {
    rational_ += coefficient;
    return;
  }
  auto [entry, inserted] = roots_.try_emplace(radicand, coefficient);
  if (!inserted) {
    entry->second += coefficient;
    if (entry->second == 0) roots_.erase(entry);
  }
}

void ExactValue::DropZeroTerms() {
  std::erase_if(roots_, [](const auto& term) { return term.second == 0; });
}

void ExactValue::Add(const ExactValue& other) {
  rational_ += other.rational_;
  for (const auto& [radicand, coefficient] : other.roots_) {
    AddTerm(radicand, coefficient);
  }
}

void ExactValue::Subtract(const ExactValue& other) {
  rational_ -= other.rational_;
  for (const auto& [radicand, coefficient] : other.roots_) {
    AddTerm(radicand, -coefficient);
  }
}

void ExactValue::MultiplyBy(const ExactValue& other) {
  if (other.roots_.empty()) {
    if (other.rational_ == 0) roots_.clear();
    rational_ *= other.rational_;
    for (auto& term : roots_) term.second *= other.rational_;
    return;
  }
  ExactValue product;
  product.rational_ = rational_ * other.rational_;
  for (const auto& [radicand, coefficient] : roots_) {
    product.AddTerm(radicand, coefficient * other.rational_);
  }
  for (const auto& [radicand, coefficient] : other.roots_) {
    product.AddTerm(radicand, coefficient * rational_);
  }
  // sqrt(r) * sqrt(s) = g * sqrt((r / g) * (s / g)) with g = gcd(r, s); the
  // two quotients are coprime and square-free, so their product is too.
  for (const auto& [r, a] : roots_) {
    for (const auto& [s, b] : other.roots_) {
      const mpz_class g = gcd(r, s);
      const mpz_class radicand = (r / g) * (s / g);
      product.AddTerm(radicand, a * b * mpq_class(g));
    }
  }
  product.DropZeroTerms();
  *this = std::move(product);
}

void ExactValue::NegateMultiplesOf(const mpz_class& prime) {
  for (auto& [radicand, coefficient] : roots_) {
    if (mpz_divisible_p(radicand.get_mpz_t(), prime.get_mpz_t())) {
      coefficient = -coefficient;
    }
  }
}

bool ExactValue::DivideBy(const ExactValue& divisor) {
  if (divisor.IsZero()) return false;
  if (divisor.roots_.empty()) {
    rational_ /= divisor.rational_;
    for (auto& term : roots_) term.second /= divisor.rational_;
    return true;
  }
  // Write the divisor as u + v*sqrt(p) for a prime p of one of its radicands,
  // u and v free of sqrt(p). Multiplying both sides by u - v*sqrt(p), which
  // is not zero either, leaves u^2 - p*v^2: a divisor without sqrt(p). Each
  // round removes one prime, so the divisor ends rational.
  ExactValue numerator = Clone();
  ExactValue denominator = divisor.Clone();
  while (!denominator.roots_.empty()) {
    const mpz_class prime =
        SmallestPrimeFactor(denominator.roots_.begin()->first);
    ExactValue conjugate = denominator.Clone();
    conjugate.NegateMultiplesOf(prime);
    numerator.MultiplyBy(conjugate);
    denominator.MultiplyBy(conjugate);
  }
  const mpq_class scale = 1 / denominator.rational_;
  numerator.rational_ *= scale;
  for (auto& term : numerator.roots_) term.second *= scale;
  *this = std::move(numerator);
  return true;
}

std::string ExactValue::ExactForm() const { return TextOf(Summands()); }

std::string ExactValue::SchoolForm() const { return TextOf(SchoolSummands()); }

std::vector<ExactValue::Summand> ExactValue::SchoolSummands() const {
  std::vector<Summand> terms = Summands();
  if (terms.front().coefficient < 0) {
    std::stable_partition(terms.begin(), terms.end(), [](const Summand& term) {
      return term.coefficient > 0;
    });
  }
  return terms;
}

std::vector<ExactValue::Summand> ExactValue::Summands() const {
  std::vector<Summand> terms;
  if (rational_ != 0 || roots_.empty()) terms.push_back({rational_, 0});
  for (const auto& [radicand, coefficient] : roots_) {
    terms.push_back({coefficient, radicand});
  }
  return terms;
}

std::string ExactValue::TextOf(const std::vector<Summand>& terms) {
  std::string out;
  for (const Summand& term : terms) {
    if (out.empty()) {
      if (term.coefficient < 0) out += '-';
    } else {
      out += term.coefficient < 0 ? " - " : " + ";
    }
    AppendMagnitude(term.coefficient,
                    term.radicand == 0 ? "" : "√" + term.radicand.get_str(),
                    out);
  }
  return out;
}

bool ExactValue::RoundToHundredths(mpz_class* hundredths) const {
  const mpq_class scaled_rational = rational_ * 100;
  if (roots_.empty()) {
    *hundredths = RoundHalfAway(scaled_rational);
    return scaled_rational.get_den() == 1;
  }
  // With roots the value is irrational, so it is no tie and never whole.
  // Bound 100 * value * 2^k between whole numbers: the rational part and
  // each root term to within one unit (integer square roots are exact
  // floors), so lower <= 100 * value * 2^k < lower + terms. Rounding is
  // monotone: when both ends round alike, the value rounds so too. Else
  // the bounds are refined; they close in on an irrational value, which is
  // never a tie, so the loop ends.
  const mpz_class terms = static_cast<unsigned long>(roots_.size() + 1);
  for (unsigned long k = 64;; k *= 2) {
    const mpz_class scale = mpz_class(1) << k;
    mpz_class lower;
    const mpq_class scaled = scaled_rational * scale;
    mpz_fdiv_q(lower.get_mpz_t(), scaled.get_num_mpz_t(),
               scaled.get_den_mpz_t());
    for (const auto& [radicand, coefficient] : roots_) {
      // |100 * c * sqrt(r) * 2^k| = sqrt(10^4 * c^2 * r * 4^k).
      const mpq_class square = coefficient * coefficient * radicand * 10000 *
                               mpq_class(scale * scale);
      mpz_class whole;
      mpz_fdiv_q(whole.get_mpz_t(), square.get_num_mpz_t(),
                 square.get_den_mpz_t());
      const mpz_class root = sqrt(whole);
      // Positive terms lie in [root, root + 1), negative in (-root - 1, -root].
      lower += coefficient > 0 ? root : mpz_class(-root - 1);
    }
    mpq_class low_end(lower, scale);
    mpq_class high_end(mpz_class(lower + terms), scale);
    low_end.canonicalize();
    high_end.canonicalize();
    const mpz_class low_round = RoundHalfAway(low_end);
    const mpz_class high_round = RoundHalfAway(high_end);
    if (low_round == high_round) {
      *hundredths = low_round;
      return false;
    }
  }
}
