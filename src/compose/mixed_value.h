#ifndef COMPOSE_MIXED_VALUE_H_
#define COMPOSE_MIXED_VALUE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "answers/exact_value.h"
#include "compose/operand_catalog.h"
#include "compose/recipe.h"
#include "compose/word_root_sum.h"

// The value of a part of a composed question: exact unless it involves the
// sine, cosine or tangent of an angle other than 0°, 30°, 45°, 60° and 90°
// (an exactly zero factor or dividend gives an exact zero all the same),
// and always as a long double approximation beside. Tests of an inexact
// value against 0, 1 or another value count it as equal when within
// TrivialSteps::kNear, so that a rule that forbids the value errs on the
// safe side.
//
// An exact value is held in machine words (a WordRootSum, no allocation)
// while it fits them; a value that overflows them, needs more root terms,
// or comes of dividing by a sum of several terms is held as an ExactValue
// instead, and so is every value built from it. Either way it is exact and
// means the same. Movable, not copyable.
class MixedValue {
 public:
  // Zero. Written out so that a value made in place is not first cleared
  // byte by byte (as a defaulted constructor would have it).
  MixedValue() {}
  MixedValue(MixedValue&&) = default;
  MixedValue& operator=(MixedValue&&) = default;

  // The value of `operand`. REQUIRES: not the box, not tan 90°.
  static MixedValue Of(const ComposedOperand& operand);
  // The whole number `n`.
  static MixedValue Whole(long n);
  // a op b, for op one of + - * /. REQUIRES: for "/", !b.NearlyZero().
  static MixedValue Join(char op, const MixedValue& a, const MixedValue& b);
  // *this = Of(operand) and *this = Join(op, a, b), made in place.
  // REQUIRES: as for Of and Join; this is neither a nor b.
  void SetOf(const ComposedOperand& operand);
  // *this = Whole(n), made in place.
  void SetWhole(long n) {
    exact_ = true;
    wide_.reset();
    word_.SetTerm({n, 1, 1});
  }
  void SetJoin(char op, const MixedValue& a, const MixedValue& b) {
    // Values in words join in words, here, where the call costs nothing.
    if (a.exact_ && b.exact_ && !a.wide_ && !b.wide_ && JoinWords(op, a, b)) {
      exact_ = true;
      wide_.reset();
      return;
    }
    JoinApart(op, a, b);
  }
  static bool NearlyEqual(const MixedValue& a, const MixedValue& b);
  // *this = numerator / denominator. REQUIRES: denominator > 0.
  void SetRational(long numerator, long denominator);
  // *this = (numerator / denominator) * sqrt(radicand). REQUIRES:
  // radicand >= 0, denominator > 0.
  void SetRoot(long radicand, long numerator, long denominator);
  // *this = the sine, cosine or tangent (`kind`) of `degrees`, any whole
  // number of them: exact for the multiples of 15°. REQUIRES: not a
  // tangent of an odd multiple of 90°.
  void SetTrig(OperandKind kind, long degrees);

  bool exact() const { return exact_; }
  // True when the value is exactly a rational number.
  bool IsRational() const {
    return exact_ && (wide_ ? wide_->IsRational() : word_.root_count() == 0);
  }
  bool NearlyZero() const {
    if (exact_ && !wide_) return word_.IsZero();
    return NearlyZeroApart();
  }
  // NearlyEqual(*this, Whole(1)), without making the 1.
  bool NearlyOne() const {
    if (exact_ && !wide_) {
      return word_.IsInteger() && word_.rational().numerator == 1;
    }
    return NearlyOneApart();
  }
  // The value as a whole number, when it is one exactly.
  std::optional<long> Whole() const;
  // The value as numerator / denominator in lowest terms (denominator > 0),
  // when it is a rational of machine words exactly.
  bool RationalIn(long* numerator, long* denominator) const;
  // -1, 0 or 1 as the value is below, at or above `bound`; decided on the
  // approximation (within the trivial-step rule's nearness counts as at)
  // where the value is not exact.
  int CompareTo(long bound) const;
  // Whether the value lies within [lo, hi], decided on the approximation
  // where it is clear of both ends by far more than it can be off: true
  // with *within set then, false (deciding nothing) near an end. Never
  // allocates.
  bool ClearlyWithin(long lo, long hi, bool* within) const;
  bool WholeIn(const IntRange& range) const;
  // ExactValue::ExactForm() when exact, else empty.
  std::string ExactText() const;
  // Appends ExactText() to *text.
  void AppendExactText(std::string* text) const;

 private:
  MixedValue(const MixedValue&) = delete;
  MixedValue& operator=(const MixedValue&) = delete;

  // *this = (sqrt(first) op sqrt(second)) / denominator, sin `angle`°,
  // tan `angle`° (exact for the multiples of 15° up to 90°).
  void SetRootPair(long first, char op, long second, long denominator);
  void SetSine(long angle);
  void SetTangent(long angle);
  // word_ = a op b in words; false when it does not fit (word_ is then
  // unspecified). REQUIRES: a and b held in words.
  bool JoinWords(char op, const MixedValue& a, const MixedValue& b);
  // SetJoin() of values not both held in words, or whose join does not fit.
  void JoinApart(char op, const MixedValue& a, const MixedValue& b);
  // NearlyZero() and NearlyOne() of a value not held in words.
  bool NearlyZeroApart() const;
  bool NearlyOneApart() const;
  // The exact value as an ExactValue. REQUIRES: exact().
  ExactValue Exact() const;
  // Stores the exact value of a op b in wide_, worked out with ExactValue.
  void JoinWide(char op, const MixedValue& a, const MixedValue& b);

  // The approximation: approx_ for an inexact value or one held as an
  // ExactValue, worked out from the words for one held in words.
  long double Approx() const;

  bool exact_ = true;
  WordRootSum word_;                  // the exact value unless wide_ is set
  std::unique_ptr<ExactValue> wide_;  // the exact value once words overflow
  long double approx_ = 0;            // unless the value is held in words
};

#endif  // COMPOSE_MIXED_VALUE_H_
