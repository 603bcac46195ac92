#ifndef COMPOSE_KINDS_LOG_LAWS_H_
#define COMPOSE_KINDS_LOG_LAWS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The kind log_laws (对数运算): logarithms of rational value, by the laws of
// logarithms: a sum whose arguments multiply to a power of the base
// ("lg(2) + lg(5)" = 1, "log(6,4) + log(6,9)" = 2), a difference whose
// arguments divide to one ("log(2,24) - log(2,3)" = 3), a multiple joined
// with another ("2 * lg(5) + lg(4)" = 2), the change of base
// ("log(2,9) * log(3,8)" = 6), a logarithm of a power of its base
// ("log(4,8)" = 3/2, "lg(frac(1,100))" = -2), and two of those joined by
// the section's operators ("log(2,8) + lg(100)" = 5). No logarithm is of
// its base or of 1, and no step takes away or divides a value by itself.
// The questions are many: drawn, never listed. Not thread-safe.
class LogLawsSource : public QuestionSource {
 public:
  static constexpr std::string_view kKeys[] = {"operators"};

  static std::unique_ptr<QuestionSource> Make(const std::string& level,
                                              const RecipeSection& section);
  static std::string Check(const QuestionTree& tree,
                           const RecipeSection& section);

  explicit LogLawsSource(const RecipeSection& section);

  bool Feasible() override { return !laws_.empty() && !simple_.empty(); }
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override {
    static_cast<void>(budget);
    static_cast<void>(questions);
    return false;
  }

 private:
  // log(base, num/den) = value_num/value_den; base 10 is written lg.
  struct Log {
    long base;
    long num;
    long den;
    long value_num;
    long value_den;
  };
  // A question of the laws: `coefficient` * first op second, or first op
  // second when the coefficient is 1.
  struct Law {
    long coefficient;
    Log first;
    char op;
    Log second;
  };
  int Write(const Log& log);
  int Write(const Law& law);

  std::vector<char> ops_;
  std::vector<Law> laws_;
  std::vector<Log> simple_;  // logarithms of powers of their base
  QuestionTree tree_;
};

#endif  // COMPOSE_KINDS_LOG_LAWS_H_
