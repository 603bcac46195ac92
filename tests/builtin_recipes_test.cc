// Tests of the built-in recipes: how their directory is listed and a name
// told from a file, and a property test: each recipe is read by the recipe
// reader, and thousands of questions composed from its sections are read
// by the composer-independent oracle against every rule of their section.
// That oracle reads the questions of whole numbers, squares, roots and
// angles in degrees; sections of a named kind or of the curriculum's other
// numbers are held against their school units by curriculum_recipe_tests.

#include "compose/builtin_recipes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "compose_oracle.h"
#include "os/env.h"
#include "test_support.h"

namespace {

// Papers composed of each recipe; every one a fresh start, as with
// --allow-repeats, so that the small recipes can give as many.
constexpr int kPapersPerRecipe = 40;

// True when the questions of `section` are of whole numbers, squares,
// roots and angles in degrees alone, as the oracle here reads them.
bool OfWholeNumbersAndDegrees(const RecipeSection& section) {
  for (const Requirement r : section.require) {
    if (r == Requirement::kPower || r == Requirement::kFraction ||
        r == Requirement::kDecimal || r == Requirement::kNegative ||
        r == Requirement::kLog || r == Requirement::kX) {
      return false;
    }
  }
  return section.kind.empty() && section.unit == AngleUnit::kDegree &&
         section.numbers == std::vector<NumberKind>{NumberKind::kWhole} &&
         !section.exponent && !section.fractional_exponents;
}

TEST(BuiltinRecipesTest, NamesAreNoPaths) {
  const std::pair<std::string, bool> cases[] = {
      {"表内乘法", true},    {"a.b", true},        {"表内乘法.toml", false},
      {"./表内乘法", false}, {"recipes/x", false}, {"/x", false},
  };
  for (const auto& [argument, is_name] : cases) {
    EXPECT_EQ(BuiltinRecipes::IsName(argument), is_name) << argument;
  }
}

TEST(BuiltinRecipesTest, ListsTheRecipeFilesOfItsDirectory) {
  testing_support::ScopedTempDir dir;
  for (const char* name :
       {"b.toml", "a.toml", ".hidden.toml", ".toml", "notes.txt", "c.toml~"}) {
    ASSERT_TRUE(testing_support::WriteFile(name, ""));
  }
  ASSERT_EQ(::mkdir("folder.toml", 0755), 0);
  const BuiltinRecipes builtins(Env::Default(), dir.path());
  std::vector<std::string> names = {"stale"};
  std::string error;
  ASSERT_TRUE(builtins.List(&names, &error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(builtins.PathOf("a"), dir.path() + "/a.toml");

  const BuiltinRecipes missing(Env::Default(), dir.path() + "/none");
  EXPECT_FALSE(missing.List(&names, &error));
  EXPECT_EQ(error, "无法读取内置方案目录 " + dir.path() +
                       "/none：No such file or directory");
  const BuiltinRecipes unknown(Env::Default(), "");
  EXPECT_FALSE(unknown.List(&names, &error));
  EXPECT_EQ(error, "找不到内置方案目录：无法得知本程序所在的位置");
}

// True when every question of `section` is written in the notation this
// test's oracle reads: whole numbers, squares, square roots and angles.
// Sections of negative numbers, decimals, fractions, powers, logarithms or
// a named kind are held against their school unit by the curriculum's
// recipe test instead.
bool InOracleNotation(const RecipeSection& section) {
  return section.numbers == std::vector<NumberKind>{NumberKind::kWhole} &&
         !section.exponent && section.kind.empty() &&
         !section.Requires(Requirement::kLog);
}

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
      QuestionComposer::TakenKeys taken;
      for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
        const RecipeSection& section = recipe.sections[s];
        if (!OfWholeNumbersAndDegrees(section)) continue;
        std::vector<std::string> questions;
        long fresh_left = -1;
        ASSERT_EQ(
            QuestionComposer::ComposeSection(
                recipe.level, section, static_cast<int>(s + 1), section.count,
                &random, &taken, &questions, &fresh_left, &error),
            QuestionComposer::Outcome::kComposed)
            << error;
        ASSERT_EQ(questions.size(), static_cast<std::size_t>(section.count));
        if (!InOracleNotation(section)) continue;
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
