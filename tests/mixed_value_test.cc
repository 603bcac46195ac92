// The composer's values in machine words against ExactValue: random
// expressions over every operand a section may hold agree with GMP in their
// exact text and in every decision, and values that overflow the words or
// need more root terms than fit agree all the same.

#include "compose/mixed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "answers/exact_value.h"
#include "compose/operand_catalog.h"
#include "compose/word_root_sum.h"
#include "compose_oracle.h"

namespace {

// An expression: a leaf operand, or op applied to two subexpressions.
struct Expr {
  char op = 0;
  ComposedOperand operand;
  std::unique_ptr<Expr> left;
  std::unique_ptr<Expr> right;
};

std::unique_ptr<Expr> Leaf(OperandKind kind, long n) {
  auto e = std::make_unique<Expr>();
  e->operand = {kind, n};
  return e;
}

std::unique_ptr<Expr> Op(char op, std::unique_ptr<Expr> a,
                         std::unique_ptr<Expr> b) {
  auto e = std::make_unique<Expr>();
  e->op = op;
  e->left = std::move(a);
  e->right = std::move(b);
  return e;
}

// ((a op b) op c) op ... over the leaves, left to right.
std::unique_ptr<Expr> Chain(char op, OperandKind kind,
                            std::vector<long> leaves) {
  std::unique_ptr<Expr> e = Leaf(kind, leaves[0]);
  for (std::size_t i = 1; i < leaves.size(); ++i) {
    e = Op(op, std::move(e), Leaf(kind, leaves[i]));
  }
  return e;
}

std::string Text(const Expr& e) {
  if (e.op == 0) return e.operand.Text();
  return "(" + Text(*e.left) + " " + e.op + " " + Text(*e.right) + ")";
}

// The value of `e` with ExactValue alone: nullopt when it is inexact (or a
// divisor is zero, then *zero_divisor is set); as the answers part has it,
// an exactly zero factor or dividend makes an exact zero whatever stands
// beside it.
std::optional<ExactValue> ExactOf(const Expr& e, bool* zero_divisor) {
  if (e.op == 0) {
    const ComposedOperand& o = e.operand;
    switch (o.kind) {
      case OperandKind::kNumber:
        return ExactValue(mpq_class(o.n));
      case OperandKind::kSquare:
        return ExactValue(mpq_class(o.n * o.n));
      case OperandKind::kRoot:
        return ExactValue::Root(static_cast<std::uint32_t>(o.n));
      default:
        return compose_oracle::SpecialAngleValue(o.kind, o.n);
    }
  }
  std::optional<ExactValue> a = ExactOf(*e.left, zero_divisor);
  std::optional<ExactValue> b = ExactOf(*e.right, zero_divisor);
  // A divisor of exactly zero leaves no value, whatever the dividend.
  if (e.op == '/' && b && b->IsZero()) {
    *zero_divisor = true;
    return std::nullopt;
  }
  if (e.op == '*' && ((a && a->IsZero()) || (b && b->IsZero()))) {
    return ExactValue();
  }
  if (e.op == '/' && a && a->IsZero() && !(b && b->IsZero())) {
    return ExactValue();
  }
  if (!a || !b) return std::nullopt;
  switch (e.op) {
    case '+':
      a->Add(*b);
      break;
    case '-':
      a->Subtract(*b);
      break;
    case '*':
      a->MultiplyBy(*b);
      break;
    case '/':
      if (!a->DivideBy(*b)) {
        *zero_divisor = true;
        return std::nullopt;
      }
      break;
  }
  return a;
}

// The value of `e` with MixedValue, with the two sides of every + and *
// swapped when `swap`. False when a divisor is nearly zero.
bool MixedOf(const Expr& e, bool swap, MixedValue* value) {
  if (e.op == 0) {
    *value = MixedValue::Of(e.operand);
    return true;
  }
  MixedValue a, b;
  if (!MixedOf(*e.left, swap, &a) || !MixedOf(*e.right, swap, &b)) {
    return false;
  }
  if (e.op == '/' && b.NearlyZero()) return false;
  const bool commutes = e.op == '+' || e.op == '*';
  *value = swap && commutes ? MixedValue::Join(e.op, b, a)
                            : MixedValue::Join(e.op, a, b);
  return true;
}

std::optional<long> WholeOf(const ExactValue& v) {
  if (!v.IsInteger() || !v.rational().get_num().fits_slong_p()) {
    return std::nullopt;
  }
  return v.rational().get_num().get_si();
}

// Checks everything MixedValue says of `e` against ExactValue. False when
// `e` has no value (a divisor is zero, or an inexact one nearly so).
bool ExpectAgrees(const Expr& e) {
  bool zero_divisor = false;
  const std::optional<ExactValue> exact = ExactOf(e, &zero_divisor);
  MixedValue mixed;
  const bool valued = MixedOf(e, false, &mixed);
  if (zero_divisor || exact) {
    EXPECT_EQ(valued, !zero_divisor) << Text(e);
  }
  if (!valued || zero_divisor) return false;
  SCOPED_TRACE(Text(e));
  EXPECT_EQ(mixed.exact(), exact.has_value());
  if (!exact) {
    EXPECT_EQ(mixed.ExactText(), "");
    EXPECT_EQ(mixed.Whole(), std::nullopt);
    return true;
  }
  const std::string form = exact->ExactForm();
  EXPECT_EQ(mixed.ExactText(), form);
  std::string appended = "x";
  mixed.AppendExactText(&appended);
  EXPECT_EQ(appended, "x" + form);
  EXPECT_EQ(mixed.NearlyZero(), exact->IsZero());
  EXPECT_EQ(mixed.Whole(), WholeOf(*exact));
  EXPECT_EQ(mixed.NearlyOne(), exact->IsInteger() && exact->rational() == 1);
  EXPECT_EQ(mixed.WholeIn({-10, 10}), WholeOf(*exact) &&
                                          *WholeOf(*exact) >= -10 &&
                                          *WholeOf(*exact) <= 10);
  // The same value reached the other way round is equal to it.
  MixedValue swapped;
  EXPECT_TRUE(MixedOf(e, true, &swapped));
  EXPECT_TRUE(MixedValue::NearlyEqual(mixed, swapped));
  EXPECT_EQ(swapped.ExactText(), mixed.ExactText());
  return true;
}

// Random operands as sections hold them: numbers (mostly small, some up to
// 10000), squares of 1..20, roots of 0..400 and angles, now and then one
// whose value is not exact.
class RandomExpressions {
 public:
  explicit RandomExpressions(std::uint64_t seed) : random_(seed) {}

  std::unique_ptr<Expr> Make(int operands) {
    if (operands == 1) return Leaf();
    const int left = Pick(1, operands - 1);
    const char op = "+-*/"[Pick(0, 3)];
    return Op(op, Make(left), Make(operands - left));
  }

  int Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }

 private:
  std::unique_ptr<Expr> Leaf() {
    static constexpr long kAngles[] = {0, 30, 45, 60, 90};
    switch (Pick(0, 9)) {
      case 0:
        return ::Leaf(OperandKind::kNumber, Pick(0, 10000));
      case 1:
      case 2:
        return ::Leaf(OperandKind::kNumber, Pick(0, 12));
      case 3:
        return ::Leaf(OperandKind::kSquare, Pick(1, 20));
      case 4:
      case 5:
      case 6:
        return ::Leaf(OperandKind::kRoot, Pick(0, 400));
      case 7: {
        const OperandKind kind =
            Pick(0, 1) == 0 ? OperandKind::kSin : OperandKind::kCos;
        return ::Leaf(kind, kAngles[Pick(0, 4)]);
      }
      case 8:
        return ::Leaf(OperandKind::kTan, kAngles[Pick(0, 3)]);
    }
    // An angle off the table: its value is known only as a decimal.
    return ::Leaf(OperandKind::kSin, Pick(1, 89));
  }

  std::mt19937_64 random_;
};

TEST(MixedValueTest, RandomExpressionsAgreeWithExactValue) {
  RandomExpressions random(20261222);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    checked += ExpectAgrees(*random.Make(random.Pick(1, 5)));
    if (HasFailure()) break;
  }
  // Zero divisors are rare: nearly every expression had a value to check.
  EXPECT_GT(checked, 18000);
}

TEST(MixedValueTest, EqualityOfDifferentValuesAgreesWithExactValue) {
  RandomExpressions random(7);
  for (int i = 0; i < 5000; ++i) {
    // Small expressions meet equal values now and then.
    const std::unique_ptr<Expr> a = random.Make(random.Pick(1, 2));
    const std::unique_ptr<Expr> b = random.Make(random.Pick(1, 2));
    bool zero_divisor = false;
    const std::optional<ExactValue> x = ExactOf(*a, &zero_divisor);
    const std::optional<ExactValue> y = ExactOf(*b, &zero_divisor);
    MixedValue m, n;
    if (!x || !y || !MixedOf(*a, false, &m) || !MixedOf(*b, false, &n)) {
      continue;
    }
    ExactValue difference = x->Clone();
    difference.Subtract(*y);
    EXPECT_EQ(MixedValue::NearlyEqual(m, n), difference.IsZero())
        << Text(*a) << " against " << Text(*b);
  }
}

// Values beyond the words: products and quotients past 2^63, more root
// terms than fit, divisors that need rationalising, and what is built on
// them afterwards.
TEST(MixedValueTest, ValuesBeyondTheWordsStayExact) {
  auto big = [] {
    return Chain('*', OperandKind::kNumber, {10000, 9999, 9998, 9997, 9996});
  };
  auto roots = [](std::vector<long> radicands) {
    return Chain('+', OperandKind::kRoot, std::move(radicands));
  };
  std::vector<std::unique_ptr<Expr>> cases;
  cases.push_back(big());
  cases.push_back(Op('-', big(), big()));  // back to zero from beyond
  cases.push_back(
      Op('/', big(), Chain('*', OperandKind::kNumber, {9999, 9998})));
  cases.push_back(
      Chain('/', OperandKind::kNumber, {1, 9973, 9967, 9949, 9941, 9931}));
  cases.push_back(Op('*',
                     Chain('/', OperandKind::kNumber, {1, 9973, 9967, 9949}),
                     Chain('*', OperandKind::kNumber, {9973, 9967, 9949})));
  cases.push_back(roots({2, 3, 5, 7, 11}));
  cases.push_back(Op('-', roots({2, 3, 5, 7, 11}), roots({2, 3, 5, 7})));
  cases.push_back(Op('*', roots({2, 3, 5}), roots({7, 11})));
  cases.push_back(Op('*', roots({2, 3, 5}), roots({2, 3, 5})));
  cases.push_back(Chain('*', OperandKind::kRoot, {399, 398, 397, 391, 389}));
  // A radicand past 2^64: the product of eight primes near 400.
  cases.push_back(
      Chain('*', OperandKind::kRoot, {397, 389, 383, 379, 373, 367, 359, 353}));
  cases.push_back(
      Op('/', Leaf(OperandKind::kNumber, 1),
         Op('+', Leaf(OperandKind::kNumber, 1), Leaf(OperandKind::kRoot, 2))));
  cases.push_back(Op('/', roots({2, 3}), roots({5, 7})));
  cases.push_back(Op('/', Leaf(OperandKind::kRoot, 6), roots({2, 3, 5})));
  cases.push_back(Op('+', Op('*', big(), Leaf(OperandKind::kRoot, 3)),
                     Leaf(OperandKind::kSin, 17)));  // then inexact
  for (const auto& e : cases) EXPECT_TRUE(ExpectAgrees(*e));
}

// A value held beyond the words still writes the exact form of its value,
// and of no other: a quotient, a difference and a root whose products went
// past 2^63 on the way.
TEST(MixedValueTest, ValuesBeyondTheWordsAreTheirWords) {
  auto big = [] {
    return Chain('*', OperandKind::kNumber, {10000, 9999, 9998, 9997, 9996});
  };
  WordRootSum sqrt3;
  ASSERT_TRUE(WordRootSum::Root(3, 1, 1, &sqrt3));
  WordRootSum three_sqrt3;
  ASSERT_TRUE(WordRootSum::Root(27, 1, 1, &three_sqrt3));
  struct Case {
    std::unique_ptr<Expr> e;
    WordRootSum right;
    WordRootSum wrong;
  };
  std::vector<Case> cases;
  cases.push_back(
      {Op('/', big(), Chain('*', OperandKind::kNumber, {9999, 9998})),
       WordRootSum::Rational(999'300'120'000, 1),
       WordRootSum::Rational(999'300'120'001, 1)});
  cases.push_back({Op('-', big(), big()), WordRootSum::Rational(0, 1),
                   WordRootSum::Rational(1, 1)});
  cases.push_back({Op('/', Op('*', big(), Leaf(OperandKind::kRoot, 3)), big()),
                   sqrt3, three_sqrt3});
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(*c.e));
    MixedValue value;
    ASSERT_TRUE(MixedOf(*c.e, false, &value));
    std::string right;
    c.right.AppendExactForm(&right);
    std::string wrong;
    c.wrong.AppendExactForm(&wrong);
    EXPECT_EQ(value.ExactText(), right);
    EXPECT_NE(value.ExactText(), wrong);
  }
}

// An inexact value compared with an exact one: the exact side's
// approximation, whether it is held in words or not, is the value's. (The
// values are small: a value near another within 1e-9 of its size counts as
// equal to it.)
TEST(MixedValueTest, InexactValuesMeetExactOnes) {
  const MixedValue angle = MixedValue::Of({OperandKind::kSin, 17});
  auto join = [](char op, const MixedValue& a, const MixedValue& b) {
    return MixedValue::Join(op, a, b);
  };
  auto root = [](long n) { return MixedValue::Of({OperandKind::kRoot, n}); };
  auto sum = [&](std::vector<long> radicands) {
    MixedValue value = root(radicands[0]);
    for (std::size_t i = 1; i < radicands.size(); ++i) {
      value = join('+', value, root(radicands[i]));
    }
    return value;
  };
  std::vector<MixedValue> exact;
  exact.push_back(root(2));
  exact.push_back(join('/', MixedValue::Whole(7), MixedValue::Whole(2)));
  exact.push_back(join('+', MixedValue::Whole(-1), root(3)));
  exact.push_back(sum({2, 3, 5, 7, 11}));  // more root terms than words hold
  for (const MixedValue& value : exact) {
    SCOPED_TRACE(value.ExactText());
    ASSERT_TRUE(value.exact());
    const MixedValue plus = join('+', value, angle);
    ASSERT_FALSE(plus.exact());
    EXPECT_FALSE(MixedValue::NearlyEqual(plus, value));
    EXPECT_TRUE(MixedValue::NearlyEqual(join('-', plus, angle), value));
    EXPECT_TRUE(MixedValue::NearlyEqual(value, join('-', plus, angle)));
    EXPECT_TRUE(join('-', join('-', plus, value), angle).NearlyZero());
    EXPECT_EQ(join('/', join('*', value, angle), angle).ExactText(), "");
    EXPECT_TRUE(MixedValue::NearlyEqual(
        join('/', join('*', value, angle), angle), value));
    EXPECT_TRUE(join('/', join('*', value, angle), join('*', angle, value))
                    .NearlyOne());
  }
}

TEST(MixedValueTest, LargeRadicandsAreSimplified) {
  for (long n : {1000L, 1024L, 4096L, 999999L, 998001L, 720720L}) {
    EXPECT_TRUE(ExpectAgrees(*Leaf(OperandKind::kRoot, n))) << n;
    EXPECT_TRUE(ExpectAgrees(
        *Op('*', Leaf(OperandKind::kRoot, n), Leaf(OperandKind::kRoot, n - 1))))
        << n;
  }
}

WordRootSum Root(std::uint32_t radicand, std::int64_t p = 1,
                 std::int64_t q = 1) {
  WordRootSum root;
  EXPECT_TRUE(WordRootSum::Root(radicand, p, q, &root));
  return root;
}

std::string Form(const WordRootSum& v) {
  std::string text = "[";
  v.AppendExactForm(&text);
  return text;
}

TEST(WordRootSumTest, WritesTheExactForm) {
  auto sum = [](const WordRootSum& a, const WordRootSum& b) {
    WordRootSum s;
    EXPECT_TRUE(WordRootSum::Add(a, b, false, &s));
    return s;
  };
  const struct {
    WordRootSum value;
    const char* text;
  } cases[] = {
      {WordRootSum(), "[0"},
      {WordRootSum::Rational(-14, 4), "[-7/2"},
      {sum(WordRootSum::Rational(43, 1), Root(42)), "[43 + √42"},
      {sum(WordRootSum::Rational(-1, 1), Root(3, 1, 2)), "[-1 + √3/2"},
      {Root(12, 1, 3), "[2√3/3"},
      {sum(WordRootSum::Rational(1, 2), Root(3, -45)), "[1/2 - 45√3"},
      {sum(Root(5, -1), Root(2, -3, 7)), "[-3√2/7 - √5"},
      {WordRootSum::Rational(std::numeric_limits<std::int64_t>::min() + 1, 1),
       "[-9223372036854775807"},
      {sum(WordRootSum::Rational(1, 2), Root(2, -3, 2)), "[1/2 - 3√2/2"},
      {Root(6), "[√6"},
      {Root(3, -1), "[-√3"},
      {sum(WordRootSum::Rational(-3, 1), Root(3, 3)), "[-3 + 3√3"},
      {sum(sum(sum(WordRootSum::Rational(5, 1), Root(2)), Root(3, -1)),
           Root(6, 7, 9)),
       "[5 + √2 - √3 + 7√6/9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Form(c.value), c.text);
    EXPECT_EQ("[" + c.value.ToExact().ExactForm(), c.text);
  }
}

// The longest text a value in words has: every term negative, with
// numerators and denominators of 19 digits and radicands of 20, written as
// GMP writes it and within the room promised.
TEST(WordRootSumTest, WritesTheLongestForm) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::uint32_t primes[] = {4294967291u, 4294967279u, 4294967231u};
  WordRootSum value = WordRootSum::Rational(-kMax, kMax - 1);
  const std::pair<int, int> pairs[] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& [i, j] : pairs) {
    WordRootSum product, next;
    ASSERT_TRUE(WordRootSum::Multiply(Root(primes[i], -kMax, kMax - 1),
                                      Root(primes[j]), &product));
    ASSERT_TRUE(WordRootSum::Add(value, product, false, &next));
    value = next;
  }
  WordRootSum longest;
  ASSERT_TRUE(WordRootSum::Add(value, Root(primes[0], -kMax, kMax - 1), false,
                               &longest));
  ASSERT_EQ(longest.root_count(), WordRootSum::kRoots);
  const std::string form = Form(longest).substr(1);
  EXPECT_EQ(form, longest.ToExact().ExactForm());
  EXPECT_GT(form.size(), 280u);
  EXPECT_LE(form.size(), static_cast<std::size_t>(WordRootSum::kMaxFormBytes));
  char room[WordRootSum::kMaxFormBytes];
  EXPECT_EQ(std::string(room, longest.WriteExactForm(room)), form);
}

// The approximation of values in words against GMP's exact values, within
// the rounding of a few long double steps.
TEST(WordRootSumTest, ApproximatesItsValue) {
  WordRootSum sum, value;
  ASSERT_TRUE(WordRootSum::Add(WordRootSum::Rational(-7, 3), Root(12, 5, 7),
                               false, &sum));
  ASSERT_TRUE(WordRootSum::Add(sum, Root(5, -1, 9), false, &value));
  const long double expected =
      -7.0L / 3 + 10.0L / 7 * std::sqrt(3.0L) - std::sqrt(5.0L) / 9;
  EXPECT_NEAR(static_cast<double>(value.Approximation()),
              static_cast<double>(expected), 1e-15);
  EXPECT_EQ(WordRootSum().Approximation(), 0);
  EXPECT_EQ(WordRootSum::Rational(-9, 4).Approximation(), -2.25L);
}

TEST(WordRootSumTest, ReportsWhatDoesNotFit) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const WordRootSum big = WordRootSum::Rational(kMax, 1);
  const WordRootSum tiny = WordRootSum::Rational(1, kMax);
  WordRootSum five_roots = Root(2);
  WordRootSum result;
  EXPECT_FALSE(WordRootSum::Add(big, big, false, &result));
  EXPECT_TRUE(WordRootSum::Add(big, big, true, &result));
  EXPECT_TRUE(result.IsZero());
  EXPECT_FALSE(
      WordRootSum::Multiply(big, WordRootSum::Rational(2, 1), &result));
  EXPECT_FALSE(
      WordRootSum::Multiply(tiny, WordRootSum::Rational(1, 3), &result));
  EXPECT_TRUE(WordRootSum::Multiply(big, tiny, &result));
  EXPECT_EQ(Form(result), "[1");
  for (std::uint32_t r : {3u, 5u, 7u}) {
    WordRootSum next;
    ASSERT_TRUE(WordRootSum::Add(five_roots, Root(r), false, &next));
    five_roots = next;
  }
  EXPECT_EQ(five_roots.root_count(), WordRootSum::kRoots);
  EXPECT_FALSE(WordRootSum::Add(five_roots, Root(11), false, &result));
  // (√2 + √3 + √5)(√7 + √11) has six root terms.
  WordRootSum three, two;
  ASSERT_TRUE(WordRootSum::Add(Root(2), Root(3), false, &two) &&
              WordRootSum::Add(two, Root(5), false, &three) &&
              WordRootSum::Add(Root(7), Root(11), false, &two));
  EXPECT_FALSE(WordRootSum::Multiply(three, two, &result));
  EXPECT_TRUE(WordRootSum::Multiply(three, three, &result));
  EXPECT_EQ(Form(result), "[10 + 2√6 + 2√10 + 2√15");
  // Radicands multiply past 2^64: three primes below 2^32.
  WordRootSum product;
  ASSERT_TRUE(
      WordRootSum::Multiply(Root(4294967291u), Root(4294967279u), &product));
  EXPECT_FALSE(WordRootSum::Multiply(product, Root(4294967231u), &result));
  // Only a single term divides in words.
  WordRootSum binomial;
  ASSERT_TRUE(
      WordRootSum::Add(WordRootSum::Rational(1, 1), Root(2), false, &binomial));
  EXPECT_FALSE(WordRootSum::Divide(Root(3), binomial, &result));
  EXPECT_FALSE(WordRootSum::Divide(Root(3), WordRootSum(), &result));
  ASSERT_TRUE(WordRootSum::Divide(Root(6), Root(8, -3, 2), &result));
  EXPECT_EQ(Form(result), "[-√3/3");
}

}  // namespace
