#ifndef COMPOSE_RECIPE_H_
#define COMPOSE_RECIPE_H_

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "notation/question_text.h"
#include "store/paper_outline.h"

// A paper recipe (组卷方案) as the recipe reader leaves it: every key filled
// in, defaults included, every range checked non-empty and in order. The
// composer, the compose command, the printer and the web front end all take
// this one model; none of them reads TOML.

enum class CarryRule { kAny, kNone, kAll };
// Brackets that change the value of the question, never brackets a reader
// could leave out: "some" questions have them, "all" have at least one pair.
enum class BracketRule { kNone, kSome, kAll };
enum class RootRule { kNone, kPerfect, kAny };
// "special": multiples of 30° and 45° (of π/6 and π/4); "special15" adds
// the multiples of 15° (π/12); "any": every whole degree. Within the
// section's angle range, never an undefined tangent.
enum class AngleRule { kNone, kSpecial, kSpecial15, kAny };
enum class AngleUnit { kDegree, kRadian };
// The kinds of plain operand a section draws: whole numbers from 0 up;
// integers, negative ones too; decimals of at most `places` places;
// fractions (and, at primary level, mixed numbers) of a denominator in the
// denominator range.
enum class NumberKind { kWhole, kInteger, kDecimal, kFraction };
// What every question of a section contains.
enum class Requirement {
  kAdd,               // "+"
  kSubtract,          // "-"
  kMultiply,          // "*"
  kDivide,            // "/"
  kAddOrSubtract,     // "+-": a + or a -
  kMultiplyOrDivide,  // "*/": a * or a /
  kMixed,             // "mixed": two different operators
  kBracket,           // "bracket": a pair that changes the value
  kRoot,              // "root": sqrt or cbrt
  kSquare,            // "square": a power of 2
  kPower,             // "power": any power
  kTrig,              // "trig": a sine, cosine or tangent
  kFraction,          // "fraction": a fraction or mixed number
  kDecimal,           // "decimal": a number with a decimal point
  kNegative,          // "negative": a negative number
  kLog,               // "log": a logarithm
  kX,                 // "x": the unknown of an equation
};
// Whether "9 + 4" and "4 + 9" count as the same question.
enum class SwapRule { kSame, kDifferent };
// Whether a paper may repeat questions of the teacher's saved papers (never
// its own).
enum class RepeatRule { kFresh, kAllowed };

// A closed range of whole numbers, min <= max.
struct IntRange {
  long min = 0;
  long max = 0;
  friend bool operator==(const IntRange&, const IntRange&) = default;
};

// A rational number num/den in lowest terms, den > 0, in machine words: a
// bound of an operand range ("1/12", 0.5, -20). Magnitudes stay far below
// 2^62, so that comparisons by cross products cannot overflow.
struct Rational {
  long num = 0;
  long den = 1;

  constexpr Rational() = default;
  // A whole number is a rational; implicit so that ranges of whole
  // numbers read as before.
  constexpr Rational(long n) : num(n) {}  // NOLINT(runtime/explicit)
  // n / d in lowest terms. REQUIRES: d != 0.
  static constexpr Rational Of(long n, long d) {
    if (d < 0) {
      n = -n;
      d = -d;
    }
    long a = n < 0 ? -n : n;
    long b = d;
    while (b != 0) {
      const long t = a % b;
      a = b;
      b = t;
    }
    Rational r;
    r.num = a == 0 ? 0 : n / a;
    r.den = a == 0 ? 1 : d / a;
    return r;
  }

  constexpr bool IsWhole() const { return den == 1; }
  // The greatest whole number at most, the least at least this.
  constexpr long Floor() const {
    return num >= 0 ? num / den : -((-num + den - 1) / den);
  }
  constexpr long Ceil() const { return -Rational::Of(-num, den).Floor(); }
  // The decimal places the number has written out: 0 for a whole number,
  // 2 for 0.25; -1 when it is no finite decimal (1/3).
  constexpr int DecimalPlaces() const {
    long d = den;
    int twos = 0;
    int fives = 0;
    while (d % 2 == 0) d /= 2, ++twos;
    while (d % 5 == 0) d /= 5, ++fives;
    if (d != 1) return -1;
    return twos > fives ? twos : fives;
  }

  friend constexpr bool operator==(const Rational&, const Rational&) = default;
  friend constexpr std::strong_ordering operator<=>(const Rational& a,
                                                    const Rational& b) {
    const __int128 left = static_cast<__int128>(a.num) * b.den;
    const __int128 right = static_cast<__int128>(b.num) * a.den;
    return left < right   ? std::strong_ordering::less
           : left > right ? std::strong_ordering::greater
                          : std::strong_ordering::equal;
  }
};

// A closed range of rationals, min <= max: the operands of a place.
struct RationalRange {
  Rational min;
  Rational max;

  constexpr RationalRange() = default;
  constexpr RationalRange(Rational low, Rational high) : min(low), max(high) {}
  // The range of the same whole numbers; implicit, as whole numbers are
  // rationals.
  constexpr RationalRange(IntRange range)  // NOLINT(runtime/explicit)
      : min(range.min), max(range.max) {}

  // The whole numbers within: ceil(min) to floor(max); max < min when
  // there are none.
  constexpr IntRange Whole() const { return {min.Ceil(), max.Floor()}; }
  // True when both bounds are whole numbers.
  constexpr bool IsWhole() const { return min.IsWhole() && max.IsWhole(); }
  constexpr bool Contains(const Rational& value) const {
    return min <= value && value <= max;
  }
  friend constexpr bool operator==(const RationalRange&,
                                   const RationalRange&) = default;
};

struct RecipeSection {
  std::string heading;  // "口算"
  int count = 0;        // 1..200
  int points = 0;       // per question; 0 = none shown
  QuestionForm form = QuestionForm::kResult;
  // A subset of '+', '-', '*', '/', in that order, never empty.
  std::vector<char> operators = {'+', '-', '*', '/'};
  IntRange steps{1, 1};  // operators per question, within 1..4
  // The kinds of plain operand, in the order of the enum, never empty.
  std::vector<NumberKind> numbers = {NumberKind::kWhole};
  // Plain operands, within -10000..10000 (below 0 only with integers).
  RationalRange operand{1, 100};
  // One range per operand from the left, instead of `operand`; empty: none.
  // Holds steps + 1 ranges when set.
  std::vector<RationalRange> operands;
  int places = 1;                   // decimal places of decimals, at most, 1..3
  IntRange denominator{2, 10};      // of fractions
  std::optional<IntRange> divisor;  // divisors, instead of `operand`
  // Every intermediate result and the answer (the quotient for kRemainder)
  // are whole numbers in this range when set, unless the section draws
  // decimals or fractions: then the answer lies in it. The reader sets
  // [0, 10000] at primary level when the recipe gives none.
  std::optional<IntRange> result;
  CarryRule carry = CarryRule::kAny;
  BracketRule brackets = BracketRule::kNone;
  bool trivial =
      false;  // false: no + 0, - 0, * 0, * 1, / 1, a - a, a / a, 0 / a
  // What every question contains, in the order of the enum.
  std::vector<Requirement> require;
  RootRule roots = RootRule::kNone;  // junior and senior only
  IntRange radicand{1, 400};         // of every root
  // Every root has a square factor above 1, or combines with another root
  // of its question.
  bool simplify = false;
  bool squares = false;  // junior and senior only; n from 1 to 20
  // Powers a^n with n in this range (never 1), when set: junior and up.
  std::optional<IntRange> exponent;
  bool fractional_exponents = false;    // senior: 8^(2/3), 16^(-1/2)
  AngleRule angles = AngleRule::kNone;  // senior only
  IntRange angle{0, 90};                // in degrees
  AngleUnit unit = AngleUnit::kDegree;
  SwapRule swapped = SwapRule::kSame;
  // A named question type of the table of kinds; empty: none.
  std::string kind;
  // Millimetres of room to work under each question on an exam paper; unset:
  // the printer's default for the form.
  std::optional<int> space_mm;
  // 竖式: on an exam, questions of one +, −, × or ÷ of whole numbers are
  // worked in columns; the reader refuses it for any other section.
  SectionLayout layout = SectionLayout::kInline;

  // The operand range of place `position` (from 0, left to right).
  const RationalRange& OperandAt(int position) const {
    return position < static_cast<int>(operands.size()) ? operands[position]
                                                        : operand;
  }
  // True when the section draws numbers of `kind`.
  bool Draws(NumberKind kind) const {
    for (NumberKind k : numbers) {
      if (k == kind) return true;
    }
    return false;
  }
  // True when every question must contain `requirement`.
  bool Requires(Requirement requirement) const {
    for (Requirement r : require) {
      if (r == requirement) return true;
    }
    return false;
  }
  friend bool operator==(const RecipeSection&, const RecipeSection&) = default;
};

struct Recipe {
  std::string title;              // the paper's title
  std::string level = "primary";  // difficulty code: primary | junior | senior
  PaperLayout layout = PaperLayout::kExam;
  PaperSize paper = PaperSize::kA4;
  std::string school;          // empty: not printed
  std::string grade;           // 年级; empty: not printed
  std::optional<int> minutes;  // time allowed
  RepeatRule repeats = RepeatRule::kFresh;
  std::vector<RecipeSection>
      sections;  // at least one; 200 questions in all at most
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

#endif  // COMPOSE_RECIPE_H_
