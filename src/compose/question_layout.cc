#include "compose/question_layout.h"

bool QuestionLayout::BracketsMatter(const int* ops, int operands, int first,
                                    int last) {
  // Without brackets a left side is a sum of products, worked out left to
  // right; the parts of that order are the single operands, the first
  // factors of each product, and the first terms of the sum. The bracketed
  // operands are worked out alike without their brackets exactly when they
  // are one of those parts.
  if (first == last) return false;
  bool one_term = true;
  for (int i = first; i < last; ++i) {
    one_term = one_term && !JoinsTerms(ops[i]);
  }
  const bool starts_term = first == 0 || JoinsTerms(ops[first - 1]);
  const bool ends_term = last == operands - 1 || JoinsTerms(ops[last]);
  return !(starts_term && one_term) && !(first == 0 && ends_term);
}
