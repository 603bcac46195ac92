#include "unknown_solver.h"

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <utility>

#include "exact_question.h"

namespace {

// (a x + b) / (c x + d) in the box x; a constant keeps a = c = 0, d = 1.
struct Mobius {
  ExactValue a, b, c, d;
  bool variable = false;
};

Mobius Constant(ExactValue k) {
  return {ExactValue(), std::move(k), ExactValue(), ExactValue(mpq_class(1)),
          false};
}

Mobius Box() {
  return {ExactValue(mpq_class(1)), ExactValue(), ExactValue(),
          ExactValue(mpq_class(1)), true};
}

ExactValue Times(const ExactValue& x, const ExactValue& y) {
  ExactValue product = x.Clone();
  product.MultiplyBy(y);
  return product;
}

ExactValue Negated(const ExactValue& x) {
  ExactValue negated;
  negated.Subtract(x);
  return negated;
}

// m (a variable) + sign * k.
void AddConstant(Mobius& m, const ExactValue& k, bool negative) {
  const ExactValue kc = Times(k, m.c), kd = Times(k, m.d);
  if (negative) {
    m.a.Subtract(kc);
    m.b.Subtract(kd);
  } else {
    m.a.Add(kc);
    m.b.Add(kd);
  }
}

// sum += term, or -= when `negative`; at most one of them is variable.
void Add(Mobius& sum, Mobius term, bool negative) {
  if (!term.variable) {
    if (sum.variable) {
      AddConstant(sum, term.b, negative);
    } else if (negative) {
      sum.b.Subtract(term.b);
    } else {
      sum.b.Add(term.b);
    }
    return;
  }
  // k ± (a x + b) / (c x + d).
  const ExactValue k = std::move(sum.b);
  if (negative) {
    term.a = Negated(term.a);
    term.b = Negated(term.b);
  }
  AddConstant(term, k, false);
  sum = std::move(term);
}

// m *= factor; at most one of them is variable.
void Multiply(Mobius& m, Mobius factor) {
  if (m.variable) std::swap(m, factor);
  // Now m is constant k: k * factor.
  const ExactValue k = std::move(m.b);
  factor.a.MultiplyBy(k);
  factor.b.MultiplyBy(k);
  m = std::move(factor);
}

// m /= divisor; false on a division by the constant zero.
bool Divide(Mobius& m, Mobius divisor) {
  if (!divisor.variable) {
    if (divisor.b.IsZero()) return false;
    if (!m.variable) return m.b.DivideBy(divisor.b);
    m.c.MultiplyBy(divisor.b);
    m.d.MultiplyBy(divisor.b);
    return true;
  }
  // k / ((a x + b) / (c x + d)) = (k c x + k d) / (a x + b).
  const ExactValue k = std::move(m.b);
  m = Mobius{Times(k, divisor.c), Times(k, divisor.d), std::move(divisor.a),
             std::move(divisor.b), true};
  return true;
}

// The value of a factor; nothing for tan(90°) or an angle not special.
std::optional<Mobius> FactorValue(const Operand& operand,
                                  const Mobius* bracket) {
  if (operand.kind == OperandKind::kUnknown) return Box();
  if (operand.kind == OperandKind::kBracket) {
    return Mobius{bracket->a.Clone(), bracket->b.Clone(), bracket->c.Clone(),
                  bracket->d.Clone(), bracket->variable};
  }
  if (QuestionGrammar::IsUndefined(operand)) return std::nullopt;
  std::optional<ExactValue> value = ExactQuestion::OperandValue(operand);
  if (!value) return std::nullopt;
  return Constant(std::move(*value));
}

// *sum = the value of `terms`; false on tan(90°), an angle not special or a
// division by zero.
bool EvaluateTerms(const Terms& terms, const Mobius* bracket, Mobius* sum) {
  *sum = Constant(ExactValue());
  for (const Term& term : terms) {
    Mobius product = Constant(ExactValue(mpq_class(1)));
    for (const Factor& f : term.factors) {
      std::optional<Mobius> factor = FactorValue(f.operand, bracket);
      if (!factor) return false;
      if (!f.divide) {
        Multiply(product, std::move(*factor));
      } else if (!Divide(product, std::move(*factor))) {
        return false;
      }
    }
    Add(*sum, std::move(product), term.negative);
  }
  return true;
}

}  // namespace

bool UnknownSolver::Solve(const Question& question, ExactValue* box) {
  Mobius bracket, left;
  if ((question.has_bracket &&
       !EvaluateTerms(question.bracket, nullptr, &bracket)) ||
      !EvaluateTerms(question.terms, &bracket, &left)) {
    return false;
  }
  // (a x + b) = r (c x + d): (a - r c) x = r d - b.
  const ExactValue right(
      mpq_class(mpz_class(static_cast<long>(question.right_side))));
  ExactValue slope = left.a.Clone();
  slope.Subtract(Times(right, left.c));
  ExactValue value = Times(right, left.d);
  value.Subtract(left.b);
  if (!value.DivideBy(slope)) return false;  // none, or every value
  ExactValue check;
  if (!ExactQuestion::Value(question, nullptr, &value, &check)) return false;
  check.Subtract(right);
  if (!check.IsZero()) return false;
  *box = std::move(value);
  return true;
}
