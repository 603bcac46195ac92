/*
 * Checks both directions between web form fields and a recipe, using the real recipe reader rather
 * than comparing whole generated texts. Fields pass through ToToml and the resulting TOML through
 * RecipeReader::Parse, and ReadBack joins the two steps so that either one can refuse. One test
 * sends a parsed recipe back through FromRecipe and expects the same model again. The refusal
 * tests follow the error path: ToToml reports errors keyed by field, while FieldOfMessage turns a
 * reader message into the name of the field it belongs beside.
 */
#include "web/recipe_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/recipe_reader.h"

namespace {

using testing::HasSubstr;

// The recipe the fields give, read by the recipe reader; false with its
// message.
bool ReadBack(const HttpForm::Fields& fields, Recipe* recipe,
              std::string* error) {
  std::string toml;
  RecipeForm::Errors errors;
  // Errors are keyed by field, so a refusal is flattened to the first entry as "field: message".
  // The parser is not reached in that case and the recipe stays as the caller passed it.
  if (!RecipeForm::ToToml(fields, &toml, &errors)) {
    *error = errors.begin()->first + ": " + errors.begin()->second;
    return false;
  }
  return RecipeReader::Parse(toml, "form", "form", recipe, nullptr, error);
}

TEST(RecipeFormTest, FieldsBecomeTheRecipeTheyDescribe) {
  // Ranges arrive as two fields, so s1_steps_min 1 and s1_steps_max 2 become steps {1, 2}.
  // Operators arrive as separate switches: s1_add and s1_sub together give '+' and '-'.
  const HttpForm::Fields fields = {
      {"title", "二年级 口算"}, {"level", "primary"},
      {"layout", "drill"},      {"paper", "A3"},
      {"s1_heading", "口算"},   {"s1_count", "30"},
      {"s1_points", "2"},       {"s1_add", "1"},
      {"s1_sub", "1"},          {"s1_steps_min", "1"},
      {"s1_steps_max", "2"},    {"s1_operand_min", "0"},
      {"s1_operand_max", "20"}, {"s1_result_min", "0"},
      {"s1_result_max", "20"},  {"s1_carry", "none"},
      {"s1_space", "12"},       {"s2_heading", "除法"},
      {"s2_count", "10"},       {"s2_form", "remainder"},
      {"s2_divisor_min", "2"},  {"s2_divisor_max", "9"},
      {"s2_operand_min", "10"}, {"s2_operand_max", "89"},
      {"s2_result_min", "1"},   {"s2_result_max", "9"},
      {"s3_heading", "空"},
  };
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(ReadBack(fields, &recipe, &error)) << error;
  EXPECT_EQ(recipe.title, "二年级 口算");
  EXPECT_EQ(recipe.layout, PaperLayout::kDrill);
  EXPECT_EQ(recipe.paper, PaperSize::kA3);
  ASSERT_EQ(recipe.sections.size(), 2u);  // the third has no count
  const RecipeSection& first = recipe.sections[0];
  EXPECT_EQ(first.count, 30);
  EXPECT_EQ(first.points, 2);
  EXPECT_EQ(first.operators, (std::vector<char>{'+', '-'}));
  EXPECT_EQ(first.steps, (IntRange{1, 2}));
  EXPECT_EQ(first.operand, (IntRange{0, 20}));
  EXPECT_EQ(first.carry, CarryRule::kNone);
  EXPECT_EQ(first.space_mm, 12);
  const RecipeSection& second = recipe.sections[1];
  EXPECT_EQ(second.form, QuestionForm::kRemainder);
  EXPECT_EQ(second.divisor, (IntRange{2, 9}));

  // And a recipe read back shows as fields that give it again.
  Recipe again;
  // Comparing the whole recipe also covers what is not checked one by one above, such as the
  // result ranges.
  ASSERT_TRUE(ReadBack(RecipeForm::FromRecipe(recipe), &again, &error))
      << error;
  EXPECT_EQ(again, recipe);
}

TEST(RecipeFormTest, TextCannotAddKeys) {
  const HttpForm::Fields fields = {{"title", "x\"\nlevel = \"senior\"\n#"},
                                   {"level", "primary"},
                                   {"s1_count", "5"},
                                   {"s1_heading", "a\\\"b"}};
  std::string toml;
  RecipeForm::Errors errors;
  ASSERT_TRUE(RecipeForm::ToToml(fields, &toml, &errors));
  EXPECT_THAT(
      toml,
      HasSubstr("title = \"x\\\"\\u000Alevel = \\\"senior\\\"\\u000A#\"\n"));
  // The heading a\"b needs both characters escaped: the backslash is doubled and the quote gets
  // its own backslash.
  EXPECT_THAT(toml, HasSubstr("heading = \"a\\\\\\\"b\"\n"));
  Recipe recipe;
  std::string error;
  // The reader refuses a title with a line break, and names the title.
  EXPECT_FALSE(
      RecipeReader::Parse(toml, "form", "form", &recipe, nullptr, &error));
  EXPECT_EQ(RecipeForm::FieldOfMessage(error), "title");
}

TEST(RecipeFormTest, FieldsThatCannotStandInARecipeAreNamed) {
  struct Case {
    HttpForm::Fields fields;
    std::string field;
  };
  // An error about half a range is keyed by the range, s1_operand, not by the missing
  // s1_operand_max. With no section to blame, it falls on s1_count.
  const std::vector<Case> cases = {
      {{{"s1_count", "x"}}, "s1_count"},
      {{{"s1_count", "-3"}}, "s1_count"},
      {{{"s1_count", "5"}, {"s1_operand_min", "3"}}, "s1_operand"},
      {{{"s1_count", "5"}, {"s1_result_max", "3"}}, "s1_result"},
      {{{"s1_count", "5"}, {"s2_count", "1"}, {"s2_space", "1.5"}}, "s2_space"},
      {{{"title", "t"}}, "s1_count"},  // no section at all
  };
  for (const Case& c : cases) {
    std::string toml;
    RecipeForm::Errors errors;
    EXPECT_FALSE(RecipeForm::ToToml(c.fields, &toml, &errors));
    EXPECT_EQ(errors.count(c.field), 1u) << c.field;
  }
}

TEST(RecipeFormTest, ReaderMessagesLandBesideTheirField) {
  struct Case {
    HttpForm::Fields fields;
    std::string field;
  };
  // The second row shows that the section number survives: the roots of section 2 must land on
  // s2_roots. They are refused because a recipe that names no level is read as primary.
  const std::vector<Case> cases = {
      {{{"s1_count", "5"}, {"s1_operand_min", "50"}, {"s1_operand_max", "20"}},
       "s1_operand"},
      {{{"s1_count", "5"}, {"s2_count", "5"}, {"s2_roots", "any"}}, "s2_roots"},
      {{{"s1_count", "500"}}, "s1_count"},
      {{{"level", "college"}, {"s1_count", "5"}}, "level"},
      {{{"s1_count", "5"}, {"s1_form", "guess"}}, "s1_form"},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    std::string error;
    EXPECT_FALSE(ReadBack(c.fields, &recipe, &error)) << c.field;
    EXPECT_EQ(RecipeForm::FieldOfMessage(error), c.field) << error;
  }
  // A syntax error names a line but no key, so there is no field to put it beside and the result
  // is empty.
  EXPECT_EQ(RecipeForm::FieldOfMessage("方案文件 x 第 3 行：不是 TOML"), "");
}

}  // namespace
