#include "compose/kinds/easy_by_law.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "compose/question_builder.h"

namespace {

// Tries of one draw.
constexpr int kDrawTries = 400;
// Answers range over this without a result range.
constexpr IntRange kResults{0, 100000};

// The pairs of factors a pupil knows make 100 or 1000.
struct FactorPair {
  long first;
  long second;
};
constexpr FactorPair kRoundPairs[] = {
    {25, 4}, {125, 8}, {25, 40}, {250, 4}, {50, 20}};

bool PowerOfTen(long n) {
  if (n < 10) return false;
  while (n % 10 == 0) n /= 10;
  return n == 1;
}

// A number of `lo`..`hi` that is no multiple of ten, so that it is not
// round already. REQUIRES: the range holds one.
long Unround(RecipeRandom* random, long lo, long hi) {
  for (;;) {
    const long n = random->Uniform(lo, hi);
    if (n % 10 != 0) return n;
  }
}

// The whole number at `index` (through no bracket), if it is one.
std::optional<long> WholeAt(const QuestionTree& tree, int index) {
  if (index < 0) return std::nullopt;
  const QuestionNode& node = tree.node(index);
  const std::string& digits = node.digits[0];
  if (node.kind != NodeKind::kNumber || digits.empty() || digits.size() > 9 ||
      digits.find('.') != std::string::npos) {
    return std::nullopt;
  }
  long n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

bool IsSum(const QuestionNode& node) {
  return node.kind == NodeKind::kAdd || node.kind == NodeKind::kSubtract;
}

bool IsProduct(const QuestionNode& node) {
  return node.kind == NodeKind::kMultiply && !node.juxtaposed;
}

// 25 * 37 * 4: (a * b) * c with two of the factors making 100 or 1000,
// not the first two.
bool PairProductLaw(const QuestionTree& tree, const QuestionNode& root) {
  if (!IsProduct(root) || !IsProduct(tree.node(root.left))) return false;
  const auto a = WholeAt(tree, tree.node(root.left).left);
  const auto b = WholeAt(tree, tree.node(root.left).right);
  const auto c = WholeAt(tree, root.right);
  if (!a || !b || !c) return false;
  const auto round = [](long p) { return p == 100 || p == 1000; };
  // The pair standing first needs no law.
  return !round(*a * *b) && (round(*a * *c) || round(*b * *c));
}

// 38 * 45 + 38 * 55: a common factor, the others' sum or difference a
// positive multiple of ten.
bool CommonFactorLaw(const QuestionTree& tree, const QuestionNode& root) {
  if (!IsSum(root)) return false;
  const QuestionNode& left = tree.node(root.left);
  const QuestionNode& right = tree.node(root.right);
  if (!IsProduct(left) || !IsProduct(right)) return false;
  const std::optional<long> first[] = {WholeAt(tree, left.left),
                                       WholeAt(tree, left.right)};
  const std::optional<long> second[] = {WholeAt(tree, right.left),
                                        WholeAt(tree, right.right)};
  const bool add = root.kind == NodeKind::kAdd;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (!first[i] || !second[j] || !first[1 - i] || !second[1 - j] ||
          *first[i] != *second[j]) {
        continue;
      }
      const long rest =
          add ? *first[1 - i] + *second[1 - j] : *first[1 - i] - *second[1 - j];
      if (rest > 0 && rest % 10 == 0) return true;
    }
  }
  return false;
}

// a * 99 + a, a + a * 999, a * 101 - a.
bool NinetyNineLaw(const QuestionTree& tree, const QuestionNode& root) {
  if (!IsSum(root)) return false;
  const bool add = root.kind == NodeKind::kAdd;
  int product = root.left;
  int alone = root.right;
  if (add && !IsProduct(tree.node(product))) std::swap(product, alone);
  if (!IsProduct(tree.node(product))) return false;
  const auto a = WholeAt(tree, alone);
  const auto p = WholeAt(tree, tree.node(product).left);
  const auto q = WholeAt(tree, tree.node(product).right);
  if (!a || !p || !q) return false;
  for (const auto& [same, other] : {std::pair(*p, *q), std::pair(*q, *p)}) {
    if (same == *a && PowerOfTen(add ? other + 1 : other - 1)) return true;
  }
  return false;
}

// a * (100 + k), (1000 - k) * a, k below a tenth of the round number.
bool HundredPlusKLaw(const QuestionTree& tree, const QuestionNode& root) {
  if (!IsProduct(root)) return false;
  for (const auto& [alone, group] :
       {std::pair(root.left, root.right), std::pair(root.right, root.left)}) {
    if (!WholeAt(tree, alone) || tree.node(group).kind != NodeKind::kBracket) {
      continue;
    }
    const QuestionNode& sum = tree.node(tree.node(group).left);
    if (!IsSum(sum)) continue;
    const auto r = WholeAt(tree, sum.left);
    const auto k = WholeAt(tree, sum.right);
    if (r && k && *r >= 100 && PowerOfTen(*r) && *k >= 1 && *k < *r / 10) {
      return true;
    }
  }
  return false;
}

// a ± b ± c with two of the numbers, taken with their signs, making whole
// hundreds.
bool RoundingSumLaw(const QuestionTree& tree, const QuestionNode& root) {
  if (!IsSum(root) || !IsSum(tree.node(root.left))) return false;
  const QuestionNode& inner = tree.node(root.left);
  const auto a = WholeAt(tree, inner.left);
  const auto b = WholeAt(tree, inner.right);
  const auto c = WholeAt(tree, root.right);
  if (!a || !b || !c) return false;
  const long sb = inner.kind == NodeKind::kAdd ? *b : -*b;
  const long sc = root.kind == NodeKind::kAdd ? *c : -*c;
  for (const long pair : {*a + sb, *a + sc, sb + sc, -sb - sc}) {
    if (pair > 0 && pair % 100 == 0) return true;
  }
  return false;
}

// The value of the whole-number tree at `index`; nullopt when a step is
// below 0 or not whole.
std::optional<long> ValueAt(const QuestionTree& tree, int index) {
  const QuestionNode& node = tree.node(index);
  if (node.kind == NodeKind::kBracket) return ValueAt(tree, node.left);
  if (node.kind == NodeKind::kNumber) return WholeAt(tree, index);
  if (node.left < 0 || node.right < 0) return std::nullopt;
  const auto a = ValueAt(tree, node.left);
  const auto b = ValueAt(tree, node.right);
  if (!a || !b || *a > 1000000 || *b > 1000000) return std::nullopt;
  switch (node.kind) {
    case NodeKind::kAdd:
      return *a + *b;
    case NodeKind::kSubtract:
      if (*a < *b) return std::nullopt;
      return *a - *b;
    case NodeKind::kMultiply:
      return *a * *b;
    case NodeKind::kDivide:
      if (*b == 0 || *a % *b != 0) return std::nullopt;
      return *a / *b;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::unique_ptr<QuestionSource> EasyByLawSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<EasyByLawSource>(section);
}

EasyByLawSource::EasyByLawSource(const RecipeSection& section)
    : results_(section.result.value_or(kResults)), order_(kFirstOrder) {
  results_.min = std::max(results_.min, 0L);
}

void EasyByLawSource::Restart(int questions) {
  static_cast<void>(questions);
  draws_ = 0;
}

bool EasyByLawSource::PairProduct(RecipeRandom* random, long* value) {
  const FactorPair& pair =
      kRoundPairs[random->Uniform(0, std::size(kRoundPairs) - 1)];
  const long other = Unround(random, 11, 99);
  long p = pair.first;
  long q = pair.second;
  if (random->Uniform(0, 1) == 1) std::swap(p, q);
  // The pair first and last (25 * 37 * 4) or last (37 * 25 * 4); never
  // first (25 * 4 * 37 needs no law).
  long factors[3] = {p, other, q};
  if (random->Uniform(0, 1) == 1) {
    factors[0] = other;
    factors[1] = p;
  }
  // The other factor may make a round pair of its own, and stand first.
  const long first_pair = factors[0] * factors[1];
  if (first_pair == 100 || first_pair == 1000) return false;
  QuestionTree* tree = &tree_;
  QuestionBuilder::AskFor(
      tree, QuestionBuilder::Step(
                tree, '*',
                QuestionBuilder::Step(tree, '*',
                                      QuestionBuilder::Whole(tree, factors[0]),
                                      QuestionBuilder::Whole(tree, factors[1])),
                QuestionBuilder::Whole(tree, factors[2])));
  *value = p * q * other;
  return true;
}

void EasyByLawSource::CommonFactor(RecipeRandom* random, long* value) {
  const long a = Unround(random, 11, 99);
  const bool add = random->Uniform(0, 1) == 0;
  // The round number the other two factors make: mostly 100, 1000 only
  // as a sum (1023 * 73 - 23 * 73 is no textbook's).
  const long pick = random->Uniform(0, add ? 5 : 4);
  const long round = pick < 3   ? 100
                     : pick < 5 ? 10 * random->Uniform(2, 9)
                                : 1000;
  long b = 0;
  long c = 0;
  if (add) {
    b = Unround(random, 2, round - 2);
    c = round - b;
  } else {
    c = Unround(random, 2, std::min(round / 2, 99L));
    b = round + c;
  }
  QuestionTree* tree = &tree_;
  const auto product = [&](long common, long factor) {
    return random->Uniform(0, 1) == 0
               ? QuestionBuilder::Step(tree, '*',
                                       QuestionBuilder::Whole(tree, common),
                                       QuestionBuilder::Whole(tree, factor))
               : QuestionBuilder::Step(tree, '*',
                                       QuestionBuilder::Whole(tree, factor),
                                       QuestionBuilder::Whole(tree, common));
  };
  const int left = product(a, b);
  const int right = product(a, c);
  QuestionBuilder::AskFor(
      tree, QuestionBuilder::Step(tree, add ? '+' : '-', left, right));
  *value = a * round;
}

void EasyByLawSource::NinetyNine(RecipeRandom* random, long* value) {
  const long a = Unround(random, 12, 99);
  const bool add = random->Uniform(0, 1) == 0;
  const long round = random->Uniform(0, 2) < 2 ? 100 : 1000;
  const long near = add ? round - 1 : round + 1;
  QuestionTree* tree = &tree_;
  const int product =
      random->Uniform(0, 1) == 0
          ? QuestionBuilder::Step(tree, '*', QuestionBuilder::Whole(tree, a),
                                  QuestionBuilder::Whole(tree, near))
          : QuestionBuilder::Step(tree, '*', QuestionBuilder::Whole(tree, near),
                                  QuestionBuilder::Whole(tree, a));
  const int alone = QuestionBuilder::Whole(tree, a);
  // A sum may put the lone a first; a difference takes it away.
  const bool alone_first = add && random->Uniform(0, 1) == 0;
  QuestionBuilder::AskFor(tree,
                          QuestionBuilder::Step(tree, add ? '+' : '-',
                                                alone_first ? alone : product,
                                                alone_first ? product : alone));
  *value = a * round;
}

void EasyByLawSource::HundredPlusK(RecipeRandom* random, long* value) {
  const long a = Unround(random, 12, 99);
  const bool thousand = random->Uniform(0, 2) == 0;
  const long round = thousand ? 1000 : 100;
  const long k = thousand ? Unround(random, 1, 99) : random->Uniform(1, 9);
  const bool add = random->Uniform(0, 1) == 0;
  QuestionTree* tree = &tree_;
  const int group = QuestionBuilder::Node(
      tree, NodeKind::kBracket,
      QuestionBuilder::Step(tree, add ? '+' : '-',
                            QuestionBuilder::Whole(tree, round),
                            QuestionBuilder::Whole(tree, k)));
  const int alone = QuestionBuilder::Whole(tree, a);
  const bool alone_first = random->Uniform(0, 1) == 0;
  QuestionBuilder::AskFor(
      tree, QuestionBuilder::Step(tree, '*', alone_first ? alone : group,
                                  alone_first ? group : alone));
  *value = a * (add ? round + k : round - k);
}

bool EasyByLawSource::RoundingSum(RecipeRandom* random, long* value) {
  const long hundreds = 100 * random->Uniform(1, 9);
  // x and y make the hundreds: x + y, or x - y for the last shape.
  const int shape = static_cast<int>(random->Uniform(0, 4));
  long x = 0;
  long y = 0;
  if (shape == 4) {
    y = Unround(random, 11, 99);
    x = hundreds + y;
  } else {
    x = Unround(random, 11, hundreds - 11);
    y = hundreds - x;
    if (y % 10 == 0) return false;
  }
  const long z = Unround(random, 11, 999);
  if (z == x || z == y) return false;
  long a = 0;
  long b = 0;
  long c = 0;
  char first = '+';
  char second = '+';
  switch (shape) {
    case 0:  // 367 + 245 + 133
      a = x, b = z, c = y;
      break;
    case 1:  // 245 + 367 + 133
      a = z, b = x, c = y;
      break;
    case 2:  // 560 - 87 - 13: z the round number's neighbour above
      a = hundreds + random->Uniform(1, 999 - hundreds);
      b = x, c = y;
      first = second = '-';
      break;
    case 3:  // 367 - 245 + 133, 245 below 367
      if (z >= x) return false;
      a = x, b = z, c = y;
      first = '-';
      break;
    default:  // 467 + 238 - 67
      a = x, b = z, c = y;
      second = '-';
      break;
  }
  const long inner = first == '+' ? a + b : a - b;
  *value = second == '+' ? inner + c : inner - c;
  if (inner < 0 || *value < 0) return false;
  QuestionTree* tree = &tree_;
  QuestionBuilder::AskFor(
      tree,
      QuestionBuilder::Step(
          tree, second,
          QuestionBuilder::Step(tree, first, QuestionBuilder::Whole(tree, a),
                                QuestionBuilder::Whole(tree, b)),
          QuestionBuilder::Whole(tree, c)));
  return true;
}

bool EasyByLawSource::TryLaw(Law law, RecipeRandom* random, long* value) {
  tree_.nodes.clear();
  switch (law) {
    case Law::kPairProduct:
      return PairProduct(random, value);
    case Law::kCommonFactor:
      CommonFactor(random, value);
      return true;
    case Law::kNinetyNine:
      NinetyNine(random, value);
      return true;
    case Law::kHundredPlusK:
      HundredPlusK(random, value);
      return true;
    case Law::kRoundingSum:
      return RoundingSum(random, value);
  }
  return false;
}

bool EasyByLawSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                           std::string* error) {
  if (draws_ == 0) {
    // A new run: the laws take turns in an order of its own.
    order_ = kFirstOrder;
    for (int i = kLaws - 1; i > 0; --i) {
      std::swap(order_[i], order_[random->Uniform(0, i)]);
    }
  }
  const Law law = order_[draws_ % kLaws];
  ++draws_;
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    long value = 0;
    if (!TryLaw(law, random, &value) || value < results_.min ||
        value > results_.max) {
      continue;
    }
    QuestionReader::WriteInto(tree_, &question->text);
    question->answer.clear();
    question->whole = true;
    question->number = value;
    return true;
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool EasyByLawSource::Feasible() {
  // Every law must be able to meet the result range.
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  const long draws = draws_;
  draws_ = 0;
  bool feasible = true;
  for (int i = 0; i < kLaws && feasible; ++i) {
    feasible = Draw(&random, &question, &error);
  }
  draws_ = draws;
  return feasible;
}

std::string EasyByLawSource::Check(const QuestionTree& tree,
                                   const RecipeSection& section) {
  static_cast<void>(section);
  if (tree.form != QuestionForm::kResult || tree.left < 0) {
    return "不是简便运算的形式";
  }
  const QuestionNode& root = tree.node(tree.left);
  if (!PairProductLaw(tree, root) && !CommonFactorLaw(tree, root) &&
      !NinetyNineLaw(tree, root) && !HundredPlusKLaw(tree, root) &&
      !RoundingSumLaw(tree, root)) {
    return "没有能使计算简便的运算定律";
  }
  if (!ValueAt(tree, tree.left)) return "有一步不是非负整数";
  return "";
}
