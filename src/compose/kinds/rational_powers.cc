#include "compose/kinds/rational_powers.h"

#include <numeric>
#include <utility>

#include "compose/kinds/kind_writing.h"
#include "compose/question_builder.h"

namespace {

constexpr long kMostBase = 128;
// Fractional bases: numerator and denominator perfect squares or cubes up
// to this.
constexpr long kMostFractionPart = 64;
constexpr long kMostValuePart = 1000;
constexpr long kMostExponentNumerator = 3;
constexpr long kMostExponentDenominator = 5;
constexpr long kMostNegativeWhole = 3;
constexpr long kMostNegativeBase = 10;
// The answer of two powers joined: a denominator and numerator up to these.
constexpr long kMostJoinedDenominator = 100;
constexpr long kMostJoinedNumerator = 1000;
constexpr int kTries = 200;

// The q-th root of n when it is a whole number, else 0.
long WholeRoot(long n, long q) {
  for (long r = 1;; ++r) {
    long p = 1;
    for (long i = 0; i < q; ++i) p *= r;
    if (p == n) return r;
    if (p > n) return 0;
  }
}

// True when a op b, of the values an/ad and bn/bd, is a fraction of parts
// within kMostJoinedNumerator and kMostJoinedDenominator.
bool SmallJoin(char op, long an, long ad, long bn, long bd) {
  long num = op == '+'   ? an * bd + bn * ad
             : op == '-' ? an * bd - bn * ad
             : op == '*' ? an * bn
                         : an * bd;
  long den = op == '+' || op == '-' || op == '*' ? ad * bd : ad * bn;
  const long g = std::gcd(num, den);
  if (g != 0) {
    num /= g;
    den /= g;
  }
  return den <= kMostJoinedDenominator && num <= kMostJoinedNumerator &&
         -num <= kMostJoinedNumerator;
}

// r^j, or 0 when it exceeds kMostValuePart.
long Raised(long r, long j) {
  long p = 1;
  for (long i = 0; i < j; ++i) {
    p *= r;
    if (p > kMostValuePart) return 0;
  }
  return p;
}

}  // namespace

std::unique_ptr<QuestionSource> RationalPowersSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<RationalPowersSource>(section);
}

RationalPowersSource::RationalPowersSource(const RecipeSection& section)
    : ops_(section.operators) {
  const auto add = [&](long num, long den) {
    // Fractional exponents j/q, j and q coprime, of either sign.
    for (long q = 2; q <= kMostExponentDenominator; ++q) {
      const long rn = WholeRoot(num, q);
      const long rd = WholeRoot(den, q);
      if (rn == 0 || rd == 0 || (rn == 1 && rd == 1)) continue;
      for (long j = 1; j <= kMostExponentNumerator; ++j) {
        if (std::gcd(j, q) != 1) continue;
        const long vn = Raised(rn, j);
        const long vd = Raised(rd, j);
        if (vn == 0 || vd == 0) continue;
        powers_.push_back({num, den, j, q, vn, vd});
        powers_.push_back({num, den, -j, q, vd, vn});
      }
    }
    // Negative whole exponents of bases up to 10 and of fractions.
    for (long j = 1; num <= kMostNegativeBase && j <= kMostNegativeWhole; ++j) {
      const long vn = Raised(num, j);
      const long vd = Raised(den, j);
      if (vn == 0 || vd == 0 || vn * vd > kMostValuePart) continue;
      powers_.push_back({num, den, -j, 1, vd, vn});
    }
  };
  for (long b = 2; b <= kMostBase; ++b) add(b, 1);
  wholes_ = static_cast<long>(powers_.size());
  for (long n = 1; n <= kMostFractionPart; ++n) {
    for (long d = 2; d <= kMostFractionPart; ++d) {
      if (n == d || std::gcd(n, d) != 1) continue;
      // Only fractions whose parts are both squares or both cubes.
      const bool squares = WholeRoot(n, 2) != 0 && WholeRoot(d, 2) != 0;
      const bool cubes = WholeRoot(n, 3) != 0 && WholeRoot(d, 3) != 0;
      if (squares || cubes) add(n, d);
    }
  }
}

const RationalPowersSource::Power& RationalPowersSource::DrawPower(
    RecipeRandom* random) const {
  const long count = static_cast<long>(powers_.size());
  // Two of three of whole bases, while there are both.
  if (wholes_ > 0 && wholes_ < count && random->Uniform(0, 2) == 2) {
    return powers_[random->Uniform(wholes_, count - 1)];
  }
  return powers_[random->Uniform(0, (wholes_ > 0 ? wholes_ : count) - 1)];
}

int RationalPowersSource::Write(const Power& p) {
  const int base = p.base_den == 1 ? QuestionBuilder::Whole(&tree_, p.base_num)
                                   : QuestionBuilder::Fraction(
                                         &tree_, p.base_num, p.base_den, false);
  const long j = p.exp_num < 0 ? -p.exp_num : p.exp_num;
  int exponent = p.exp_den == 1
                     ? QuestionBuilder::Whole(&tree_, j)
                     : QuestionBuilder::Fraction(&tree_, j, p.exp_den, false);
  if (p.exp_num < 0)
    exponent = QuestionBuilder::Negated(&tree_, exponent, false);
  return QuestionBuilder::Node(&tree_, NodeKind::kPower, base, exponent);
}

bool RationalPowersSource::Draw(RecipeRandom* random,
                                ComposedQuestion* question,
                                std::string* error) {
  for (int i = 0; Feasible() && i < kTries; ++i) {
    tree_.nodes.clear();
    const Power& a = DrawPower(random);
    // A third of the questions one power alone.
    if (ops_.empty() || random->Uniform(0, 2) == 0) {
      if (KindWriting::Finish(&tree_, Write(a), question)) return true;
      continue;
    }
    const Power& b = DrawPower(random);
    const char op = ops_[random->Uniform(0, ops_.size() - 1)];
    const bool same = a.value_num == b.value_num && a.value_den == b.value_den;
    if (same && (op == '-' || op == '/')) continue;
    if (!SmallJoin(op, a.value_num, a.value_den, b.value_num, b.value_den)) {
      continue;
    }
    const int left = Write(a);
    const int step = QuestionBuilder::Step(&tree_, op, left, Write(b));
    if (KindWriting::Finish(&tree_, step, question)) return true;
  }
  *error = "凑不出有理数值的分数指数幂或负指数幂";
  return false;
}

std::string RationalPowersSource::Check(const QuestionTree& tree,
                                        const RecipeSection& section) {
  static_cast<void>(section);
  int powers = 0;
  for (const QuestionNode& node : tree.nodes) {
    switch (node.kind) {
      case NodeKind::kNumber:
      case NodeKind::kFraction:
      case NodeKind::kNegate:
      case NodeKind::kBracket:
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
      case NodeKind::kDivide:
        break;
      case NodeKind::kPower: {
        const QuestionNode& exponent = tree.node(node.right);
        const bool negative =
            exponent.kind == NodeKind::kBracket &&
            tree.node(exponent.left).kind == NodeKind::kNegate;
        if (!negative && exponent.kind != NodeKind::kFraction) {
          return "幂的指数既不是分数也不是负数";
        }
        ++powers;
        break;
      }
      default:
        return "除了指数运算还有别的";
    }
  }
  return powers == 0 ? "没有幂" : "";
}
