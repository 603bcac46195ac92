#include "oracle/evaluation.h"

#include <array>
#include <utility>

namespace oracle {
namespace {

// The highest power of x a side may reach while being expanded.
constexpr int kMaxDegree = 8;
// The largest root taken exactly: higher roots of anything but 0 and 1 are
// rational only for numbers beyond any question.
constexpr unsigned long kMaxRoot = 64;

Outcome TooLarge() {
  return Outcome::Failed(Status::kInexact, "too large to hold exactly");
}

// Trims zero coefficients at the top of a polynomial.
std::vector<Value> Trimmed(std::vector<Value> p) {
  while (!p.empty() && p.back().IsZero()) p.pop_back();
  return p;
}

// Copies the first failure of `a` and `b` into *out, a division by zero
// before anything else; true when both are exact.
bool BothExact(const Outcome& a, const Outcome& b, Outcome* out) {
  if (a.status == Status::kUndefined) {
    *out = a;
  } else if (b.status == Status::kUndefined) {
    *out = b;
  } else if (!a.exact()) {
    *out = a;
  } else if (!b.exact()) {
    *out = b;
  } else {
    return true;
  }
  return false;
}

bool AddPolys(const std::vector<Value>& a, const std::vector<Value>& b,
              bool subtract, std::vector<Value>* out) {
  std::vector<Value> p(a.size() > b.size() ? a.size() : b.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Value x = i < a.size() ? a[i] : Value();
    const Value y = i < b.size() ? b[i] : Value();
    if (!(subtract ? Value::Subtract(x, y, &p[i]) : Value::Add(x, y, &p[i]))) {
      return false;
    }
  }
  *out = Trimmed(std::move(p));
  return true;
}

bool MultiplyPolys(const std::vector<Value>& a, const std::vector<Value>& b,
                   std::vector<Value>* out) {
  if (a.empty() || b.empty()) {
    out->clear();
    return true;
  }
  std::vector<Value> p(a.size() + b.size() - 1);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      Value term;
      if (!Value::Multiply(a[i], b[j], &term) ||
          !Value::Add(p[i + j], term, &p[i + j])) {
        return false;
      }
    }
  }
  *out = Trimmed(std::move(p));
  return true;
}

// The n-th root of a whole number n >= 0 when it is exact.
bool ExactRoot(const mpz_class& whole, unsigned long n, mpz_class* root) {
  return mpz_root(root->get_mpz_t(), whole.get_mpz_t(), n) != 0;
}

bool ExactRoot(const mpq_class& r, unsigned long n, mpq_class* root) {
  mpz_class num;
  mpz_class den;
  if (!ExactRoot(r.get_num(), n, &num) || !ExactRoot(r.get_den(), n, &den)) {
    return false;
  }
  *root = mpq_class(num, den);
  return true;
}

// The seven values sin 0°, sin 15°, ..., sin 90°.
const std::array<Surd, 7>& SineTable() {
  static const std::array<Surd, 7> kTable = [] {
    const Surd root2 = Surd::Term(1, 2);
    const Surd root3 = Surd::Term(1, 3);
    const Surd root6 = Surd::Term(1, 6);
    const Surd quarter(mpq_class(1, 4));
    const Surd half(mpq_class(1, 2));
    return std::array<Surd, 7>{
        Surd(),       (root6 - root2) * quarter, half,   root2 * half,
        root3 * half, (root6 + root2) * quarter, Surd(1)};
  }();
  return kTable;
}

// sin d for d a multiple of 15 in [0, 360).
Surd SineOf(long d) {
  const auto& table = SineTable();
  if (d <= 90) return table[d / 15];
  if (d <= 180) return table[(180 - d) / 15];
  if (d <= 270) return -table[(d - 180) / 15];
  return -table[(360 - d) / 15];
}

bool IsExactZero(const Outcome& o) { return o.exact() && o.poly.empty(); }

}  // namespace

Outcome Outcome::Of(const Value& v) {
  Outcome o;
  if (!v.IsZero()) o.poly.push_back(v);
  return o;
}

Outcome Outcome::Failed(Status status, std::string why) {
  Outcome o;
  o.status = status;
  o.why = std::move(why);
  return o;
}

std::optional<Surd> Outcome::AsSurd() const {
  if (!exact() || !IsConstant()) return std::nullopt;
  const Value v = Constant();
  if (!v.IsSurd()) return std::nullopt;
  return v.AsSurd();
}

std::optional<mpq_class> Outcome::AsRational() const {
  const std::optional<Surd> s = AsSurd();
  if (!s || !s->IsRational()) return std::nullopt;
  return s->RationalPart();
}

bool operator==(const Outcome& a, const Outcome& b) {
  if (a.status != b.status) return false;
  return !a.exact() || a.poly == b.poly;
}

Outcome TrigValue(NodeType trig, const mpq_class& degrees) {
  if (degrees.get_den() != 1 ||
      !mpz_divisible_ui_p(degrees.get_num_mpz_t(), 15)) {
    return Outcome::Failed(Status::kInexact, "an angle without exact values");
  }
  mpz_class reduced;
  mpz_fdiv_r_ui(reduced.get_mpz_t(), degrees.get_num_mpz_t(), 360);
  const long d = reduced.get_si();
  const Surd sine = SineOf(d);
  const Surd cosine = SineOf((d + 90) % 360);
  switch (trig) {
    case NodeType::kSin:
      return Outcome::Of(Value(sine));
    case NodeType::kCos:
      return Outcome::Of(Value(cosine));
    default: {
      Surd inverse;
      if (!cosine.Inverse(&inverse)) {
        return Outcome::Failed(Status::kUndefined, "tan of 90° + k·180°");
      }
      return Outcome::Of(Value(sine * inverse));
    }
  }
}

Outcome RationalPower(const Surd& base, const mpq_class& exponent) {
  int sign = 0;
  if (!base.Sign(&sign)) return TooLarge();
  if (exponent.get_den() == 1) {
    if (sign == 0) {
      return exponent > 0 ? Outcome::Of(Value())
                          : Outcome::Failed(Status::kUndefined,
                                            "0 to a power of 0 or less");
    }
    if (!exponent.get_num().fits_slong_p()) return TooLarge();
    Surd power;
    if (!base.Power(exponent.get_num().get_si(), &power)) return TooLarge();
    return Outcome::Of(Value(power));
  }
  if (sign < 0) {
    return Outcome::Failed(Status::kUndefined,
                           "a negative base under a fractional exponent");
  }
  if (sign == 0) {
    return exponent > 0 ? Outcome::Of(Value())
                        : Outcome::Failed(Status::kUndefined,
                                          "0 to a power of 0 or less");
  }
  const mpz_class& q = exponent.get_den();
  if (base.IsRational()) {
    const mpq_class r = base.RationalPart();
    if (r == 1) return Outcome::Of(Value(Surd(1)));
    if (!q.fits_ulong_p() || q.get_ui() > kMaxRoot) {
      return Outcome::Failed(Status::kInexact, "a root without exact value");
    }
    const unsigned long n = q.get_ui();
    mpq_class root;
    Surd root_surd;
    if (ExactRoot(r, n, &root)) {
      root_surd = Surd(root);
    } else if (n % 2 == 0 && ExactRoot(r, n / 2, &root)) {
      // r = t^(n/2): the n-th root is sqrt(t).
      if (!Surd::SquareRoot(root, &root_surd)) return TooLarge();
    } else {
      return Outcome::Failed(Status::kInexact, "a root without exact value");
    }
    return RationalPower(root_surd, mpq_class(exponent.get_num()));
  }
  if (base.IsSingleTerm()) {
    // c·sqrt(n) = (c²n)^(1/2).
    const Surd square = base * base;
    mpq_class half = exponent / 2;
    half.canonicalize();
    return RationalPower(square, half);
  }
  return Outcome::Failed(Status::kInexact, "a root of a sum of roots");
}

Outcome Evaluator::Evaluate(const Node* node) {
  Outcome outcome = EvaluateNode(node);
  if (outcome.exact() && outcome.Degree() > max_degree_) {
    max_degree_ = outcome.Degree();
  }
  outcomes_[node] = outcome;
  return outcome;
}

Outcome Evaluator::EvaluateNode(const Node* node) {
  switch (node->type) {
    case NodeType::kNumber:
      return Outcome::Of(Value(node->number));
    case NodeType::kFraction:
    case NodeType::kMixed: {
      if (node->denominator == 0) {
        return Outcome::Failed(Status::kUndefined, "a zero denominator");
      }
      mpq_class v(node->numerator, node->denominator);
      v.canonicalize();
      return Outcome::Of(Value(v + node->whole));
    }
    case NodeType::kBox:
      if (!box_) return Outcome::Failed(Status::kNoSingleValue, "□ unsolved");
      return Outcome::Of(*box_);
    case NodeType::kX: {
      Outcome x;
      x.poly = {Value(), Value(Surd(1))};
      return x;
    }
    case NodeType::kGroup:
      return Evaluate(node->first.get());
    case NodeType::kNegate: {
      Outcome o = Evaluate(node->first.get());
      for (Value& v : o.poly) v = -v;
      return o;
    }
    case NodeType::kAdd:
    case NodeType::kSubtract:
    case NodeType::kMultiply:
    case NodeType::kDivide: {
      const Outcome a = Evaluate(node->first.get());
      const Outcome b = Evaluate(node->second.get());
      Outcome o;
      if (node->type == NodeType::kMultiply &&
          IsExactZero(a) != IsExactZero(b) &&
          (a.status == Status::kInexact || b.status == Status::kInexact)) {
        return Outcome::Of(Value());  // 0 times a value known inexactly
      }
      if (!BothExact(a, b, &o)) return o;
      if (node->type == NodeType::kMultiply) {
        if (a.Degree() + b.Degree() > kMaxDegree) return TooLarge();
        if (!MultiplyPolys(a.poly, b.poly, &o.poly)) return TooLarge();
        return o;
      }
      if (node->type == NodeType::kDivide) {
        if (!b.IsConstant()) {
          return Outcome::Failed(Status::kNoSingleValue, "x in a divisor");
        }
        if (b.poly.empty()) {
          return Outcome::Failed(Status::kUndefined, "a division by zero");
        }
        for (const Value& v : a.poly) {
          o.poly.emplace_back();
          if (!Value::Divide(v, b.poly[0], &o.poly.back())) return TooLarge();
        }
        return o;
      }
      if (!AddPolys(a.poly, b.poly, node->type == NodeType::kSubtract,
                    &o.poly)) {
        return TooLarge();
      }
      return o;
    }
    case NodeType::kPower:
      return EvaluatePower(node);
    case NodeType::kSqrt:
    case NodeType::kCbrt:
    case NodeType::kAbs: {
      const Outcome a = Evaluate(node->first.get());
      if (!a.exact()) return a;
      if (!a.IsConstant()) {
        return Outcome::Failed(Status::kNoSingleValue, "x in a function");
      }
      const std::optional<Surd> s = a.AsSurd();
      if (!s) {
        // A logarithm that stays one: its abs, and a sqrt of one below 0.
        const Value v = a.Constant();
        int sign = 0;
        if (!v.Sign(&sign)) {
          return Outcome::Failed(Status::kInexact, "a function of a log");
        }
        if (node->type == NodeType::kAbs) return Outcome::Of(sign < 0 ? -v : v);
        if (node->type == NodeType::kSqrt && sign < 0) {
          return Outcome::Failed(Status::kUndefined, "sqrt of a negative");
        }
        return Outcome::Failed(Status::kInexact, "a root of a log");
      }
      int sign = 0;
      if (!s->Sign(&sign)) return TooLarge();
      if (node->type == NodeType::kAbs) {
        return Outcome::Of(Value(sign < 0 ? -*s : *s));
      }
      if (node->type == NodeType::kSqrt) {
        if (sign < 0) {
          return Outcome::Failed(Status::kUndefined, "sqrt of a negative");
        }
        return RationalPower(*s, mpq_class(1, 2));
      }
      Outcome o = RationalPower(sign < 0 ? -*s : *s, mpq_class(1, 3));
      if (sign < 0) {
        for (Value& v : o.poly) v = -v;
      }
      return o;
    }
    case NodeType::kSin:
    case NodeType::kCos:
    case NodeType::kTan:
      return TrigValue(node->type, node->degrees);
    case NodeType::kLog:
    case NodeType::kLg:
      return EvaluateLog(node);
  }
  return Outcome::Failed(Status::kInexact, "an unknown node");
}

Outcome Evaluator::EvaluatePower(const Node* node) {
  const Outcome base = Evaluate(node->first.get());
  const Outcome exponent = Evaluate(node->second.get());
  Outcome o;
  if (!BothExact(base, exponent, &o)) return o;
  if (!exponent.IsConstant()) {
    return Outcome::Failed(Status::kNoSingleValue, "x in an exponent");
  }
  const std::optional<mpq_class> e = exponent.AsRational();
  if (!e) {
    // An irrational exponent: a value only for a base >= 0.
    const std::optional<Surd> b = base.AsSurd();
    const std::optional<Surd> x = exponent.AsSurd();
    int sb = 1;
    int sx = 1;
    if (b && x && b->Sign(&sb) && x->Sign(&sx)) {
      if (sb < 0 || (sb == 0 && sx < 0)) {
        return Outcome::Failed(Status::kUndefined,
                               "a negative base or 0 under such an exponent");
      }
      if (sb == 0) return Outcome::Of(Value());
    }
    return Outcome::Failed(Status::kInexact, "an irrational exponent");
  }
  if (!base.IsConstant()) {
    if (e->get_den() != 1 || *e < 0 || *e > kMaxDegree) {
      return Outcome::Failed(Status::kNoSingleValue, "x under a power");
    }
    o.poly = {Value(Surd(1))};
    for (long i = 0; i < e->get_num().get_si(); ++i) {
      if (!MultiplyPolys(o.poly, base.poly, &o.poly)) return TooLarge();
    }
    if (o.Degree() > kMaxDegree) return TooLarge();
    return o;
  }
  const Value b = base.Constant();
  if (e->get_den() == 1 && !b.IsSurd()) {
    if (!e->get_num().fits_slong_p()) return TooLarge();
    Value p;
    if (!b.Power(e->get_num().get_si(), &p)) return TooLarge();
    return Outcome::Of(p);
  }
  if (!b.IsSurd()) {
    return Outcome::Failed(Status::kInexact, "a root of a log");
  }
  return RationalPower(b.AsSurd(), *e);
}

Outcome Evaluator::EvaluateLog(const Node* node) {
  Outcome base;
  Outcome argument;
  if (node->type == NodeType::kLg) {
    base = Outcome::Of(Value(Surd(10)));
    argument = Evaluate(node->first.get());
  } else {
    base = Evaluate(node->first.get());
    argument = Evaluate(node->second.get());
  }
  Outcome o;
  if (!BothExact(base, argument, &o)) return o;
  if (!base.IsConstant() || !argument.IsConstant()) {
    return Outcome::Failed(Status::kNoSingleValue, "x in a log");
  }
  const std::optional<Surd> b = base.AsSurd();
  const std::optional<Surd> a = argument.AsSurd();
  if (!a || !b) {
    int sa = 1;
    int sb = 1;
    if (argument.Constant().Sign(&sa) && base.Constant().Sign(&sb) &&
        (sa <= 0 || sb <= 0)) {
      return Outcome::Failed(Status::kUndefined, "a log of <= 0 or base <= 0");
    }
    return Outcome::Failed(Status::kInexact, "a log of a log");
  }
  int sa = 0;
  int sb = 0;
  if (!a->Sign(&sa) || !b->Sign(&sb)) return TooLarge();
  if (sa <= 0) return Outcome::Failed(Status::kUndefined, "a log of <= 0");
  if (sb <= 0 || *b == Surd(1)) {
    return Outcome::Failed(Status::kUndefined, "a log base <= 0 or 1");
  }
  if (!a->IsSingleTerm() || !b->IsSingleTerm()) {
    return Outcome::Failed(Status::kInexact, "a log of a sum of roots");
  }
  Value log;
  if (!Value::Logarithm(*b, *a, &log)) return TooLarge();
  return Outcome::Of(log);
}

namespace {

bool HoldsBox(const Node* node) {
  if (node == nullptr) return false;
  return node->type == NodeType::kBox || HoldsBox(node->first.get()) ||
         HoldsBox(node->second.get());
}

// The constant value of a subtree without the box, or its failure.
Outcome Known(const Node* node) {
  Evaluator evaluator;
  Outcome o = evaluator.Evaluate(node);
  if (o.exact() && !o.IsConstant()) {
    return Outcome::Failed(Status::kNoSingleValue, "x beside □");
  }
  return o;
}

Outcome NoValue(std::string why) {
  return Outcome::Failed(Status::kNoSingleValue, std::move(why));
}

Outcome SolveFrom(const Node* node, const Value& target);

// Solves `child` for the target `op`(...) produces, or fails.
Outcome SolveWith(const Node* child, bool ok, const Value& target) {
  if (!ok) return TooLarge();
  return SolveFrom(child, target);
}

Outcome SolveFrom(const Node* node, const Value& target) {
  const Node* first = node->first.get();
  const Node* second = node->second.get();
  const bool in_first = HoldsBox(first);
  const Node* with_box = in_first ? first : second;
  Value t;
  switch (node->type) {
    case NodeType::kBox:
      return Outcome::Of(target);
    case NodeType::kGroup:
      return SolveFrom(first, target);
    case NodeType::kNegate:
      return SolveFrom(first, -target);
    case NodeType::kAdd:
    case NodeType::kSubtract:
    case NodeType::kMultiply:
    case NodeType::kDivide: {
      const Outcome other = Known(in_first ? second : first);
      if (!other.exact()) return other;
      const Value k = other.Constant();
      switch (node->type) {
        case NodeType::kAdd:
          return SolveWith(with_box, Value::Subtract(target, k, &t), t);
        case NodeType::kSubtract:
          return in_first
                     ? SolveWith(with_box, Value::Add(target, k, &t), t)
                     : SolveWith(with_box, Value::Subtract(k, target, &t), t);
        case NodeType::kMultiply:
          if (k.IsZero()) return NoValue("□ times 0");
          return SolveWith(with_box, Value::Divide(target, k, &t), t);
        default:
          if (in_first) {
            if (k.IsZero()) {
              return Outcome::Failed(Status::kUndefined, "a division by zero");
            }
            return SolveWith(with_box, Value::Multiply(target, k, &t), t);
          }
          if (target.IsZero() || k.IsZero()) return NoValue("0 over □");
          return SolveWith(with_box, Value::Divide(k, target, &t), t);
      }
    }
    case NodeType::kPower: {
      if (!target.IsSurd()) return Outcome::Failed(Status::kInexact, "a log");
      const Surd ts = target.AsSurd();
      int sign = 0;
      if (!ts.Sign(&sign)) return TooLarge();
      if (in_first) {
        const Outcome exponent = Known(second);
        if (!exponent.exact()) return exponent;
        const std::optional<mpq_class> e = exponent.AsRational();
        if (!e) return Outcome::Failed(Status::kInexact, "an irrational power");
        if (*e == 0) return NoValue("□ to the power 0");
        const bool even = mpz_even_p(e->get_num_mpz_t()) != 0;
        if (e->get_den() == 1 && even) {
          if (sign == 0 && *e > 0) return SolveFrom(first, Value());
          return NoValue("an even power: two values or none");
        }
        // An odd whole power keeps the sign; a fractional one needs a base
        // >= 0.
        if (sign < 0 && e->get_den() != 1) return NoValue("a negative power");
        mpq_class inverse = 1 / *e;
        Outcome root = RationalPower(sign < 0 ? -ts : ts, inverse);
        if (!root.exact()) {
          return root.status == Status::kUndefined ? NoValue("no base") : root;
        }
        Value b = root.Constant();
        return SolveFrom(first, sign < 0 ? -b : b);
      }
      const Outcome base = Known(first);
      if (!base.exact()) return base;
      const std::optional<Surd> b = base.AsSurd();
      int sb = 0;
      if (!b || !b->Sign(&sb)) return TooLarge();
      if (sb <= 0 || *b == Surd(1) || sign <= 0) return NoValue("no exponent");
      if (!b->IsSingleTerm() || !ts.IsSingleTerm()) {
        return Outcome::Failed(Status::kInexact, "a log of a sum of roots");
      }
      Value e;
      if (!Value::Logarithm(*b, ts, &e)) return TooLarge();
      return SolveFrom(second, e);
    }
    case NodeType::kSqrt:
    case NodeType::kCbrt:
    case NodeType::kAbs:
    case NodeType::kLg:
    case NodeType::kLog: {
      if (!target.IsSurd()) return Outcome::Failed(Status::kInexact, "a log");
      const Surd ts = target.AsSurd();
      int sign = 0;
      if (!ts.Sign(&sign)) return TooLarge();
      if (node->type == NodeType::kSqrt) {
        if (sign < 0) return NoValue("a root that is negative");
        return SolveFrom(first, Value(ts * ts));
      }
      if (node->type == NodeType::kCbrt) {
        return SolveFrom(first, Value(ts * ts * ts));
      }
      if (node->type == NodeType::kAbs) {
        if (sign != 0) return NoValue("abs of □: two values or none");
        return SolveFrom(first, Value());
      }
      if (!ts.IsRational()) {
        return Outcome::Failed(Status::kInexact, "an irrational log");
      }
      const mpq_class r = ts.RationalPart();
      Outcome solved;
      if (node->type == NodeType::kLg) {
        solved = RationalPower(Surd(10), r);
      } else if (in_first) {
        // log_□(a) = r: □ = a^(1/r).
        const Outcome a = Known(second);
        if (!a.exact()) return a;
        const std::optional<Surd> as = a.AsSurd();
        if (!as || r == 0) return NoValue("no base");
        solved = RationalPower(*as, 1 / r);
      } else {
        const Outcome b = Known(first);
        if (!b.exact()) return b;
        const std::optional<Surd> bs = b.AsSurd();
        if (!bs) return Outcome::Failed(Status::kInexact, "a log base");
        solved = RationalPower(*bs, r);
      }
      if (!solved.exact()) return solved;
      return SolveFrom(with_box, solved.Constant());
    }
    default:
      return Outcome::Failed(Status::kInexact, "□ where it cannot be solved");
  }
}

}  // namespace

Outcome SolveBox(const Node* side, const Value& target) {
  return SolveFrom(side, target);
}

namespace {

Answer AnswerOfForm(const Question& question) {
  Answer answer;
  switch (question.form) {
    case Form::kResult: {
      Evaluator evaluator;
      answer.value = evaluator.Evaluate(question.left.get());
      return answer;
    }
    case Form::kRemainder: {
      const mpq_class& a = question.left->first->number;
      const mpq_class& b = question.left->second->number;
      if (b == 0) {
        answer.value = Outcome::Failed(Status::kUndefined, "a division by 0");
        return answer;
      }
      mpz_fdiv_qr(answer.quotient.get_mpz_t(), answer.remainder.get_mpz_t(),
                  a.get_num_mpz_t(), b.get_num_mpz_t());
      mpq_class exact = a / b;
      answer.value = Outcome::Of(Value(exact));
      return answer;
    }
    case Form::kUnknown: {
      Evaluator right;
      const Outcome target = right.Evaluate(question.right.get());
      if (!target.exact()) {
        answer.value = target;
        return answer;
      }
      const Outcome box = SolveBox(question.left.get(), target.Constant());
      if (!box.exact()) {
        answer.value = box;
        return answer;
      }
      // The box put back must give the right side: an operation undone
      // where it has no value (sqrt(□) = -2) gives none.
      Evaluator check(box.Constant());
      const Outcome left = check.Evaluate(question.left.get());
      if (left.status == Status::kUndefined ||
          (left.exact() && !(left == target))) {
        answer.value = NoValue("no □ gives the right side");
        return answer;
      }
      answer.value = box;
      return answer;
    }
    case Form::kEquation: {
      Evaluator evaluator;
      const Outcome left = evaluator.Evaluate(question.left.get());
      const Outcome right = evaluator.Evaluate(question.right.get());
      Outcome o;
      if (!BothExact(left, right, &o)) {
        answer.value = o;
        return answer;
      }
      std::vector<Value> difference;
      if (!AddPolys(left.poly, right.poly, true, &difference)) {
        answer.value = TooLarge();
        return answer;
      }
      if (difference.size() != 2) {
        answer.value =
            NoValue(difference.size() < 2 ? "every x or none"
                                          : "not linear once expanded");
        return answer;
      }
      Value x;
      if (!Value::Divide(-difference[0], difference[1], &x)) {
        answer.value = TooLarge();
        return answer;
      }
      answer.value = Outcome::Of(x);
      return answer;
    }
  }
  return answer;
}

}  // namespace

Answer AnswerOf(const Question& question) {
  Answer answer = AnswerOfForm(question);
  // Logarithms that stay logarithms (lg 3) are no number an answer writes.
  if (answer.value.exact() && !answer.value.AsSurd()) {
    answer.value = Outcome::Failed(Status::kInexact, "an irrational log");
  }
  return answer;
}

}  // namespace oracle
