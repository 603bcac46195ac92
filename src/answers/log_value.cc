#include "answers/log_value.h"

#include "answers/prime_factors.h"

namespace {

using Monomial = LogValue::Monomial;
using Polynomial = LogValue::Polynomial;

int Degree(const Monomial& m) {
  int degree = 0;
  for (const auto& [prime, exponent] : m) degree += exponent;
  return degree;
}

Monomial Times(const Monomial& a, const Monomial& b) {
  Monomial product;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
      product.push_back(a[i++]);
    } else if (i == a.size() || b[j].first < a[i].first) {
      product.push_back(b[j++]);
    } else {
      product.push_back({a[i].first, a[i].second + b[j].second});
      ++i;
      ++j;
    }
  }
  return product;
}

void AddTo(Polynomial& sum, const Monomial& m, const mpq_class& c) {
  auto [entry, inserted] = sum.try_emplace(m, c);
  if (!inserted) {
    entry->second += c;
    if (entry->second == 0) sum.erase(entry);
  }
}

// *product = a * b; false when it is too large.
bool Multiply(const Polynomial& a, const Polynomial& b, Polynomial* product) {
  product->clear();
  for (const auto& [ma, ca] : a) {
    for (const auto& [mb, cb] : b) {
      Monomial m = Times(ma, mb);
      if (Degree(m) > LogValue::kMaxDegree) return false;
      AddTo(*product, m, ca * cb);
    }
  }
  return product->size() <= LogValue::kMaxTerms;
}

// sum = a * u + b * v (u, v the other side's denominators); false when it
// is too large.
bool CrossSum(const Polynomial& a, const Polynomial& v, const Polynomial& b,
              const Polynomial& u, bool subtract, Polynomial* sum) {
  Polynomial second;
  if (!Multiply(a, v, sum) || !Multiply(b, u, &second)) return false;
  for (const auto& [m, c] : second) AddTo(*sum, m, subtract ? -c : c);
  return sum->size() <= LogValue::kMaxTerms;
}

}  // namespace

LogValue::LogValue(const mpq_class& value) {
  if (value != 0) numerator_[{}] = value;
  denominator_[{}] = 1;
}

bool LogValue::Ln(const mpq_class& x, LogValue* value) {
  std::vector<PrimeFactors::Power> numerator, denominator;
  if (!PrimeFactors::Factor(x.get_num(), &numerator) ||
      !PrimeFactors::Factor(x.get_den(), &denominator)) {
    return false;
  }
  *value = LogValue(mpq_class(0));
  for (const PrimeFactors::Power& power : numerator) {
    AddTo(value->numerator_, {{power.prime, 1}}, power.exponent);
  }
  for (const PrimeFactors::Power& power : denominator) {
    AddTo(value->numerator_, {{power.prime, 1}}, -power.exponent);
  }
  return true;
}

bool LogValue::Add(const LogValue& other) {
  Polynomial sum, denominator;
  if (!CrossSum(numerator_, other.denominator_, other.numerator_, denominator_,
                false, &sum) ||
      !Multiply(denominator_, other.denominator_, &denominator)) {
    return false;
  }
  numerator_ = std::move(sum);
  denominator_ = std::move(denominator);
  return true;
}

bool LogValue::Subtract(const LogValue& other) {
  Polynomial sum, denominator;
  if (!CrossSum(numerator_, other.denominator_, other.numerator_, denominator_,
                true, &sum) ||
      !Multiply(denominator_, other.denominator_, &denominator)) {
    return false;
  }
  numerator_ = std::move(sum);
  denominator_ = std::move(denominator);
  return true;
}

bool LogValue::MultiplyBy(const LogValue& other) {
  Polynomial numerator, denominator;
  if (!Multiply(numerator_, other.numerator_, &numerator) ||
      !Multiply(denominator_, other.denominator_, &denominator)) {
    return false;
  }
  numerator_ = std::move(numerator);
  denominator_ = std::move(denominator);
  if (numerator_.empty()) denominator_ = {{{}, 1}};
  return true;
}

bool LogValue::DivideBy(const LogValue& divisor) {
  if (divisor.IsZero()) return false;
  Polynomial numerator, denominator;
  if (!Multiply(numerator_, divisor.denominator_, &numerator) ||
      !Multiply(denominator_, divisor.numerator_, &denominator)) {
    return false;
  }
  numerator_ = std::move(numerator);
  denominator_ = std::move(denominator);
  if (numerator_.empty()) denominator_ = {{{}, 1}};
  return true;
}

bool LogValue::IsRational(mpq_class* value) const {
  // N = k * D for the k that one monomial of D gives.
  const auto& [monomial, coefficient] = *denominator_.begin();
  const auto found = numerator_.find(monomial);
  const mpq_class k =
      found == numerator_.end() ? mpq_class(0) : found->second / coefficient;
  if (numerator_.size() != (k == 0 ? 0 : denominator_.size())) return false;
  for (const auto& [m, c] : denominator_) {
    const auto term = numerator_.find(m);
    if (k != 0 && (term == numerator_.end() || term->second != k * c)) {
      return false;
    }
  }
  *value = k;
  return true;
}
