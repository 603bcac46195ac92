#ifndef ANSWERS_NODE_VALUE_H_
#define ANSWERS_NODE_VALUE_H_

#include <gmpxx.h>

#include <optional>

#include "answers/exact_value.h"
#include "answers/log_value.h"

// The value of one node of a question tree, as TreeEvaluator finds it: what
// kind of value it is and, where it is exact, the value itself. Moved, or
// copied by Clone.
struct NodeValue {
  enum class Kind {
    kUndefined,    // no value: a division by zero, tan(90°), sqrt(-1), ...
    kTooLarge,     // beyond the bounds on sizes, or not decidable within them
    kExact,        // `exact`
    kLog,          // `log`, a value of logarithms that is not rational
    kApproximate,  // known only as a decimal, from the tree (see Ball)
    kVariable,     // holds the box or x
  };
  Kind kind = Kind::kTooLarge;
  ExactValue exact;
  std::optional<LogValue> log;
  // kApproximate: the value is algebraic, so separation bounds apply
  // (never so for kLog).
  bool algebraic = true;
  // kApproximate: the sign once decided (-1, 0, 1), else nothing.
  std::optional<int> sign;

  static NodeValue Undefined() { return Of(Kind::kUndefined); }
  static NodeValue TooLarge() { return Of(Kind::kTooLarge); }
  static NodeValue Exact(ExactValue value);
  static NodeValue Rational(const mpq_class& value);
  // A value of logarithms: kExact when it is rational.
  static NodeValue Log(LogValue value);
  static NodeValue Approximate(bool algebraic);
  static NodeValue Of(Kind kind) {
    NodeValue value;
    value.kind = kind;
    return value;
  }

  NodeValue Clone() const;
  bool IsExact() const { return kind == Kind::kExact; }
  bool IsExactZero() const { return IsExact() && exact.IsZero(); }
  bool IsRational() const { return IsExact() && exact.IsRational(); }
};

#endif  // ANSWERS_NODE_VALUE_H_
