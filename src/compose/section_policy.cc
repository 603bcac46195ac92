#include "compose/section_policy.h"

#include <algorithm>

bool SectionPolicy::WholeValues(const std::string& level,
                                const RecipeSection& section) {
  return level == "primary" || section.result.has_value() ||
         section.form != QuestionForm::kResult ||
         section.carry != CarryRule::kAny;
}

IntRange SectionPolicy::Results(const RecipeSection& section) {
  IntRange results = section.result.value_or(IntRange{0, 10000});
  results.min = std::max(results.min, -kMaxMagnitude);
  results.max = std::min(results.max, kMaxMagnitude);
  return results;
}

bool SectionPolicy::AllowsSpecial(const RecipeSection& section,
                                  OperandKind kind, long n) {
  long root = 0;
  switch (kind) {
    case OperandKind::kSquare:
      return section.squares && n >= 1 && n <= kMaxSquareBase;
    case OperandKind::kRoot:
      return section.roots != RootRule::kNone && n >= 1 && n <= kMaxRadicand &&
             (section.roots == RootRule::kAny || IsPerfectSquare(n, &root));
    case OperandKind::kSin:
    case OperandKind::kCos:
    case OperandKind::kTan:
      return section.angles != AngleRule::kNone && n >= 0 && n <= kMaxAngle &&
             !(kind == OperandKind::kTan && n == 90) &&
             (section.angles == AngleRule::kAny || IsSpecialAngle(n));
    case OperandKind::kNumber:
    case OperandKind::kBox:
    case OperandKind::kBracket:
      return false;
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
  long r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  *root = r;
  return r * r == n;
}
