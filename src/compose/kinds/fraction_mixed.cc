#include "compose/kinds/fraction_mixed.h"

#include <charconv>
#include <optional>

#include "answers/answer_evaluator.h"
#include "compose/general_question_source.h"
#include "compose/question_checker.h"

namespace {

// Draws of the plain source per question at most.
constexpr int kDrawTries = 400;
// The level the plain check runs at. Its questions hold whole numbers,
// fractions and the four operators only, which every level judges alike;
// the upper level lets none of them be refused for the level alone.
constexpr char kCheckLevel[] = "senior";

// The section as a plain one, without the kind.
RecipeSection Plain(const RecipeSection& section) {
  RecipeSection plain = section;
  plain.kind.clear();
  return plain;
}

std::optional<long> ReadLong(const std::string& digits) {
  long n = 0;
  if (digits.empty() || digits.size() > 9 ||
      std::from_chars(digits.data(), digits.data() + digits.size(), n).ptr !=
          digits.data() + digits.size()) {
    return std::nullopt;
  }
  return n;
}

// The value at `index`; nullopt when it, or a value on the way to it, is
// below 0, has a denominator above the kind's, or is no fraction of whole
// numbers and fractions.
std::optional<Rational> Friendly(const QuestionTree& tree, int index) {
  const QuestionNode& node = tree.node(index);
  std::optional<Rational> value;
  switch (node.kind) {
    case NodeKind::kBracket:
      return Friendly(tree, node.left);
    case NodeKind::kNumber:
      if (const auto n = ReadLong(node.digits[0])) value = Rational(*n);
      break;
    case NodeKind::kFraction: {
      const auto n = ReadLong(node.digits[0]);
      const auto d = ReadLong(node.digits[1]);
      if (n && d && *d > 0) value = Rational::Of(*n, *d);
      break;
    }
    case NodeKind::kMixed: {
      const auto w = ReadLong(node.digits[0]);
      const auto n = ReadLong(node.digits[1]);
      const auto d = ReadLong(node.digits[2]);
      if (w && n && d && *d > 0) value = Rational::Of(*w * *d + *n, *d);
      break;
    }
    case NodeKind::kAdd:
    case NodeKind::kSubtract:
    case NodeKind::kMultiply:
    case NodeKind::kDivide: {
      const auto a = Friendly(tree, node.left);
      const auto b = Friendly(tree, node.right);
      if (!a || !b) return std::nullopt;
      switch (node.kind) {
        case NodeKind::kAdd:
          value =
              Rational::Of(a->num * b->den + b->num * a->den, a->den * b->den);
          break;
        case NodeKind::kSubtract:
          value =
              Rational::Of(a->num * b->den - b->num * a->den, a->den * b->den);
          break;
        case NodeKind::kMultiply:
          value = Rational::Of(a->num * b->num, a->den * b->den);
          break;
        default:
          if (b->num == 0) return std::nullopt;
          value = Rational::Of(a->num * b->den, a->den * b->num);
          break;
      }
      break;
    }
    default:
      break;
  }
  // Far beyond any pupil's sum, and beyond what the products above may
  // hold without overflow.
  constexpr long kMostNumerator = 1000000000;
  if (!value || *value < Rational(0) || value->num > kMostNumerator ||
      value->den > FractionMixedSource::kMostDenominator) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::unique_ptr<QuestionSource> FractionMixedSource::Make(
    const std::string& level, const RecipeSection& section) {
  return std::make_unique<FractionMixedSource>(level, section);
}

FractionMixedSource::FractionMixedSource(const std::string& level,
                                         const RecipeSection& section)
    : plain_source_(
          std::make_unique<GeneralQuestionSource>(level, Plain(section))) {}

bool FractionMixedSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                               std::string* error) {
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    if (!plain_source_->Draw(random, question, error)) return false;
    if (QuestionReader::Read(question->text, &tree_) &&
        Friendly(tree_, tree_.left)) {
      return true;
    }
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool FractionMixedSource::Feasible() {
  if (!plain_source_->Feasible()) return false;
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  plain_source_->Restart(1);
  return Draw(&random, &question, &error);
}

std::string FractionMixedSource::Check(const QuestionTree& tree,
                                       const RecipeSection& section) {
  const std::string text = QuestionReader::Write(tree);
  std::string error;
  if (!QuestionChecker::Check(kCheckLevel, Plain(section), text,
                              AnswerEvaluator::Evaluate(text).exact_form,
                              &error)) {
    // The plain check names the question; the caller names it again.
    const std::string named = "「" + text + "」: ";
    return error.starts_with(named) ? error.substr(named.size()) : error;
  }
  if (!Friendly(tree, tree.left)) {
    return "有一步小于 0，或分母大于 " + std::to_string(kMostDenominator);
  }
  return "";
}
