#include "compose/kinds/radical_products.h"

#include <algorithm>

#include "compose/kinds/kind_writing.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

namespace {

constexpr long kMostCoefficient = 3;
// Coefficients, divided whole numbers and the roots of three-root
// questions go with radicands up to this.
constexpr long kSmallRadicands = 50;
constexpr long kMostDividend = 12;
constexpr int kTries = 200;

}  // namespace

std::unique_ptr<QuestionSource> RadicalProductsSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<RadicalProductsSource>(section);
}

RadicalProductsSource::RadicalProductsSource(const RecipeSection& section)
    : steps_{std::max(1L, static_cast<long>(section.steps.min)),
             std::min(2L, static_cast<long>(section.steps.max))} {
  for (const char op : section.operators) {
    times_ = times_ || op == '*';
    divide_ = divide_ || op == '/';
  }
  for (long n = std::max(2L, section.radicand.min); n <= section.radicand.max;
       ++n) {
    if (!KindWriting::IsSquare(n) &&
        KindWriting::SquareFreePart(n) <= KindWriting::kMostSimplestRadicand) {
      radicands_.push_back(n);
    }
  }
}

bool RadicalProductsSource::Feasible() {
  return (times_ || divide_) && steps_.min <= steps_.max &&
         radicands_.size() >= 2 && radicands_[1] <= kSmallRadicands;
}

long RadicalProductsSource::DrawRadicand(RecipeRandom* random,
                                         long most) const {
  const auto end = std::upper_bound(radicands_.begin(), radicands_.end(), most);
  if (end == radicands_.begin()) return 0;
  return radicands_[random->Uniform(0, end - radicands_.begin() - 1)];
}

bool RadicalProductsSource::TryShape(Shape shape, RecipeRandom* random,
                                     ComposedQuestion* question) {
  tree_.nodes.clear();
  int left = -1;
  switch (shape) {
    case Shape::kTimes: {
      const long a = DrawRadicand(random, kSmallRadicands);
      const long b = DrawRadicand(random, radicands_.back());
      // The product has a square factor to take out and leaves a small
      // root.
      const long part = KindWriting::SquareFreePart(a * b);
      if (part == a * b || part > KindWriting::kMostSimplestRadicand) {
        return false;
      }
      const long c = random->Uniform(1, kMostCoefficient);
      const long d =
          b <= kSmallRadicands ? random->Uniform(1, kMostCoefficient) : 1;
      const bool swap = random->Uniform(0, 1) == 1;
      const int first = KindWriting::Root(&tree_, c, a);
      const int second = KindWriting::Root(&tree_, d, b);
      left = QuestionBuilder::Step(&tree_, '*', swap ? second : first,
                                   swap ? first : second);
      break;
    }
    case Shape::kRootOverRoot: {
      const long a = DrawRadicand(random, radicands_.back());
      const long b = DrawRadicand(random, kSmallRadicands);
      const long part = KindWriting::SquareFreePart(a * b);
      if (a == b || part == a * b ||
          part > KindWriting::kMostSimplestRadicand) {
        return false;
      }
      const long c =
          a <= kSmallRadicands ? random->Uniform(1, kMostCoefficient) : 1;
      left = QuestionBuilder::Step(&tree_, '/', KindWriting::Root(&tree_, c, a),
                                   KindWriting::Root(&tree_, 1, b));
      break;
    }
    case Shape::kWholeOverRoot: {
      const long n = random->Uniform(1, kMostDividend);
      const long b = DrawRadicand(random, kSmallRadicands);
      left =
          QuestionBuilder::Step(&tree_, '/', QuestionBuilder::Whole(&tree_, n),
                                KindWriting::Root(&tree_, 1, b));
      break;
    }
    case Shape::kThreeRoots: {
      long r[3];
      for (long& n : r) n = DrawRadicand(random, kSmallRadicands);
      if (r[0] == r[1] || r[1] == r[2] || r[0] == r[2]) return false;
      char ops[2];
      for (char& op : ops) {
        op = !divide_                     ? '*'
             : !times_                    ? '/'
             : random->Uniform(0, 1) == 0 ? '*'
                                          : '/';
      }
      // The three fit together: what stays under the sign is small.
      if (KindWriting::SquareFreePart(r[0] * r[1] * r[2]) >
          KindWriting::kMostSimplestRadicand) {
        return false;
      }
      // sqrt(2) * sqrt(3) / sqrt(6) divides a value by itself.
      MixedValue first;
      MixedValue second;
      MixedValue step;
      first.SetRoot(r[0], 1, 1);
      second.SetRoot(r[1], 1, 1);
      step.SetJoin(ops[0], first, second);
      first.SetRoot(r[2], 1, 1);
      if (ops[1] == '/' && MixedValue::NearlyEqual(step, first)) return false;
      left = QuestionBuilder::Step(
          &tree_, ops[1],
          QuestionBuilder::Step(&tree_, ops[0],
                                KindWriting::Root(&tree_, 1, r[0]),
                                KindWriting::Root(&tree_, 1, r[1])),
          KindWriting::Root(&tree_, 1, r[2]));
      break;
    }
  }
  return KindWriting::Finish(&tree_, left, question);
}

bool RadicalProductsSource::Draw(RecipeRandom* random,
                                 ComposedQuestion* question,
                                 std::string* error) {
  if (Feasible()) {
    for (int i = 0; i < kTries; ++i) {
      Shape shape = Shape::kThreeRoots;
      if (random->Uniform(steps_.min, steps_.max) == 1) {
        const long pick = random->Uniform(times_ ? 0 : 1, divide_ ? 2 : 0);
        shape = pick == 0   ? Shape::kTimes
                : pick == 1 ? Shape::kRootOverRoot
                            : Shape::kWholeOverRoot;
      }
      if (TryShape(shape, random, question)) return true;
    }
  }
  *error = "被开方数的范围里凑不出二次根式的乘除";
  return false;
}

std::string RadicalProductsSource::Check(const QuestionTree& tree,
                                         const RecipeSection& section) {
  int roots = 0;
  int steps = 0;
  for (int i = 0; i < static_cast<int>(tree.nodes.size()); ++i) {
    const QuestionNode& node = tree.node(i);
    switch (node.kind) {
      case NodeKind::kNumber:
        break;
      case NodeKind::kMultiply:
      case NodeKind::kDivide:
        steps += node.juxtaposed ? 0 : 1;
        break;
      case NodeKind::kSqrt: {
        long radicand = 0;
        const std::string why =
            KindWriting::RootRefusal(tree, i, section.radicand, &radicand);
        if (!why.empty()) return why;
        ++roots;
        break;
      }
      default:
        return "除了二次根式的乘除还有别的";
    }
  }
  if (roots == 0) return "没有根式";
  if (steps < section.steps.min || steps > section.steps.max) {
    return "运算的步数不符";
  }
  return "";
}
