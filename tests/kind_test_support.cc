#include "kind_test_support.h"

#include <gtest/gtest.h>

#include <utility>

#include "compose/question_checker.h"
#include "compose/question_kinds.h"
#include "compose/recipe_random.h"

RecipeSection KindSection(const char* kind) {
  RecipeSection s;
  s.heading = "计算";
  s.count = 20;
  s.kind = kind;
  s.form = QuestionKinds::Find(kind)->form;
  return s;
}

RecipeSection KindSection(const char* kind, std::vector<char> operators,
                          IntRange steps) {
  RecipeSection s = KindSection(kind);
  s.operators = std::move(operators);
  s.steps = steps;
  return s;
}

std::vector<std::string> Compose(const std::string& level,
                                 const RecipeSection& section, int count,
                                 std::uint64_t seed,
                                 QuestionComposer::Outcome* outcome,
                                 long* fresh_left) {
  RecipeRandom random(seed);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long left = 0;
  std::string error;
  const QuestionComposer::Outcome got = QuestionComposer::ComposeSection(
      level, section, 1, count, &random, &taken, &questions, &left, &error);
  if (outcome != nullptr) {
    *outcome = got;
  } else {
    EXPECT_EQ(got, QuestionComposer::Outcome::kComposed) << error;
  }
  if (fresh_left != nullptr) *fresh_left = left;
  return questions;
}

void ExpectCheckJudges(std::span<const Judged> cases) {
  for (const Judged& c : cases) {
    std::string error;
    const bool kept = QuestionChecker::Check(c.level, c.section, c.question,
                                             c.answer, &error);
    if (c.why.empty()) {
      EXPECT_TRUE(kept) << c.question << " " << error;
    } else {
      EXPECT_FALSE(kept) << c.question;
      EXPECT_EQ(error, "「" + c.question + "」: " + c.why);
    }
  }
}
