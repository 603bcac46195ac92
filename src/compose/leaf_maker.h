#ifndef COMPOSE_LEAF_MAKER_H_
#define COMPOSE_LEAF_MAKER_H_

#include <string>
#include <vector>

#include "compose/mixed_value.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "notation/question_tree.h"

// One operand of a question as the general source and the kinds draw it:
// a plain number (whole, negative, decimal, fraction, mixed number), a
// square or power, a root, the sine, cosine or tangent of an angle, a
// logarithm or the absolute value of a negative number. Movable, not
// copyable: it holds its value.
struct Leaf {
  enum class Kind { kPlain, kSquare, kPower, kRoot, kTrig, kLog, kAbs };
  Kind kind = Kind::kPlain;
  // kPlain: the number; kSquare, kPower: the base; kRoot: the radicand;
  // kAbs: the negative number inside; kLog: the argument.
  Rational number;
  Rational exponent;      // kPower: the exponent; kLog: its value
  bool negated = false;   // kPower: -(b^e), written -3^2
  int places = 0;         // kPlain: decimal places as written; 0 otherwise
  bool fraction = false;  // kPlain: written as a fraction or mixed number
  OperandKind trig = OperandKind::kSin;  // kTrig
  long degrees = 0;                      // kTrig: the angle
  long base = 10;                        // kLog: 10 for lg
  MixedValue value;
  // What the operand carries of a section's requirements (Leaf::kNeed...).
  unsigned carries = 0;

  Leaf() = default;
  Leaf(Leaf&&) = default;
  Leaf& operator=(Leaf&&) = default;
  // A copy, value included.
  Leaf Clone() const;

  // The requirements an operand may carry, as bits.
  static constexpr unsigned kNeedFraction = 1u << 0;
  static constexpr unsigned kNeedDecimal = 1u << 1;
  static constexpr unsigned kNeedNegative = 1u << 2;
  static constexpr unsigned kNeedRoot = 1u << 3;
  static constexpr unsigned kNeedSquare = 1u << 4;
  static constexpr unsigned kNeedPower = 1u << 5;
  static constexpr unsigned kNeedTrig = 1u << 6;
  static constexpr unsigned kNeedLog = 1u << 7;
  // A decimal of exactly the section's places.
  static constexpr unsigned kNeedExactPlaces = 1u << 8;

  // True for any kind but a plain number: a single root, square or angle
  // is never the trivial part of a step.
  bool special() const { return kind != Kind::kPlain; }

 private:
  Leaf(const Leaf&) = delete;
  Leaf& operator=(const Leaf&) = delete;
};

// The operands one place of a section's questions may hold, drawn at
// random within the section's rules: its kinds of number within the
// place's range (the divisor range, of whole numbers, for a divisor where
// the section has one), decimal places and denominators; squares; powers
// within the exponent range (fractional ones of perfect powers); roots
// within the radicand range (with a square factor where roots must
// simplify); angles by the section's rule, range and unit (never an
// undefined tangent); logarithms of rational value; absolute values of
// negative numbers. With `whole`, only operands of whole value. Written as
// nodes of a question tree. Immutable after construction.
class LeafMaker {
 public:
  LeafMaker(const std::string& level, const RecipeSection& section, int place,
            bool divisor, bool whole);

  // True when some operand carries every requirement of `needs`.
  bool CanCarry(unsigned needs) const;
  // Draws an operand carrying `needs` into *leaf; false when none was
  // found within a few tries.
  bool Draw(unsigned needs, RecipeRandom* random, Leaf* leaf) const;
  // The plain number `value` as this place writes it (a fraction where the
  // section draws fractions and the value is no whole number or decimal of
  // its places); false when the place holds no such number.
  bool PlainOf(const Rational& value, Leaf* leaf) const;
  // Appends every operand of the place to *leaves; false when they are
  // more than `budget`.
  bool ListAll(long budget, std::vector<Leaf>* leaves) const;

  // Appends the nodes of `leaf` to *tree and returns the index of its
  // top: "-7" where a minus sign may stand (`signed_start`: first in the
  // question or right after "("), "(-7)" elsewhere; a fraction above 1 as
  // a mixed number at primary level; an angle in the section's unit.
  int Write(const Leaf& leaf, bool signed_start, QuestionTree* tree) const;
  // Sets leaf->value and leaf->carries from what the leaf is.
  void Complete(Leaf* leaf) const;

  // The range of plain numbers of the place.
  const RationalRange& range() const { return range_; }

 private:
  LeafMaker(const LeafMaker&) = delete;
  LeafMaker& operator=(const LeafMaker&) = delete;

  // The ways of making an operand, each drawn with the same chance.
  enum class Way {
    kWhole,     // from 0 up
    kNegative,  // a negative whole number
    kDecimal,
    kFraction,
    kSquare,
    kPower,
    kFractionalPower,
    kRoot,
    kTrig,
    kLog,
    kAbs,
  };
  // What a way of making an operand can carry.
  unsigned CarriedBy(Way way) const;
  bool DrawWay(Way way, unsigned needs, RecipeRandom* random, Leaf* leaf) const;
  // A plain number of kind `way` (whole, negative, decimal, fraction)
  // within [low, high]; a decimal of `places` places exactly when given.
  bool DrawPlain(Way way, const Rational& low, const Rational& high, int places,
                 RecipeRandom* random, Leaf* leaf) const;
  bool DrawPower(unsigned needs, RecipeRandom* random, Leaf* leaf) const;
  // The decimal places of decimals drawn: at most the section's.
  int DrawPlaces(unsigned needs, RecipeRandom* random) const;

  const RecipeSection& section_;
  const bool primary_;
  const bool whole_;
  const bool divisor_range_;  // a divisor of the section's divisor range
  RationalRange range_;
  std::vector<Way> ways_;
  // The radicands, angles (as a sign of the function and the degrees) and
  // logarithms an operand may be, worked out once.
  std::vector<long> radicands_;
  struct Angle {
    OperandKind trig;
    long degrees;
  };
  std::vector<Angle> angles_;
  struct Log {
    long base;  // 10 for lg
    Rational argument;
    Rational value;
  };
  std::vector<Log> logs_;
};

#endif  // COMPOSE_LEAF_MAKER_H_
