#ifndef COMPOSE_KINDS_KIND_WRITING_H_
#define COMPOSE_KINDS_KIND_WRITING_H_

#include <optional>
#include <string>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// What the named kinds share in writing their questions and in reading
// them back for their checks: roots with a coefficient (2sqrt(3)), the text
// and exact answer of a finished tree, the whole number a node writes, and
// the roots and angles the kinds of radicals and of angles allow. Holds no
// state.
class KindWriting {
 public:
  // The most a root keeps under its sign once simplified in the questions
  // of the kinds of roots: √2 to √15, as school exercises have them.
  static constexpr long kMostSimplestRadicand = 15;

  // sqrt(radicand), or coefficient sqrt(radicand) written "2sqrt(3)" when
  // the coefficient is not 1. REQUIRES: coefficient >= 1, radicand >= 0.
  static int Root(QuestionTree* tree, long coefficient, long radicand);
  // The result-form question of root `left` written into *question with
  // its exact answer (AnswerEvaluator's exact form). False, with *question
  // unspecified, when the value is not exact.
  static bool Finish(QuestionTree* tree, int left, ComposedQuestion* question);
  // The result-form question of root `left` written into *question with
  // `value` as its exact answer (a whole number or a fraction in lowest
  // terms), read by no evaluator.
  static void FinishRational(QuestionTree* tree, int left,
                             const Rational& value, ComposedQuestion* question);
  // Stores the exact answer of question->text in question->answer. False
  // when the value is not exact.
  static bool Answer(ComposedQuestion* question);
  // The whole number node `index` writes (a number without a point), or
  // nothing.
  static std::optional<long> WholeAt(const QuestionTree& tree, int index);
  // The radicand of the sqrt node `index` when it is a whole number, or
  // nothing.
  static std::optional<long> RadicandAt(const QuestionTree& tree, int index);
  // Why the sqrt node `index` is no root of the questions of the kinds that
  // add, subtract, multiply and divide roots: its radicand is not a whole
  // number in `range`, is a perfect square, or keeps more than
  // kMostSimplestRadicand under its sign once simplified. Empty, with the
  // radicand stored in *radicand, when it is one.
  static std::string RootRefusal(const QuestionTree& tree, int index,
                                 const IntRange& range, long* radicand);
  // Why the angle `node` is no angle of the kinds of angles with degrees in
  // `range`: not a whole number of degrees, or out of the range. Empty, with
  // the degrees stored in *degrees, when it is one. REQUIRES: `node` is an
  // angle.
  static std::string DegreesRefusal(const QuestionNode& node,
                                    const IntRange& range, long* degrees);
  // True when `n` >= 0 is a perfect square.
  static bool IsSquare(long n);
  // True when `n` > 1 has a square factor above 1 and is no perfect square.
  static bool Reducible(long n);
  // n without its square factors: 12 gives 3. REQUIRES: n >= 1.
  static long SquareFreePart(long n);

 private:
  KindWriting() = delete;
  KindWriting(const KindWriting&) = delete;
  KindWriting& operator=(const KindWriting&) = delete;
};

#endif  // COMPOSE_KINDS_KIND_WRITING_H_
