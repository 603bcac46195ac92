#include "answers/node_value.h"

#include <utility>

NodeValue NodeValue::Exact(ExactValue value) {
  NodeValue result = Of(Kind::kExact);
  result.exact = std::move(value);
  return result;
}

NodeValue NodeValue::Rational(const mpq_class& value) {
  return Exact(ExactValue(value));
}

NodeValue NodeValue::Log(LogValue value) {
  mpq_class rational;
  if (value.IsRational(&rational)) return Rational(rational);
  NodeValue result = Of(Kind::kLog);
  result.log = std::move(value);
  result.algebraic = false;
  return result;
}

NodeValue NodeValue::Approximate(bool algebraic) {
  NodeValue result = Of(Kind::kApproximate);
  result.algebraic = algebraic;
  return result;
}

NodeValue NodeValue::Clone() const {
  NodeValue copy = Of(kind);
  copy.exact = exact.Clone();
  copy.log = log;
  copy.algebraic = algebraic;
  copy.sign = sign;
  return copy;
}
