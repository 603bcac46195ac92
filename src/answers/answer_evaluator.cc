#include "answers/answer_evaluator.h"

#include <gmpxx.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "answers/exact_value.h"
#include "answers/linear_equation.h"
#include "answers/tree_evaluator.h"
#include "answers/unknown_solver.h"
#include "notation/question_tree.h"

namespace {

constexpr std::string_view kUnreadableText = "无法计算";
constexpr std::string_view kUndefinedText = "无意义";
constexpr std::string_view kApproximately = "≈ ";
constexpr std::string_view kSolutionStart = "x = ";
constexpr std::string_view kRemainderSeparator = "……";

// The literals a question writes, which choose how a rational answer is
// written.
struct Literals {
  bool fraction = false;  // frac(...) or mixed(...)
  bool decimal = false;   // a number with a point
};

Literals LiteralsOf(const QuestionTree& tree) {
  Literals literals;
  for (const QuestionNode& node : tree.nodes) {
    literals.fraction = literals.fraction || node.kind == NodeKind::kFraction ||
                        node.kind == NodeKind::kMixed;
    literals.decimal =
        literals.decimal || (node.kind == NodeKind::kNumber &&
                             node.digits[0].find('.') != std::string::npos);
  }
  return literals;
}

// "-0.05" for "-5": two places after the point, at least one before it.
std::string DecimalText(const mpz_class& hundredths) {
  std::string digits = mpz_class(abs(hundredths)).get_str();
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, 1, '.');
  return hundredths < 0 ? "-" + digits : digits;
}

// The finite decimal of x ("4.7", "-0.25", "3") in *text; false when x has
// none.
bool FiniteDecimal(const mpq_class& x, std::string* text) {
  mpz_class rest = x.get_den();
  unsigned long twos =
      mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
  unsigned long fives =
      mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
  if (rest != 1) return false;
  const unsigned long places = std::max(twos, fives);
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
  const mpq_class scaled = x * scale;  // whole
  std::string digits = mpz_class(abs(scaled.get_num())).get_str();
  if (places > 0) {
    if (digits.size() <= places)
      digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, 1, '.');
  }
  *text = x < 0 ? "-" + digits : digits;
  return true;
}

void AppendTerm(const mpq_class& coefficient, const std::string& radicand,
                std::vector<AnswerTerm>& terms) {
  terms.push_back(AnswerTerm{coefficient < 0,
                             mpz_class(abs(coefficient.get_num())).get_str(),
                             coefficient.get_den().get_str(), radicand});
}

// The exact answer `value`, written as `literals` and `equation` say.
Answer ExactAnswer(const ExactValue& value, Literals literals, bool equation) {
  Answer answer;
  answer.exact_form = value.ExactForm();
  const std::string school_form = value.SchoolForm();
  for (const ExactValue::Summand& term : value.SchoolSummands()) {
    AppendTerm(term.coefficient,
               term.radicand == 0 ? "" : term.radicand.get_str(), answer.terms);
  }
  mpz_class hundredths;
  answer.decimal_is_exact = value.RoundToHundredths(&hundredths);
  std::string written;
  std::string decimal;
  if (value.IsInteger()) {
    answer.kind = Answer::Kind::kInteger;
    written = school_form;
  } else {
    answer.kind = Answer::Kind::kExact;
    answer.decimal = DecimalText(hundredths);
    if (value.IsRational() && !literals.fraction && literals.decimal &&
        FiniteDecimal(value.rational(), &decimal)) {
      written = decimal;
    } else if ((value.IsRational() && literals.fraction) || equation) {
      written = school_form;
    } else {
      written = school_form;
      written += answer.decimal_is_exact ? " = " : " ≈ ";
      written += answer.decimal;
    }
  }
  answer.text = equation ? std::string(kSolutionStart) + written : written;
  return answer;
}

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

// "17 / 5 = ?……?": "3……2".
Answer RemainderAnswer(const QuestionTree& tree) {
  const QuestionNode& division = tree.node(tree.left);
  const mpz_class dividend(tree.node(division.left).digits[0], 10);
  const mpz_class divisor(tree.node(division.right).digits[0], 10);
  if (divisor == 0) return Undefined();
  Answer answer;
  answer.kind = Answer::Kind::kRemainder;
  answer.text = mpz_class(dividend / divisor).get_str();
  answer.text += kRemainderSeparator;
  answer.text += mpz_class(dividend % divisor).get_str();
  answer.exact_form = answer.text;
  return answer;
}

Answer ResultAnswer(const QuestionTree& tree) {
  TreeEvaluator evaluator(tree);
  // Undefined anywhere wins over everything.
  if (evaluator.AnyUndefined()) return Undefined();
  const NodeValue& value = evaluator.value(tree.left);
  switch (value.kind) {
    case NodeValue::Kind::kExact:
      return ExactAnswer(value.exact, LiteralsOf(tree), false);
    case NodeValue::Kind::kLog:
    case NodeValue::Kind::kApproximate: {
      mpz_class hundredths;
      if (!evaluator.Hundredths(tree.left, &hundredths)) return Unreadable();
      Answer answer;
      answer.kind = Answer::Kind::kDecimalOnly;
      answer.decimal = DecimalText(hundredths);
      answer.text = std::string(kApproximately) + answer.decimal;
      return answer;
    }
    default:
      return Unreadable();
  }
}

}  // namespace

Answer AnswerEvaluator::Evaluate(std::string_view question) {
  QuestionTree tree;
  if (!QuestionReader::Read(question, &tree)) return Unreadable();
  switch (tree.form) {
    case QuestionForm::kRemainder:
      return RemainderAnswer(tree);
    case QuestionForm::kUnknown: {
      ExactValue box;
      if (!UnknownSolver::Solve(tree, &box)) return Unreadable();
      return ExactAnswer(box, LiteralsOf(tree), false);
    }
    case QuestionForm::kEquation: {
      ExactValue x;
      switch (LinearEquation::Solve(tree, &x)) {
        case LinearEquation::Outcome::kSolved:
          return ExactAnswer(x, LiteralsOf(tree), true);
        case LinearEquation::Outcome::kUndefined:
          return Undefined();
        case LinearEquation::Outcome::kNotSolvable:
          break;
      }
      return Unreadable();
    }
    case QuestionForm::kResult:
      break;
  }
  return ResultAnswer(tree);
}

std::string AnswerEvaluator::AnswerText(std::string_view question) {
  return std::move(Evaluate(question).text);
}
