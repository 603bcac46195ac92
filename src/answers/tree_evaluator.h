#ifndef ANSWERS_TREE_EVALUATOR_H_
#define ANSWERS_TREE_EVALUATOR_H_

#include <gmpxx.h>

#include <optional>
#include <vector>

#include "answers/exact_value.h"
#include "answers/node_value.h"
#include "answers/real_ball.h"
#include "notation/question_tree.h"

// Evaluates the nodes of a question tree, children first, exactly where the
// value is exact: numbers, fractions and mixed numbers as rationals, roots
// as ExactValues, the sine, cosine and tangent of multiples of 15° in
// Q(√2, √3), logarithms of rationals as LogValues. A node whose value is
// known only as a decimal is worked out again from its children in balls at
// any precision, and whatever must be known of it exactly (that a divisor is
// not zero, the sign under a root, a rounding at a half-way point) is
// decided past a separation bound where the value is algebraic, and by
// rising precision up to kMaxPrecision where it is not. An exactly zero
// factor makes its product exactly zero whatever stands beside it. Sizes are
// bounded: exponents of at most kMaxExponent, exact values of at most
// kMaxBits bits, so that no text takes long or much memory. One evaluator
// per tree and per value of the box; not thread-safe.
class TreeEvaluator {
 public:
  static constexpr long kMaxExponent = 1000;
  static constexpr std::size_t kMaxBits = 12000;
  static constexpr long kMaxPrecision = 1L << 16;

  // Evaluates every node of `tree`; the box takes the value `box` when one
  // is given, else the box and x are kVariable, as is every node above
  // them. REQUIRES: `tree` outlives the evaluator.
  explicit TreeEvaluator(const QuestionTree& tree,
                         const ExactValue* box = nullptr);

  const NodeValue& value(int index) const { return values_[index]; }
  // True when some node has no value.
  bool AnyUndefined() const;
  // True when some node is known only as a decimal.
  bool AnyApproximate() const;

  // 100 times the value of node `index` rounded half away from zero, in
  // *hundredths. False when that cannot be decided within the bounds.
  // REQUIRES: the node is kApproximate or kLog.
  bool Hundredths(int index, mpz_class* hundredths);

  // Stores the value of node `index` in *value as a long double, within a
  // few units of its last place: for the comparisons of values known only
  // as decimals that a rule errs on the safe side with. False when the node
  // has no value (undefined, too large, variable).
  bool Decimal(int index, long double* value);

  // The arithmetic of exact values of nodes, as the evaluator does it, for
  // the solvers of the box and of x: kApproximate marks a result known
  // only as a decimal, never worked out here.
  static NodeValue Add(const NodeValue& a, const NodeValue& b, bool subtract);
  static NodeValue Multiply(const NodeValue& a, const NodeValue& b);
  static NodeValue Divide(const NodeValue& a, const NodeValue& b);
  static NodeValue Negate(const NodeValue& a);
  // a^e for a rational e.
  static NodeValue RationalPower(const NodeValue& a, const mpq_class& e);
  // log(base, argument) of exact values.
  static NodeValue Logarithm(const NodeValue& base, const NodeValue& argument);

 private:
  TreeEvaluator(const TreeEvaluator&) = delete;
  TreeEvaluator& operator=(const TreeEvaluator&) = delete;

  NodeValue Evaluate(int index);
  NodeValue EvaluatePower(int index);
  NodeValue EvaluateRoot(int index, int degree);
  NodeValue EvaluateAbs(int index);
  NodeValue EvaluateTrig(int index);
  NodeValue EvaluateLog(int base, int argument);
  NodeValue EvaluateDivide(int index);

  // The sign of value(index) - offset: -1, 0 or 1; nothing when it cannot
  // be decided within the bounds.
  std::optional<int> SignOf(int index, const mpq_class& offset = 0);
  // The ball of node `index` at `precision`; false when the precision does
  // not suffice (a divisor or a radicand not yet clear of zero).
  bool Ball(int index, mpfr_prec_t precision, RealBall* ball);
  // Bits b such that value(index) - offset, when not zero, is at least 2^-b
  // in magnitude; nothing where no bound applies or it is beyond the
  // bounds.
  std::optional<long> SeparationBits(int index, const mpq_class& offset);

  const QuestionTree& tree_;
  const ExactValue* box_;
  std::vector<NodeValue> values_;
};

#endif  // ANSWERS_TREE_EVALUATOR_H_
