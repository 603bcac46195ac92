// Counts the heap allocations of composing questions: one for the list and
// one per question, whatever the level and the length of the texts. This
// program replaces the global operator new and delete with counting versions
// that forward to malloc and free; counting is on only inside a measurement.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "junior_generator.h"
#include "primary_generator.h"
#include "question_generator.h"
#include "senior_generator.h"

namespace {

bool counting = false;
long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

// GCC takes the free below, once inlined where new was called, for a
// mismatch; it is the pair of the malloc above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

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
