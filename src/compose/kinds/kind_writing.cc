#include "compose/kinds/kind_writing.h"

#include "answers/angle.h"
#include "answers/answer_evaluator.h"
#include "compose/mixed_value.h"
#include "compose/question_builder.h"

int KindWriting::Root(QuestionTree* tree, long coefficient, long radicand) {
  const int root = QuestionBuilder::Node(
      tree, NodeKind::kSqrt, QuestionBuilder::Whole(tree, radicand));
  if (coefficient == 1) return root;
  const int product =
      QuestionBuilder::Node(tree, NodeKind::kMultiply,
                            QuestionBuilder::Whole(tree, coefficient), root);
  tree->nodes[product].juxtaposed = true;
  return product;
}

bool KindWriting::Finish(QuestionTree* tree, int left,
                         ComposedQuestion* question) {
  QuestionBuilder::AskFor(tree, left);
  QuestionReader::WriteInto(*tree, &question->text);
  return Answer(question);
}

void KindWriting::FinishRational(QuestionTree* tree, int left,
                                 const Rational& value,
                                 ComposedQuestion* question) {
  QuestionBuilder::AskFor(tree, left);
  QuestionReader::WriteInto(*tree, &question->text);
  MixedValue answer;
  answer.SetRational(value.num, value.den);
  question->answer.clear();
  answer.AppendExactText(&question->answer);
  question->whole = false;
}

bool KindWriting::Answer(ComposedQuestion* question) {
  const ::Answer answer = AnswerEvaluator::Evaluate(question->text);
  if (answer.kind != ::Answer::Kind::kExact &&
      answer.kind != ::Answer::Kind::kInteger) {
    return false;
  }
  question->answer = answer.exact_form;
  question->whole = false;
  return true;
}

std::optional<long> KindWriting::WholeAt(const QuestionTree& tree, int index) {
  if (index < 0) return std::nullopt;
  const QuestionNode& node = tree.node(index);
  const std::string& digits = node.digits[0];
  if (node.kind != NodeKind::kNumber || digits.empty() || digits.size() > 9 ||
      digits.find('.') != std::string::npos) {
    return std::nullopt;
  }
  return std::stol(digits);
}

std::optional<long> KindWriting::RadicandAt(const QuestionTree& tree,
                                            int index) {
  if (tree.node(index).kind != NodeKind::kSqrt) return std::nullopt;
  return WholeAt(tree, tree.node(index).left);
}

long KindWriting::SquareFreePart(long n) {
  for (long f = 2; f * f <= n; ++f) {
    while (n % (f * f) == 0) n /= f * f;
  }
  return n;
}

bool KindWriting::IsSquare(long n) {
  long r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r * r == n;
}

bool KindWriting::Reducible(long n) {
  if (n < 4) return false;
  return !IsSquare(n) && SquareFreePart(n) != n;
}

std::string KindWriting::RootRefusal(const QuestionTree& tree, int index,
                                     const IntRange& range, long* radicand) {
  const std::optional<long> r = RadicandAt(tree, index);
  if (!r || *r < range.min || *r > range.max) return "被开方数超出范围";
  if (IsSquare(*r)) return "被开方数是完全平方数";
  if (SquareFreePart(*r) > kMostSimplestRadicand) return "根式化简后仍大于 15";
  *radicand = *r;
  return "";
}

std::string KindWriting::DegreesRefusal(const QuestionNode& node,
                                        const IntRange& range, long* degrees) {
  const Angle angle = Angle::Of(node);
  const mpz_class times_m = angle.k * 180;
  if (times_m % angle.m != 0) return "角不是整度数";
  const mpz_class whole = times_m / angle.m;
  if (!whole.fits_slong_p() || whole < range.min || whole > range.max) {
    return "角超出范围";
  }
  *degrees = whole.get_si();
  return "";
}
