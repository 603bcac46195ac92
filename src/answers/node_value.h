#ifndef ANSWERS_NODE_VALUE_H_
#define ANSWERS_NODE_VALUE_H_

#include <gmpxx.h>

#include <optional>

#include "answers/exact_value.h"
#include "answers/log_value.h"
#include "notation/question_tree.h"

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

// An angle of sin, cos or tan as pi * k / m, m > 0: 30° is pi * 30 / 180,
// "2pi/3" pi * 2 / 3, "-pi" pi * -1 / 1.
struct Angle {
  mpz_class k;
  mpz_class m;
  // The angle a kAngle node writes. REQUIRES: node.kind is kAngle.
  static Angle Of(const QuestionNode& node);
  // j when the angle is j * 15° plus whole turns, 0 <= j < 24.
  std::optional<int> FifteenDegrees() const;
  // The order N of the root of unity e^(2 pi i t) for t the angle in turns
  // and a quarter turn, so that sin, cos and tan of it lie in Q(e^(2 pi i /
  // N)): lcm(denominator of k / 2m, 4).
  mpz_class CyclotomicOrder() const;
};

#endif  // ANSWERS_NODE_VALUE_H_
