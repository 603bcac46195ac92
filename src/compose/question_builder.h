#ifndef COMPOSE_QUESTION_BUILDER_H_
#define COMPOSE_QUESTION_BUILDER_H_

#include "compose/recipe.h"
#include "notation/question_tree.h"

// Appends the nodes of composed questions to a question tree, children
// first, each call returning the index of the node it added: numbers,
// decimals, fractions, signs and angles as the notation writes them. The
// sources and the kinds build every question through it and have it
// written by QuestionReader. Holds no state.
class QuestionBuilder {
 public:
  // A node of `kind` over `left` and `right` (-1: none).
  static int Node(QuestionTree* tree, NodeKind kind, int left = -1,
                  int right = -1);
  // The whole number |n|.
  static int Whole(QuestionTree* tree, long n);
  // The decimal |value| written with `places` places. REQUIRES: value has
  // no more places.
  static int Decimal(QuestionTree* tree, const Rational& value, int places);
  // The fraction |num| / den, or its mixed number when `mixed` and it is
  // above 1. REQUIRES: den > 1.
  static int Fraction(QuestionTree* tree, long num, long den, bool mixed);
  // |value| as a whole number, a decimal (a finite one) or a fraction.
  static int Number(QuestionTree* tree, const Rational& value);
  // A minus sign before `node`, in brackets unless `signed_start` (first in
  // the question or right after "(").
  static int Negated(QuestionTree* tree, int node, bool signed_start);
  // sin, cos or tan (`trig`) of `degrees`, written in degrees or, with
  // `radians`, as k pi / m. REQUIRES: radians only for an angle other than
  // 0.
  static int Trig(QuestionTree* tree, OperandKind trig, long degrees,
                  bool radians);
  // x, or a * x written as "3x".
  static int X(QuestionTree* tree);
  static int TimesX(QuestionTree* tree, int coefficient);
  // The operator node of `op`, one of "+-*/".
  static int Step(QuestionTree* tree, char op, int left, int right);
  // Makes *tree the result-form question of root `left`, or the equation
  // `left` = `right`.
  static void AskFor(QuestionTree* tree, int left);
  static void Equate(QuestionTree* tree, int left, int right);

 private:
  QuestionBuilder() = delete;
  QuestionBuilder(const QuestionBuilder&) = delete;
  QuestionBuilder& operator=(const QuestionBuilder&) = delete;
};

#endif  // COMPOSE_QUESTION_BUILDER_H_
