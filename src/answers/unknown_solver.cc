#include "answers/unknown_solver.h"

#include <gmpxx.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

#include "answers/exact_question.h"

namespace {

// How one step of the arithmetic went.
enum class Step {
  kOk,
  kNone,      // no single value: a division by zero, tan(90°), another angle
  kTooLarge,  // beyond the field's reach: its caller uses another
};

// The exact field: GMP values of numbers, squares, roots and special angles.
struct ExactField {
  using Value = ExactValue;
  static Value Whole(long n) { return ExactValue(mpq_class(n)); }
  static Value Copy(const Value& x) { return x.Clone(); }
  static bool IsZero(const Value& x) { return x.IsZero(); }
  static Step FromOperand(const Operand& operand, Value* out) {
    if (QuestionGrammar::IsUndefined(operand)) return Step::kNone;
    std::optional<ExactValue> value = ExactQuestion::OperandValue(operand);
    if (!value) return Step::kNone;
    *out = std::move(*value);
    return Step::kOk;
  }
  static Step Add(Value& x, const Value& y) {
    x.Add(y);
    return Step::kOk;
  }
  static Step Subtract(Value& x, const Value& y) {
    x.Subtract(y);
    return Step::kOk;
  }
  static Step Multiply(Value& x, const Value& y) {
    x.MultiplyBy(y);
    return Step::kOk;
  }
  static Step Divide(Value& x, const Value& y) {
    return x.DivideBy(y) ? Step::kOk : Step::kNone;
  }
};

using Wide = __int128;

// A rational in lowest terms with a positive denominator.
struct Ratio {
  Wide numerator = 0;
  Wide denominator = 1;
};

Wide Gcd(Wide a, Wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) a = std::exchange(b, a % b);
  return a;
}

// The field of rationals in 128-bit words, for questions of whole numbers
// and squares only; every step checks for overflow and keeps both parts
// below 2^62, so that sums and products of two values fit.
struct WordField {
  using Value = Ratio;
  static constexpr Wide kLimit = Wide(1) << 62;

  static Value Whole(long n) { return {n, 1}; }
  static Value Copy(const Value& x) { return x; }
  static bool IsZero(const Value& x) { return x.numerator == 0; }
  static Step FromOperand(const Operand& operand, Value* out) {
    if (operand.kind == OperandKind::kNumber) {
      *out = {operand.n, 1};
    } else if (operand.kind == OperandKind::kSquare) {
      *out = {Wide(operand.n) * operand.n, 1};
    } else {
      return Step::kTooLarge;  // roots and angles: the exact field's
    }
    return Step::kOk;
  }
  static Step Store(Wide numerator, Wide denominator, Value& x) {
    if (denominator < 0) {
      numerator = -numerator;
      denominator = -denominator;
    }
    const Wide g = Gcd(numerator, denominator);
    if (g > 1) {
      numerator /= g;
      denominator /= g;
    }
    if (numerator >= kLimit || numerator <= -kLimit || denominator >= kLimit) {
      return Step::kTooLarge;
    }
    x = {numerator, numerator == 0 ? 1 : denominator};
    return Step::kOk;
  }
  static Step Add(Value& x, const Value& y) {
    return Store(x.numerator * y.denominator + y.numerator * x.denominator,
                 x.denominator * y.denominator, x);
  }
  static Step Subtract(Value& x, const Value& y) {
    return Store(x.numerator * y.denominator - y.numerator * x.denominator,
                 x.denominator * y.denominator, x);
  }
  static Step Multiply(Value& x, const Value& y) {
    return Store(x.numerator * y.numerator, x.denominator * y.denominator, x);
  }
  static Step Divide(Value& x, const Value& y) {
    if (y.numerator == 0) return Step::kNone;
    return Store(x.numerator * y.denominator, x.denominator * y.numerator, x);
  }
};

// Evaluates and solves a question of the unknown form in one field. A value
// is (a x + b) / (c x + d) in the box x; a constant keeps a = c = 0, d = 1.
// The box stands once, so at most one side of every step is variable.
template <typename Field>
class Solver {
 public:
  using Value = typename Field::Value;

  struct Mobius {
    Value a, b, c, d;
    bool variable = false;
  };

  // The one value of the box, in *box.
  static Step Solve(const Question& question, Value* box) {
    Mobius bracket = Constant(Field::Whole(0));
    Mobius left = Constant(Field::Whole(0));
    Step step = Step::kOk;
    if (question.has_bracket)
      step = EvaluateTerms(question.bracket, nullptr, &bracket);
    if (step == Step::kOk)
      step = EvaluateTerms(question.terms, &bracket, &left);
    if (step != Step::kOk) return step;
    // (a x + b) = r (c x + d): (a - r c) x = r d - b.
    const Value right = Field::Whole(static_cast<long>(question.right_side));
    Value slope = Field::Copy(left.a), value = Field::Copy(right);
    Value rc = Field::Copy(right);
    if ((step = Field::Multiply(rc, left.c)) != Step::kOk ||
        (step = Field::Subtract(slope, rc)) != Step::kOk ||
        (step = Field::Multiply(value, left.d)) != Step::kOk ||
        (step = Field::Subtract(value, left.b)) != Step::kOk) {
      return step;
    }
    if (Field::IsZero(slope)) return Step::kNone;  // none, or every value
    if ((step = Field::Divide(value, slope)) != Step::kOk) return step;
    if ((step = Check(question, value, right)) != Step::kOk) return step;
    *box = std::move(value);
    return Step::kOk;
  }

 private:
  static Mobius Constant(Value k) {
    return {Field::Whole(0), std::move(k), Field::Whole(0), Field::Whole(1),
            false};
  }

  static Mobius Copy(const Mobius& m) {
    return {Field::Copy(m.a), Field::Copy(m.b), Field::Copy(m.c),
            Field::Copy(m.d), m.variable};
  }

  // x = x * k, for each of `parts`.
  static Step Scale(std::initializer_list<Value*> parts, const Value& k) {
    for (Value* part : parts) {
      const Step step = Field::Multiply(*part, k);
      if (step != Step::kOk) return step;
    }
    return Step::kOk;
  }

  // m (a variable) + k, or - k when `negative`.
  static Step AddConstant(Mobius& m, const Value& k, bool negative) {
    Value kc = Field::Copy(k), kd = Field::Copy(k);
    Step step = Field::Multiply(kc, m.c);
    if (step == Step::kOk) step = Field::Multiply(kd, m.d);
    if (step != Step::kOk) return step;
    const auto combine = negative ? Field::Subtract : Field::Add;
    if ((step = combine(m.a, kc)) != Step::kOk) return step;
    return combine(m.b, kd);
  }

  // sum += term, or -= when `negative`.
  static Step Add(Mobius& sum, Mobius term, bool negative) {
    if (!term.variable) {
      if (sum.variable) return AddConstant(sum, term.b, negative);
      return negative ? Field::Subtract(sum.b, term.b)
                      : Field::Add(sum.b, term.b);
    }
    // k ± (a x + b) / (c x + d).
    const Value k = std::move(sum.b);
    if (negative) {
      Value minus_one = Field::Whole(-1);
      const Step step = Scale({&term.a, &term.b}, minus_one);
      if (step != Step::kOk) return step;
    }
    const Step step = AddConstant(term, k, false);
    sum = std::move(term);
    return step;
  }

  // m *= factor.
  static Step Multiply(Mobius& m, Mobius factor) {
    if (m.variable) std::swap(m, factor);
    const Value k = std::move(m.b);  // m is the constant k
    const Step step = Scale({&factor.a, &factor.b}, k);
    m = std::move(factor);
    return step;
  }

  // m /= divisor.
  static Step Divide(Mobius& m, Mobius divisor) {
    if (!divisor.variable) {
      if (Field::IsZero(divisor.b)) return Step::kNone;
      if (!m.variable) return Field::Divide(m.b, divisor.b);
      return Scale({&m.c, &m.d}, divisor.b);
    }
    // k / ((a x + b) / (c x + d)) = (k c x + k d) / (a x + b).
    const Value k = std::move(m.b);
    m = {std::move(divisor.c), std::move(divisor.d), std::move(divisor.a),
         std::move(divisor.b), true};
    return Scale({&m.a, &m.b}, k);
  }

  static Step FactorValue(const Operand& operand, const Mobius* bracket,
                          const Value* box, Mobius* out) {
    if (operand.kind == OperandKind::kBox) {
      *out = box ? Constant(Field::Copy(*box))
                 : Mobius{Field::Whole(1), Field::Whole(0), Field::Whole(0),
                          Field::Whole(1), true};
      return Step::kOk;
    }
    if (operand.kind == OperandKind::kBracket) {
      *out = Copy(*bracket);
      return Step::kOk;
    }
    Value value = Field::Whole(0);
    const Step step = Field::FromOperand(operand, &value);
    *out = Constant(std::move(value));
    return step;
  }

  // *sum = the value of `terms`; the box stands for itself, or for *box.
  static Step EvaluateTerms(const Terms& terms, const Mobius* bracket,
                            Mobius* sum, const Value* box = nullptr) {
    *sum = Constant(Field::Whole(0));
    for (const Term& term : terms) {
      Mobius product = Constant(Field::Whole(1));
      for (const Factor& f : term.factors) {
        Mobius factor;
        Step step = FactorValue(f.operand, bracket, box, &factor);
        if (step == Step::kOk) {
          step = f.divide ? Divide(product, std::move(factor))
                          : Multiply(product, std::move(factor));
        }
        if (step != Step::kOk) return step;
      }
      const Step step = Add(*sum, std::move(product), term.negative);
      if (step != Step::kOk) return step;
    }
    return Step::kOk;
  }

  // kOk when the question with `box` in place of the box has the value
  // `right`: a division by zero on the way means there is no value.
  static Step Check(const Question& question, const Value& box,
                    const Value& right) {
    Mobius bracket = Constant(Field::Whole(0));
    Mobius left = Constant(Field::Whole(0));
    Step step = Step::kOk;
    if (question.has_bracket) {
      step = EvaluateTerms(question.bracket, nullptr, &bracket, &box);
    }
    if (step == Step::kOk)
      step = EvaluateTerms(question.terms, &bracket, &left, &box);
    if (step == Step::kOk) step = Field::Subtract(left.b, right);
    if (step != Step::kOk) return step;
    return Field::IsZero(left.b) ? Step::kOk : Step::kNone;
  }
};

}  // namespace

bool UnknownSolver::Solve(const Question& question, ExactValue* box) {
  return Solver<ExactField>::Solve(question, box) == Step::kOk;
}

UnknownSolver::Outcome UnknownSolver::SolveInWords(const Question& question,
                                                   std::int64_t* numerator,
                                                   std::int64_t* denominator) {
  Ratio box;
  switch (Solver<WordField>::Solve(question, &box)) {
    case Step::kOk:
      *numerator = static_cast<std::int64_t>(box.numerator);
      *denominator = static_cast<std::int64_t>(box.denominator);
      return Outcome::kSolved;
    case Step::kNone:
      return Outcome::kNoSingleValue;
    case Step::kTooLarge:
      break;
  }
  return Outcome::kTooLarge;
}
