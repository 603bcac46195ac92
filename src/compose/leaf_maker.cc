#include "compose/leaf_maker.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "answers/exact_value.h"
#include "compose/question_builder.h"
#include "compose/section_policy.h"

namespace {

// Tries of a draw within one way of making an operand.
constexpr int kTries = 24;
// The largest numerator or denominator a power reaches: the bound of
// every value.
constexpr long kMaxPowerValue = SectionPolicy::kMaxMagnitude;
// The largest base of a fractional power, and the roots of its bases.
constexpr long kMaxPerfectPowerRoot = 10;

// ceil(r * k) and floor(r * k), for k > 0.
long CeilTimes(const Rational& r, long k) {
  const __int128 n = static_cast<__int128>(r.num) * k;
  const __int128 q = n / r.den;
  return static_cast<long>(q * r.den < n ? q + 1 : q);
}
long FloorTimes(const Rational& r, long k) {
  const __int128 n = static_cast<__int128>(r.num) * k;
  const __int128 q = n / r.den;
  return static_cast<long>(q * r.den > n ? q - 1 : q);
}

long Power10(int places) {
  long p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return p;
}

// base^e for e >= 0, or 0 when it passes kMaxPowerValue.
long Raise(long base, long e) {
  long value = 1;
  const long magnitude = base < 0 ? -base : base;
  for (long i = 0; i < e; ++i) {
    if (magnitude != 0 && value > kMaxPowerValue / magnitude) return 0;
    value *= base;
  }
  return value;
}

}  // namespace

Leaf Leaf::Clone() const {
  Leaf copy;
  copy.kind = kind;
  copy.number = number;
  copy.exponent = exponent;
  copy.negated = negated;
  copy.places = places;
  copy.fraction = fraction;
  copy.trig = trig;
  copy.degrees = degrees;
  copy.base = base;
  copy.carries = carries;
  MixedValue zero;
  zero.SetRational(0, 1);
  copy.value.SetJoin('+', value, zero);
  return copy;
}

LeafMaker::LeafMaker(const std::string& level, const RecipeSection& section,
                     int place, bool divisor, bool whole)
    : section_(section),
      primary_(level == "primary"),
      whole_(whole),
      divisor_range_(divisor && section.divisor.has_value()),
      range_(divisor_range_ ? RationalRange(*section.divisor)
                            : section.OperandAt(place)) {
  const IntRange whole_range = range_.Whole();
  const bool integers = section.Draws(NumberKind::kInteger);
  if ((section.Draws(NumberKind::kWhole) || integers || divisor_range_) &&
      std::max(whole_range.min, 0L) <= whole_range.max) {
    ways_.push_back(Way::kWhole);
  }
  if (divisor_range_) return;
  if (integers && whole_range.min <= std::min(whole_range.max, -1L)) {
    ways_.push_back(Way::kNegative);
    if (SectionPolicy::AllowsAbs(section)) ways_.push_back(Way::kAbs);
  }
  if (!whole_ && section.Draws(NumberKind::kDecimal)) {
    Leaf probe;
    if (DrawPlain(Way::kDecimal, range_.min, range_.max, 0, nullptr, &probe)) {
      ways_.push_back(Way::kDecimal);
    }
  }
  if (!whole_ && section.Draws(NumberKind::kFraction)) {
    Leaf probe;
    if (DrawPlain(Way::kFraction, range_.min, range_.max, 0, nullptr, &probe)) {
      ways_.push_back(Way::kFraction);
    }
  }
  const bool upper = SectionPolicy::LevelAllows(level, OperandKind::kSquare);
  if (upper && section.squares) ways_.push_back(Way::kSquare);
  if (upper && section.exponent) {
    ways_.push_back(Way::kPower);
    if (section.fractional_exponents && level == "senior") {
      ways_.push_back(Way::kFractionalPower);
    }
  }
  if (upper && section.roots != RootRule::kNone) {
    for (long n = std::max(section.radicand.min, 1L); n <= section.radicand.max;
         ++n) {
      long root = 0;
      const bool perfect = SectionPolicy::IsPerfectSquare(n, &root);
      if ((section.roots == RootRule::kPerfect || whole_) && !perfect) {
        continue;
      }
      if (section.simplify &&
          ExactValue::SquareFactorRoot(static_cast<std::uint32_t>(n)) < 2) {
        continue;
      }
      radicands_.push_back(n);
    }
    if (!radicands_.empty()) ways_.push_back(Way::kRoot);
  }
  if (level == "senior" && section.angles != AngleRule::kNone) {
    for (long d = section.angle.min; d <= section.angle.max; ++d) {
      // An angle of 0 has no radian form but "0".
      if (section.unit == AngleUnit::kRadian && d == 0) continue;
      for (OperandKind trig :
           {OperandKind::kSin, OperandKind::kCos, OperandKind::kTan}) {
        if (!SectionPolicy::AllowsAngle(section, trig, d)) continue;
        if (whole_) {
          MixedValue value;
          value.SetTrig(trig, d);
          if (!value.Whole()) continue;
        }
        angles_.push_back({trig, d});
      }
    }
    if (!angles_.empty()) ways_.push_back(Way::kTrig);
  }
  if (level == "senior" && section.Requires(Requirement::kLog)) {
    // log(c^n, c^m) = m / n; lg(10^k) = k.
    for (const long c : {2L, 3L, 5L, 7L, 10L}) {
      for (long n = 1; n <= 3; ++n) {
        const long base = Raise(c, n);
        if (base == 0 || base > 100 || (c == 10 && n > 1)) continue;
        for (long m = -3; m <= 6; ++m) {
          const long argument = Raise(c, m < 0 ? -m : m);
          if (m == 0 || argument == 0 || argument > 10000) continue;
          if (whole_ && m % n != 0) continue;
          logs_.push_back(
              {base, m > 0 ? Rational(argument) : Rational::Of(1, argument),
               Rational::Of(m, n)});
        }
      }
    }
    ways_.push_back(Way::kLog);
  }
}

unsigned LeafMaker::CarriedBy(Way way) const {
  const unsigned negative =
      section_.Draws(NumberKind::kInteger) && range_.min < Rational(0)
          ? Leaf::kNeedNegative
          : 0;
  switch (way) {
    case Way::kWhole:
      return 0;
    case Way::kNegative:
    case Way::kAbs:
      return Leaf::kNeedNegative;
    case Way::kDecimal:
      return Leaf::kNeedDecimal | Leaf::kNeedExactPlaces | negative;
    case Way::kFraction:
      return Leaf::kNeedFraction | negative;
    case Way::kSquare:
      return Leaf::kNeedSquare | Leaf::kNeedPower;
    case Way::kPower: {
      unsigned carries = Leaf::kNeedPower;
      if (section_.exponent->min <= 2 && section_.exponent->max >= 2) {
        carries |= Leaf::kNeedSquare;
      }
      if (section_.Draws(NumberKind::kInteger)) carries |= Leaf::kNeedNegative;
      if (section_.Draws(NumberKind::kFraction) && !whole_) {
        carries |= Leaf::kNeedFraction;
      }
      return carries;
    }
    case Way::kFractionalPower:
      return Leaf::kNeedPower;
    case Way::kRoot:
      return Leaf::kNeedRoot;
    case Way::kTrig:
      return Leaf::kNeedTrig;
    case Way::kLog:
      return Leaf::kNeedLog;
  }
  return 0;
}

bool LeafMaker::CanCarry(unsigned needs) const {
  for (const Way way : ways_) {
    if ((CarriedBy(way) & needs) == needs) return true;
  }
  return false;
}

bool LeafMaker::Draw(unsigned needs, RecipeRandom* random, Leaf* leaf) const {
  Way ways[16];
  int count = 0;
  for (const Way way : ways_) {
    if ((CarriedBy(way) & needs) == needs) ways[count++] = way;
  }
  for (int attempt = 0; attempt < kTries && count > 0; ++attempt) {
    const Way way = ways[random->Uniform(0, count - 1)];
    // An absolute value is a seasoning of sums, not most of their numbers:
    // two of three draws of one are taken again where other ways remain.
    if (way == Way::kAbs && count > 1 && random->Uniform(0, 2) != 0) continue;
    if (DrawWay(way, needs, random, leaf) && (leaf->carries & needs) == needs) {
      return true;
    }
  }
  return false;
}

int LeafMaker::DrawPlaces(unsigned needs, RecipeRandom* random) const {
  if ((needs & Leaf::kNeedExactPlaces) != 0) return section_.places;
  return static_cast<int>(random->Uniform(1, section_.places));
}

bool LeafMaker::DrawWay(Way way, unsigned needs, RecipeRandom* random,
                        Leaf* leaf) const {
  const bool negative = (needs & Leaf::kNeedNegative) != 0;
  const Rational high = negative && range_.max >= Rational(0)
                            ? Rational::Of(-1, 1000)
                            : range_.max;
  switch (way) {
    case Way::kWhole:
      return DrawPlain(way, std::max(range_.min, Rational(0)), range_.max, 0,
                       random, leaf);
    case Way::kNegative:
      return DrawPlain(way, range_.min, std::min(range_.max, Rational(-1)), 0,
                       random, leaf);
    case Way::kDecimal:
    case Way::kFraction:
      return DrawPlain(way, range_.min, high,
                       way == Way::kDecimal ? DrawPlaces(needs, random) : 0,
                       random, leaf);
    case Way::kSquare:
      *leaf = Leaf();
      leaf->kind = Leaf::Kind::kSquare;
      leaf->number =
          Rational(random->Uniform(1, SectionPolicy::kMaxSquareBase));
      leaf->exponent = Rational(2);
      break;
    case Way::kPower:
      return DrawPower(needs, random, leaf);
    case Way::kFractionalPower: {
      *leaf = Leaf();
      leaf->kind = Leaf::Kind::kPower;
      const long q = random->Uniform(2, 3);
      const long p =
          random->Uniform(section_.exponent->min, section_.exponent->max);
      const long r = random->Uniform(2, kMaxPerfectPowerRoot);
      if (p == 0 || std::gcd(p < 0 ? -p : p, q) != 1 || (whole_ && p < 0) ||
          Raise(r, p < 0 ? -p : p) == 0) {
        return false;
      }
      leaf->number = Rational(Raise(r, q));
      leaf->exponent = Rational::Of(p, q);
      break;
    }
    case Way::kRoot:
      *leaf = Leaf();
      leaf->kind = Leaf::Kind::kRoot;
      leaf->number =
          Rational(radicands_[random->Uniform(0, radicands_.size() - 1)]);
      break;
    case Way::kTrig: {
      *leaf = Leaf();
      leaf->kind = Leaf::Kind::kTrig;
      const Angle& angle = angles_[random->Uniform(0, angles_.size() - 1)];
      leaf->trig = angle.trig;
      leaf->degrees = angle.degrees;
      break;
    }
    case Way::kLog: {
      if (logs_.empty()) return false;
      *leaf = Leaf();
      leaf->kind = Leaf::Kind::kLog;
      const Log& log = logs_[random->Uniform(0, logs_.size() - 1)];
      leaf->base = log.base;
      leaf->number = log.argument;
      leaf->exponent = log.value;
      break;
    }
    case Way::kAbs: {
      const IntRange whole = range_.Whole();
      *leaf = Leaf();
      leaf->kind = Leaf::Kind::kAbs;
      leaf->number =
          Rational(random->Uniform(whole.min, std::min(-1L, whole.max)));
      break;
    }
  }
  Complete(leaf);
  return true;
}

bool LeafMaker::DrawPlain(Way way, const Rational& low, const Rational& high,
                          int places, RecipeRandom* random, Leaf* leaf) const {
  if (low > high) return false;
  *leaf = Leaf();
  leaf->kind = Leaf::Kind::kPlain;
  // Without a random source: whether there is such a number at all.
  const bool probe = random == nullptr;
  switch (way) {
    case Way::kWhole:
    case Way::kNegative: {
      const long lo = low.Ceil();
      const long hi = high.Floor();
      if (lo > hi) return false;
      if (probe) return true;
      leaf->number = Rational(random->Uniform(lo, hi));
      break;
    }
    case Way::kDecimal: {
      for (int k = probe ? 1 : places; k <= (probe ? section_.places : places);
           ++k) {
        const long scale = Power10(k);
        const long lo = CeilTimes(low, scale);
        const long hi = FloorTimes(high, scale);
        // Of exactly k places: the last digit no 0.
        if (lo > hi || (lo == hi && lo % 10 == 0)) continue;
        if (probe) return true;
        for (int attempt = 0; attempt < kTries; ++attempt) {
          const long m = random->Uniform(lo, hi);
          if (m % 10 == 0) continue;
          leaf->number = Rational::Of(m, scale);
          leaf->places = k;
          Complete(leaf);
          return true;
        }
      }
      return false;
    }
    case Way::kFraction: {
      const IntRange dens = section_.denominator;
      const auto fits = [](long a, long den) {
        return a % den != 0 && std::gcd(a < 0 ? -a : a, den) == 1;
      };
      if (probe) {
        for (long den = dens.min; den <= dens.max; ++den) {
          const long lo = CeilTimes(low, den);
          const long hi = FloorTimes(high, den);
          for (long a = lo; a <= hi && a <= lo + 2 * den; ++a) {
            if (fits(a, den)) return true;
          }
        }
        return false;
      }
      for (int attempt = 0; attempt < kTries; ++attempt) {
        const long den = random->Uniform(dens.min, dens.max);
        const long lo = CeilTimes(low, den);
        const long hi = FloorTimes(high, den);
        if (lo > hi) continue;
        const long a = random->Uniform(lo, hi);
        if (!fits(a, den)) continue;
        leaf->number = Rational::Of(a, den);
        leaf->fraction = true;
        Complete(leaf);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
  Complete(leaf);
  return true;
}

bool LeafMaker::DrawPower(unsigned needs, RecipeRandom* random,
                          Leaf* leaf) const {
  const IntRange exponents = *section_.exponent;
  const bool fraction = (needs & Leaf::kNeedFraction) != 0 ||
                        (section_.Draws(NumberKind::kFraction) && !whole_ &&
                         random->Uniform(0, 2) == 0);
  const bool negative =
      (needs & Leaf::kNeedNegative) != 0 ||
      (section_.Draws(NumberKind::kInteger) && random->Uniform(0, 2) == 0);
  const long most = SectionPolicy::PowerBaseBound(section_);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    *leaf = Leaf();
    leaf->kind = Leaf::Kind::kPower;
    long e = (needs & Leaf::kNeedSquare) != 0
                 ? 2
                 : random->Uniform(exponents.min, exponents.max);
    if (e == 1 || e < exponents.min || e > exponents.max || (whole_ && e < 0)) {
      continue;
    }
    long num = random->Uniform(2, most);
    long den = 1;
    if (fraction) {
      den = random->Uniform(2, most);
      num = random->Uniform(1, most);
      if (std::gcd(num, den) != 1) continue;
    }
    // A negative base, or the negative of a power: -3^2.
    if (negative) {
      if (random->Uniform(0, 1) == 0) {
        num = -num;
      } else {
        leaf->negated = true;
      }
    }
    const long magnitude = e < 0 ? -e : e;
    if (Raise(num, magnitude) == 0 || Raise(den, magnitude) == 0) continue;
    leaf->number = Rational::Of(num, den);
    leaf->exponent = Rational(e);
    Complete(leaf);
    return true;
  }
  return false;
}

bool LeafMaker::PlainOf(const Rational& value, Leaf* leaf) const {
  if (!range_.Contains(value)) return false;
  const bool negative = value < Rational(0);
  if (negative && !section_.Draws(NumberKind::kInteger)) return false;
  *leaf = Leaf();
  leaf->kind = Leaf::Kind::kPlain;
  leaf->number = value;
  if (value.IsWhole()) {
    if (!section_.Draws(NumberKind::kWhole) &&
        !section_.Draws(NumberKind::kInteger) && !divisor_range_) {
      return false;
    }
  } else if (divisor_range_ || whole_) {
    return false;
  } else if (section_.Draws(NumberKind::kDecimal) &&
             value.DecimalPlaces() > 0 &&
             value.DecimalPlaces() <= section_.places) {
    leaf->places = value.DecimalPlaces();
  } else if (section_.Draws(NumberKind::kFraction) &&
             value.den >= section_.denominator.min &&
             value.den <= section_.denominator.max) {
    leaf->fraction = true;
  } else {
    return false;
  }
  Complete(leaf);
  return true;
}

void LeafMaker::Complete(Leaf* leaf) const {
  const Rational& n = leaf->number;
  unsigned carries = 0;
  switch (leaf->kind) {
    case Leaf::Kind::kPlain:
      leaf->value.SetRational(n.num, n.den);
      if (leaf->fraction) carries |= Leaf::kNeedFraction;
      if (leaf->places > 0) {
        carries |= Leaf::kNeedDecimal;
        if (leaf->places == section_.places) carries |= Leaf::kNeedExactPlaces;
      }
      if (n < Rational(0)) carries |= Leaf::kNeedNegative;
      break;
    case Leaf::Kind::kSquare:
      leaf->value.SetRational(n.num * n.num, 1);
      carries |= Leaf::kNeedSquare | Leaf::kNeedPower;
      break;
    case Leaf::Kind::kPower: {
      const Rational& e = leaf->exponent;
      long num = 0;
      long den = 0;
      if (e.IsWhole()) {
        const long magnitude = e.num < 0 ? -e.num : e.num;
        num = Raise(n.num, magnitude);
        den = Raise(n.den, magnitude);
        if (e.num < 0) {
          std::swap(num, den);
          if (den < 0) num = -num, den = -den;
        }
      } else {
        // A perfect power: (r^q)^(p/q) = r^p.
        long r = 2;
        while (Raise(r, e.den) < n.num) ++r;
        const long magnitude = e.num < 0 ? -e.num : e.num;
        num = e.num < 0 ? 1 : Raise(r, magnitude);
        den = e.num < 0 ? Raise(r, magnitude) : 1;
      }
      if (leaf->negated) num = -num;
      leaf->value.SetRational(num, den);
      carries |= Leaf::kNeedPower;
      if (e == Rational(2)) carries |= Leaf::kNeedSquare;
      if (n < Rational(0) || leaf->negated) carries |= Leaf::kNeedNegative;
      if (!n.IsWhole()) carries |= Leaf::kNeedFraction;
      break;
    }
    case Leaf::Kind::kRoot:
      leaf->value.SetRoot(n.num, 1, 1);
      carries |= Leaf::kNeedRoot;
      break;
    case Leaf::Kind::kTrig:
      leaf->value.SetTrig(leaf->trig, leaf->degrees);
      carries |= Leaf::kNeedTrig;
      break;
    case Leaf::Kind::kLog:
      leaf->value.SetRational(leaf->exponent.num, leaf->exponent.den);
      carries |= Leaf::kNeedLog;
      break;
    case Leaf::Kind::kAbs:
      leaf->value.SetRational(n.num < 0 ? -n.num : n.num, 1);
      carries |= Leaf::kNeedNegative;
      break;
  }
  leaf->carries = carries;
}

int LeafMaker::Write(const Leaf& leaf, bool signed_start,
                     QuestionTree* tree) const {
  const Rational& n = leaf.number;
  switch (leaf.kind) {
    case Leaf::Kind::kPlain: {
      int node = 0;
      if (leaf.fraction) {
        node = QuestionBuilder::Fraction(tree, n.num, n.den, primary_);
      } else if (leaf.places > 0) {
        node = QuestionBuilder::Decimal(tree, n, leaf.places);
      } else {
        node = QuestionBuilder::Whole(tree, n.num < 0 ? -n.num : n.num);
      }
      return n < Rational(0)
                 ? QuestionBuilder::Negated(tree, node, signed_start)
                 : node;
    }
    case Leaf::Kind::kSquare:
      return QuestionBuilder::Node(tree, NodeKind::kPower,
                                   QuestionBuilder::Whole(tree, n.num),
                                   QuestionBuilder::Whole(tree, 2));
    case Leaf::Kind::kPower: {
      int base = n.IsWhole()
                     ? QuestionBuilder::Whole(tree, n.num < 0 ? -n.num : n.num)
                     : QuestionBuilder::Fraction(tree, n.num, n.den, false);
      if (n < Rational(0)) base = QuestionBuilder::Negated(tree, base, false);
      const Rational& e = leaf.exponent;
      int exponent =
          e.IsWhole() ? QuestionBuilder::Whole(tree, e.num < 0 ? -e.num : e.num)
                      : QuestionBuilder::Fraction(tree, e.num, e.den, false);
      if (e < Rational(0))
        exponent = QuestionBuilder::Negated(tree, exponent, false);
      const int power =
          QuestionBuilder::Node(tree, NodeKind::kPower, base, exponent);
      return leaf.negated ? QuestionBuilder::Negated(tree, power, signed_start)
                          : power;
    }
    case Leaf::Kind::kRoot:
      return QuestionBuilder::Node(tree, NodeKind::kSqrt,
                                   QuestionBuilder::Whole(tree, n.num));
    case Leaf::Kind::kTrig:
      return QuestionBuilder::Trig(tree, leaf.trig, leaf.degrees,
                                   section_.unit == AngleUnit::kRadian);
    case Leaf::Kind::kLog: {
      const int argument =
          n.IsWhole() ? QuestionBuilder::Whole(tree, n.num)
                      : QuestionBuilder::Fraction(tree, n.num, n.den, false);
      if (leaf.base == 10)
        return QuestionBuilder::Node(tree, NodeKind::kLg, argument);
      return QuestionBuilder::Node(tree, NodeKind::kLog,
                                   QuestionBuilder::Whole(tree, leaf.base),
                                   argument);
    }
    case Leaf::Kind::kAbs:
      return QuestionBuilder::Node(
          tree, NodeKind::kAbs,
          QuestionBuilder::Negated(tree, QuestionBuilder::Whole(tree, -n.num),
                                   true));
  }
  return -1;
}

bool LeafMaker::ListAll(long budget, std::vector<Leaf>* leaves) const {
  const auto add = [&](Leaf leaf) {
    Complete(&leaf);
    leaves->push_back(std::move(leaf));
    return static_cast<long>(leaves->size()) <= budget;
  };
  const IntRange whole = range_.Whole();
  for (const Way way : ways_) {
    switch (way) {
      case Way::kWhole:
      case Way::kNegative: {
        const long lo =
            way == Way::kWhole ? std::max(whole.min, 0L) : whole.min;
        const long hi =
            way == Way::kWhole ? whole.max : std::min(whole.max, -1L);
        if (hi - lo + 1 > budget) return false;
        for (long v = lo; v <= hi; ++v) {
          Leaf leaf;
          leaf.number = Rational(v);
          if (!add(std::move(leaf))) return false;
        }
        break;
      }
      case Way::kDecimal:
        for (int k = 1; k <= section_.places; ++k) {
          const long scale = Power10(k);
          const long lo = CeilTimes(range_.min, scale);
          const long hi = FloorTimes(range_.max, scale);
          if (hi - lo + 1 > budget) return false;
          for (long m = lo; m <= hi; ++m) {
            if (m % 10 == 0) continue;
            Leaf leaf;
            leaf.number = Rational::Of(m, scale);
            leaf.places = k;
            if (!add(std::move(leaf))) return false;
          }
        }
        break;
      case Way::kFraction:
        for (long den = section_.denominator.min;
             den <= section_.denominator.max; ++den) {
          const long lo = CeilTimes(range_.min, den);
          const long hi = FloorTimes(range_.max, den);
          if (hi - lo + 1 > budget) return false;
          for (long a = lo; a <= hi; ++a) {
            if (a % den == 0 || std::gcd(a < 0 ? -a : a, den) != 1) continue;
            Leaf leaf;
            leaf.number = Rational::Of(a, den);
            leaf.fraction = true;
            if (!add(std::move(leaf))) return false;
          }
        }
        break;
      case Way::kSquare:
        for (long b = 1; b <= SectionPolicy::kMaxSquareBase; ++b) {
          Leaf leaf;
          leaf.kind = Leaf::Kind::kSquare;
          leaf.number = Rational(b);
          leaf.exponent = Rational(2);
          if (!add(std::move(leaf))) return false;
        }
        break;
      case Way::kRoot:
        for (const long n : radicands_) {
          Leaf leaf;
          leaf.kind = Leaf::Kind::kRoot;
          leaf.number = Rational(n);
          if (!add(std::move(leaf))) return false;
        }
        break;
      case Way::kTrig:
        for (const Angle& angle : angles_) {
          Leaf leaf;
          leaf.kind = Leaf::Kind::kTrig;
          leaf.trig = angle.trig;
          leaf.degrees = angle.degrees;
          if (!add(std::move(leaf))) return false;
        }
        break;
      case Way::kLog:
        for (const Log& log : logs_) {
          Leaf leaf;
          leaf.kind = Leaf::Kind::kLog;
          leaf.base = log.base;
          leaf.number = log.argument;
          leaf.exponent = log.value;
          if (!add(std::move(leaf))) return false;
        }
        break;
      case Way::kAbs:
        for (long v = whole.min; v <= std::min(whole.max, -1L); ++v) {
          Leaf leaf;
          leaf.kind = Leaf::Kind::kAbs;
          leaf.number = Rational(v);
          if (!add(std::move(leaf))) return false;
        }
        break;
      case Way::kPower:
      case Way::kFractionalPower:
        // Powers are many; a section of them is drawn, never listed.
        return false;
    }
  }
  return true;
}
