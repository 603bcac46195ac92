#ifndef COMPOSE_ORACLE_H_
#define COMPOSE_ORACLE_H_

#include <optional>
#include <string>

#include "answers/exact_value.h"
#include "compose/operand_catalog.h"
#include "compose/recipe.h"

// A reading of composed questions for tests that shares nothing with the
// composer: its own tokenizer, a shunting-yard evaluation in GMP rationals
// (decimals only for the irrational values of free sections), and every
// rule of a section restated from its description.
namespace compose_oracle {

// What is wrong with `question` as a question of `section` at `level`; empty
// when it obeys every rule.
std::string Problems(const std::string& level, const RecipeSection& section,
                     const std::string& question);

// The exact value of sin, cos or tan (`kind`) of `angle` degrees from the
// school table, built with ExactValue; nullopt for an angle the table does
// not hold (and for tan 90°).
std::optional<ExactValue> SpecialAngleValue(OperandKind kind, long angle);

// The exact answer of `question` as the answer evaluator writes answers, or
// "" when it has none (a division by zero, tan 90°, an angle known only as
// a decimal).
std::string ExactAnswer(const std::string& question);

// The same exact answer as a value, built from the answer evaluator's
// terms; nullopt when there is none.
std::optional<ExactValue> ExactValueOf(const std::string& question);

}  // namespace compose_oracle

#endif  // COMPOSE_ORACLE_H_
