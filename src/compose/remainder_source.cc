#include "compose/remainder_source.h"

#include <algorithm>

#include "compose/trivial_steps.h"

namespace {

// Random tries for a dividend that leaves a remainder before the divisor's
// dividends are listed.
constexpr int kDividendTries = 32;

}  // namespace

RemainderSource::RemainderSource(const RecipeSection& section,
                                 IntRange results) {
  const IntRange dividends = section.operand.Whole();
  const IntRange divisors = section.divisor.value_or(dividends);
  const long min_quotient =
      std::max(results.min,
               section.trivial ? 0L : TrivialSteps::kLeastRemainderQuotient);
  for (long d = std::max(divisors.min, 2L); d <= divisors.max; ++d) {
    if (min_quotient > results.max) break;
    const long first = std::max(dividends.min, min_quotient * d + 1);
    const long last = std::min(dividends.max, results.max * d + d - 1);
    // A range of two or more numbers always holds a non-multiple of d.
    if (first > last || (first == last && first % d == 0)) continue;
    divisors_.push_back({d, first, last});
  }
}

ComposedQuestion RemainderSource::Compose(long dividend, long divisor) {
  return {
      std::to_string(dividend) + " / " + std::to_string(divisor) + " = ?……?",
      std::to_string(dividend / divisor) + "……" +
          std::to_string(dividend % divisor)};
}

bool RemainderSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                           std::string* error) {
  if (divisors_.empty()) {
    *error = "没有除数能留下余数";
    return false;
  }
  const Divisor& d = divisors_[random->Uniform(0, divisors_.size() - 1)];
  for (int attempt = 0; attempt < kDividendTries; ++attempt) {
    const long dividend = random->Uniform(d.first, d.last);
    if (dividend % d.divisor != 0) {
      *question = Compose(dividend, d.divisor);
      return true;
    }
  }
  // Cannot end up empty, since the constructor keeps a divisor only when its range holds a
  // non-multiple.
  std::vector<long> dividends;
  for (long n = d.first; n <= d.last; ++n) {
    if (n % d.divisor != 0) dividends.push_back(n);
  }
  *question =
      Compose(dividends[random->Uniform(0, dividends.size() - 1)], d.divisor);
  return true;
}

bool RemainderSource::ListAll(long budget,
                              std::vector<ComposedQuestion>* questions) {
  for (const Divisor& d : divisors_) {
    // Multiples are charged too, so a long range is refused before it is walked. On false, the
    // questions of earlier divisors stay in *questions.
    budget -= d.last - d.first + 1;
    if (budget < 0) return false;
    for (long n = d.first; n <= d.last; ++n) {
      if (n % d.divisor != 0) questions->push_back(Compose(n, d.divisor));
    }
  }
  return true;
}
