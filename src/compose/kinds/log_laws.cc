#include "compose/kinds/log_laws.h"

#include <numeric>

#include "compose/kinds/kind_writing.h"
#include "compose/question_builder.h"

namespace {

constexpr long kMostArgument = 1000;
constexpr int kTries = 200;
// The bases of the laws of sums and multiples with whole arguments.
constexpr long kProductBases[] = {10, 6, 12, 15};
// The bases of the law of differences and of the change of base.
constexpr long kPrimeBases[] = {2, 3, 5};

// True when n is a power b^k, k >= 0, of `base`.
bool PowerOf(long n, long base) {
  while (n % base == 0) n /= base;
  return n == 1;
}

// b^k, or 0 beyond kMostArgument.
long Raised(long b, long k) {
  long p = 1;
  for (long i = 0; i < k; ++i) {
    p *= b;
    if (p > kMostArgument) return 0;
  }
  return p;
}

}  // namespace

std::unique_ptr<QuestionSource> LogLawsSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<LogLawsSource>(section);
}

LogLawsSource::LogLawsSource(const RecipeSection& section)
    : ops_(section.operators) {
  const auto log = [](long base, long num, long den = 1) {
    return Log{base, num, den, 0, 1};
  };
  for (const long base : kProductBases) {
    for (long m = 1; m <= 3; ++m) {
      const long power = Raised(base, m);
      if (power == 0) continue;
      // lg(2) + lg(5): arguments that multiply to a power of the base.
      for (long a = 2; a * a <= power; ++a) {
        if (power % a != 0 || PowerOf(a, base)) continue;
        const long b = power / a;
        if (PowerOf(b, base) || a == b) continue;
        laws_.push_back({1, log(base, a), '+', log(base, b)});
        laws_.push_back({1, log(base, b), '+', log(base, a)});
      }
      // 2 * lg(5) + lg(4): a multiple, the product still a power.
      for (long k = 2; k <= 3; ++k) {
        for (long a = 2; a <= 30; ++a) {
          const long ak = Raised(a, k);
          if (ak == 0 || power % ak != 0 || PowerOf(a, base)) continue;
          const long b = power / ak;
          if (b < 2 || PowerOf(b, base)) continue;
          laws_.push_back({k, log(base, a), '+', log(base, b)});
        }
      }
    }
  }
  // log(2,24) - log(2,3) and lg(500) - lg(5): a quotient that is a power.
  for (const long base : {2L, 3L, 5L, 10L}) {
    for (long b = 2; b <= 9; ++b) {
      if (PowerOf(b, base)) continue;
      for (long m = 1; m <= 3; ++m) {
        const long p = Raised(base, m);
        if (p == 0 || b * p > kMostArgument / (base == 10 ? 1 : 5)) continue;
        laws_.push_back({1, log(base, b * p), '-', log(base, b)});
      }
    }
  }
  // log(2,9) * log(3,8): the change of base.
  for (const long r : kPrimeBases) {
    for (const long s : kPrimeBases) {
      if (r == s) continue;
      for (long i = 1; i <= 2; ++i) {
        for (long j = 1; j <= 3; ++j) {
          for (long l = 1; l <= 3; ++l) {
            const long ri = Raised(r, i);
            const long sj = Raised(s, j);
            const long rl = Raised(r, l);
            if (ri == 0 || sj > 125 || rl > 125 || ri == rl) continue;
            laws_.push_back({1, log(ri, sj), '*', log(s, rl)});
          }
        }
      }
    }
  }
  // log(4,8) = 3/2, lg(frac(1,100)) = -2: logarithms of powers of a root
  // of their base.
  for (const long r : {2L, 3L, 5L, 10L}) {
    for (long m = 1; m <= (r == 10 ? 1 : 3); ++m) {
      const long base = Raised(r, m);
      for (long n = -3; n <= 6; ++n) {
        const long power = Raised(r, n < 0 ? -n : n);
        if (n == 0 || n == m || power == 0 || (r == 10 && n > 4)) continue;
        const long g = std::gcd(n < 0 ? -n : n, m);
        simple_.push_back(n > 0 ? Log{base, power, 1, n / g, m / g}
                                : Log{base, 1, power, n / g, m / g});
      }
    }
  }
}

int LogLawsSource::Write(const Log& log) {
  const int argument =
      log.den == 1 ? QuestionBuilder::Whole(&tree_, log.num)
                   : QuestionBuilder::Fraction(&tree_, log.num, log.den, false);
  if (log.base == 10) {
    return QuestionBuilder::Node(&tree_, NodeKind::kLg, argument);
  }
  return QuestionBuilder::Node(&tree_, NodeKind::kLog,
                               QuestionBuilder::Whole(&tree_, log.base),
                               argument);
}

int LogLawsSource::Write(const Law& law) {
  int first = Write(law.first);
  if (law.coefficient != 1) {
    first = QuestionBuilder::Step(
        &tree_, '*', QuestionBuilder::Whole(&tree_, law.coefficient), first);
  }
  return QuestionBuilder::Step(&tree_, law.op, first, Write(law.second));
}

bool LogLawsSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                         std::string* error) {
  for (int i = 0; Feasible() && i < kTries; ++i) {
    tree_.nodes.clear();
    const long shape = random->Uniform(0, 4);
    int left = -1;
    if (shape <= 2 || ops_.empty()) {
      left = Write(laws_[random->Uniform(0, laws_.size() - 1)]);
    } else if (shape == 3) {
      left = Write(simple_[random->Uniform(0, simple_.size() - 1)]);
    } else {
      const Log& a = simple_[random->Uniform(0, simple_.size() - 1)];
      const Log& b = simple_[random->Uniform(0, simple_.size() - 1)];
      const char op = ops_[random->Uniform(0, ops_.size() - 1)];
      const bool same =
          a.value_num == b.value_num && a.value_den == b.value_den;
      if (same && (op == '-' || op == '/')) continue;
      const int first = Write(a);
      left = QuestionBuilder::Step(&tree_, op, first, Write(b));
    }
    if (KindWriting::Finish(&tree_, left, question)) return true;
  }
  *error = "凑不出有理数值的对数运算";
  return false;
}

std::string LogLawsSource::Check(const QuestionTree& tree,
                                 const RecipeSection& section) {
  static_cast<void>(section);
  int logs = 0;
  // Children come before their parents: an argument other than a number
  // or fraction is refused before its logarithm is reached.
  for (const QuestionNode& node : tree.nodes) {
    switch (node.kind) {
      case NodeKind::kNumber:
      case NodeKind::kFraction:
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kMultiply:
      case NodeKind::kDivide:
        break;
      case NodeKind::kLog:
      case NodeKind::kLg: {
        const int argument =
            node.kind == NodeKind::kLg ? node.left : node.right;
        if (QuestionReader::WriteNode(tree, argument) == "1") return "真数是 1";
        if (node.kind == NodeKind::kLog &&
            QuestionReader::WriteNode(tree, node.left) ==
                QuestionReader::WriteNode(tree, argument)) {
          return "真数等于底数";
        }
        ++logs;
        break;
      }
      default:
        return "除了对数运算还有别的";
    }
  }
  return logs == 0 ? "没有对数" : "";
}
