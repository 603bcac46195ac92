#include "answer_evaluator.h"

#include <gmpxx.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "approximate_value.h"
#include "exact_value.h"
#include "question_grammar.h"
#include "word_exact_sum.h"

namespace {

constexpr std::string_view kUnreadableText = "无法计算";
constexpr std::string_view kUndefinedText = "无意义";

// ---- Exact values of operands. ----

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

// ---- Fast path: machine words, checked, with GMP as fallback. ----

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

// ---- Answer text. ----

std::string WideText(Wide value) {
  char buffer[48];
  constexpr Wide kWordMax = std::numeric_limits<std::int64_t>::max();
  if (value <= kWordMax && value >= -kWordMax) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer,
                                   static_cast<std::int64_t>(value))
                         .ptr;
    return std::string(buffer, end);
  }
  const bool negative = value < 0;
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(value + 1)) + 1
               : static_cast<unsigned __int128>(value);
  char* begin = buffer + sizeof buffer;
  do {
    *--begin = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--begin = '-';
  return std::string(begin, buffer + sizeof buffer);
}

// "-0.05" for "-5": two places after the point, at least one before it.
std::string DecimalText(std::string_view hundredths) {
  const bool negative = hundredths[0] == '-';
  if (negative) hundredths.remove_prefix(1);
  const std::size_t pad = hundredths.size() < 3 ? 3 - hundredths.size() : 0;
  std::string text;
  text.reserve(hundredths.size() + pad + 2);
  if (negative) text += '-';
  text.append(pad, '0');
  text += hundredths;
  text.insert(text.size() - 2, 1, '.');
  return text;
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
  answer.text.reserve(answer.exact_form.size() + 5 + decimal.size());
  answer.text += answer.exact_form;
  answer.text += exact ? " = " : " ≈ ";
  answer.text += decimal;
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
          ApproximateValue::Decide(sum * 100, magnitudes)) {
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
  if (!QuestionGrammar::Parse(question, &terms)) {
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
      if (QuestionGrammar::IsUndefined(f.operand) ||
          (f.divide && QuestionGrammar::IsZero(f.operand))) {
        answer.kind = Answer::Kind::kUndefined;
        answer.text = kUndefinedText;
        return answer;
      }
      if (QuestionGrammar::IsZero(f.operand)) zero[i] = true;
      if (QuestionGrammar::IsTrig(f.operand.kind) &&
          !QuestionGrammar::IsSpecialAngle(f.operand.n)) {
        has_other_angle = true;
      }
    }
    approximate = approximate || (has_other_angle && !zero[i]);
  }
  if (approximate) {
    answer.kind = Answer::Kind::kDecimalOnly;
    const std::optional<Wide> quick =
        fast ? ApproximateValue::QuickHundredths(terms, zero) : std::nullopt;
    answer.decimal =
        quick ? DecimalText(*quick)
              : DecimalText(ApproximateValue::Hundredths(terms, zero));
    answer.text = "≈ " + answer.decimal;
    return answer;
  }
  if (fast && FillWordExact(terms, zero, answer)) return answer;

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
  return std::move(Evaluate(question).text);
}
