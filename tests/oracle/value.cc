#include "oracle/value.h"

namespace oracle {
namespace {

// The most terms a polynomial may have: a question's logarithms give a few.
constexpr std::size_t kMaxTerms = 2048;

Monomial MultiplyMonomials(const Monomial& a, const Monomial& b) {
  Monomial m;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
      m.push_back(a[i++]);
    } else if (i == a.size() || b[j].first < a[i].first) {
      m.push_back(b[j++]);
    } else {
      m.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i;
      ++j;
    }
  }
  return m;
}

void AddTo(Polynomial* p, const Monomial& m, const Surd& c) {
  if (c.IsZero()) return;
  auto [it, added] = p->emplace(m, c);
  if (added) return;
  it->second = it->second + c;
  if (it->second.IsZero()) p->erase(it);
}

Polynomial Constant(const Surd& s) {
  Polynomial p;
  AddTo(&p, Monomial(), s);
  return p;
}

Polynomial Sum(const Polynomial& a, const Polynomial& b, bool subtract) {
  Polynomial p = a;
  for (const auto& [m, c] : b) AddTo(&p, m, subtract ? -c : c);
  return p;
}

bool Product(const Polynomial& a, const Polynomial& b, Polynomial* out) {
  if (a.size() * b.size() > kMaxTerms * 4) return false;
  Polynomial p;
  for (const auto& [ma, ca] : a) {
    for (const auto& [mb, cb] : b)
      AddTo(&p, MultiplyMonomials(ma, mb), ca * cb);
  }
  if (p.size() > kMaxTerms) return false;
  *out = std::move(p);
  return true;
}

Polynomial Scaled(const Polynomial& a, const Surd& s) {
  Polynomial p;
  for (const auto& [m, c] : a) AddTo(&p, m, c * s);
  return p;
}

// sum e_p ln p for a = c * sqrt(n), c > 0: the prime powers of c's
// numerator and denominator, and half of each prime of n.
bool LinearForm(const Surd& a, Polynomial* form) {
  form->clear();
  const auto& [radicand, coefficient] = *a.terms().begin();
  std::vector<std::pair<mpz_class, int>> factors;
  const std::pair<const mpz_class*, mpq_class> parts[] = {
      {&coefficient.get_num(), mpq_class(1)},
      {&coefficient.get_den(), mpq_class(-1)},
      {&radicand, mpq_class(1, 2)}};
  for (const auto& [whole, weight] : parts) {
    if (!FactorWhole(*whole, &factors)) return false;
    for (const auto& [prime, power] : factors) {
      AddTo(form, Monomial{{prime, 1}}, Surd(weight * power));
    }
  }
  return true;
}

// The sign of sum e_p ln p for a form of degree 1 with rational
// coefficients: that of prod p^e_p - 1, decided on whole numbers.
bool LinearFormSign(const Polynomial& form, int* sign) {
  constexpr unsigned long kMaxPower = 4096;
  mpz_class lcm = 1;
  for (const auto& [m, c] : form) {
    if (m.size() != 1 || m[0].second != 1 || !c.IsRational()) return false;
    const mpz_class d = c.RationalPart().get_den();
    mpz_lcm(lcm.get_mpz_t(), lcm.get_mpz_t(), d.get_mpz_t());
  }
  mpz_class above = 1;
  mpz_class below = 1;
  for (const auto& [m, c] : form) {
    const mpq_class e = c.RationalPart() * lcm;
    const mpz_class n = abs(e.get_num());
    if (!n.fits_ulong_p() || n.get_ui() > kMaxPower) return false;
    mpz_class power;
    mpz_pow_ui(power.get_mpz_t(), m[0].first.get_mpz_t(), n.get_ui());
    (e > 0 ? above : below) *= power;
  }
  *sign = cmp(above, below) > 0 ? 1 : cmp(above, below) < 0 ? -1 : 0;
  return true;
}

}  // namespace

Value::Value(const Surd& s)
    : numerator_(Constant(s)), denominator_(Constant(Surd(1))) {}

bool Value::Logarithm(const Surd& base, const Surd& argument, Value* log) {
  Value v;
  if (!LinearForm(argument, &v.numerator_) ||
      !LinearForm(base, &v.denominator_) || v.denominator_.empty()) {
    return false;
  }
  v.surd_ = false;
  if (!v.Normalize()) return false;
  *log = std::move(v);
  return true;
}

Surd Value::AsSurd() const {
  const auto it = numerator_.find(Monomial());
  return it == numerator_.end() ? Surd() : it->second;
}

bool Value::Normalize() {
  surd_ = false;
  if (numerator_.empty()) {
    denominator_ = Constant(Surd(1));
    surd_ = true;
    return true;
  }
  // The quotient is a Surd q exactly when numerator = q * denominator;
  // q is then fixed by any one monomial of the denominator.
  const auto& [m, d] = *denominator_.rbegin();
  Surd inverse;
  if (!d.Inverse(&inverse)) return false;
  const auto it = numerator_.find(m);
  const Surd q = it == numerator_.end() ? Surd() : it->second * inverse;
  if (numerator_ == Scaled(denominator_, q)) {
    numerator_ = Constant(q);
    denominator_ = Constant(Surd(1));
    surd_ = true;
    return true;
  }
  if (denominator_.size() == 1 && m.empty()) {
    numerator_ = Scaled(numerator_, inverse);
    denominator_ = Constant(Surd(1));
  }
  return true;
}

Value Value::operator-() const {
  Value v = *this;
  for (auto& [m, c] : v.numerator_) c = -c;
  return v;
}

bool Value::Add(const Value& a, const Value& b, Value* out) {
  Value v;
  if (a.surd_ && b.surd_) {
    *out = Value(a.AsSurd() + b.AsSurd());
    return true;
  }
  if (a.denominator_ == b.denominator_) {
    v.numerator_ = Sum(a.numerator_, b.numerator_, false);
    v.denominator_ = a.denominator_;
  } else {
    Polynomial left;
    Polynomial right;
    if (!Product(a.numerator_, b.denominator_, &left) ||
        !Product(b.numerator_, a.denominator_, &right) ||
        !Product(a.denominator_, b.denominator_, &v.denominator_)) {
      return false;
    }
    v.numerator_ = Sum(left, right, false);
  }
  if (!v.Normalize()) return false;
  *out = std::move(v);
  return true;
}

bool Value::Subtract(const Value& a, const Value& b, Value* out) {
  return Add(a, -b, out);
}

bool Value::Multiply(const Value& a, const Value& b, Value* out) {
  if (a.surd_ && b.surd_) {
    *out = Value(a.AsSurd() * b.AsSurd());
    return true;
  }
  Value v;
  if (!Product(a.numerator_, b.numerator_, &v.numerator_) ||
      !Product(a.denominator_, b.denominator_, &v.denominator_) ||
      !v.Normalize()) {
    return false;
  }
  *out = std::move(v);
  return true;
}

bool Value::Divide(const Value& a, const Value& b, Value* out) {
  if (b.IsZero()) return false;
  if (a.surd_ && b.surd_) {
    Surd inverse;
    if (!b.AsSurd().Inverse(&inverse)) return false;
    *out = Value(a.AsSurd() * inverse);
    return true;
  }
  Value v;
  if (!Product(a.numerator_, b.denominator_, &v.numerator_) ||
      !Product(a.denominator_, b.numerator_, &v.denominator_) ||
      !v.Normalize()) {
    return false;
  }
  *out = std::move(v);
  return true;
}

bool Value::Power(long n, Value* out) const {
  if (surd_) {
    Surd p;
    if (!AsSurd().Power(n, &p)) return false;
    *out = Value(p);
    return true;
  }
  // A quotient of logarithms to a small power, by repeated products.
  constexpr long kMaxLogPower = 16;
  if (n < -kMaxLogPower || n > kMaxLogPower) return false;
  Value base = *this;
  if (n < 0) {
    std::swap(base.numerator_, base.denominator_);
    n = -n;
  }
  Value result(Surd(1));
  for (long i = 0; i < n; ++i) {
    if (!Multiply(result, base, &result)) return false;
  }
  *out = std::move(result);
  return true;
}

bool Value::Sign(int* sign) const {
  if (surd_) return AsSurd().Sign(sign);
  int num = 0;
  int den = 0;
  if (!LinearFormSign(numerator_, &num) ||
      !LinearFormSign(denominator_, &den)) {
    return false;
  }
  *sign = num * den;
  return true;
}

bool operator==(const Value& a, const Value& b) {
  if (a.surd_ != b.surd_) return false;
  if (a.surd_) return a.AsSurd() == b.AsSurd();
  Polynomial left;
  Polynomial right;
  return Product(a.numerator_, b.denominator_, &left) &&
         Product(b.numerator_, a.denominator_, &right) && left == right;
}

}  // namespace oracle
