#include "web/recipe_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compose/recipe_keys.h"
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

// The same for fields the form can write, with the reader's fault.
bool ReadBack(const HttpForm::Fields& fields, Recipe* recipe,
              RecipeError* fault) {
  std::string toml;
  RecipeForm::Errors errors;
  EXPECT_TRUE(RecipeForm::ToToml(fields, &toml, &errors));
  return RecipeReader::Parse(toml, "form", "form", recipe, nullptr, fault);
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

// The curriculum's keys go through the form and back: kinds of number and
// requirements as check boxes, ranges of decimals, fractions and negative
// numbers as text, a range per operand, the angle's unit and the rule of
// swapped questions as choices.
TEST(RecipeFormTest, CurriculumKeysRoundTripThroughTheForm) {
  const HttpForm::Fields fields = {
      {"level", "senior"},
      {"repeats", "allowed"},
      {"s1_count", "20"},
      {"s1_num_integer", "1"},
      {"s1_num_fraction", "1"},
      {"s1_operand_min", "-7/2"},
      {"s1_operand_max", "20"},
      {"s1_denominator_min", "2"},
      {"s1_denominator_max", "12"},
      {"s1_req_negative", "1"},
      {"s1_req_fraction", "1"},
      {"s1_swapped", "different"},
      {"s2_count", "10"},
      {"s2_num_decimal", "1"},
      {"s2_places", "2"},
      {"s2_mul", "1"},
      {"s2_operands_1_min", "0.1"},
      {"s2_operands_1_max", "9.99"},
      {"s2_operands_2_min", "2"},
      {"s2_operands_2_max", "9"},
      {"s3_count", "5"},
      {"s3_roots", "any"},
      {"s3_radicand_min", "2"},
      {"s3_radicand_max", "200"},
      {"s3_simplify", "1"},
      {"s3_exponent_min", "-3"},
      {"s3_exponent_max", "3"},
      {"s3_fractional_exponents", "1"},
      {"s3_angles", "special15"},
      {"s3_angle_min", "-360"},
      {"s3_angle_max", "720"},
      {"s3_unit", "radian"},
  };
  std::string toml;
  RecipeForm::Errors errors;
  ASSERT_TRUE(RecipeForm::ToToml(fields, &toml, &errors));
  EXPECT_THAT(toml, HasSubstr("operand = [\"-7/2\", 20]\n"));
  EXPECT_THAT(toml, HasSubstr("operands = [[0.1, 9.99], [2, 9]]\n"));
  EXPECT_THAT(toml, HasSubstr("numbers = [\"integer\", \"fraction\"]\n"));
  EXPECT_THAT(toml, HasSubstr("require = [\"fraction\", \"negative\"]\n"));
  Recipe recipe;
  std::string error;
  ASSERT_TRUE(
      RecipeReader::Parse(toml, "form", "form", &recipe, nullptr, &error))
      << error << "\n"
      << toml;
  EXPECT_EQ(recipe.repeats, RepeatRule::kAllowed);
  ASSERT_EQ(recipe.sections.size(), 3u);
  const RecipeSection& first = recipe.sections[0];
  EXPECT_EQ(first.numbers, (std::vector<NumberKind>{NumberKind::kInteger,
                                                    NumberKind::kFraction}));
  EXPECT_EQ(first.operand, (RationalRange{Rational::Of(-7, 2), 20}));
  EXPECT_EQ(first.denominator, (IntRange{2, 12}));
  EXPECT_EQ(first.require, (std::vector<Requirement>{Requirement::kFraction,
                                                     Requirement::kNegative}));
  EXPECT_EQ(first.swapped, SwapRule::kDifferent);
  const RecipeSection& second = recipe.sections[1];
  EXPECT_EQ(second.places, 2);
  EXPECT_EQ(second.operands,
            (std::vector<RationalRange>{
                {Rational::Of(1, 10), Rational::Of(999, 100)}, {2, 9}}));
  const RecipeSection& third = recipe.sections[2];
  EXPECT_EQ(third.radicand, (IntRange{2, 200}));
  EXPECT_TRUE(third.simplify);
  EXPECT_EQ(third.exponent, (IntRange{-3, 3}));
  EXPECT_TRUE(third.fractional_exponents);
  EXPECT_EQ(third.angles, AngleRule::kSpecial15);
  EXPECT_EQ(third.angle, (IntRange{-360, 720}));
  EXPECT_EQ(third.unit, AngleUnit::kRadian);

  Recipe again;
  ASSERT_TRUE(ReadBack(RecipeForm::FromRecipe(recipe), &again, &error))
      << error;
  EXPECT_EQ(again, recipe);
}

// A bound that is no number, or half a range of a list, is the field's
// fault before the reader sees it.
TEST(RecipeFormTest, RationalFieldsThatAreNoNumbersAreNamed) {
  struct Case {
    HttpForm::Fields fields;
    std::string field;
  };
  const std::vector<Case> cases = {
      {{{"s1_count", "5"}, {"s1_operand_min", "1/"}, {"s1_operand_max", "2"}},
       "s1_operand"},
      {{{"s1_count", "5"},
        {"s1_operand_min", "0.5.1"},
        {"s1_operand_max", "2"}},
       "s1_operand"},
      {{{"s1_count", "5"}, {"s1_operands_2_min", "3"}}, "s1_operands_2"},
      {{{"s1_count", "5"},
        {"s1_operands_1_min", "x"},
        {"s1_operands_1_max", "2"}},
       "s1_operands_1"},
  };
  for (const Case& c : cases) {
    std::string toml;
    RecipeForm::Errors errors;
    EXPECT_FALSE(RecipeForm::ToToml(c.fields, &toml, &errors)) << c.field;
    EXPECT_EQ(errors.count(c.field), 1u) << c.field;
  }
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
  EXPECT_THAT(toml, HasSubstr("heading = \"a\\\\\\\"b\"\n"));
  Recipe recipe;
  RecipeError fault;
  // The reader refuses a title with a line break, and names the title.
  EXPECT_FALSE(
      RecipeReader::Parse(toml, "form", "form", &recipe, nullptr, &fault));
  EXPECT_EQ(RecipeForm::FieldOfError(fault), "title");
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
    std::string beside;  // what the field is told
  };
  const std::vector<Case> cases = {
      {{{"s1_count", "5"}, {"s1_operand_min", "50"}, {"s1_operand_max", "20"}},
       "s1_operand",
       "第 1 节的 operand：范围为空或颠倒：最小 50 大于最大 20"},
      {{{"s1_count", "5"}, {"s2_count", "5"}, {"s2_roots", "any"}},
       "s2_roots",
       "第 2 节的 roots：小学方案不能有平方根，roots "
       "只用于初中（junior）和高中（senior）"},
      {{{"s1_count", "500"}},
       "s1_count",
       "第 1 节的 count：应为 1 到 200 之间的整数，此处为 500"},
      {{{"level", "college"}, {"s1_count", "5"}},
       "level",
       "level：应为 \"primary\"、\"junior\" 或 \"senior\"，此处为 "
       "\"college\""},
      {{{"s1_count", "5"}, {"s1_form", "guess"}},
       "s1_form",
       "第 1 节的 form：应为 \"result\"、\"unknown\" 或 \"remainder\"，"
       "此处为 \"guess\""},
  };
  for (const Case& c : cases) {
    Recipe recipe;
    RecipeError fault;
    EXPECT_FALSE(ReadBack(c.fields, &recipe, &fault)) << c.field;
    EXPECT_EQ(RecipeForm::FieldOfError(fault), c.field) << fault.message;
    EXPECT_EQ(fault.KeyAndWhat(), c.beside);
  }
  // A fault of no key, or of a key the form has no field for, is the
  // form's as a whole.
  Recipe recipe;
  RecipeError fault;
  EXPECT_FALSE(RecipeReader::Parse("[[section]]\ncount = \n", "form", "form",
                                   &recipe, nullptr, &fault));
  EXPECT_EQ(RecipeForm::FieldOfError(fault), "");
  EXPECT_FALSE(RecipeReader::Parse("colour = 1\n[[section]]\ncount = 1\n",
                                   "form", "form", &recipe, nullptr, &fault));
  EXPECT_EQ(fault.key, "colour");
  EXPECT_EQ(RecipeForm::FieldOfError(fault), "");
  // The school, grade, time and description are on the form too.
  EXPECT_FALSE(RecipeReader::Parse("school = 1\n[[section]]\ncount = 1\n",
                                   "form", "form", &recipe, nullptr, &fault));
  EXPECT_EQ(RecipeForm::FieldOfError(fault), "school");
  EXPECT_FALSE(RecipeReader::Parse("minutes = 0\n[[section]]\ncount = 1\n",
                                   "form", "form", &recipe, nullptr, &fault));
  EXPECT_EQ(RecipeForm::FieldOfError(fault), "minutes");
}

// Every value of every choice the form offers, and every operator alone,
// goes from a recipe to the form's fields and back through the TOML the
// form writes to the same recipe.
TEST(RecipeFormTest, EveryChoiceRoundTripsThroughTheForm) {
  int tried = 0;
  for (const RecipeKey& key : RecipeKeys::All()) {
    if (key.kind != RecipeKeyKind::kChoice &&
        key.kind != RecipeKeyKind::kList) {
      continue;
    }
    ASSERT_FALSE(key.label.empty()) << key.name << " is not on the form";
    ASSERT_FALSE(key.choices.empty()) << key.name;
    for (const RecipeChoice& choice : key.choices) {
      const std::string name(key.name);
      const std::string spelling(choice.spelling);
      const std::string value = key.kind == RecipeKeyKind::kChoice
                                    ? "\"" + spelling + "\""
                                    : "[\"" + spelling + "\"]";
      // Senior recipes may use every key.
      std::string toml = name == "level" ? "" : "level = \"senior\"\n";
      if (key.scope == RecipeKeyScope::kTop)
        toml += name + " = " + value + "\n";
      toml += "[[section]]\ncount = 3\n";
      if (key.scope == RecipeKeyScope::kSection) {
        toml += name + " = " + value + "\n";
      }
      Recipe recipe;
      std::string error;
      ASSERT_TRUE(
          RecipeReader::Parse(toml, "r.toml", "r", &recipe, nullptr, &error))
          << error;
      RecipeValue read;
      ASSERT_TRUE(key.slot.get(&recipe, &recipe.sections[0], &read)) << toml;
      if (key.kind == RecipeKeyKind::kChoice) {
        EXPECT_EQ(read.choice, &choice) << toml;
      } else {
        EXPECT_EQ(read.list, std::vector<int>{choice.value}) << toml;
      }

      const HttpForm::Fields fields = RecipeForm::FromRecipe(recipe);
      const std::string field =
          (key.scope == RecipeKeyScope::kTop ? "" : "s1_") +
          (key.kind == RecipeKeyKind::kChoice ? name : std::string(choice.box));
      const auto shown = fields.find(field);
      ASSERT_NE(shown, fields.end()) << field;
      EXPECT_EQ(shown->second,
                key.kind == RecipeKeyKind::kChoice ? spelling : "1");

      Recipe again;
      ASSERT_TRUE(ReadBack(fields, &again, &error)) << error;
      EXPECT_EQ(again, recipe) << toml;
      ++tried;
    }
  }
  // level 3, layout 2, paper 2, repeats 2, form 3, kind 19, operators 4,
  // numbers 4, carry 3, brackets 3, require 17, roots 3, angles 4, unit 2,
  // swapped 2, the section's layout 2.
  EXPECT_EQ(tried, 75);
}

// The form offers a choice's default first, as a new form shows it, and
// labels each choice in Chinese.
TEST(RecipeFormTest, ChoicesAreOfferedDefaultFirst) {
  const PageRenderer::Data form = RecipeForm::FormData({}, {});
  std::vector<std::string> layouts;
  for (const PageRenderer::Data& field : form.get("top")->list_value()) {
    if (field.get("name")->string_value() != "layout") continue;
    for (const PageRenderer::Data& option :
         field.get("options")->list_value()) {
      layouts.push_back(option.get("value")->string_value() + " " +
                        option.get("label")->string_value());
    }
  }
  EXPECT_EQ(layouts, (std::vector<std::string>{"exam 试卷", "drill 口算卡"}));
}

}  // namespace

namespace {

// The form shows as many sections as it says, else up to the last one a
// field names; adding and removing one keeps every other section's fields,
// those after a removed one moved up.
TEST(RecipeFormSectionsTest, SectionsAreAddedAndRemovedKeepingTheOthers) {
  const HttpForm::Fields three = {
      {"title", "三节"},      {"s1_count", "5"}, {"s2_count", "6"},
      {"s2_add", "1"},        {"s3_count", "7"}, {"s3_operand_min", "1"},
      {"s3_operand_max", "9"}};
  const struct {
    HttpForm::Fields fields;
    int sections;
  } counts[] = {
      {{}, 1},
      {{{"title", "x"}}, 1},
      {three, 3},
      {{{"s12_count", "1"}}, 12},
      {{{"s21_count", "1"}, {"s0_count", "1"}, {"sx_count", "1"}}, 1},
      {{{"sections", "4"}}, 4},
      {{{"sections", "21"}, {"s2_count", "1"}}, 2},
      {{{"sections", "0"}}, 1},
      {{{"sections", "-3"}}, 1},
  };
  for (const auto& c : counts) {
    EXPECT_EQ(RecipeForm::SectionsOf(c.fields), c.sections)
        << c.fields.size() << " fields";
  }

  HttpForm::Fields added = RecipeForm::WithSectionAdded(three);
  EXPECT_EQ(RecipeForm::SectionsOf(added), 4);
  added.erase("sections");
  EXPECT_EQ(added, three);

  HttpForm::Fields removed = RecipeForm::WithSectionRemoved(three, 2);
  EXPECT_EQ(removed, (HttpForm::Fields{{"title", "三节"},
                                       {"sections", "2"},
                                       {"s1_count", "5"},
                                       {"s2_count", "7"},
                                       {"s2_operand_min", "1"},
                                       {"s2_operand_max", "9"}}));
  // Neither the only section nor one the form does not show goes.
  const HttpForm::Fields one = {{"s1_count", "5"}};
  EXPECT_EQ(RecipeForm::WithSectionRemoved(one, 1), one);
  EXPECT_EQ(RecipeForm::WithSectionRemoved(three, 4), three);
  EXPECT_EQ(RecipeForm::WithSectionRemoved(three, 0), three);

  // The most sections the form holds, and no more.
  HttpForm::Fields full = {{"sections", "20"}};
  EXPECT_EQ(RecipeForm::SectionsOf(RecipeForm::WithSectionAdded(full)), 20);
}

// Every section of a recipe, however many, and its description go to the
// form and back.
TEST(RecipeFormSectionsTest, ARecipeOfManySectionsAndItsDescriptionRoundTrip) {
  std::string toml =
      "title = \"多节\"\nschool = \"实验小学\"\n"
      "grade = \"二年级\"\nminutes = 40\n"
      "description = \"说明\"\n";
  for (int s = 1; s <= 7; ++s) {
    toml +=
        "[[section]]\ncount = " + std::to_string(s) + "\noperators = [\"+\"]\n";
  }
  Recipe recipe;
  std::string description;
  RecipeError fault;
  ASSERT_TRUE(
      RecipeReader::Parse(toml, "f", "f", &recipe, &description, &fault))
      << fault.message;
  const HttpForm::Fields fields = RecipeForm::FromRecipe(recipe, description);
  EXPECT_EQ(fields.at("sections"), "7");
  EXPECT_EQ(fields.at("s7_count"), "7");
  EXPECT_EQ(fields.at("description"), "说明");
  EXPECT_EQ(fields.at("school"), "实验小学");
  EXPECT_EQ(fields.at("minutes"), "40");
  std::string written;
  RecipeForm::Errors errors;
  ASSERT_TRUE(RecipeForm::ToToml(fields, &written, &errors));
  Recipe again;
  std::string described;
  ASSERT_TRUE(
      RecipeReader::Parse(written, "f", "f", &again, &described, &fault))
      << fault.message;
  EXPECT_EQ(again, recipe);
  EXPECT_EQ(described, "说明");
}

// The top of the page lists each message in the form's order, the form's
// own first; its link names the field, so the message does not again.
TEST(RecipeFormSectionsTest, ProblemsAreListedInTheFormsOrderByTheirLabels) {
  const RecipeForm::Errors errors = {
      {"s2_result", "第 2 节的结果范围：应为 [最小, 最大]"},
      {"s1_count", "请填写整数"},
      {"title", "标题：最多 40 个字"},
      {"", "最多保存 50 个方案"},
  };
  const PageRenderer::Data problems = RecipeForm::Problems(errors);
  ASSERT_TRUE(problems.is_list());
  const auto& list = problems.list_value();
  ASSERT_EQ(list.size(), 4u);
  const struct {
    std::string field, where, label, text;
  } expected[] = {
      {"", "", "", "最多保存 50 个方案"},
      {"title", "", "标题", "最多 40 个字"},
      {"s1_count", "第 1 节 ", "题数", "请填写整数"},
      {"s2_result", "第 2 节 ", "结果范围", "应为 [最小, 最大]"},
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const PageRenderer::Data& problem = list[i];
    const PageRenderer::Data* field = problem.get("field");
    ASSERT_NE(field, nullptr);
    // A message of no field has none, rather than none set.
    EXPECT_EQ(field->is_string() ? field->string_value() : std::string(),
              expected[i].field);
    EXPECT_EQ(field->is_false(), expected[i].field.empty());
    EXPECT_EQ(problem.get("where")->string_value(), expected[i].where);
    EXPECT_EQ(problem.get("label")->string_value(), expected[i].label);
    EXPECT_EQ(problem.get("text")->string_value(), expected[i].text);
  }
}

}  // namespace
