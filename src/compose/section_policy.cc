#include "compose/section_policy.h"

#include <algorithm>
#include <cmath>

bool SectionPolicy::WholeValues(const std::string& level,
                                const RecipeSection& section) {
  if (section.Draws(NumberKind::kDecimal) ||
      section.Draws(NumberKind::kFraction)) {
    return section.form != QuestionForm::kResult;
  }
  return level == "primary" || section.result.has_value() ||
         section.form != QuestionForm::kResult ||
         section.carry != CarryRule::kAny;
}

bool SectionPolicy::WholeSource(const std::string& level,
                                const RecipeSection& section) {
  if (!WholeValues(level, section) || !section.kind.empty() ||
      section.exponent || section.fractional_exponents || section.simplify ||
      section.unit != AngleUnit::kDegree ||
      (section.angles != AngleRule::kNone &&
       (section.angle.min < 0 || section.angle.max > kMaxAngle))) {
    return false;
  }
  for (const Requirement requirement : section.require) {
    switch (requirement) {
      case Requirement::kAdd:
      case Requirement::kSubtract:
      case Requirement::kMultiply:
      case Requirement::kDivide:
      case Requirement::kAddOrSubtract:
      case Requirement::kMultiplyOrDivide:
      case Requirement::kMixed:
      case Requirement::kBracket:
        break;
      default:
        return false;
    }
  }
  const auto whole_from_zero = [](const RationalRange& range) {
    return range.IsWhole() && range.min >= Rational(0);
  };
  if (!whole_from_zero(section.operand)) return false;
  for (const RationalRange& range : section.operands) {
    if (!whole_from_zero(range)) return false;
  }
  return true;
}

IntRange SectionPolicy::Results(const RecipeSection& section) {
  IntRange results = section.result.value_or(IntRange{0, 10000});
  // A range of -5..2000000 becomes -5..1048576; one wholly above the limit comes out empty, with
  // min above max.
  results.min = std::max(results.min, -kMaxMagnitude);
  results.max = std::min(results.max, kMaxMagnitude);
  return results;
}

long SectionPolicy::PowerBaseBound(const RecipeSection& section) {
  long most = 0;
  const auto widen = [&](const RationalRange& range) {
    most = std::max({most, -range.min.Floor(), range.max.Ceil()});
  };
  widen(section.operand);
  for (const RationalRange& range : section.operands) widen(range);
  return std::clamp(most, 2L, kMaxPowerBase);
}

bool SectionPolicy::AllowsAbs(const RecipeSection& section) {
  return section.Draws(NumberKind::kInteger) &&
         std::any_of(section.operators.begin(), section.operators.end(),
                     [](char op) { return op == '+' || op == '-'; });
}

IntRange SectionPolicy::Bounds(const std::string& level,
                               const RecipeSection& section) {
  if (WholeValues(level, section) || section.result) return Results(section);
  return IntRange{-kMaxMagnitude, kMaxMagnitude};
}

bool SectionPolicy::AllowsSpecial(const RecipeSection& section,
                                  OperandKind kind, long n) {
  long root = 0;
  switch (kind) {
    case OperandKind::kSquare:
      return section.squares && n >= 1 && n <= kMaxSquareBase;
    case OperandKind::kRoot:
      return section.roots != RootRule::kNone && n >= section.radicand.min &&
             n <= section.radicand.max && n >= 0 &&
             (section.roots == RootRule::kAny || IsPerfectSquare(n, &root));
    case OperandKind::kSin:
    case OperandKind::kCos:
    case OperandKind::kTan:
      return AllowsAngle(section, kind, n);
    case OperandKind::kNumber:
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return false;
  }
  return false;
}

bool SectionPolicy::AllowsAngle(const RecipeSection& section, OperandKind kind,
                                long degrees) {
  if (degrees < section.angle.min || degrees > section.angle.max) return false;
  if (kind == OperandKind::kTan && degrees % 180 != 0 && degrees % 90 == 0) {
    return false;
  }
  switch (section.angles) {
    case AngleRule::kNone:
      return false;
    case AngleRule::kSpecial:
      return degrees % 30 == 0 || degrees % 45 == 0;
    case AngleRule::kSpecial15:
      return degrees % 15 == 0;
    case AngleRule::kAny:
      return true;
  }
  return false;
}

bool SectionPolicy::LevelAllows(const std::string& level, OperandKind kind) {
  switch (kind) {
    case OperandKind::kSquare:
    case OperandKind::kRoot:
      return level == "junior" || level == "senior";
    case OperandKind::kSin:
    case OperandKind::kCos:
    case OperandKind::kTan:
      return level == "senior";
    case OperandKind::kNumber:
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return true;
  }
  return false;
}

bool SectionPolicy::IsPerfectSquare(long n, long* root) {
  if (n < 0) return false;
  // The floor of the square root, corrected for the rounding of doubles.
  long r = static_cast<long>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  *root = r;
  return r * r == n;
}
