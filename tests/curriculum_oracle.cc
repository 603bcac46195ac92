#include "curriculum_oracle.h"

#include <gmpxx.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "oracle/answer_check.h"
#include "oracle/facts.h"

// Returns the reason `check` gives, if it gives one.
#define ORACLE_REQUIRE(check)                     \
  do {                                            \
    std::string oracle_why_ = (check);            \
    if (!oracle_why_.empty()) return oracle_why_; \
  } while (0)

namespace curriculum_oracle {
namespace {

using oracle::BracketFact;
using oracle::Form;
using oracle::Node;
using oracle::NodeType;
using oracle::OperandFact;
using oracle::OperandKind;
using oracle::Outcome;
using oracle::QuestionFacts;
using oracle::StepFact;
using oracle::Surd;

std::string Need(bool ok, std::string why) { return ok ? "" : std::move(why); }

// The operators as the rows name them: "+-*/", shown "+−×÷".
std::string Shown(std::string_view signs) {
  std::string shown;
  for (char c : signs) {
    shown += c == '-' ? "−" : c == '*' ? "×" : c == '/' ? "÷" : "+";
  }
  return shown;
}

char SignOf(NodeType type) {
  switch (type) {
    case NodeType::kAdd:
      return '+';
    case NodeType::kSubtract:
      return '-';
    case NodeType::kMultiply:
      return '*';
    default:
      return '/';
  }
}

// The operations written with an operator, coefficients left out.
std::vector<const StepFact*> Written(const QuestionFacts& f) {
  std::vector<const StepFact*> steps;
  for (const StepFact& step : f.steps()) {
    if (!step.juxtaposed) steps.push_back(&step);
  }
  return steps;
}

bool HasOperation(const QuestionFacts& f, std::string_view signs) {
  for (const StepFact* step : Written(f)) {
    if (signs.find(SignOf(step->op)) != std::string_view::npos) return true;
  }
  return false;
}

std::string OnlyOperations(const QuestionFacts& f, std::string_view signs) {
  for (const StepFact* step : Written(f)) {
    if (signs.find(SignOf(step->op)) == std::string_view::npos) {
      return "an operation " + Shown(std::string(1, SignOf(step->op))) +
             " where only " + Shown(signs) + " belong";
    }
  }
  return "";
}

std::string StepsBetween(const QuestionFacts& f, int lo, int hi) {
  const int n = f.StepCount();
  return Need(n >= lo && n <= hi,
              std::to_string(n) + " operations, not " + std::to_string(lo) +
                  (lo == hi ? "" : "–" + std::to_string(hi)));
}

std::string Result(const QuestionFacts& f) {
  return Need(f.form() == Form::kResult, "not a question asking a result");
}

// `what`'s value is rational and within [lo, hi] (hi unbounded if unset).
std::string Within(const std::string& what, const Outcome& value,
                   const mpq_class& lo, std::optional<mpq_class> hi,
                   bool whole = false) {
  const std::optional<mpq_class> r = value.AsRational();
  if (!r) return what + " is not rational";
  if (whole && r->get_den() != 1) {
    return what + " = " + r->get_str() + " is not whole";
  }
  if (!hi && *r < lo) {
    return what + " = " + r->get_str() + " is below " + lo.get_str();
  }
  if (*r < lo || (hi && *r > *hi)) {
    return what + " = " + r->get_str() + " is not in " + lo.get_str() + "–" +
           hi->get_str();
  }
  return "";
}

std::string WholeIn(const std::string& what, const OperandFact& o, long lo,
                    long hi) {
  if (o.kind != OperandKind::kWhole) return what + " is not a whole number";
  return Within(what, o.value, lo, hi, true);
}

mpq_class RationalOf(const Outcome& o) {
  const std::optional<mpq_class> r = o.AsRational();
  return r ? *r : mpq_class(0);
}

std::string Answer(const QuestionFacts& f, const mpq_class& lo,
                   std::optional<mpq_class> hi, bool whole = false) {
  return Within("the answer", f.answer().value, lo, hi, whole);
}

std::string RationalAnswer(const QuestionFacts& f) {
  return Need(f.answer().value.AsRational().has_value(),
              "the answer " + f.SimplestAnswer() + " is not rational");
}

// Every operand and every written operation's value whole, in [lo, hi].
std::string EveryValueWhole(const QuestionFacts& f, long lo,
                            std::optional<long> hi) {
  std::optional<mpq_class> top;
  if (hi) top = mpq_class(*hi);
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Within("an operand", o.value, lo, top, true));
  }
  for (const StepFact* step : Written(f)) {
    ORACLE_REQUIRE(Within("a value on the way", step->result, lo, top, true));
  }
  return "";
}

// A result question of one written operation of `signs` between two
// operands, with no bracket.
std::string OneOperation(const QuestionFacts& f, std::string_view signs) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 1, 1));
  ORACLE_REQUIRE(OnlyOperations(f, signs));
  ORACLE_REQUIRE(Need(f.operands().size() == 2, "not two operands"));
  return Need(f.brackets().empty(), "a bracket");
}

char OnlyOp(const QuestionFacts& f) { return SignOf(Written(f)[0]->op); }

bool AnyKind(const QuestionFacts& f, std::initializer_list<NodeType> types) {
  for (NodeType t : types) {
    if (!f.Nodes(t).empty()) return true;
  }
  return false;
}

std::string OperandKinds(const QuestionFacts& f,
                         std::initializer_list<OperandKind> kinds) {
  for (const OperandFact& o : f.operands()) {
    bool allowed = false;
    for (OperandKind k : kinds) allowed = allowed || o.kind == k;
    if (!allowed) return "an operand of a kind the unit does not have";
  }
  return "";
}

// A decimal or whole number >= 0 with at most `places` places.
std::string Decimal(const std::string& what, const OperandFact& o, int places) {
  if ((o.kind != OperandKind::kWhole && o.kind != OperandKind::kDecimal) ||
      o.negative) {
    return what + " is not a decimal >= 0";
  }
  return Need(o.places <= places,
              what + " has more than " + std::to_string(places) + " places");
}

bool LowestTerms(const Node* n) {
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), n->numerator.get_mpz_t(), n->denominator.get_mpz_t());
  return g == 1;
}

// Every fraction and mixed number written in lowest terms, numerator >= 1,
// denominator in [lo, hi]; mixed numbers proper.
std::string Fractions(const QuestionFacts& f, long lo, long hi) {
  for (NodeType t : {NodeType::kFraction, NodeType::kMixed}) {
    for (const Node* n : f.Nodes(t)) {
      if (n->numerator < 1 || !LowestTerms(n)) {
        return "a fraction not in lowest terms";
      }
      if (n->denominator < lo || n->denominator > hi) {
        return "a denominator " + n->denominator.get_str() + " not in " +
               std::to_string(lo) + "–" + std::to_string(hi);
      }
      if (t == NodeType::kMixed &&
          (n->numerator >= n->denominator || n->whole < 1)) {
        return "a mixed number that is not proper";
      }
    }
  }
  return "";
}

bool IsFractionKind(const OperandFact& o) {
  return o.kind == OperandKind::kFraction || o.kind == OperandKind::kMixed;
}

std::optional<mpz_class> WholeLiteral(const Node* n) {
  if (n->type != NodeType::kNumber || n->places != 0) return std::nullopt;
  return n->number.get_num();
}

bool IsPowerOfTen(const mpz_class& v) {
  if (v < 10) return false;
  mpz_class p = 1;
  while (p < v) p *= 10;
  return p == v;
}

bool Round(const mpz_class& v, long unit) {
  return v > 0 && mpz_divisible_ui_p(v.get_mpz_t(), unit) != 0;
}

mpz_class SquareFreePart(const mpz_class& n) {
  Surd root;
  if (!Surd::SquareRoot(mpq_class(n), &root) || root.IsZero()) return 0;
  return root.terms().begin()->first;
}

// The radicand of each sqrt: a whole number in [lo, hi], not a perfect
// square when `not_square`.
std::string WholeRadicands(const QuestionFacts& f, long lo, long hi,
                           bool not_square) {
  for (const Node* n : f.Nodes(NodeType::kSqrt)) {
    ORACLE_REQUIRE(Within("a radicand", f.ValueOf(n->first.get()), lo,
                          mpq_class(hi), true));
    const mpz_class r = RationalOf(f.ValueOf(n->first.get())).get_num();
    if (not_square && mpz_perfect_square_p(r.get_mpz_t())) {
      return "a radicand " + r.get_str() + " that is a perfect square";
    }
  }
  return "";
}

std::string SomeTrig(const QuestionFacts& f) {
  return Need(AnyKind(f, {NodeType::kSin, NodeType::kCos, NodeType::kTan}),
              "no sine, cosine or tangent");
}

std::vector<const Node*> Trigs(const QuestionFacts& f) {
  std::vector<const Node*> all;
  for (NodeType t : {NodeType::kSin, NodeType::kCos, NodeType::kTan}) {
    for (const Node* n : f.Nodes(t)) all.push_back(n);
  }
  return all;
}

// -- The rows, in the order of the curriculum ----------------------------

std::string AddSubWithin10(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 0, 10));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 0, 10));
  return Answer(f, 0, mpq_class(10), true);
}

std::string CarryAddWithin20(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 2, 9));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 2, 9));
  return Answer(f, 11, mpq_class(18), true);
}

std::string NoCarryWithin20(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 11, 19));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 1, 9));
  const StepFact& step = f.steps()[0];
  return Need(!step.carry && !step.borrow, "a carry or borrow");
}

std::string BorrowWithin20(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "-"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 11, 18));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 2, 9));
  const mpz_class a = RationalOf(f.operands()[0].value).get_num();
  const mpz_class b = RationalOf(f.operands()[1].value).get_num();
  return Need(a % 10 < b, "the ones of a not smaller than b: no borrow");
}

std::string TensAndOnes(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 1, 99));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 1, 99));
  ORACLE_REQUIRE(Answer(f, 0, mpq_class(100), true));
  const mpz_class a = RationalOf(f.operands()[0].value).get_num();
  const mpz_class b = RationalOf(f.operands()[1].value).get_num();
  const bool tens = a >= 10 && b >= 10 && a % 10 == 0 && b % 10 == 0;
  const bool two_one =
      (a >= 10 && b <= 9) || (OnlyOp(f) == '+' && a <= 9 && b >= 10);
  return Need(tens || two_one, "neither tens ± tens nor two-digit ± one-digit");
}

std::string TwoStepsWithin100(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 2, 2));
  ORACLE_REQUIRE(OnlyOperations(f, "+-"));
  ORACLE_REQUIRE(OperandKinds(f, {OperandKind::kWhole}));
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(WholeIn("an operand", o, 2, 99));
  }
  return EveryValueWhole(f, 0, 100);
}

std::string TwoDigitAddSub(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 10, 99));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 10, 99));
  return Answer(f, 0, mpq_class(100), true);
}

std::string TableMultiply(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "*"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 2, 9));
  return WholeIn("b", f.operands()[1], 2, 9);
}

std::string TableDivide(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "/"));
  ORACLE_REQUIRE(WholeIn("the dividend", f.operands()[0], 4, 81));
  ORACLE_REQUIRE(WholeIn("the divisor", f.operands()[1], 2, 9));
  return Answer(f, 2, mpq_class(9), true);
}

std::string DivideWithRemainder(const QuestionFacts& f) {
  ORACLE_REQUIRE(Need(f.form() == Form::kRemainder, "not the remainder form"));
  const mpz_class b = f.question().left->second->number.get_num();
  const mpz_class& q = f.answer().quotient;
  const mpz_class& r = f.answer().remainder;
  ORACLE_REQUIRE(Need(b >= 2 && b <= 9, "the divisor is not in 2–9"));
  ORACLE_REQUIRE(Need(q >= 1 && q <= 9, "the quotient is not in 1–9"));
  return Need(r >= 1 && r <= b - 1, "no remainder");
}

std::string TableMixed(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 2, 2));
  ORACLE_REQUIRE(OperandKinds(f, {OperandKind::kWhole}));
  ORACLE_REQUIRE(EveryValueWhole(f, 0, 100));
  bool bracket = false;
  for (const BracketFact& b : f.brackets()) {
    bracket = bracket || (b.grouping && b.changes_value);
  }
  const bool mixes = HasOperation(f, "*/") && HasOperation(f, "+-");
  ORACLE_REQUIRE(Need(mixes || bracket,
                      "neither × or ÷ with + or − nor a bracket that counts"));
  for (const StepFact* step : Written(f)) {
    if (step->op == NodeType::kMultiply) {
      ORACLE_REQUIRE(Within("a factor", step->left, 2, mpq_class(9), true));
      ORACLE_REQUIRE(Within("a factor", step->right, 2, mpq_class(9), true));
    }
    if (step->op == NodeType::kDivide) {
      ORACLE_REQUIRE(Within("a divisor", step->right, 2, mpq_class(9), true));
      ORACLE_REQUIRE(Within("a quotient", step->result, 2, mpq_class(9), true));
    }
  }
  return "";
}

std::string ThreeDigitAddSub(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 100, 999));
  ORACLE_REQUIRE(WholeIn("b", f.operands()[1], 100, 999));
  return Answer(f, 0, std::nullopt, true);
}

// One factor in [lo1, hi1] and the other in [lo2, hi2], in either order.
std::string Factors(const QuestionFacts& f, long lo1, long hi1, long lo2,
                    long hi2) {
  const OperandFact& a = f.operands()[0];
  const OperandFact& b = f.operands()[1];
  if (WholeIn("a", a, lo1, hi1).empty() && WholeIn("b", b, lo2, hi2).empty()) {
    return "";
  }
  if (WholeIn("a", a, lo2, hi2).empty() && WholeIn("b", b, lo1, hi1).empty()) {
    return "";
  }
  return "the factors are not " + std::to_string(lo1) + "–" +
         std::to_string(hi1) + " by " + std::to_string(lo2) + "–" +
         std::to_string(hi2);
}

std::string MultiplyByOneDigit(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "*"));
  return Factors(f, 2, 9, 10, 999);
}

std::string SameDenominator(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Need(o.kind == OperandKind::kFraction && !o.negative,
                        "an operand that is no fraction"));
  }
  const Node* a = f.operands()[0].core;
  const Node* b = f.operands()[1].core;
  ORACLE_REQUIRE(
      Need(a->denominator == b->denominator, "different denominators"));
  ORACLE_REQUIRE(Need(a->denominator >= 2 && a->denominator <= 12,
                      "a denominator not in 2–12"));
  for (const Node* n : {a, b}) {
    ORACLE_REQUIRE(Need(n->numerator >= 1 && n->numerator < n->denominator,
                        "a fraction that is not proper"));
  }
  return Answer(f, 0, mpq_class(1));
}

std::string DivideByOneDigit(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "/"));
  ORACLE_REQUIRE(WholeIn("the dividend", f.operands()[0], 10, 999));
  ORACLE_REQUIRE(WholeIn("the divisor", f.operands()[1], 2, 9));
  return Answer(f, 10, std::nullopt, true);
}

std::string TwoDigitTimesTwoDigit(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "*"));
  ORACLE_REQUIRE(WholeIn("a", f.operands()[0], 11, 99));
  return WholeIn("b", f.operands()[1], 11, 99);
}

std::string OnePlaceDecimals(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  bool decimal = false;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Decimal("an operand", o, 1));
    ORACLE_REQUIRE(Need(RationalOf(o.value) < 100, "an operand not under 100"));
    decimal = decimal || o.kind == OperandKind::kDecimal;
  }
  ORACLE_REQUIRE(Need(decimal, "no decimal"));
  return Answer(f, 0, std::nullopt);
}

std::string ThreeDigitTimesTwoDigit(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "*"));
  return Factors(f, 100, 999, 10, 99);
}

std::string DivideByTwoDigits(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "/"));
  ORACLE_REQUIRE(WholeIn("the dividend", f.operands()[0], 100, 9999));
  ORACLE_REQUIRE(WholeIn("the divisor", f.operands()[1], 11, 99));
  return Answer(f, 1, std::nullopt, true);
}

std::string FourOperationsWithBrackets(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 2, 3));
  ORACLE_REQUIRE(Need(HasOperation(f, "*/") && HasOperation(f, "+-"),
                      "not × or ÷ with + or −"));
  int grouping = 0;
  for (const BracketFact& b : f.brackets()) {
    if (!b.grouping) continue;
    ++grouping;
    ORACLE_REQUIRE(Need(b.changes_value, "a bracket that changes nothing"));
  }
  ORACLE_REQUIRE(Need(grouping >= 1 && grouping <= 2,
                      std::to_string(grouping) + " bracket pairs, not 1–2"));
  ORACLE_REQUIRE(OperandKinds(f, {OperandKind::kWhole}));
  return EveryValueWhole(f, 0, std::nullopt);
}

// The laws of 简便运算, read off the tree of the question.
bool ProductPairGivesRound(const Node* root) {
  // a × b × c with a pair making 100 or 1000: 25 × 37 × 4, 125 × 8 × 7.
  if (root->type != NodeType::kMultiply || root->juxtaposed ||
      root->first->type != NodeType::kMultiply) {
    return false;
  }
  const auto a = WholeLiteral(root->first->first.get());
  const auto b = WholeLiteral(root->first->second.get());
  const auto c = WholeLiteral(root->second.get());
  if (!a || !b || !c) return false;
  for (const mpz_class& p :
       {mpz_class(*a * *b), mpz_class(*a * *c), mpz_class(*b * *c)}) {
    if (p == 100 || p == 1000) return true;
  }
  return false;
}

bool CommonFactor(const Node* root) {
  // a × b ± a × c with b ± c round.
  if ((root->type != NodeType::kAdd && root->type != NodeType::kSubtract) ||
      root->first->type != NodeType::kMultiply ||
      root->second->type != NodeType::kMultiply) {
    return false;
  }
  const auto p = WholeLiteral(root->first->first.get());
  const auto q = WholeLiteral(root->first->second.get());
  const auto r = WholeLiteral(root->second->first.get());
  const auto s = WholeLiteral(root->second->second.get());
  if (!p || !q || !r || !s) return false;
  const bool add = root->type == NodeType::kAdd;
  const mpz_class first[] = {*p, *q};
  const mpz_class second[] = {*r, *s};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (first[i] != second[j]) continue;
      const mpz_class& b = first[1 - i];
      const mpz_class& c = second[1 - j];
      if (Round(add ? mpz_class(b + c) : mpz_class(b - c), 10)) return true;
    }
  }
  return false;
}

bool TimesNinetyNinePlusOne(const Node* root) {
  // a × 99 + a, a + a × 99, a × 101 − a.
  if (root->type != NodeType::kAdd && root->type != NodeType::kSubtract) {
    return false;
  }
  const bool add = root->type == NodeType::kAdd;
  const Node* product = root->first.get();
  const Node* alone = root->second.get();
  if (add && product->type != NodeType::kMultiply) std::swap(product, alone);
  if (product->type != NodeType::kMultiply || product->juxtaposed) return false;
  const auto a = WholeLiteral(alone);
  const auto p = WholeLiteral(product->first.get());
  const auto q = WholeLiteral(product->second.get());
  if (!a || !p || !q) return false;
  for (const auto& [same, other] : {std::pair(*p, *q), std::pair(*q, *p)}) {
    if (same == *a &&
        IsPowerOfTen(add ? mpz_class(other + 1) : mpz_class(other - 1))) {
      return true;
    }
  }
  return false;
}

bool TimesHundredPlusK(const Node* root) {
  // a × (100 ± k), (1000 ± k) × a.
  if (root->type != NodeType::kMultiply || root->juxtaposed) return false;
  for (const auto& [alone, group] :
       {std::pair(root->first.get(), root->second.get()),
        std::pair(root->second.get(), root->first.get())}) {
    if (!WholeLiteral(alone) || group->type != NodeType::kGroup) continue;
    const Node* sum = group->first.get();
    if (sum->type != NodeType::kAdd && sum->type != NodeType::kSubtract) {
      continue;
    }
    const auto r = WholeLiteral(sum->first.get());
    const auto k = WholeLiteral(sum->second.get());
    if (r && k && *r >= 100 && IsPowerOfTen(*r) && *k >= 1 && *k < *r / 10) {
      return true;
    }
  }
  return false;
}

bool RoundingSum(const Node* root) {
  // a ± b ± c where two of the numbers, taken with their signs, make
  // hundreds: 367 + 245 + 133, 560 - 87 - 13.
  const bool outer_add = root->type == NodeType::kAdd;
  if ((!outer_add && root->type != NodeType::kSubtract) ||
      (root->first->type != NodeType::kAdd &&
       root->first->type != NodeType::kSubtract)) {
    return false;
  }
  const bool inner_add = root->first->type == NodeType::kAdd;
  const auto a = WholeLiteral(root->first->first.get());
  const auto b = WholeLiteral(root->first->second.get());
  const auto c = WholeLiteral(root->second.get());
  if (!a || !b || !c) return false;
  // b and c as they count against a: added or taken away.
  const mpz_class sb = inner_add ? *b : mpz_class(-*b);
  const mpz_class sc = outer_add ? *c : mpz_class(-*c);
  for (const mpz_class& pair : {mpz_class(*a + sb), mpz_class(*a + sc),
                                mpz_class(sb + sc), mpz_class(-sb - sc)}) {
    if (Round(pair, 100)) return true;
  }
  return false;
}

std::string EasyByALaw(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(OperandKinds(f, {OperandKind::kWhole}));
  ORACLE_REQUIRE(EveryValueWhole(f, 0, std::nullopt));
  const Node* root = f.question().left.get();
  return Need(ProductPairGivesRound(root) || CommonFactor(root) ||
                  TimesNinetyNinePlusOne(root) || TimesHundredPlusK(root) ||
                  RoundingSum(root),
              "no law makes it easy");
}

std::string TwoPlaceDecimals(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "+-"));
  bool two = false;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Decimal("an operand", o, 2));
    two = two || o.places == 2;
  }
  ORACLE_REQUIRE(Need(two, "no operand with two places"));
  return Answer(f, 0, std::nullopt);
}

std::string DecimalMultiply(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "*"));
  bool decimal = false;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Decimal("a factor", o, 2));
    decimal = decimal || o.kind == OperandKind::kDecimal;
  }
  return Need(decimal, "no decimal");
}

std::string DecimalDivide(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "/"));
  bool decimal = false;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Decimal("an operand", o, 18));
    decimal = decimal || o.kind == OperandKind::kDecimal;
  }
  ORACLE_REQUIRE(Need(decimal, "no decimal"));
  const mpq_class q = RationalOf(f.answer().value) * 1000;
  return Need(q.get_den() == 1,
              "a quotient that is no decimal of three places");
}

bool IsNumber(const Node* n) { return n->type == NodeType::kNumber; }
bool IsX(const Node* n) { return n->type == NodeType::kX; }
bool IsAx(const Node* n) {
  return n->type == NodeType::kMultiply && IsNumber(n->first.get()) &&
         IsX(n->second.get());
}

std::string SimpleEquation(const QuestionFacts& f) {
  ORACLE_REQUIRE(Need(f.form() == Form::kEquation, "not an equation"));
  ORACLE_REQUIRE(Need(IsNumber(f.question().right.get()),
                      "the right side is not a number"));
  const Node* l = f.question().left.get();
  const bool plus_minus =
      l->type == NodeType::kAdd || l->type == NodeType::kSubtract;
  const bool shape =
      (plus_minus && IsX(l->first.get()) && IsNumber(l->second.get())) ||
      (plus_minus && IsNumber(l->first.get()) && IsX(l->second.get())) ||
      IsAx(l) ||
      (l->type == NodeType::kDivide && IsX(l->first.get()) &&
       IsNumber(l->second.get())) ||
      (plus_minus && IsAx(l->first.get()) && IsNumber(l->second.get()));
  ORACLE_REQUIRE(Need(shape, "not x ± a, a ± x, ax, x ÷ a or ax ± b = c"));
  ORACLE_REQUIRE(Answer(f, 0, std::nullopt));
  // x = 0 puts a trivial step in: 32 - 0 = 32, 3 * 0 = 0.
  ORACLE_REQUIRE(Need(RationalOf(f.answer().value) != 0,
                      "a solution of 0, a trivial step once put in"));
  mpz_class d = RationalOf(f.answer().value).get_den();
  while (d % 2 == 0) d /= 2;
  while (d % 5 == 0) d /= 5;
  return Need(d == 1, "a solution that is no finite decimal");
}

std::string UnlikeDenominators(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(Need(f.operands().size() >= 2 && f.operands().size() <= 3,
                      "not 2–3 fractions"));
  ORACLE_REQUIRE(OnlyOperations(f, "+-"));
  std::vector<mpz_class> denominators;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Need(IsFractionKind(o) && !o.negative,
                        "an operand that is no fraction"));
    denominators.push_back(o.core->denominator);
  }
  ORACLE_REQUIRE(Fractions(f, 2, 12));
  bool unlike = false;
  for (const mpz_class& d : denominators)
    unlike = unlike || d != denominators[0];
  ORACLE_REQUIRE(Need(unlike, "all denominators equal"));
  return Answer(f, 0, std::nullopt);
}

std::string FractionTimesDivide(const QuestionFacts& f) {
  ORACLE_REQUIRE(OneOperation(f, "*/"));
  bool fraction = false;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Need(
        (o.kind == OperandKind::kWhole || IsFractionKind(o)) && !o.negative,
        "an operand that is no fraction or whole number"));
    fraction = fraction || IsFractionKind(o);
  }
  ORACLE_REQUIRE(Need(fraction, "no fraction"));
  ORACLE_REQUIRE(Fractions(f, 2, 1000000));
  return Need(RationalOf(f.answer().value) > 0, "an answer not above 0");
}

std::string FractionMixedOperations(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 2, 3));
  std::string kinds;
  for (const StepFact* step : Written(f)) {
    if (kinds.find(SignOf(step->op)) == std::string::npos) {
      kinds += SignOf(step->op);
    }
  }
  ORACLE_REQUIRE(Need(kinds.size() >= 2, "one kind of operator only"));
  bool fraction = false;
  for (const OperandFact& o : f.operands()) {
    ORACLE_REQUIRE(Need(
        (o.kind == OperandKind::kWhole || IsFractionKind(o)) && !o.negative,
        "an operand that is no fraction or whole number"));
    fraction = fraction || IsFractionKind(o);
  }
  ORACLE_REQUIRE(Need(fraction, "no fraction"));
  ORACLE_REQUIRE(Fractions(f, 2, 1000000));
  return Answer(f, 0, std::nullopt);
}

// Rational numbers as written: signed whole numbers, decimals, fractions.
std::string RationalOperands(const QuestionFacts& f, bool with_abs,
                             bool with_powers) {
  ORACLE_REQUIRE(Need(
      !AnyKind(
          f, {NodeType::kSqrt, NodeType::kCbrt, NodeType::kSin, NodeType::kCos,
              NodeType::kTan, NodeType::kLog, NodeType::kLg}),
      "a root, angle or log"));
  ORACLE_REQUIRE(Need(with_abs || f.Nodes(NodeType::kAbs).empty(), "an abs"));
  ORACLE_REQUIRE(
      Need(with_powers || f.Nodes(NodeType::kPower).empty(), "a power"));
  return OperandKinds(
      f, {OperandKind::kWhole, OperandKind::kInteger, OperandKind::kDecimal,
          OperandKind::kFraction, OperandKind::kMixed, OperandKind::kAbs,
          OperandKind::kPower});
}

std::string RationalAddSub(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 1, 3));
  ORACLE_REQUIRE(OnlyOperations(f, "+-"));
  ORACLE_REQUIRE(RationalOperands(f, true, false));
  return Need(f.negatives() >= 1, "no negative number");
}

std::string RationalTimesDivide(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 1, 2));
  ORACLE_REQUIRE(OnlyOperations(f, "*/"));
  ORACLE_REQUIRE(RationalOperands(f, false, false));
  // A question of integers divides exactly, as the drills of signs do:
  // -14 / (-13) * (-9) is no question of this unit.
  const bool integers = std::all_of(
      f.operands().begin(), f.operands().end(), [](const OperandFact& o) {
        return o.kind == OperandKind::kWhole || o.kind == OperandKind::kInteger;
      });
  if (integers) {
    for (const StepFact* step : Written(f)) {
      ORACLE_REQUIRE(Need(RationalOf(step->result).get_den() == 1,
                          "integers that do not divide exactly"));
    }
  }
  return Need(f.negatives() >= 1, "no negative number");
}

std::string RationalMixed(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 2, 5));
  ORACLE_REQUIRE(RationalOperands(f, true, true));
  const std::vector<const Node*> powers = f.Nodes(NodeType::kPower);
  ORACLE_REQUIRE(Need(!powers.empty(), "no power"));
  for (const Node* p : powers) {
    ORACLE_REQUIRE(Need(WholeLiteral(p->second.get()).value_or(0) >= 2,
                        "an exponent that is no whole number from 2"));
  }
  return Need(f.negatives() >= 1, "no negative number");
}

std::string LinearEquation(const QuestionFacts& f) {
  ORACLE_REQUIRE(Need(f.form() == Form::kEquation, "not an equation"));
  ORACLE_REQUIRE(Need(f.max_degree() <= 1, "x times x: not linear"));
  ORACLE_REQUIRE(Need((f.x_on_left() && f.x_on_right()) || f.x_in_bracket(),
                      "x neither on both sides nor inside brackets"));
  return RationalAnswer(f);
}

std::string SquareAndCubeRoots(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  const std::vector<const Node*> squares = f.Nodes(NodeType::kSqrt);
  const std::vector<const Node*> cubes = f.Nodes(NodeType::kCbrt);
  ORACLE_REQUIRE(Need(!squares.empty() || !cubes.empty(), "no root"));
  for (const auto* roots : {&squares, &cubes}) {
    for (const Node* n : *roots) {
      const std::optional<mpq_class> value = f.ValueOf(n).AsRational();
      ORACLE_REQUIRE(
          Need(value.has_value(), "a root of no perfect square or cube"));
      // √1, ∛0 and the like drill nothing: padding.
      ORACLE_REQUIRE(
          Need(abs(*value) != 1 && *value != 0, "a root of 0 or 1: padding"));
    }
  }
  for (const Node* p : f.Nodes(NodeType::kPower)) {
    const std::optional<mpq_class> base =
        f.ValueOf(p->first.get()).AsRational();
    ORACLE_REQUIRE(Need(!base || (abs(*base) != 1 && *base != 0),
                        "a power of 0 or 1 (× 1²): padding"));
  }
  return RationalAnswer(f);
}

std::string NegativeExponents(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  bool found = false;
  for (const Node* p : f.Nodes(NodeType::kPower)) {
    const std::optional<mpq_class> e = f.ValueOf(p->second.get()).AsRational();
    found = found || (e && e->get_den() == 1 && *e <= 0);
  }
  ORACLE_REQUIRE(Need(found, "no zero or negative whole exponent"));
  return RationalAnswer(f);
}

std::string SimplifyRadicals(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(
      Need(!AnyKind(f, {NodeType::kCbrt, NodeType::kSin, NodeType::kCos,
                        NodeType::kTan, NodeType::kLog, NodeType::kLg}),
           "a cube root, angle or log"));
  const std::vector<const Node*> roots = f.Nodes(NodeType::kSqrt);
  ORACLE_REQUIRE(Need(!roots.empty(), "no root"));
  bool simplifies = false;
  for (const Node* n : roots) {
    const Outcome& radicand = f.ValueOf(n->first.get());
    ORACLE_REQUIRE(Within("a radicand", radicand, 0, mpq_class(200)));
    const mpq_class r = RationalOf(radicand);
    ORACLE_REQUIRE(Need(r > 0, "a radicand 0"));
    if (r.get_den() == 1 && !mpz_perfect_square_p(r.get_num_mpz_t()) &&
        SquareFreePart(r.get_num()) != r.get_num()) {
      simplifies = true;
    }
  }
  return Need(simplifies, "no radicand with a square factor");
}

std::string AddSubRadicals(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  const std::vector<const Node*> roots = f.Nodes(NodeType::kSqrt);
  ORACLE_REQUIRE(Need(roots.size() >= 2 && roots.size() <= 3,
                      std::to_string(roots.size()) + " roots, not 2–3"));
  ORACLE_REQUIRE(OnlyOperations(f, "+-"));
  ORACLE_REQUIRE(OperandKinds(f, {OperandKind::kRoot}));
  ORACLE_REQUIRE(WholeRadicands(f, 2, 200, true));
  std::vector<mpz_class> parts;
  bool alike = false;
  for (const Node* n : roots) {
    const mpz_class part =
        SquareFreePart(RationalOf(f.ValueOf(n->first.get())).get_num());
    for (const mpz_class& p : parts) alike = alike || p == part;
    parts.push_back(part);
  }
  return Need(alike, "no two roots alike after simplifying");
}

std::string TimesDivideRadicals(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(StepsBetween(f, 1, 2));
  ORACLE_REQUIRE(OnlyOperations(f, "*/"));
  ORACLE_REQUIRE(Need(!f.Nodes(NodeType::kSqrt).empty(), "no root"));
  ORACLE_REQUIRE(OperandKinds(f, {OperandKind::kRoot, OperandKind::kWhole}));
  return WholeRadicands(f, 2, 200, false);
}

std::string AcuteSpecialAngles(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(SomeTrig(f));
  for (const Node* t : Trigs(f)) {
    const mpq_class& d = t->degrees;
    ORACLE_REQUIRE(Need(!t->in_radians && (d == 30 || d == 45 || d == 60),
                        "an angle other than 30°, 45°, 60°"));
  }
  return "";
}

bool DivisibleBy(const mpq_class& d, unsigned long k) {
  return d.get_den() == 1 && mpz_divisible_ui_p(d.get_num_mpz_t(), k) != 0;
}

std::string ReductionFormulas(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(SomeTrig(f));
  bool outside = false;
  for (const Node* t : Trigs(f)) {
    const mpq_class& d = t->degrees;
    ORACLE_REQUIRE(Need(!t->in_radians, "an angle in radians"));
    ORACLE_REQUIRE(Need(DivisibleBy(d, 30) || DivisibleBy(d, 45),
                        "an angle that is no multiple of 30° or 45°"));
    ORACLE_REQUIRE(Need(d >= -360 && d <= 720, "an angle beyond −360°..720°"));
    outside = outside || d < 0 || d > 90;
  }
  return Need(outside, "every angle within 0°..90°");
}

std::string Radians(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(SomeTrig(f));
  for (const Node* t : Trigs(f)) {
    ORACLE_REQUIRE(Need(t->in_radians, "an angle in degrees"));
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), t->pi_numerator.get_mpz_t(),
            t->pi_denominator.get_mpz_t());
    ORACLE_REQUIRE(Need(g == 1, "an angle not in lowest terms"));
    const mpz_class& m = t->pi_denominator;
    ORACLE_REQUIRE(Need(m == 1 || m == 2 || m == 3 || m == 4 || m == 6,
                        "an angle that is no kπ/6 or kπ/4"));
  }
  return "";
}

std::string RationalExponents(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  bool found = false;
  for (const Node* p : f.Nodes(NodeType::kPower)) {
    const std::optional<mpq_class> e = f.ValueOf(p->second.get()).AsRational();
    const bool fractional_or_negative = e && (e->get_den() != 1 || *e < 0);
    found = found ||
            (fractional_or_negative && f.ValueOf(p->first.get()).AsRational() &&
             f.ValueOf(p).AsRational());
  }
  ORACLE_REQUIRE(Need(found,
                      "no fractional or negative exponent of a "
                      "perfect power"));
  return RationalAnswer(f);
}

std::string Logarithms(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(Need(AnyKind(f, {NodeType::kLog, NodeType::kLg}), "no log"));
  return RationalAnswer(f);
}

std::string SumAndDoubleAngles(const QuestionFacts& f) {
  ORACLE_REQUIRE(Result(f));
  ORACLE_REQUIRE(SomeTrig(f));
  bool fifteen = false;
  for (const Node* t : Trigs(f)) {
    const mpq_class& d = t->degrees;
    ORACLE_REQUIRE(
        Need(DivisibleBy(d, 15), "an angle that is no multiple of 15°"));
    fifteen = fifteen || (!DivisibleBy(d, 30) && !DivisibleBy(d, 45));
  }
  return Need(fifteen, "no angle of 15° that is no multiple of 30° or 45°");
}

struct Row {
  std::string_view name;
  std::string (*fits)(const QuestionFacts&);
};

constexpr Row kRows[] = {
    {"10以内加减法", AddSubWithin10},
    {"20以内进位加法", CarryAddWithin20},
    {"20以内不进位加减法", NoCarryWithin20},
    {"20以内退位减法", BorrowWithin20},
    {"整十数与两位数加减一位数", TensAndOnes},
    {"100以内加减法（两步）", TwoStepsWithin100},
    {"两位数加减两位数", TwoDigitAddSub},
    {"表内乘法", TableMultiply},
    {"表内除法", TableDivide},
    {"有余数的除法", DivideWithRemainder},
    {"表内混合运算", TableMixed},
    {"三位数加减三位数", ThreeDigitAddSub},
    {"多位数乘一位数", MultiplyByOneDigit},
    {"同分母分数加减法", SameDenominator},
    {"除数是一位数的除法", DivideByOneDigit},
    {"两位数乘两位数", TwoDigitTimesTwoDigit},
    {"一位小数加减法", OnePlaceDecimals},
    {"三位数乘两位数", ThreeDigitTimesTwoDigit},
    {"除数是两位数的除法", DivideByTwoDigits},
    {"四则混合运算（带括号）", FourOperationsWithBrackets},
    {"简便运算", EasyByALaw},
    {"小数加减法", TwoPlaceDecimals},
    {"小数乘法", DecimalMultiply},
    {"小数除法", DecimalDivide},
    {"解简易方程", SimpleEquation},
    {"异分母分数加减法", UnlikeDenominators},
    {"分数乘除法", FractionTimesDivide},
    {"分数四则混合运算", FractionMixedOperations},
    {"有理数加减法", RationalAddSub},
    {"有理数乘除法", RationalTimesDivide},
    {"有理数混合运算", RationalMixed},
    {"解一元一次方程", LinearEquation},
    {"平方根与立方根", SquareAndCubeRoots},
    {"负整数指数幂", NegativeExponents},
    {"二次根式的化简", SimplifyRadicals},
    {"二次根式的加减", AddSubRadicals},
    {"二次根式的乘除", TimesDivideRadicals},
    {"锐角三角函数（特殊角）", AcuteSpecialAngles},
    {"诱导公式求值", ReductionFormulas},
    {"弧度制求值", Radians},
    {"指数运算", RationalExponents},
    {"对数运算", Logarithms},
    {"两角和差与二倍角", SumAndDoubleAngles},
};

// What every question of every unit must be.
std::string EveryUnit(const QuestionFacts& f) {
  if (const std::string why = f.Undefined(); !why.empty()) {
    return "undefined: " + why;
  }
  const Outcome& answer = f.answer().value;
  ORACLE_REQUIRE(Need(answer.exact(), "no exact answer: " + answer.why));
  for (const StepFact& step : f.steps()) {
    ORACLE_REQUIRE(
        Need(step.trivial.empty(), "a trivial step " + step.trivial));
  }
  for (const BracketFact& b : f.brackets()) {
    ORACLE_REQUIRE(Need(
        b.sign || b.needed || b.changes_value || (b.power_part && !b.grouping),
        "a bracket that changes nothing"));
  }
  return "";
}

}  // namespace

const std::vector<std::string>& RowNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const Row& row : kRows) names.emplace_back(row.name);
    return names;
  }();
  return kNames;
}

std::string ReasonQuestionAgainstRow(const std::string& recipe_name,
                                     const std::string& question_text) {
  const Row* row = nullptr;
  for (const Row& candidate : kRows) {
    if (candidate.name == recipe_name) row = &candidate;
  }
  if (row == nullptr) return "no row is named " + recipe_name;
  QuestionFacts facts;
  std::string error;
  if (!facts.Read(question_text, &error)) return "does not read: " + error;
  ORACLE_REQUIRE(EveryUnit(facts));
  return row->fits(facts);
}

std::string ReasonAnswerWrong(const std::string& question_text,
                              const std::string& answer_text) {
  QuestionFacts facts;
  std::string error;
  if (!facts.Read(question_text, &error)) return "does not read: " + error;
  return oracle::ReasonAnswerWrong(facts, answer_text);
}

std::string ReasonAgainstRow(const std::string& recipe_name,
                             const std::string& question_text,
                             const std::string& answer_text) {
  ORACLE_REQUIRE(ReasonQuestionAgainstRow(recipe_name, question_text));
  return ReasonAnswerWrong(question_text, answer_text);
}

}  // namespace curriculum_oracle
