// Holds the exact evaluator against an independent evaluation: random
// questions of all three levels from the seeded generators, each evaluated a
// second time here, by its own small parser, in 1024-bit floating point with
// the angles in radians. The printed decimal, the kind of answer and the value
// of the printed exact form must agree with it, and the evaluator's fast
// paths must agree with its unbounded arithmetic.
//
// Floating point alone cannot tell a value that is exactly half-way between
// two decimals from one a whisker off. Such near-ties are settled here by an
// exact rational evaluation when every operand is rational (whole numbers,
// squares, roots of perfect squares, sin 30°, sin 90°, cos 60°, cos 90°,
// tan 45°); the few others are counted as unchecked, never as passed.

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cctype>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answer_evaluator.h"
#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/senior_generator.h"

namespace {

constexpr mpfr_prec_t kPrecision = 1024;
constexpr long kCloseBits = 700;  // |x| < 2^-700 counts as zero

// An MPFR number of kPrecision bits that frees itself.
struct Real {
  Real() { mpfr_init2(v, kPrecision); }
  ~Real() { mpfr_clear(v); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_t v;
};

bool IsClose(const mpfr_t a, const mpfr_t b) {
  Real d;
  mpfr_sub(d.v, a, b, MPFR_RNDN);
  return mpfr_zero_p(d.v) || mpfr_get_exp(d.v) < -kCloseBits;
}

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end =
        blank == std::string_view::npos ? text.size() : blank;
    tokens.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

unsigned Digits(const std::string& text, std::size_t from) {
  unsigned value = 0;
  for (std::size_t i = from;
       i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

// One operand: its value in `out`, its rational value when it has one here,
// and false when it has no value at all (a tangent of a right angle).
bool OperandValue(const std::string& token, mpfr_t out,
                  std::optional<mpq_class>* rational) {
  rational->reset();
  if (token.starts_with("sqrt(")) {
    const unsigned n = Digits(token, 5);
    mpfr_sqrt_ui(out, n, MPFR_RNDN);
    const unsigned root = mpz_class(sqrt(mpz_class(n))).get_ui();
    if (root * root == n) *rational = mpq_class(root);
    return true;
  }
  if (token.ends_with("^2")) {
    const unsigned n = Digits(token, 0);
    mpfr_set_ui(out, n * n, MPFR_RNDN);
    *rational = mpq_class(n * n);
    return true;
  }
  const std::string name = token.substr(0, 3);
  if (name == "sin" || name == "cos" || name == "tan") {
    const unsigned angle = Digits(token, 4);
    Real radians;
    mpfr_const_pi(radians.v, MPFR_RNDN);
    mpfr_mul_ui(radians.v, radians.v, angle, MPFR_RNDN);
    mpfr_div_ui(radians.v, radians.v, 180, MPFR_RNDN);
    if (name == "sin") mpfr_sin(out, radians.v, MPFR_RNDN);
    if (name == "cos") mpfr_cos(out, radians.v, MPFR_RNDN);
    if (name == "tan") mpfr_tan(out, radians.v, MPFR_RNDN);
    if (mpfr_get_exp(out) > kCloseBits) return false;  // tan of a right angle
    if ((name == "sin" && angle == 30) || (name == "cos" && angle == 60)) {
      *rational = mpq_class(1, 2);
    }
    if ((name == "sin" && angle == 90) || (name == "tan" && angle == 45)) {
      *rational = mpq_class(1);
    }
    if ((name == "cos" && angle == 90) || (name != "cos" && angle == 0)) {
      *rational = mpq_class(0);
    }
    if (name == "cos" && angle == 0) *rational = mpq_class(1);
    return true;
  }
  const unsigned n = Digits(token, 0);
  mpfr_set_ui(out, n, MPFR_RNDN);
  *rational = mpq_class(n);
  return true;
}

// The reference value of a question: undefined, or its value in `value`
// and, when every operand is rational, its exact rational value.
struct Reference {
  bool undefined = false;
  bool needs_decimal = false;  // a term not exactly zero has another angle
  Real value;
  std::optional<mpq_class> rational;
};

// One operand or bracket of a question, evaluated.
struct Item {
  std::string op;  // the operator before it: "+" for the first
  Real value;
  std::optional<mpq_class> rational;
  bool other_angle = false;  // holds an angle whose values are not exact
  bool zero = false;         // exactly zero
};

bool IsOtherAngleToken(const std::string& token) {
  const std::string name = token.substr(0, 3);
  if (name != "sin" && name != "cos" && name != "tan") return false;
  // The multiples of 15° have exact values.
  return Digits(token, 4) % 15 != 0;
}

bool IsNearZero(const mpfr_t x) {
  return mpfr_zero_p(x) || mpfr_get_exp(x) < -kCloseBits;
}

// Sums the products of `items` with * and / first, into *out; false on a
// division by zero. A term with an exactly zero factor adds nothing exact
// and needs no decimal.
bool EvaluateItems(std::deque<Item>& items, Item* out) {
  Real sum, term;
  mpq_class exact_sum = 0, exact_term = 0;
  bool all_rational = true, term_negative = false, term_zero = false,
       term_other = false, other = false;
  mpfr_set_zero(sum.v, 1);
  const auto end_term = [&] {
    (term_negative ? mpfr_sub : mpfr_add)(sum.v, sum.v, term.v, MPFR_RNDN);
    if (all_rational) exact_sum += term_negative ? -exact_term : exact_term;
    other = other || (term_other && !term_zero);
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    all_rational = all_rational && item.rational.has_value();
    if (item.op == "*" || item.op == "/") {
      if (item.op == "/" && IsNearZero(item.value.v)) return false;
      (item.op == "*" ? mpfr_mul : mpfr_div)(term.v, term.v, item.value.v,
                                             MPFR_RNDN);
      if (all_rational) {
        exact_term = item.op == "*" ? mpq_class(exact_term * *item.rational)
                                    : mpq_class(exact_term / *item.rational);
      }
    } else {
      if (i != 0) end_term();
      term_negative = item.op == "-";
      term_zero = false;
      term_other = false;
      mpfr_set(term.v, item.value.v, MPFR_RNDN);
      if (item.rational) exact_term = *item.rational;
    }
    term_zero = term_zero || item.zero;
    term_other = term_other || item.other_angle;
  }
  end_term();
  mpfr_set(out->value.v, sum.v, MPFR_RNDN);
  out->rational.reset();
  if (all_rational) out->rational = exact_sum;
  out->other_angle = other;
  out->zero = !other && IsNearZero(sum.v);
  return true;
}

// Counts the brackets a token opens (+) or closes (-) beyond its own.
int BracketBalance(const std::string& token) {
  int balance = 0;
  for (const char c : token) balance += c == '(' ? 1 : c == ')' ? -1 : 0;
  return balance;
}

void Evaluate(const std::string& question, Reference* ref) {
  std::string_view text = question;
  text.remove_suffix(4);  // " = ?"
  const std::vector<std::string> tokens = Split(text);
  std::deque<Item> items, inner;
  bool in_bracket = false;
  std::string bracket_op;
  for (std::size_t i = 0; i < tokens.size(); i += 2) {
    std::string token = tokens[i];
    const int balance = BracketBalance(token);
    const bool opens = balance > 0, closes = balance < 0;
    if (opens) token.erase(0, 1);
    if (closes) token.pop_back();
    std::deque<Item>& target = in_bracket || opens ? inner : items;
    Item& item = target.emplace_back();
    item.op = i == 0 || opens ? "+" : tokens[i - 1];
    if (opens) bracket_op = i == 0 ? "+" : tokens[i - 1];
    if (!OperandValue(token, item.value.v, &item.rational)) {
      ref->undefined = true;
      return;
    }
    item.zero = item.rational && *item.rational == 0;
    item.other_angle = IsOtherAngleToken(token);
    in_bracket = (in_bracket || opens) && !closes;
    if (closes) {
      Item& bracket = items.emplace_back();
      bracket.op = bracket_op;
      if (!EvaluateItems(inner, &bracket)) {
        ref->undefined = true;
        return;
      }
    }
  }
  Item whole;
  if (!EvaluateItems(items, &whole)) {
    ref->undefined = true;
    return;
  }
  mpfr_set(ref->value.v, whole.value.v, MPFR_RNDN);
  ref->rational = whole.rational;
  ref->needs_decimal = whole.other_angle;
}

// "-12.34" for -1234.
std::string Decimal(const mpz_class& hundredths) {
  const mpz_class magnitude = abs(hundredths);
  std::string cents = mpz_class(magnitude % 100).get_str();
  if (cents.size() == 1) cents.insert(0, 1, '0');
  // Appended piece by piece: GCC 12 at -O3 mistakes a literal followed by
  // `+ temporary` for an overlapping copy (-Wrestrict).
  std::string decimal = hundredths < 0 ? "-" : "";
  decimal += mpz_class(magnitude / 100).get_str();
  decimal += '.';
  decimal += cents;
  return decimal;
}

// The value of an exact form such as "-1 + √3/2" or "2√3/3".
void ExactFormValue(const std::string& form, mpfr_t out) {
  mpfr_set_zero(out, 1);
  std::string rest = form;
  bool negative = false;
  if (rest.starts_with("-")) {
    negative = true;
    rest.erase(0, 1);
  }
  const std::string root_sign = "√";
  for (;;) {
    const std::size_t plus = rest.find(" + ");
    const std::size_t minus = rest.find(" - ");
    const std::size_t end = std::min(plus, minus);
    const std::string term = rest.substr(0, end);
    Real value, part;
    mpfr_set_ui(value.v, 1, MPFR_RNDN);
    const std::size_t root = term.find(root_sign);
    const std::size_t slash = term.find('/');
    const std::string numerator = term.substr(0, std::min(root, slash));
    if (!numerator.empty()) {
      mpfr_set_str(value.v, numerator.c_str(), 10, MPFR_RNDN);
    }
    if (root != std::string::npos) {
      const std::size_t from = root + root_sign.size();
      mpfr_set_str(part.v, term.substr(from, slash - from).c_str(), 10,
                   MPFR_RNDN);
      mpfr_sqrt(part.v, part.v, MPFR_RNDN);
      mpfr_mul(value.v, value.v, part.v, MPFR_RNDN);
    }
    if (slash != std::string::npos) {
      mpfr_set_str(part.v, term.substr(slash + 1).c_str(), 10, MPFR_RNDN);
      mpfr_div(value.v, value.v, part.v, MPFR_RNDN);
    }
    (negative ? mpfr_sub : mpfr_add)(out, out, value.v, MPFR_RNDN);
    if (end == std::string::npos) return;
    negative = end == minus;
    rest.erase(0, end + 3);
  }
}

struct Tally {
  int checked = 0;
  int exact_ties = 0;  // checked, through the exact rational value
  int unchecked_ties = 0;
};

// Checks one question's answer against the reference; counts it.
void CheckQuestion(const std::string& question, Tally& tally) {
  SCOPED_TRACE(question);
  const Answer evaluated = AnswerEvaluator::Evaluate(question);
  const std::string& answer = evaluated.text;
  Reference ref;
  Evaluate(question, &ref);
  if (ref.undefined) {
    EXPECT_EQ(answer, "无意义");
    ++tally.checked;
    return;
  }
  ASSERT_NE(answer, "无意义");
  ASSERT_NE(answer, "无法计算");

  Real scaled, nearest, half_way;
  mpfr_mul_ui(scaled.v, ref.value.v, 100, MPFR_RNDN);
  mpfr_round(nearest.v, scaled.v);  // half-way cases away from zero
  mpfr_floor(half_way.v, scaled.v);
  mpfr_add_d(half_way.v, half_way.v, 0.5, MPFR_RNDN);
  mpz_class expected;
  if (IsClose(scaled.v, half_way.v)) {
    if (!ref.rational) {
      ++tally.unchecked_ties;
      return;
    }
    ++tally.exact_ties;
    const mpq_class x = *ref.rational * 100;
    const mpq_class shifted = x >= 0 ? mpq_class(x + mpq_class(1, 2))
                                     : mpq_class(-x + mpq_class(1, 2));
    mpz_fdiv_q(expected.get_mpz_t(), shifted.get_num_mpz_t(),
               shifted.get_den_mpz_t());
    if (x < 0) expected = -expected;
  } else {
    mpfr_get_z(expected.get_mpz_t(), nearest.v, MPFR_RNDN);
  }
  const bool is_whole = IsClose(scaled.v, nearest.v);
  ++tally.checked;

  EXPECT_EQ(answer.starts_with("≈ "), ref.needs_decimal);
  if (answer.starts_with("≈ ")) {
    EXPECT_EQ(answer.substr(4), Decimal(expected));
    return;
  }
  const std::size_t equals = answer.find(" = ");
  const std::size_t about = answer.find(" ≈ ");
  const std::size_t split = std::min(equals, about);
  Real form_value;
  if (split == std::string::npos) {
    // A whole number: exactly the value.
    EXPECT_TRUE(IsClose(scaled.v, nearest.v));
    EXPECT_EQ(mpz_class(answer) * 100, expected);
    mpfr_set_str(form_value.v, answer.c_str(), 10, MPFR_RNDN);
  } else {
    const std::size_t marker = split == equals ? 3 : 5;
    EXPECT_EQ(answer.substr(split + marker), Decimal(expected));
    EXPECT_EQ(split == equals, is_whole);
    ExactFormValue(answer.substr(0, split), form_value.v);
  }
  EXPECT_TRUE(IsClose(form_value.v, ref.value.v))
      << "exact form " << answer.substr(0, split);
}

template <typename Generator>
Tally CheckLevel(std::uint32_t first_seed, int papers) {
  Tally tally;
  for (int paper = 0; paper < papers; ++paper) {
    Generator generator(first_seed + static_cast<std::uint32_t>(paper));
    for (const std::string& question : generator.GenerateQuestions(30, "t")) {
      CheckQuestion(question, tally);
      if (testing::Test::HasFatalFailure()) return tally;
    }
  }
  return tally;
}

void ExpectFewUnchecked(const Tally& tally) {
  std::printf("checked %d questions (%d ties among them), %d ties unchecked\n",
              tally.checked, tally.exact_ties, tally.unchecked_ties);
  EXPECT_GT(tally.checked, 0);
  EXPECT_LE(tally.unchecked_ties * 100, tally.checked);
}

TEST(AnswerPropertyTest, PrimaryQuestionsAgreeWithIndependentEvaluation) {
  ExpectFewUnchecked(CheckLevel<PrimaryGenerator>(1000, 300));
}

TEST(AnswerPropertyTest, JuniorQuestionsAgreeWithIndependentEvaluation) {
  ExpectFewUnchecked(CheckLevel<JuniorGenerator>(2000, 300));
}

TEST(AnswerPropertyTest, SeniorQuestionsAgreeWithIndependentEvaluation) {
  ExpectFewUnchecked(CheckLevel<SeniorGenerator>(3000, 300));
}

// Random questions of the composed notation from a seed: every operand kind
// to the ends of its range, the zero operands, the special and (when
// `other_angles`) other angles, and one bracket in about half of them.
class NotationQuestions {
 public:
  NotationQuestions(std::uint32_t seed, bool other_angles)
      : rng_(seed), other_angles_(other_angles) {}

  // A result-form question, with " = ?".
  std::string Next() {
    const unsigned count = Pick(1, 5);
    const bool bracket = count >= 2 && Pick(0, 1) == 1;
    const unsigned open = bracket ? Pick(0, count - 2) : count;
    const unsigned close = bracket ? Pick(open + 1, count - 1) : count;
    static const char* const kOperators[] = {" + ", " - ", " * ", " / "};
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
      if (i != 0) text += kOperators[Pick(0, 3)];
      if (i == open) text += '(';
      text += NextOperand();
      if (i == close) text += ')';
    }
    return text + " = ?";
  }

  unsigned Pick(unsigned low, unsigned high) {
    return std::uniform_int_distribution<unsigned>(low, high)(rng_);
  }

 private:
  unsigned Number() {
    static const unsigned kEnds[] = {0, 1,  2,  3,   4,    5,
                                     8, 10, 12, 100, 9999, 10000};
    const unsigned way = Pick(0, 2);
    if (way == 0) return kEnds[Pick(0, std::size(kEnds) - 1)];
    return way == 1 ? Pick(0, 20) : Pick(0, 10000);
  }

  std::string NextOperand() {
    const unsigned kind = Pick(0, 9);
    if (kind <= 3) return std::to_string(Number());
    if (kind == 4) return std::to_string(Pick(1, 20)) + "^2";
    if (kind <= 6) return "sqrt(" + std::to_string(Number()) + ")";
    static const char* const kNames[] = {"sin(", "cos(", "tan("};
    static const unsigned kSpecial[] = {0, 30, 45, 60, 90};
    const unsigned angle =
        other_angles_ && Pick(0, 1) == 1 ? Pick(0, 90) : kSpecial[Pick(0, 4)];
    return kNames[Pick(0, 2)] + std::to_string(angle) + "°)";
  }

  std::mt19937 rng_;
  bool other_angles_;
};

TEST(AnswerPropertyTest, ComposedNotationAgreesWithIndependentEvaluation) {
  for (const bool other_angles : {false, true}) {
    SCOPED_TRACE(other_angles ? "with other angles" : "special angles only");
    NotationQuestions questions(other_angles ? 4000 : 5000, other_angles);
    Tally tally;
    for (int i = 0; i < 20000 && !testing::Test::HasFatalFailure(); ++i) {
      CheckQuestion(questions.Next(), tally);
    }
    ExpectFewUnchecked(tally);
  }
}

// The text of `question` with its operand at `offset` (a whole number of
// `length` bytes) replaced by `replacement`.
std::string Replaced(const std::string& question, std::size_t offset,
                     std::size_t length, const std::string& replacement) {
  return question.substr(0, offset) + replacement +
         question.substr(offset + length);
}

// True when the reference gives `question` the whole value `result`.
bool HasValue(const std::string& question, const mpz_class& result) {
  Reference ref;
  Evaluate(question, &ref);
  return !ref.undefined && ref.rational && *ref.rational == result;
}

// Turns whole-valued questions without other angles into the unknown form by
// boxing one plain number: the number must come back as the answer, unless
// a second value fits as well, and then the answer is "无法计算".
TEST(AnswerPropertyTest, TheBoxGetsBackTheNumberItReplaced) {
  NotationQuestions questions(6000, false);
  int unique = 0, several = 0;
  for (int i = 0; i < 20000 && !testing::Test::HasFatalFailure(); ++i) {
    const std::string question = questions.Next();
    Reference ref;
    Evaluate(question, &ref);
    if (ref.undefined || !ref.rational || ref.rational->get_den() != 1) {
      continue;
    }
    // The first operand that is a plain number: at the start of the text,
    // after a blank or after a bracket that opens there.
    const auto starts_operand = [&](std::size_t at) {
      const std::size_t start = at > 0 && question[at - 1] == '(' ? at - 1 : at;
      return start == 0 || question[start - 1] == ' ';
    };
    std::size_t offset = 0;
    while (offset < question.size() &&
           !(std::isdigit(static_cast<unsigned char>(question[offset])) &&
             starts_operand(offset))) {
      ++offset;
    }
    std::size_t length = 0;
    while (std::isdigit(static_cast<unsigned char>(question[offset + length])))
      ++length;
    if (offset == question.size() || question[offset + length] == '^') {
      continue;
    }
    const unsigned number = Digits(question, offset);
    const mpz_class result = ref.rational->get_num();
    std::string boxed = Replaced(question, offset, length, "□");
    boxed.replace(boxed.size() - 1, 1, result.get_str());
    SCOPED_TRACE(boxed);
    const Answer answer = AnswerEvaluator::Evaluate(boxed);
    const bool another_fits =
        HasValue(Replaced(question, offset, length, std::to_string(number + 1)),
                 result) ||
        HasValue(Replaced(question, offset, length, std::to_string(number + 2)),
                 result);
    if (another_fits) {
      ++several;
      EXPECT_EQ(answer.text, "无法计算");
    } else {
      ++unique;
      EXPECT_EQ(answer.text, std::to_string(number));
    }
  }
  std::printf("%d boxes with one value, %d with several\n", unique, several);
  EXPECT_GT(unique, 1000);
  EXPECT_GT(several, 10);
}

TEST(AnswerPropertyTest, RemaindersAgreeWithWholeNumberDivision) {
  NotationQuestions draw(7000, false);
  for (int i = 0; i < 5000; ++i) {
    const unsigned dividend = draw.Pick(0, 10000);
    const unsigned divisor =
        draw.Pick(0, 3) == 0 ? draw.Pick(1, 12) : draw.Pick(1, 10000);
    const std::string question =
        std::to_string(dividend) + " / " + std::to_string(divisor) + " = ?……?";
    EXPECT_EQ(AnswerEvaluator::AnswerText(question),
              std::to_string(dividend / divisor) + "……" +
                  std::to_string(dividend % divisor))
        << question;
  }
}

}  // namespace
