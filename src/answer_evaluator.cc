#include "answer_evaluator.h"

#include <gmpxx.h>
#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exact_value.h"
#include "word_exact_sum.h"

namespace {

constexpr std::string_view kUnreadableText = "无法计算";
constexpr std::string_view kUndefinedText = "无意义";
constexpr std::string_view kQuestionEnd = " = ?";
constexpr std::string_view kDegreeClose = "°)";
constexpr int kMaxOperands = 5;

// ---- The question grammar. ----

enum class OperandKind { kNumber, kSquare, kRoot, kSin, kCos, kTan };

struct Operand {
  OperandKind kind;
  unsigned n;  // the number, base, radicand or angle
};

struct Factor {
  bool divide;  // false for the first factor of a term and after " * "
  Operand operand;
};

// Up to kMaxOperands items, kept without the heap.
template <typename T>
struct SmallList {
  T items[kMaxOperands];
  std::size_t count = 0;

  // False when full.
  bool Append(const T& item) {
    if (count == kMaxOperands) return false;
    items[count++] = item;
    return true;
  }
  T& back() { return items[count - 1]; }
  std::size_t size() const { return count; }
  const T& operator[](std::size_t i) const { return items[i]; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
};

// A product or quotient, added (negative false) or subtracted.
struct Term {
  bool negative = false;
  SmallList<Factor> factors;
};

using Terms = SmallList<Term>;
// Per term: true when it is exactly zero.
using ZeroTerms = std::array<bool, kMaxOperands>;

bool IsTrig(OperandKind kind) {
  return kind == OperandKind::kSin || kind == OperandKind::kCos ||
         kind == OperandKind::kTan;
}

// Consumes a decimal number without sign or leading zero in [low, high].
bool ParseNumber(std::string_view& text, unsigned low, unsigned high,
                 unsigned* number) {
  std::size_t length = 0;
  unsigned value = 0;
  while (length < text.size() && length < 4 && text[length] >= '0' &&
         text[length] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[length] - '0');
    ++length;
  }
  if (length == 0 || (length > 1 && text[0] == '0')) return false;
  if (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    return false;
  }
  if (value < low || value > high) return false;
  text.remove_prefix(length);
  *number = value;
  return true;
}

// Consumes `prefix` when `text` starts with it.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool ParseOperand(std::string_view& text, Operand* operand) {
  static constexpr struct {
    std::string_view opening;
    OperandKind kind;
  } kTrigNames[] = {{"sin(", OperandKind::kSin},
                    {"cos(", OperandKind::kCos},
                    {"tan(", OperandKind::kTan}};
  if (Consume(text, "sqrt(")) {
    operand->kind = OperandKind::kRoot;
    return ParseNumber(text, 1, 100, &operand->n) && Consume(text, ")");
  }
  for (const auto& name : kTrigNames) {
    if (Consume(text, name.opening)) {
      operand->kind = name.kind;
      return ParseNumber(text, 1, 90, &operand->n) &&
             Consume(text, kDegreeClose);
    }
  }
  if (!ParseNumber(text, 1, 100, &operand->n)) return false;
  operand->kind = OperandKind::kNumber;
  if (Consume(text, "^2")) {
    operand->kind = OperandKind::kSquare;
    return operand->n <= 10;
  }
  return true;
}

// Splits a question into terms; false when it is not of the grammar.
bool ParseQuestion(std::string_view text, Terms* terms) {
  if (text.ends_with(kQuestionEnd)) text.remove_suffix(kQuestionEnd.size());
  terms->Append(Term{});
  Factor factor{false, {}};
  for (int operands = 1;; ++operands) {
    if (operands > kMaxOperands || !ParseOperand(text, &factor.operand)) {
      return false;
    }
    terms->back().factors.Append(factor);
    if (text.empty()) return true;
    if (operands == kMaxOperands) return false;
    if (text.size() < 3 || text[0] != ' ' || text[2] != ' ') return false;
    const char op = text[1];
    text.remove_prefix(3);
    if (op == '+' || op == '-') {
      Term term;
      term.negative = op == '-';
      terms->Append(term);
      factor.divide = false;
    } else if (op == '*' || op == '/') {
      factor.divide = op == '/';
    } else {
      return false;
    }
  }
}

// ---- Exact values of operands. ----

bool IsUndefined(const Operand& operand) {
  return operand.kind == OperandKind::kTan && operand.n == 90;
}

bool IsZero(const Operand& operand) {
  return operand.kind == OperandKind::kCos && operand.n == 90;
}

// True for the angles whose sine, cosine and tangent are exact here.
bool IsSpecialAngle(unsigned angle) {
  return angle == 30 || angle == 45 || angle == 60 || angle == 90;
}

// a + b * sqrt(radicand), for the special angles.
ExactValue Special(const mpq_class& a, const mpq_class& b, unsigned radicand) {
  ExactValue value(a);
  ExactValue root = ExactValue::Root(radicand);
  root.MultiplyBy(ExactValue(b));
  value.Add(root);
  return value;
}

// The exact value of `operand`, or nothing for the sine, cosine or tangent
// of an angle other than 30°, 45°, 60° and 90°. REQUIRES: not tan(90°).
std::optional<ExactValue> ExactOperand(const Operand& operand) {
  const unsigned n = operand.n;
  switch (operand.kind) {
    case OperandKind::kNumber:
      return ExactValue(mpq_class(n));
    case OperandKind::kSquare:
      return ExactValue(mpq_class(n * n));
    case OperandKind::kRoot:
      return ExactValue::Root(n);
    case OperandKind::kSin:
    case OperandKind::kCos: {
      // cos(n°) = sin((90 - n)°).
      const unsigned sine_angle =
          operand.kind == OperandKind::kSin ? n : 90 - n;
      switch (sine_angle) {
        case 0:
          return ExactValue();
        case 30:
          return ExactValue(mpq_class(1, 2));
        case 45:
          return Special(0, mpq_class(1, 2), 2);
        case 60:
          return Special(0, mpq_class(1, 2), 3);
        case 90:
          return ExactValue(mpq_class(1));
        default:
          return std::nullopt;
      }
    }
    case OperandKind::kTan:
      switch (n) {
        case 30:
          return Special(0, mpq_class(1, 3), 3);
        case 45:
          return ExactValue(mpq_class(1));
        case 60:
          return Special(0, 1, 3);
        default:
          return std::nullopt;
      }
  }
  return std::nullopt;
}

// ---- Approximations, for values with other angles. ----

// An MPFR number that frees itself.
struct Real {
  explicit Real(mpfr_prec_t precision) { mpfr_init2(value, precision); }
  ~Real() { mpfr_clear(value); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_t value;
};

// Sets `out` to the operand's value, correctly rounded. REQUIRES: defined.
void ApproximateOperand(const Operand& operand, mpfr_t out) {
  switch (operand.kind) {
    case OperandKind::kNumber:
      mpfr_set_ui(out, operand.n, MPFR_RNDN);
      return;
    case OperandKind::kSquare:
      mpfr_set_ui(out, operand.n * operand.n, MPFR_RNDN);
      return;
    case OperandKind::kRoot:
      mpfr_sqrt_ui(out, operand.n, MPFR_RNDN);
      return;
    case OperandKind::kSin:
    case OperandKind::kCos:
    case OperandKind::kTan: {
      // The angle in units of a full turn of 360: sin(2 * pi * n / 360).
      Real angle(32);
      mpfr_set_ui(angle.value, operand.n, MPFR_RNDN);
      if (operand.kind == OperandKind::kSin) {
        mpfr_sinu(out, angle.value, 360, MPFR_RNDN);
      } else if (operand.kind == OperandKind::kCos) {
        mpfr_cosu(out, angle.value, 360, MPFR_RNDN);
      } else {
        mpfr_tanu(out, angle.value, 360, MPFR_RNDN);
      }
      return;
    }
  }
}

// Sets `scaled` to about 100 times the question's value at `precision` bits
// and `error` to a bound on the distance to the true value. Terms marked in
// `zero` count as exactly 0. REQUIRES: no zero divisor, no tan(90°).
//
// Every operand and every operation is rounded once, to within a relative
// 2^-precision: a term of at most 5 factors has at most 9 roundings, so it
// lies within 10 * 2^-precision of its own magnitude; the sum of at most 5
// terms adds at most 4 roundings of partial sums no larger than the sum S of
// the terms' magnitudes, and scaling by 100 one more. So the error stays
// below 100 * 15 * 2^-precision * (S + 1), and 2^(12 - precision) * (S + 1)
// bounds it with room to spare.
void ApproximateScaled(const Terms& terms, const ZeroTerms& zero,
                       mpfr_prec_t precision, mpfr_t scaled, mpfr_t error) {
  Real term(precision), factor(precision), magnitudes(precision);
  mpfr_set_zero(scaled, 1);
  mpfr_set_zero(magnitudes.value, 1);
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    mpfr_set_ui(term.value, 1, MPFR_RNDN);
    for (const Factor& f : terms[i].factors) {
      ApproximateOperand(f.operand, factor.value);
      if (f.divide) {
        mpfr_div(term.value, term.value, factor.value, MPFR_RNDN);
      } else {
        mpfr_mul(term.value, term.value, factor.value, MPFR_RNDN);
      }
    }
    if (terms[i].negative) {
      mpfr_sub(scaled, scaled, term.value, MPFR_RNDN);
    } else {
      mpfr_add(scaled, scaled, term.value, MPFR_RNDN);
    }
    mpfr_abs(term.value, term.value, MPFR_RNDN);
    mpfr_add(magnitudes.value, magnitudes.value, term.value, MPFR_RNDU);
  }
  mpfr_mul_ui(scaled, scaled, 100, MPFR_RNDN);
  mpfr_add_ui(error, magnitudes.value, 1, MPFR_RNDU);
  mpfr_mul_2si(error, error, 12 - precision, MPFR_RNDU);
}

// Bits b such that a question value v and a rational t = (2m + 1) / 200
// that differ, differ by at least 2^-b.
//
// Why this holds: v lies in the field L made from the 360th roots of unity
// (degree 96) and the question's square roots (each at most doubles the
// degree), so L has degree D <= 96 * 2^roots. For a whole number d such that
// d * (v - t) is an algebraic integer, its norm, the product of its D
// conjugates, is a whole number, so not below 1 when v != t. Hence
// |v - t| >= 1 / (d^D * B^(D - 1)) where B bounds every conjugate of
// v - t. Per operand: a whole number or square m times adds log2 m to B and
// divided adds it to d; sqrt(N) adds log2 N to B, or divided (sqrt(N) / N)
// to d; sin and cos are halves of algebraic integers (1 bit of d) of
// magnitude at most 1; 1 / sin, 1 / cos, tan and 1 / tan of whole degrees
// are quotients of algebraic integers 2 sin x, 2 cos x of the 48th-degree
// real subfield, so d grows by at most 2^48 (the norm of the divisor), and
// all their conjugates are bounded by 1 / sin(1°) < 2^6. The 200 of t adds 8
// bits to d, and at most 5 terms plus t add 3 bits to B.
long SeparationBits(const Terms& terms) {
  long denominator_bits = 8;
  long conjugate_bits = 4;
  long degree = 96;
  for (const Term& term : terms) {
    for (const Factor& f : term.factors) {
      const Operand& operand = f.operand;
      const unsigned value = operand.kind == OperandKind::kSquare
                                 ? operand.n * operand.n
                                 : operand.n;
      const long bits = static_cast<long>(mpz_sizeinbase(
          mpz_class(static_cast<unsigned long>(value)).get_mpz_t(), 2));
      if (operand.kind == OperandKind::kRoot) degree *= 2;
      if (!IsTrig(operand.kind)) {
        (f.divide ? denominator_bits : conjugate_bits) += bits;
      } else if (operand.kind == OperandKind::kTan || f.divide) {
        denominator_bits += 48;
        conjugate_bits += 6;
      } else {
        denominator_bits += 1;
      }
    }
  }
  return degree * denominator_bits + (degree - 1) * conjugate_bits + 1;
}

// 100 times the question's value, rounded half away from zero, for a
// question with other angles. REQUIRES: no zero divisor, no tan(90°).
//
// A close approximation decides the rounding unless it lies within its error
// bound of a half-way point h. Then v is compared with h / 100 at a precision
// past the separation bound: either they differ by more than the error, and
// the side is known, or they are equal and v is a tie.
mpz_class RoundApproximateHundredths(const Terms& terms,
                                     const ZeroTerms& zero) {
  constexpr mpfr_prec_t kFirstPrecision = 256;
  Real scaled(kFirstPrecision), error(kFirstPrecision), half(kFirstPrecision),
      distance(kFirstPrecision);
  ApproximateScaled(terms, zero, kFirstPrecision, scaled.value, error.value);
  mpfr_floor(half.value, scaled.value);
  mpz_class below;
  mpfr_get_z(below.get_mpz_t(), half.value, MPFR_RNDN);
  mpfr_add_d(half.value, half.value, 0.5, MPFR_RNDN);  // exact: few bits
  mpfr_sub(distance.value, scaled.value, half.value, MPFR_RNDN);
  mpfr_abs(distance.value, distance.value, MPFR_RNDN);
  if (mpfr_greater_p(distance.value, error.value)) {
    return mpfr_less_p(scaled.value, half.value) ? below : below + 1;
  }

  const long separation = SeparationBits(terms);
  for (mpfr_prec_t precision = separation + 128;; precision *= 2) {
    Real fine(precision), fine_error(precision), fine_half(precision),
        threshold(precision);
    ApproximateScaled(terms, zero, precision, fine.value, fine_error.value);
    mpfr_set_ui(threshold.value, 1, MPFR_RNDN);
    mpfr_mul_2si(threshold.value, threshold.value, -(separation + 1),
                 MPFR_RNDN);
    // Needed: error < 2^-(separation + 1); true but for absurd magnitudes.
    if (!mpfr_less_p(fine_error.value, threshold.value)) continue;
    mpfr_set_z(fine_half.value, below.get_mpz_t(), MPFR_RNDN);
    mpfr_add_d(fine_half.value, fine_half.value, 0.5, MPFR_RNDN);
    mpfr_sub(fine.value, fine.value, fine_half.value, MPFR_RNDN);
    Real gap(precision);
    mpfr_abs(gap.value, fine.value, MPFR_RNDN);
    if (mpfr_lessequal_p(gap.value, threshold.value)) {
      // |v - h / 100| < 2^-separation: equal, a tie; away from zero.
      return mpfr_sgn(fine_half.value) > 0 ? below + 1 : below;
    }
    return mpfr_sgn(fine.value) < 0 ? below : below + 1;
  }
}

// ---- Fast paths: machine words, checked, with the above as fallback. ----

using Wide = __int128;

// The exact value of an operand as one word term.
// REQUIRES: not tan(90°), not an angle other than 30°, 45°, 60° and 90°.
WordTerm WordOperand(const Operand& operand) {
  const std::int64_t n = operand.n;
  switch (operand.kind) {
    case OperandKind::kNumber:
      return {n, 1, 1};
    case OperandKind::kSquare:
      return {n * n, 1, 1};
    case OperandKind::kRoot: {
      std::int64_t outside = 1;
      std::uint64_t inside = operand.n;
      for (std::uint64_t d = 2; d * d <= inside; ++d) {
        while (inside % (d * d) == 0) {
          inside /= d * d;
          outside *= static_cast<std::int64_t>(d);
        }
      }
      return {outside, 1, inside};
    }
    case OperandKind::kSin:
    case OperandKind::kCos:
      switch (operand.kind == OperandKind::kSin ? n : 90 - n) {
        case 0:
          return {0, 1, 1};
        case 30:
          return {1, 2, 1};
        case 45:
          return {1, 2, 2};
        case 60:
          return {1, 2, 3};
        default:
          return {1, 1, 1};  // 90
      }
    case OperandKind::kTan:
      switch (n) {
        case 30:
          return {1, 3, 3};
        case 60:
          return {1, 1, 3};
        default:
          return {1, 1, 1};  // 45
      }
  }
  return {};
}

// sin, cos and tan of the whole degrees 0 to 90 as long doubles, each
// correctly rounded (tan 90° left 0: never used). Built on first use.
struct TrigTable {
  long double sin[91], cos[91], tan[91];
};

const TrigTable& Trig() {
  static const TrigTable table = [] {
    TrigTable t{};
    Real angle(32), value(std::numeric_limits<long double>::digits);
    for (unsigned n = 0; n <= 90; ++n) {
      mpfr_set_ui(angle.value, n, MPFR_RNDN);
      mpfr_sinu(value.value, angle.value, 360, MPFR_RNDN);
      t.sin[n] = mpfr_get_ld(value.value, MPFR_RNDN);
      mpfr_cosu(value.value, angle.value, 360, MPFR_RNDN);
      t.cos[n] = mpfr_get_ld(value.value, MPFR_RNDN);
      if (n < 90) {
        mpfr_tanu(value.value, angle.value, 360, MPFR_RNDN);
        t.tan[n] = mpfr_get_ld(value.value, MPFR_RNDN);
      }
    }
    return t;
  }();
  return table;
}

// The operand's value as a long double, correctly rounded.
long double LongOperand(const Operand& operand) {
  switch (operand.kind) {
    case OperandKind::kNumber:
      return operand.n;
    case OperandKind::kSquare:
      return operand.n * operand.n;
    case OperandKind::kRoot:
      return std::sqrt(static_cast<long double>(operand.n));
    case OperandKind::kSin:
      return Trig().sin[operand.n];
    case OperandKind::kCos:
      return Trig().cos[operand.n];
    case OperandKind::kTan:
      return Trig().tan[operand.n];
  }
  return 0;
}

// The bound of ApproximateScaled for a sum of term magnitudes `magnitudes`
// computed in long double.
long double LongErrorBound(long double magnitudes) {
  return std::ldexp(magnitudes + 1,
                    12 - std::numeric_limits<long double>::digits);
}

// 100 times `scaled_value`'s true value rounded half away from zero, when an
// approximation `scaled` within `error` of it decides that; else nothing.
std::optional<Wide> DecideLong(long double scaled, long double error) {
  const long double below = std::floor(scaled);
  const long double half = below + 0.5L;
  if (!(std::fabs(scaled - half) > error)) return std::nullopt;
  return static_cast<Wide>(below) + (scaled < half ? 0 : 1);
}

// As RoundApproximateHundredths, in long double first; the MPFR path only
// where that cannot decide.
std::optional<Wide> LongApproximateHundredths(const Terms& terms,
                                              const ZeroTerms& zero) {
  long double sum = 0, magnitudes = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    long double term = 1;
    for (const Factor& f : terms[i].factors) {
      const long double value = LongOperand(f.operand);
      term = f.divide ? term / value : term * value;
    }
    sum = terms[i].negative ? sum - term : sum + term;
    magnitudes += std::fabs(term);
  }
  return DecideLong(sum * 100, LongErrorBound(magnitudes));
}

// ---- Answer text. ----

std::string WideText(Wide value) {
  const bool negative = value < 0;
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(value + 1)) + 1
               : static_cast<unsigned __int128>(value);
  std::string digits;
  do {
    digits += static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits += '-';
  return std::string(digits.rbegin(), digits.rend());
}

std::string DecimalText(const std::string& hundredths) {
  const bool negative = hundredths[0] == '-';
  std::string digits = hundredths.substr(negative ? 1 : 0);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, ".");
  return (negative ? "-" : "") + digits;
}

std::string DecimalText(const mpz_class& hundredths) {
  return DecimalText(hundredths.get_str());
}

std::string DecimalText(Wide hundredths) {
  return DecimalText(WideText(hundredths));
}

// The exact form written from its terms.
std::string ExactFormOf(const std::vector<AnswerTerm>& terms) {
  std::string out;
  for (const AnswerTerm& t : terms) {
    if (out.empty()) {
      if (t.negative) out += '-';
    } else {
      out += t.negative ? " - " : " + ";
    }
    if (t.radicand.empty() || t.numerator != "1") out += t.numerator;
    if (!t.radicand.empty()) {
      out += "√";
      out += t.radicand;
    }
    if (t.denominator != "1") {
      out += '/';
      out += t.denominator;
    }
  }
  return out;
}

// Fills in the exact answer from its terms (already in `answer`) and the
// rounded decimal.
void FinishExact(bool is_integer, const std::string& decimal, bool exact,
                 Answer& answer) {
  answer.exact_form = ExactFormOf(answer.terms);
  if (is_integer) {
    answer.kind = Answer::Kind::kInteger;
    answer.text = answer.exact_form;
    return;
  }
  answer.kind = Answer::Kind::kExact;
  answer.decimal = decimal;
  answer.decimal_is_exact = exact;
  answer.text = answer.exact_form + (exact ? " = " : " ≈ ") + decimal;
}

void AppendTerm(const mpq_class& coefficient, const std::string& radicand,
                std::vector<AnswerTerm>& terms) {
  terms.push_back(AnswerTerm{coefficient < 0,
                             mpz_class(abs(coefficient.get_num())).get_str(),
                             coefficient.get_den().get_str(), radicand});
}

void FillExact(const ExactValue& value, Answer& answer) {
  if (value.rational() != 0 || value.IsZero()) {
    AppendTerm(value.rational(), "", answer.terms);
  }
  for (const auto& [radicand, coefficient] : value.roots()) {
    AppendTerm(coefficient, radicand.get_str(), answer.terms);
  }
  mpz_class hundredths;
  const bool exact = value.RoundToHundredths(&hundredths);
  FinishExact(value.IsInteger(), DecimalText(hundredths), exact, answer);
}

ExactValue ExactValueOf(const std::vector<WordTerm>& terms) {
  ExactValue value;
  for (const WordTerm& t : terms) {
    const mpq_class coefficient(mpz_class(static_cast<long>(t.numerator)),
                                mpz_class(static_cast<long>(t.denominator)));
    value.Add(ExactValue::Term(
        coefficient, mpz_class(static_cast<unsigned long>(t.radicand))));
  }
  return value;
}

// 100 times the value of `terms` rounded half away from zero, and whether
// that is the value itself.
std::pair<std::string, bool> WordHundredths(
    const std::vector<WordTerm>& terms) {
  if (terms.empty()) return {"0", true};
  if (terms.size() == 1 && terms[0].radicand == 1) {
    const Wide scaled = Wide(terms[0].numerator) * 100;
    const Wide denominator = terms[0].denominator;
    const Wide magnitude = scaled < 0 ? -scaled : scaled;
    const Wide rounded = (2 * magnitude + denominator) / (2 * denominator);
    return {WideText(scaled < 0 ? -rounded : rounded),
            scaled % denominator == 0};
  }
  long double sum = 0, magnitudes = 0;
  for (const WordTerm& t : terms) {
    long double term = static_cast<long double>(t.numerator);
    if (t.radicand != 1) {
      term *= std::sqrt(static_cast<long double>(t.radicand));
    }
    term /= static_cast<long double>(t.denominator);
    sum += term;
    magnitudes += std::fabs(term);
  }
  if (const std::optional<Wide> decided =
          DecideLong(sum * 100, LongErrorBound(magnitudes))) {
    return {WideText(*decided), false};
  }
  mpz_class hundredths;
  ExactValueOf(terms).RoundToHundredths(&hundredths);
  return {hundredths.get_str(), false};
}

// The exact answer in machine words; false on overflow.
bool FillWordExact(const Terms& terms, const ZeroTerms& zero, Answer& answer) {
  WordExactSum sum;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    WordTerm product = WordOperand(terms[i].factors[0].operand);
    for (std::size_t j = 1; j < terms[i].factors.size(); ++j) {
      const Factor& f = terms[i].factors[j];
      const WordTerm factor = WordOperand(f.operand);
      if (!(f.divide ? WordExactSum::Divide(&product, factor)
                     : WordExactSum::Multiply(&product, factor))) {
        return false;
      }
    }
    if (!sum.Add(product, terms[i].negative)) return false;
  }
  const std::vector<WordTerm> word_terms = sum.Terms();
  for (const WordTerm& t : word_terms) {
    answer.terms.push_back(AnswerTerm{
        t.numerator < 0,
        WideText(t.numerator < 0 ? -Wide(t.numerator) : Wide(t.numerator)),
        WideText(t.denominator), t.radicand == 1 ? "" : WideText(t.radicand)});
  }
  if (answer.terms.empty())
    answer.terms.push_back(AnswerTerm{false, "0", "1", ""});
  const bool is_integer =
      word_terms.empty() ||
      (word_terms.size() == 1 && word_terms[0].radicand == 1 &&
       word_terms[0].denominator == 1);
  const auto [hundredths, exact] = WordHundredths(word_terms);
  FinishExact(is_integer, DecimalText(hundredths), exact, answer);
  return true;
}

}  // namespace

Answer AnswerEvaluator::Evaluate(std::string_view question) {
  return Evaluate(question, true);
}

Answer AnswerEvaluator::EvaluateUnbounded(std::string_view question) {
  return Evaluate(question, false);
}

Answer AnswerEvaluator::Evaluate(std::string_view question, bool fast) {
  Answer answer;
  Terms terms;
  if (!ParseQuestion(question, &terms)) {
    answer.text = kUnreadableText;
    return answer;
  }
  // Undefined anywhere wins over everything; an exactly zero factor makes
  // its term exactly zero, whatever else it holds.
  ZeroTerms zero{};
  bool approximate = false;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    bool has_other_angle = false;
    for (const Factor& f : terms[i].factors) {
      if (IsUndefined(f.operand) || (f.divide && IsZero(f.operand))) {
        answer.kind = Answer::Kind::kUndefined;
        answer.text = kUndefinedText;
        return answer;
      }
      if (IsZero(f.operand)) zero[i] = true;
      if (IsTrig(f.operand.kind) && !IsSpecialAngle(f.operand.n)) {
        has_other_angle = true;
      }
    }
    approximate = approximate || (has_other_angle && !zero[i]);
  }
  if (approximate) {
    answer.kind = Answer::Kind::kDecimalOnly;
    const std::optional<Wide> quick =
        fast ? LongApproximateHundredths(terms, zero) : std::nullopt;
    answer.decimal = quick
                         ? DecimalText(*quick)
                         : DecimalText(RoundApproximateHundredths(terms, zero));
    answer.text = "≈ " + answer.decimal;
    return answer;
  }
  if (fast && FillWordExact(terms, zero, answer)) return answer;

  answer.terms.clear();
  ExactValue sum;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    ExactValue product = *ExactOperand(terms[i].factors[0].operand);
    for (std::size_t j = 1; j < terms[i].factors.size(); ++j) {
      const Factor& f = terms[i].factors[j];
      const ExactValue factor = *ExactOperand(f.operand);
      if (f.divide) {
        product.DivideBy(factor);  // not zero: checked above
      } else {
        product.MultiplyBy(factor);
      }
    }
    if (terms[i].negative) {
      sum.Subtract(product);
    } else {
      sum.Add(product);
    }
  }
  FillExact(sum, answer);
  return answer;
}

std::string AnswerEvaluator::AnswerText(std::string_view question) {
  return Evaluate(question).text;
}
