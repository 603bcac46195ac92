#ifndef ANSWERS_SEPARATION_BOUND_H_
#define ANSWERS_SEPARATION_BOUND_H_

#include <gmpxx.h>

#include <optional>
#include <vector>

#include "answers/node_value.h"
#include "notation/question_tree.h"

// How close to a rational a node's algebraic value can come without being
// equal to it: the bound that lets a ball of proven radius decide a zero or
// a tie exactly. A value is written U / L with algebraic integers U and L,
// and bounds on every conjugate of both follow the tree (the BFMSS bound):
// exact values from their terms, sin, cos and tan of an angle pi k / m as
// (2 sin) / 2, (2 cos) / 2 and (2 sin) / (2 cos) with conjugates at most 2,
// in the cyclotomic field of the angle; each root of index q takes the root
// of the bounds and multiplies the degree by q. A nonzero U / L in a field
// of degree D has |U / L| >= 1 / (u^(D-1) l). Holds no state; safe to call
// from any thread.
class SeparationBound {
 public:
  // Bits b such that value(index) - offset, when not zero, is at least 2^-b
  // in magnitude. Nothing when the subtree is not algebraic (it holds a
  // logarithm or a power with an exponent that is not rational) or the
  // bound exceeds the bounds on sizes.
  static std::optional<long> Bits(const QuestionTree& tree,
                                  const std::vector<NodeValue>& values,
                                  int index, const mpq_class& offset);

 private:
  SeparationBound() = delete;
  SeparationBound(const SeparationBound&) = delete;
  SeparationBound& operator=(const SeparationBound&) = delete;
};

#endif  // ANSWERS_SEPARATION_BOUND_H_
