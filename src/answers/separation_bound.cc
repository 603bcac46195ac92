#include "answers/separation_bound.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

// Bits of upper bounds on every conjugate of the algebraic integers U and L
// of a value written U / L, with the degree of a field holding them all.
// Whole numbers n are n / 1; sqrt(N) is sqrt(N) / 1; sin x, cos x and tan x
// of whole degrees are (2 sin x) / 2, (2 cos x) / 2 and (2 sin x) /
// (2 cos x), whose parts 2 cos(m°) are algebraic integers of the field of
// the 360th roots of unity (degree 96) with conjugates at most 2 in
// magnitude; each root at most doubles the degree. Then U1/L1 ± U2/L2 =
// (U1 L2 ± U2 L1) / (L1 L2), and so on: the bounds follow the arithmetic.
// A value U / L of a field of degree D that is not zero has |U| >= 1 /
// u^(D-1) (its norm is a whole number) and so |U / L| >= 1 / (u^(D-1) l).
struct Measure {
  long u = 0;  // log2 of a bound on U's conjugates, rounded up
  long l = 0;  // the same for L
};

Measure Sum(const Measure& a, const Measure& b) {
  return {std::max(a.u + b.l, b.u + a.l) + 1, a.l + b.l};
}
Measure Product(const Measure& a, const Measure& b) {
  return {a.u + b.u, a.l + b.l};
}
Measure Quotient(const Measure& a, const Measure& b) {
  return {a.u + b.l, a.l + b.u};
}

long BitsOf(unsigned long n) { return static_cast<long>(std::bit_width(n)); }

Measure OperandMeasure(const Operand& operand, long* degree) {
  switch (operand.kind) {
    case OperandKind::kNumber:
      return {BitsOf(operand.n), 0};
    case OperandKind::kSquare:
      return {BitsOf(operand.n * operand.n), 0};
    case OperandKind::kRoot:
      *degree *= 2;
      return {(BitsOf(operand.n) + 1) / 2, 0};
    default:
      return {1, 1};
  }
}

Measure TermsMeasure(const Terms& terms, const ZeroTerms& zero,
                     const Measure& bracket, long* degree) {
  Measure sum;
  bool first = true;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    Measure term;
    for (const Factor& f : terms[i].factors) {
      const Measure factor = f.operand.kind == OperandKind::kBracket
                                 ? bracket
                                 : OperandMeasure(f.operand, degree);
      term = f.divide ? Quotient(term, factor) : Product(term, factor);
    }
    sum = first ? term : Sum(sum, term);
    first = false;
  }
  return sum;
}

// The measure and degree of the bracket's value.
Measure BracketMeasure(const Question& question, const ZeroMarks& zero,
                       long* degree) {
  *degree = 96;
  return TermsMeasure(question.bracket, zero.bracket, {}, degree);
}

// Bits b such that a value of `measure` in a field of `degree` that is not
// zero is at least 2^-b in magnitude.
long Bits(const Measure& measure, long degree) {
  return (degree - 1) * measure.u + measure.l + 2;
}

}  // namespace

long SeparationBound::FromHalfWay(const Question& question,
                                  const ZeroMarks& zero,
                                  const mpz_class& twice_half) {
  long degree = 96;
  const Measure bracket = QuestionGrammar::NeedsBracket(question, &zero)
                              ? BracketMeasure(question, zero, &degree)
                              : Measure{};
  // v - t with t = twice_half / 200.
  const Measure difference =
      Sum(TermsMeasure(question.terms, zero.terms, bracket, &degree),
          {static_cast<long>(mpz_sizeinbase(twice_half.get_mpz_t(), 2)), 8});
  return Bits(difference, degree);
}

long SeparationBound::OfBracket(const Question& question,
                                const ZeroMarks& zero) {
  long degree = 96;
  const Measure bracket = BracketMeasure(question, zero, &degree);
  return Bits(bracket, degree);
}
