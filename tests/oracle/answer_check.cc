#include "oracle/answer_check.h"

#include <set>
#include <utility>
#include <vector>

namespace oracle {
namespace {

constexpr std::string_view kRoot = "√";
constexpr std::string_view kUndefinedText = "无意义";
constexpr std::string_view kCannotText = "无法计算";
constexpr std::string_view kRemainderText = "……";
constexpr std::string_view kEquationText = "x = ";
constexpr std::string_view kExactlyText = " = ";
constexpr std::string_view kAboutText = " ≈ ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A value's text cut to a length a reason can show, at a whole character.
std::string Short(std::string text) {
  constexpr std::size_t kMaxShown = 80;
  if (text.size() <= kMaxShown) return text;
  std::size_t cut = kMaxShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text.substr(0, cut) + "…";
}

// Reads digits at *at (no leading zero but "0" itself) into *value.
bool TakeDigits(std::string_view text, std::size_t* at, mpz_class* value) {
  const std::size_t start = *at;
  while (*at < text.size() && IsDigit(text[*at])) ++*at;
  const std::size_t length = *at - start;
  if (length == 0 || (length > 1 && text[start] == '0')) return false;
  *value = mpz_class(std::string(text.substr(start, length)), 10);
  return true;
}

// A decimal written "-?digits(.digits)?" with no trailing zero after the
// point unless `padded`; its places in *places.
bool ReadDecimal(std::string_view text, bool padded, mpq_class* value,
                 int* places) {
  std::size_t at = 0;
  const bool negative = text.starts_with("-");
  if (negative) ++at;
  mpz_class whole;
  if (!TakeDigits(text, &at, &whole)) return false;
  *places = 0;
  mpz_class fraction = 0;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    *places = static_cast<int>(at - start);
    if (*places == 0 || (!padded && text[at - 1] == '0')) return false;
    fraction = mpz_class(std::string(text.substr(start, at - start)), 10);
  }
  if (at != text.size()) return false;
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, *places);
  *value = mpq_class(whole * scale + fraction, scale);
  value->canonicalize();
  if (negative) *value = -*value;
  return true;
}

bool IsSquareFree(const mpz_class& n) {
  std::vector<std::pair<mpz_class, int>> factors;
  if (!FactorWhole(n, &factors)) return false;
  for (const auto& [prime, power] : factors) {
    if (power > 1) return false;
  }
  return true;
}

// One term "[n][√r][/d]" or a decimal, at *at; its signed value in *term
// and its radicand (1 for none) in *radicand.
bool ReadTerm(std::string_view text, std::size_t* at, bool negative, Surd* term,
              mpz_class* radicand, std::string* why) {
  const std::size_t start = *at;
  mpz_class numerator = 1;
  bool has_numerator = false;
  mpq_class decimal;
  bool is_decimal = false;
  if (*at < text.size() && IsDigit(text[*at])) {
    if (!TakeDigits(text, at, &numerator)) {
      *why = "a leading zero";
      return false;
    }
    has_numerator = true;
    if (*at < text.size() && text[*at] == '.') {
      std::size_t end = *at + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      int places = 0;
      if (!ReadDecimal(text.substr(start, end - start), false, &decimal,
                       &places)) {
        *why = "a decimal not as written in lowest form";
        return false;
      }
      is_decimal = true;
      *at = end;
    }
  }
  *radicand = 1;
  if (text.substr(*at).starts_with(kRoot)) {
    *at += kRoot.size();
    if (is_decimal || !TakeDigits(text, at, radicand)) {
      *why = "a root without a whole radicand";
      return false;
    }
    if (*radicand < 2 || !IsSquareFree(*radicand)) {
      *why = "a radicand that is not square-free: √" + radicand->get_str();
      return false;
    }
    if (has_numerator && numerator == 1) {
      *why = "a coefficient 1 written";
      return false;
    }
  } else if (!has_numerator) {
    *why = "a term without a number";
    return false;
  }
  mpz_class denominator = 1;
  if (*at < text.size() && text[*at] == '/') {
    ++*at;
    if (is_decimal || !TakeDigits(text, at, &denominator) || denominator < 2) {
      *why = "a denominator that is not a whole number over 1";
      return false;
    }
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
    if (g != 1) {
      *why = "a fraction not in lowest terms";
      return false;
    }
  }
  mpq_class coefficient =
      is_decimal ? decimal : mpq_class(numerator, denominator);
  coefficient.canonicalize();
  if (coefficient == 0 && (negative || start != 0 || *radicand != 1)) {
    *why = "a zero term";
    return false;
  }
  *term = Surd::Term(negative ? -coefficient : coefficient, *radicand);
  return true;
}

// Whether d is `value` rounded half away from zero to d's places: within
// half a unit of its last place, and on a tie the one farther from zero.
bool Rounds(const Surd& value, const mpq_class& d, int places,
            std::string* why) {
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
  const Surd half(mpq_class(1, scale * 2));
  const Surd difference = value - Surd(d);
  int above = 0;
  int below = 0;
  if (!(difference - half).Sign(&above) || !(difference + half).Sign(&below)) {
    *why = "a value too large to compare";
    return false;
  }
  int sign = 0;
  if (!value.Sign(&sign)) return false;
  return (above < 0 && below > 0) || (below == 0 && sign > 0) ||
         (above == 0 && sign < 0);
}

bool FiniteDecimal(const mpq_class& r) {
  mpz_class d = r.get_den();
  while (mpz_divisible_ui_p(d.get_mpz_t(), 2)) d /= 2;
  while (mpz_divisible_ui_p(d.get_mpz_t(), 5)) d /= 5;
  return d == 1;
}

bool WritesDecimalOnly(const QuestionFacts& facts) {
  bool decimal = false;
  for (const Node* n : facts.Nodes(NodeType::kNumber)) {
    if (n->places > 0) decimal = true;
  }
  return decimal && facts.Nodes(NodeType::kFraction).empty() &&
         facts.Nodes(NodeType::kMixed).empty();
}

}  // namespace

bool ReadExactPart(std::string_view text, Surd* value, std::string* why) {
  *value = Surd();
  std::size_t at = 0;
  bool negative = false;
  if (text.starts_with("-")) {
    negative = true;
    at = 1;
  }
  std::set<mpz_class> radicands;
  for (;;) {
    Surd term;
    mpz_class radicand;
    if (!ReadTerm(text, &at, negative, &term, &radicand, why)) return false;
    if (!radicands.insert(radicand).second) {
      *why = "two terms of one radicand";
      return false;
    }
    *value = *value + term;
    if (at == text.size()) return true;
    if (text.substr(at).starts_with(" + ")) {
      negative = false;
    } else if (text.substr(at).starts_with(" - ")) {
      negative = true;
    } else {
      *why = "more after a term";
      return false;
    }
    at += 3;
  }
}

std::string ReasonAnswerWrong(const QuestionFacts& facts,
                              std::string_view answer) {
  const Outcome& value = facts.answer().value;
  switch (value.status) {
    case Status::kUndefined:
      return answer == kUndefinedText ? "" : "the value is undefined";
    case Status::kNoSingleValue:
      return answer == kCannotText ? "" : "the question has no single value";
    case Status::kInexact: {
      // Nothing exact to hold it against; only an exact answer is wrong.
      Surd written;
      std::string why;
      std::string_view exact = answer;
      if (exact.starts_with(kEquationText))
        exact.remove_prefix(kEquationText.size());
      exact = exact.substr(0, exact.find(" "));
      return ReadExactPart(exact, &written, &why)
                 ? "an exact answer to a value not known exactly: " + value.why
                 : "";
    }
    case Status::kExact:
      break;
  }
  if (facts.form() == Form::kRemainder) {
    const std::string expected = facts.answer().quotient.get_str() +
                                 std::string(kRemainderText) +
                                 facts.answer().remainder.get_str();
    return answer == expected ? "" : "the remainder form gives " + expected;
  }
  std::string_view rest = answer;
  if (facts.form() == Form::kEquation) {
    if (!rest.starts_with(kEquationText)) return "an equation not answered x =";
    rest.remove_prefix(kEquationText.size());
  }
  // The exact part ends where its decimal begins.
  std::string_view decimal;
  bool has_decimal = false;
  bool rounded = false;
  if (const std::size_t about = rest.find(kAboutText);
      about != std::string_view::npos) {
    decimal = rest.substr(about + kAboutText.size());
    rest = rest.substr(0, about);
    has_decimal = rounded = true;
  } else if (const std::size_t exactly = rest.find(kExactlyText);
             exactly != std::string_view::npos) {
    decimal = rest.substr(exactly + kExactlyText.size());
    rest = rest.substr(0, exactly);
    has_decimal = true;
  }
  Surd written;
  std::string why;
  if (!ReadExactPart(rest, &written, &why)) return "the answer: " + why;
  const Surd expected = *value.AsSurd();
  if (!(written == expected)) {
    return "the answer is " + Short(written.Text()) + ", the value " +
           Short(expected.Text());
  }
  if (expected.IsRational() && FiniteDecimal(expected.RationalPart()) &&
      WritesDecimalOnly(facts) && rest.find('/') != std::string_view::npos) {
    return "a decimal question answered with a fraction";
  }
  if (has_decimal) {
    mpq_class d;
    int places = 0;
    if (!ReadDecimal(decimal, true, &d, &places)) {
      return "the answer's decimal does not read";
    }
    if (rounded ? !Rounds(expected, d, places, &why) : !(expected == Surd(d))) {
      return why.empty() ? "the answer's decimal is not the value" : why;
    }
  }
  return "";
}

}  // namespace oracle
