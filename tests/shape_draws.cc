#include "shape_draws.h"

#include <gtest/gtest.h>

#include <utility>

RecipeSection PartsSection(IntRange operand, void (*change)(RecipeSection*)) {
  RecipeSection section;
  section.operand = operand;
  if (change != nullptr) change(&section);
  return section;
}

// values_ is built from the members, as the parameter `shape` has been moved from by then.
ShapeDraws::ShapeDraws(const RecipeSection& section, IntRange results,
                       QuestionShape shape, int box)
    : operands_(section, false),
      divisors_(section, true),
      rules_(section, results),
      shape_(std::move(shape)),
      values_(shape_, operands_, divisors_, rules_, box, &cache_),
      box_(box) {}

std::string ShapeDraws::Text(std::vector<ComposedOperand> operands) const {
  if (box_ >= 0) operands[box_].kind = OperandKind::kBox;
  return shape_.Write(operands);
}

std::set<std::string> ShapeDraws::Space(long answer) const {
  std::set<std::string> space;
  long budget = 1L << 30;
  values_.Enumerate(answer, &budget,
                    [&](const std::vector<ComposedOperand>& operands,
                        const std::vector<long>&) {
                      space.insert(Text(operands));
                      return true;
                    });
  return space;
}

std::map<std::string, int> ShapeDraws::Draws(long answer, int times,
                                             RecipeRandom* random) const {
  std::map<std::string, int> drawn;
  std::vector<ComposedOperand> operands;
  std::vector<long> values;
  for (int i = 0; i < times; ++i) {
    if (!values_.Draw(answer, random, &operands, &values)) {
      // Ends early with the counts so far.
      ADD_FAILURE() << "no draw for " << answer;
      return drawn;
    }
    EXPECT_EQ(values[shape_.root()], answer);
    ++drawn[Text(operands)];
  }
  return drawn;
}
