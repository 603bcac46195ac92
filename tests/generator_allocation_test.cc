// Counts the heap allocations of composing questions: one for the list and
// one per question, whatever the level and the length of the texts. This
// program counts the allocations of operator new (counting_new.h); counting
// is on only inside a measurement.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "counting_new.h"
#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/question_generator.h"
#include "generators/senior_generator.h"

namespace {

using counting_new::allocations;
using counting_new::counting;

struct LevelCase {
  const char* name;
  std::unique_ptr<QuestionGenerator> (*make)(std::uint32_t seed);
};

template <typename Level>
std::unique_ptr<QuestionGenerator> MakeSeeded(std::uint32_t seed) {
  return std::make_unique<Level>(seed);
}

const LevelCase kLevels[] = {
    {"Primary", MakeSeeded<PrimaryGenerator>},
    {"Junior", MakeSeeded<JuniorGenerator>},
    {"Senior", MakeSeeded<SeniorGenerator>},
};

// The allocations made while `generator` composes `count` questions; the
// list is destroyed after counting stops.
long AllocationsOfGenerating(QuestionGenerator& generator, int count) {
  allocations = 0;
  counting = true;
  std::vector<std::string> questions = generator.GenerateQuestions(count, "t");
  counting = false;
  EXPECT_EQ(questions.size(), static_cast<std::size_t>(count));
  return allocations;
}

class GeneratorAllocationTest : public ::testing::TestWithParam<LevelCase> {};

// Texts of every length the level composes (up to its longest, far beyond a
// string's inline capacity) each take exactly one allocation; the list takes
// one, reserved once; no draw or operator pick allocates. An empty list
// allocates nothing.
TEST_P(GeneratorAllocationTest, OneForTheListAndOnePerQuestion) {
  const std::unique_ptr<QuestionGenerator> generator = GetParam().make(7);
  generator->GenerateQuestions(1, "t");  // builds the constant lists
  EXPECT_EQ(AllocationsOfGenerating(*generator, 0), 0);
  for (const int count : {1, 10, 30, 1000}) {
    EXPECT_EQ(AllocationsOfGenerating(*generator, count), count + 1)
        << count << " questions";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, GeneratorAllocationTest,
                         ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return info.param.name; });

}  // namespace
