#include "answers/answer_evaluator.h"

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

#include "answers/approximate_value.h"
#include "answers/exact_question.h"
#include "answers/exact_value.h"
#include "answers/question_grammar.h"
#include "answers/unknown_solver.h"
#include "answers/word_exact_sum.h"

namespace {

constexpr std::string_view kUnreadableText = "无法计算";
constexpr std::string_view kUndefinedText = "无意义";

// ---- Fast path: machine words, checked, with GMP as fallback. ----

using Wide = __int128;

// The exact value of an operand as one word term.
// REQUIRES: a number, square, root or special angle, not zero, not tan(90°).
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
    default:
      return {};
  }
}

// Adds the value of `terms` to *sum, those marked in `zero` left out, with
// `bracket` the terms of the bracket. False on overflow, or on a division by
// a bracket of more than one term. REQUIRES: no zero divisor.
bool AddWordTerms(const Terms& terms, const ZeroTerms& zero,
                  const std::vector<WordTerm>& bracket, WordExactSum* sum) {
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (zero[i]) continue;
    const SmallList<Factor>& factors = terms[i].factors;
    // The first factor as it is, unless it is the bracket.
    const bool bracket_first = factors[0].operand.kind == OperandKind::kBracket;
    WordTerm product =
        bracket_first ? WordTerm{1, 1, 1} : WordOperand(factors[0].operand);
    const Factor* bracket_factor = nullptr;
    for (std::size_t j = bracket_first ? 0 : 1; j < factors.size(); ++j) {
      const Factor& f = factors[j];
      if (f.operand.kind == OperandKind::kBracket) {
        bracket_factor = &f;
        continue;
      }
      const WordTerm factor = WordOperand(f.operand);
      if (!(f.divide ? WordExactSum::Divide(&product, factor)
                     : WordExactSum::Multiply(&product, factor))) {
        return false;
      }
    }
    if (bracket_factor == nullptr) {
      if (!sum->Add(product, terms[i].negative)) return false;
    } else if (bracket_factor->divide) {
      if (bracket.size() != 1 || !WordExactSum::Divide(&product, bracket[0]) ||
          !sum->Add(product, terms[i].negative)) {
        return false;
      }
    } else {
      for (WordTerm part : bracket) {
        if (!WordExactSum::Multiply(&part, product) ||
            !sum->Add(part, terms[i].negative)) {
          return false;
        }
      }
    }
  }
  return true;
}

// The terms of the question's bracket (none when it has none); false on
// overflow. REQUIRES: no zero divisor, no angle that is not special.
bool WordBracket(const Question& question, const ZeroMarks& zero,
                 std::vector<WordTerm>* terms) {
  if (!QuestionGrammar::NeedsBracket(question, &zero)) return true;
  WordExactSum sum;
  if (!AddWordTerms(question.bracket, zero.bracket, {}, &sum)) return false;
  *terms = sum.Terms();
  return true;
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

void FillWordTerms(const std::vector<WordTerm>& word_terms, Answer& answer);

// The exact answer in machine words; false on overflow.
bool FillWordExact(const Question& question, const ZeroMarks& zero,
                   Answer& answer) {
  std::vector<WordTerm> bracket;
  WordExactSum sum;
  if (!WordBracket(question, zero, &bracket) ||
      !AddWordTerms(question.terms, zero.terms, bracket, &sum)) {
    return false;
  }
  FillWordTerms(sum.Terms(), answer);
  return true;
}

// Fills in the exact answer whose nonzero terms are `word_terms`.
void FillWordTerms(const std::vector<WordTerm>& word_terms, Answer& answer) {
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
}

// ---- The three forms. ----

Answer Unreadable() {
  Answer answer;
  answer.text = kUnreadableText;
  return answer;
}

Answer Undefined() {
  Answer answer;
  answer.kind = Answer::Kind::kUndefined;
  answer.text = kUndefinedText;
  return answer;
}

// What one pass over the terms of a question, or of its bracket, finds.
struct TermScan {
  bool undefined = false;    // a tan(90°) or a division by a zero operand
  bool approximate = false;  // a term not marked zero holds another angle
};

// Marks in `zero` the terms that hold an operand that is zero, keeping the
// marks already made; with `bracket_approximate` the bracket counts as
// another angle.
TermScan ScanTerms(const Terms& terms, bool bracket_approximate,
                   ZeroTerms& zero) {
  TermScan scan;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    bool other_angle = false;
    for (const Factor& f : terms[i].factors) {
      const Operand& operand = f.operand;
      if (QuestionGrammar::IsUndefined(operand)) scan.undefined = true;
      if (QuestionGrammar::IsZero(operand)) {
        scan.undefined = scan.undefined || f.divide;
        zero[i] = true;
      }
      other_angle =
          other_angle || QuestionGrammar::IsOtherAngle(operand) ||
          (bracket_approximate && operand.kind == OperandKind::kBracket);
    }
    scan.approximate = scan.approximate || (other_angle && !zero[i]);
  }
  return scan;
}

// True when the bracket, whose terms need no approximation, is zero.
// REQUIRES: zero.terms not yet marked.
bool ExactBracketIsZero(const Question& question, const ZeroMarks& zero,
                        bool fast) {
  std::vector<WordTerm> terms;
  if (fast && WordBracket(question, zero, &terms)) return terms.empty();
  ExactValue value;
  ExactQuestion::AddTerms(question.bracket, &zero.bracket, nullptr, nullptr,
                          &value);
  return value.IsZero();
}

// Marks the bracket's term zero when the bracket is exactly zero; false when
// the bracket is a divisor and zero. REQUIRES: the bracket's terms scanned.
bool CheckBracket(const Question& question, bool fast, bool bracket_approximate,
                  ZeroMarks& zero) {
  if (!question.has_bracket) return true;
  const Factor* factor = nullptr;
  const std::size_t term = QuestionGrammar::BracketTerm(question, &factor);
  bool is_zero = false;
  if (!bracket_approximate) {
    is_zero = ExactBracketIsZero(question, zero, fast);
  } else if (factor->divide) {
    // Only a divisor needs it: another angle's value is never exact.
    is_zero = ApproximateValue::BracketIsZero(question, zero, fast);
  }
  if (is_zero && factor->divide) return false;
  if (is_zero) zero.terms[term] = true;
  return true;
}

Answer ResultAnswer(const Question& question, bool fast) {
  // Undefined anywhere wins over everything; an exactly zero factor makes
  // its term exactly zero, whatever else it holds.
  ZeroMarks zero;
  const TermScan inner = ScanTerms(question.bracket, false, zero.bracket);
  if (inner.undefined) return Undefined();
  if (!CheckBracket(question, fast, inner.approximate, zero)) {
    return Undefined();
  }
  const TermScan outer =
      ScanTerms(question.terms, inner.approximate, zero.terms);
  if (outer.undefined) return Undefined();
  Answer answer;
  if (outer.approximate) {
    answer.kind = Answer::Kind::kDecimalOnly;
    const std::optional<Wide> quick =
        fast ? ApproximateValue::QuickHundredths(question, zero) : std::nullopt;
    answer.decimal =
        quick ? DecimalText(*quick)
              : DecimalText(ApproximateValue::Hundredths(question, zero));
    answer.text = "≈ " + answer.decimal;
    return answer;
  }
  if (fast && FillWordExact(question, zero, answer)) return answer;
  ExactValue value;
  ExactQuestion::Value(question, &zero, nullptr, &value);  // no zero divisor
  FillExact(value, answer);
  return answer;
}

// The box's one value; "无法计算" when it has none or several.
Answer UnknownAnswer(const Question& question, bool fast) {
  Answer answer;
  if (fast) {
    std::int64_t numerator = 0, denominator = 1;
    switch (UnknownSolver::SolveInWords(question, &numerator, &denominator)) {
      case UnknownSolver::Outcome::kSolved:
        FillWordTerms(numerator == 0
                          ? std::vector<WordTerm>{}
                          : std::vector<WordTerm>{{numerator, denominator, 1}},
                      answer);
        return answer;
      case UnknownSolver::Outcome::kNoSingleValue:
        return Unreadable();
      case UnknownSolver::Outcome::kTooLarge:
        break;
    }
  }
  ExactValue box;
  if (!UnknownSolver::Solve(question, &box)) return Unreadable();
  FillExact(box, answer);
  return answer;
}

// "17 / 5 = ?……?": "3……2".
Answer RemainderAnswer(const Question& question) {
  const unsigned dividend = question.terms[0].factors[0].operand.n;
  const unsigned divisor = question.terms[0].factors[1].operand.n;
  if (divisor == 0) return Undefined();
  Answer answer;
  answer.kind = Answer::Kind::kRemainder;
  answer.text = std::to_string(dividend / divisor);
  answer.text += "……";
  answer.text += std::to_string(dividend % divisor);
  answer.exact_form = answer.text;
  return answer;
}

}  // namespace

Answer AnswerEvaluator::Evaluate(std::string_view question) {
  return Evaluate(question, true);
}

Answer AnswerEvaluator::EvaluateUnbounded(std::string_view question) {
  return Evaluate(question, false);
}

Answer AnswerEvaluator::Evaluate(std::string_view text, bool fast) {
  Question question;
  if (!QuestionGrammar::Parse(text, &question)) return Unreadable();
  switch (question.form) {
    case QuestionForm::kRemainder:
      return RemainderAnswer(question);
    case QuestionForm::kUnknown:
      return UnknownAnswer(question, fast);
    case QuestionForm::kResult:
      break;
  }
  return ResultAnswer(question, fast);
}

std::string AnswerEvaluator::AnswerText(std::string_view question) {
  return std::move(Evaluate(question).text);
}
