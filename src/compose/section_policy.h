#ifndef COMPOSE_SECTION_POLICY_H_
#define COMPOSE_SECTION_POLICY_H_

#include <string>

#include "compose/recipe.h"

// What a section's level and rules mean for the values and operands of its
// questions, decided in one place for the composer and its check: whether
// every value is a whole number, in which range, and which squares, powers,
// roots and angles a question may hold. Holds no state.
class SectionPolicy {
 public:
  // Values further than this from zero are never composed, neither
  // operands nor intermediate results nor answers, so that the values of a
  // question can be listed in memory and a pupil can work them out.
  static constexpr long kMaxMagnitude = 1L << 17;
  // The most steps a question has, whatever its section says (the recipe
  // reader allows 1 to 4).
  static constexpr long kMaxSteps = 4;
  // Squares of 1 to kMaxSquareBase, and the sine, cosine and tangent of 0°
  // to kMaxAngle° in a section of whole values, are what a section may
  // allow; roots range over its radicand range.
  static constexpr long kMaxSquareBase = 20;
  static constexpr long kMaxRadicand = 400;
  static constexpr long kMaxAngle = 90;
  // The bases of powers other than squares lie within this of zero (their
  // numerators and denominators for fractions).
  static constexpr long kMaxPowerBase = 20;
  // The bases of fractional exponents, perfect powers, reach this.
  static constexpr long kMaxPerfectPower = 10000;
  // The most decimal places of a quotient of decimals.
  static constexpr int kMaxQuotientPlaces = 3;

  // True when every intermediate result and the answer are whole numbers:
  // in a section of whole numbers (no decimals, no fractions) at primary
  // level, whenever the section gives a result range, for the unknown and
  // remainder forms, whose answers are written as numbers, and under a
  // carry rule, which is decided on the digits of whole numbers.
  static bool WholeValues(const std::string& level,
                          const RecipeSection& section);
  // True when the questions of a section of the result form come from the
  // whole-number source: every value whole (WholeValues), plain operands
  // whole numbers from 0 up, nothing asked of every question but operators
  // and brackets, and no power, simplified root or angle beyond what the
  // source's operands hold (squares, roots, and degrees from 0° to 90°).
  static bool WholeSource(const std::string& level,
                          const RecipeSection& section);
  // The range every intermediate result and the answer lie in when
  // WholeValues: the section's own, else 0..10000 (the numbers a question
  // can write), cut to kMaxMagnitude.
  static IntRange Results(const RecipeSection& section);
  // The largest magnitude of the base of a power with a whole exponent (of
  // its numerator and denominator, for a fraction): that of the section's
  // operand range, so that a range of -5 to 5 gives (-5)^3 at most, within
  // 2 and kMaxPowerBase.
  static long PowerBaseBound(const RecipeSection& section);
  // True when a question may hold the absolute value of a negative number
  // (abs(-5)): in a section of integers with + or - among its operators, as
  // absolute values go with sums and differences.
  static bool AllowsAbs(const RecipeSection& section);
  // The range every intermediate result and the answer lie in, whatever
  // the section: Results when WholeValues or the section gives a result
  // range, else -kMaxMagnitude to kMaxMagnitude.
  static IntRange Bounds(const std::string& level,
                         const RecipeSection& section);

  // True when the rules of `section` allow the operand of `kind` (a square,
  // root, sine, cosine or tangent) and number `n` (base, radicand, angle in
  // degrees): squares where it asks for them; roots where it asks for them,
  // within the radicand range, of perfect squares only under "perfect";
  // angles where it asks for them, as AllowsAngle says. False for any other
  // kind.
  static bool AllowsSpecial(const RecipeSection& section, OperandKind kind,
                            long n);
  // True when the section's angle rule and range allow `degrees` for sin,
  // cos or tan (`kind`): "special" the multiples of 30° and 45°, "special15"
  // those of 15°, "any" every whole degree; never a tangent of an odd
  // multiple of 90°.
  static bool AllowsAngle(const RecipeSection& section, OperandKind kind,
                          long degrees);
  // True when `level` (a difficulty code) may have operands of `kind`:
  // squares and roots from junior level on, angles at senior level, plain
  // numbers and the box at every level.
  static bool LevelAllows(const std::string& level, OperandKind kind);

  // True when n >= 0 is the square of a whole number; stores its root.
  static bool IsPerfectSquare(long n, long* root);

 private:
  SectionPolicy() = delete;
  SectionPolicy(const SectionPolicy&) = delete;
  SectionPolicy& operator=(const SectionPolicy&) = delete;
};

#endif  // COMPOSE_SECTION_POLICY_H_
