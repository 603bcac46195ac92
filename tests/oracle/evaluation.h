#ifndef ORACLE_EVALUATION_H_
#define ORACLE_EVALUATION_H_

#include <gmpxx.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oracle/expression.h"
#include "oracle/surd.h"
#include "oracle/value.h"

// The tests' exact evaluation of a question tree (oracle/expression.h):
// every node's value as a polynomial in x with exact coefficients
// (oracle/value.h), the box solved by undoing the operations around it, an
// equation solved when it is linear once expanded, and the remainder form
// divided. The sine, cosine and tangent of multiples of 15° come from a
// table of seven values written here; roots and rational exponents are
// exact for the powers that have an exact root.
//
// The promise: a value is kExact only when it is the value exactly; what
// the arithmetic here cannot hold exactly (sin 10°, lg 3, cbrt 2) is
// kInexact, never a guess.
namespace oracle {

enum class Status {
  kExact,
  kUndefined,      // a division by zero, tan 90°, sqrt(-1), log_1 ...
  kInexact,        // exists, but not exactly within these numbers
  kNoSingleValue,  // a box or x with no value, or more than one
};

// A value of a node: a polynomial in x (index = degree; empty for zero),
// a constant in every question but an equation's sides.
struct Outcome {
  Status status = Status::kExact;
  std::string why;  // what made it other than kExact
  std::vector<Value> poly;

  static Outcome Of(const Value& v);
  static Outcome Failed(Status status, std::string why);
  bool exact() const { return status == Status::kExact; }
  bool IsConstant() const { return poly.size() <= 1; }
  // The constant. REQUIRES: exact() and IsConstant().
  Value Constant() const { return poly.empty() ? Value() : poly[0]; }
  // The constant as a Surd, if it is one.
  std::optional<Surd> AsSurd() const;
  // The constant as a rational, if it is one.
  std::optional<mpq_class> AsRational() const;
  int Degree() const { return static_cast<int>(poly.size()) - 1; }
  friend bool operator==(const Outcome& a, const Outcome& b);
};

// The exact value of sin, cos or tan (`trig`) of `degrees`: kExact for a
// multiple of 15°, kUndefined for tan of 90° + k·180°, kInexact otherwise.
Outcome TrigValue(NodeType trig, const mpq_class& degrees);

// base^exponent for a rational exponent, exact where the root exists:
// 8^(2/3) = 4, 2^(1/2) = √2, (2√2)^(2/3) = 2; kUndefined for a negative base
// under a fractional exponent and 0 to a power <= 0.
Outcome RationalPower(const Surd& base, const mpq_class& exponent);

// Evaluates nodes, keeping every node's outcome.
class Evaluator {
 public:
  // `box`: the value □ stands for, if known.
  explicit Evaluator(std::optional<Value> box = std::nullopt)
      : box_(std::move(box)) {}

  // The outcome of the subtree at `node`.
  Outcome Evaluate(const Node* node);
  // Every node evaluated so far, with its outcome.
  const std::map<const Node*, Outcome>& outcomes() const { return outcomes_; }
  // The highest power of x any node reached.
  int max_degree() const { return max_degree_; }

 private:
  Outcome EvaluateNode(const Node* node);
  Outcome EvaluatePower(const Node* node);
  Outcome EvaluateLog(const Node* node);

  std::optional<Value> box_;
  std::map<const Node*, Outcome> outcomes_;
  int max_degree_ = 0;

  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;
};

// The value □ must have so that `side` (holding the box once) is `target`.
Outcome SolveBox(const Node* side, const Value& target);

// What a question asks, worked out: the result, the box, x (as a
// constant), or for the remainder form the exact quotient a/b (with
// quotient and remainder stored). kExact only for a value that is a Surd:
// a logarithm that stays one (lg 3) is kInexact here.
struct Answer {
  Outcome value;
  mpz_class quotient;
  mpz_class remainder;
};
Answer AnswerOf(const Question& question);

}  // namespace oracle

#endif  // ORACLE_EVALUATION_H_
