#ifndef COMPOSE_REMAINDER_SOURCE_H_
#define COMPOSE_REMAINDER_SOURCE_H_

#include <string>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"

// Divisions with a remainder, "17 / 5 = ?……?": the dividend from the
// operand range, the divisor from the divisor range (else the operand
// range), the quotient in the range of results (at least 1 unless trivial
// steps are allowed) and a remainder from 1 to the divisor less one. Each
// divisor's dividends are counted exactly from their bounds.
class RemainderSource : public QuestionSource {
 public:
  RemainderSource(const RecipeSection& section, IntRange results);

  bool Feasible() override { return !divisors_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // A divisor with the bounds of its dividends.
  struct Divisor {
    long divisor;
    long first;  // smallest and largest dividend; neither need be valid
    long last;
  };
  static ComposedQuestion Compose(long dividend, long divisor);

  std::vector<Divisor> divisors_;  // only those with a dividend
};

#endif  // COMPOSE_REMAINDER_SOURCE_H_
