// Property test of the built-in recipes: each one is read by the recipe
// reader, and thousands of questions composed from its sections are read
// by the composer-independent oracle against every rule of their section.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "compose_oracle.h"
#include "env.h"
#include "test_support.h"

namespace {

// Papers composed of each recipe; every one a fresh start, as with
// --allow-repeats, so that the small recipes can give as many.
constexpr int kPapersPerRecipe = 40;

TEST(BuiltinRecipesTest, EveryQuestionObeysEveryRuleOfItsSection) {
  const std::vector<std::string> files =
      testing_support::ListDirectory(VARNETH_RECIPES_SOURCE_DIR);
  ASSERT_GE(files.size(), 12u);
  long checked = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(RecipeReader::ReadFile(
        Env::Default(), std::string(VARNETH_RECIPES_SOURCE_DIR) + "/" + file,
        &recipe, nullptr, &error))
        << error;
    for (int paper = 0; paper < kPapersPerRecipe; ++paper) {
      RecipeRandom random(7000 + paper);
      std::unordered_set<std::string> taken;
      for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
        const RecipeSection& section = recipe.sections[s];
        std::vector<std::string> questions;
        long fresh_left = -1;
        ASSERT_EQ(
            QuestionComposer::ComposeSection(
                recipe.level, section, static_cast<int>(s + 1), section.count,
                &random, &taken, &questions, &fresh_left, &error),
            QuestionComposer::Outcome::kComposed)
            << error;
        ASSERT_EQ(questions.size(), static_cast<std::size_t>(section.count));
        for (const std::string& question : questions) {
          EXPECT_EQ(compose_oracle::Problems(recipe.level, section, question),
                    "")
              << question;
          ++checked;
        }
      }
    }
  }
  EXPECT_GE(checked, 10000);
}

}  // namespace
