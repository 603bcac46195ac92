// Counts the heap allocations of drawing questions whose values need not be
// whole: once a question's texts have room, further draws into it allocate
// nothing, neither for their lists nor for their exact values. This program
// counts the allocations of operator new (counting_new.h) and of GMP;
// counting is on only inside a measurement.

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string>

#include "compose/general_question_source.h"
#include "compose/recipe.h"
#include "compose/recipe_random.h"
#include "counting_new.h"

namespace {

using counting_new::allocations;
using counting_new::counting;

void* GmpAllocate(std::size_t size) {
  if (void* block = counting_new::Malloc(size)) return block;
  std::abort();
}

void* GmpReallocate(void* block, std::size_t, std::size_t size) {
  if (counting) ++allocations;
  if (void* moved = std::realloc(block, size)) return moved;
  std::abort();
}

void GmpFree(void* block, std::size_t) { std::free(block); }

struct SectionCase {
  const char* name;
  const char* level;
  RecipeSection section;
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

SectionCase Roots() {
  RecipeSection s;
  s.operators = {'+', '-', '*', '/'};
  s.operand = {2, 100};
  s.roots = RootRule::kAny;
  return {"Roots", "junior", s};
}

SectionCase Angles() {
  RecipeSection s;
  s.operators = {'+', '-', '*'};
  s.operand = {1, 10};
  s.steps = {1, 2};
  s.angles = AngleRule::kSpecial;
  return {"Angles", "senior", s};
}

SectionCase SquaresInBrackets() {
  RecipeSection s;
  s.operators = {'+', '-', '*'};
  s.operand = {1, 30};
  s.steps = {2, 2};
  s.squares = true;
  s.roots = RootRule::kAny;
  s.brackets = BracketRule::kSome;
  return {"SquaresInBrackets", "junior", s};
}

class FreeSourceAllocationTest : public ::testing::TestWithParam<SectionCase> {
 protected:
  static void SetUpTestSuite() {
    mp_set_memory_functions(GmpAllocate, GmpReallocate, GmpFree);
  }
};

// After a few draws have given the question's texts their room, thousands
// more (fractions, roots, sums of roots, with and without brackets) make
// their values, texts and answers without one allocation.
TEST_P(FreeSourceAllocationTest, DrawsIntoAQuestionAllocateNothing) {
  GeneralQuestionSource source(GetParam().level, GetParam().section);
  ASSERT_TRUE(source.Feasible());
  RecipeRandom random(20261222);
  ComposedQuestion question;
  question.text.reserve(128);
  question.answer.reserve(128);
  std::string error;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(source.Draw(&random, &question, &error)) << error;
  }
  allocations = 0;
  counting = true;
  bool drawn = true;
  for (int i = 0; i < 5000 && drawn; ++i) {
    drawn = source.Draw(&random, &question, &error);
  }
  counting = false;
  ASSERT_TRUE(drawn) << error;
  EXPECT_EQ(allocations, 0) << "after " << question.text;
}

INSTANTIATE_TEST_SUITE_P(Sections, FreeSourceAllocationTest,
                         ::testing::Values(Roots(), Angles(),
                                           SquaresInBrackets()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
