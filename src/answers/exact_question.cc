#include "answers/exact_question.h"

#include <gmpxx.h>

#include <cstddef>
#include <optional>

namespace {

// a + b * sqrt(radicand), for the special angles.
ExactValue Special(const mpq_class& a, const mpq_class& b, unsigned radicand) {
  ExactValue value(a);
  ExactValue root = ExactValue::Root(radicand);
  root.MultiplyBy(ExactValue(b));
  value.Add(root);
  return value;
}

}  // namespace

std::optional<ExactValue> ExactQuestion::OperandValue(const Operand& operand) {
  const unsigned n = operand.n;
  switch (operand.kind) {
    case OperandKind::kNumber:
      return ExactValue(mpq_class(n));
    case OperandKind::kSquare:
      return ExactValue(mpq_class(n * n));
    case OperandKind::kRoot:
      return ExactValue::Root(n);
    case OperandKind::kSin:
    case OperandKind::kCos: {
      // cos(n°) = sin((90 - n)°).
      const unsigned sine_angle =
          operand.kind == OperandKind::kSin ? n : 90 - n;
      switch (sine_angle) {
        case 0:
          return ExactValue();
        case 30:
          return ExactValue(mpq_class(1, 2));
        case 45:
          return Special(0, mpq_class(1, 2), 2);
        case 60:
          return Special(0, mpq_class(1, 2), 3);
        case 90:
          return ExactValue(mpq_class(1));
        default:
          return std::nullopt;
      }
    }
    case OperandKind::kTan:
      switch (n) {
        case 0:
          return ExactValue();
        case 30:
          return Special(0, mpq_class(1, 3), 3);
        case 45:
          return ExactValue(mpq_class(1));
        case 60:
          return Special(0, 1, 3);
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

namespace {

// The value of a factor: its operand's, the bracket's or the box's.
ExactValue FactorValue(const Operand& operand, const ExactValue* bracket,
                       const ExactValue* box) {
  if (operand.kind == OperandKind::kBracket) return bracket->Clone();
  if (operand.kind == OperandKind::kBox) return box->Clone();
  return *ExactQuestion::OperandValue(operand);
}

}  // namespace

bool ExactQuestion::AddTerms(const Terms& terms, const ZeroTerms* zero,
                             const ExactValue* bracket, const ExactValue* box,
                             ExactValue* sum) {
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero != nullptr && (*zero)[i]) continue;
    ExactValue product(mpq_class(1));
    for (const Factor& f : terms[i].factors) {
      const ExactValue factor = FactorValue(f.operand, bracket, box);
      if (!f.divide) {
        product.MultiplyBy(factor);
      } else if (!product.DivideBy(factor)) {
        return false;
      }
    }
    if (terms[i].negative) {
      sum->Subtract(product);
    } else {
      sum->Add(product);
    }
  }
  return true;
}

bool ExactQuestion::Value(const Question& question, const ZeroMarks* zero,
                          const ExactValue* box, ExactValue* value) {
  ExactValue bracket;
  if (QuestionGrammar::NeedsBracket(question, zero) &&
      !AddTerms(question.bracket, zero ? &zero->bracket : nullptr, nullptr, box,
                &bracket)) {
    return false;
  }
  return AddTerms(question.terms, zero ? &zero->terms : nullptr, &bracket, box,
                  value);
}
