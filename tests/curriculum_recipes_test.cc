// The built-in recipes of the school units, each held against what its unit
// asks of every question: many papers composed in process, every question
// and its answer read by the tests' own oracle (its own reader and exact
// arithmetic) against the unit's row; and one paper of each recipe composed,
// printed as the pupils' paper, the key and the teacher's edition, and as a
// Word file, by the programs a teacher runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "answers/answer_evaluator.h"
#include "compose/question_composer.h"
#include "compose/recipe_random.h"
#include "compose/recipe_reader.h"
#include "curriculum_oracle.h"
#include "os/env.h"
#include "question_facts.h"
#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Papers composed of each recipe, each a fresh start (as with repeats
// allowed); fewer under AddressSanitizer.
constexpr int kPapersPerRecipe = testing_support::kAddressSanitizer ? 8 : 40;

std::string RecipePath(const std::string& name) {
  return std::string(VARNETH_RECIPES_SOURCE_DIR) + "/" + name + ".toml";
}

// Built-in recipes of names older than the units', kept for the teachers
// who know them, each with the units whose rows every question of it must
// fit (one of them per question).
struct OlderRecipe {
  std::string name;
  std::vector<std::string> rows;
};
const std::vector<OlderRecipe>& OlderRecipes() {
  static const std::vector<OlderRecipe> kOlder = {
      {"初中平方与平方根（完全平方数）", {"平方根与立方根"}},
      {"多位数乘除一位数", {"多位数乘一位数", "除数是一位数的除法"}},
      {"万以内加减法", {"两位数加减两位数", "三位数加减三位数"}},
      {"求未知数", {"解简易方程"}},
      {"初中二次根式化简",
       {"二次根式的化简", "二次根式的加减", "二次根式的乘除"}},
      {"高中特殊角三角函数", {"锐角三角函数（特殊角）", "诱导公式求值"}},
  };
  return kOlder;
}

// The units a question of recipe `name` may fit: its own row, or the rows
// an older recipe answers to.
std::vector<std::string> RowsOf(const std::string& name) {
  for (const OlderRecipe& older : OlderRecipes()) {
    if (older.name == name) return older.rows;
  }
  return {name};
}

// Empty when `question` with `answer` fits one of the rows of recipe
// `name`; otherwise the reason of each row, joined.
std::string ReasonAgainstRecipe(const std::string& name,
                                const std::string& question,
                                const std::string& answer) {
  std::string reasons;
  for (const std::string& row : RowsOf(name)) {
    const std::string reason =
        curriculum_oracle::ReasonAgainstRow(row, question, answer);
    if (reason.empty()) return "";
    reasons += (reasons.empty() ? "" : "; ") + row + ": " + reason;
  }
  return reasons;
}

// The built-in recipes of the units (those written already) and of the
// older names.
std::vector<std::string> RecipesOfRows() {
  std::vector<std::string> names;
  for (const std::string& name : curriculum_oracle::RowNames()) {
    if (std::filesystem::exists(RecipePath(name))) names.push_back(name);
  }
  for (const OlderRecipe& older : OlderRecipes()) names.push_back(older.name);
  return names;
}

class CurriculumRecipeTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(RecipeReader::ReadFile(Env::Default(), RecipePath(GetParam()),
                                       &recipe_, &description_, &error))
        << error;
  }

  Recipe recipe_;
  std::string description_;
};

// Every question of many papers fits the unit's row, its
// answer is exact and right, and no paper asks a question twice.
TEST_P(CurriculumRecipeTest, EveryQuestionFitsItsUnit) {
  long checked = 0;
  for (int paper = 0; paper < kPapersPerRecipe; ++paper) {
    RecipeRandom random(9100 + paper);
    QuestionComposer::TakenKeys taken;
    {
      std::set<std::string> texts;
      for (std::size_t s = 0; s < recipe_.sections.size(); ++s) {
        const RecipeSection& section = recipe_.sections[s];
        std::vector<std::string> questions;
        long fresh_left = -1;
        std::string error;
        ASSERT_EQ(
            QuestionComposer::ComposeSection(
                recipe_.level, section, static_cast<int>(s + 1), section.count,
                &random, &taken, &questions, &fresh_left, &error),
            QuestionComposer::Outcome::kComposed)
            << "paper " << paper << ": " << error << " (fresh left "
            << fresh_left << ")";
        for (const std::string& question : questions) {
          EXPECT_TRUE(texts.insert(question).second)
              << "asked twice in one paper: " << question;
          const std::string answer = AnswerEvaluator::AnswerText(question);
          EXPECT_EQ(ReasonAgainstRecipe(GetParam(), question, answer), "")
              << question << " → " << answer;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// The sentence `recipes` shows names the grade the unit is taught in.
TEST_P(CurriculumRecipeTest, DescriptionNamesTheGrade) {
  static const char* const kGrades[] = {"一年级", "二年级", "三年级", "四年级",
                                        "五年级", "六年级", "七年级", "八年级",
                                        "九年级", "高一"};
  const bool named = std::any_of(
      std::begin(kGrades), std::end(kGrades),
      [&](const char* g) { return description_.find(g) != std::string::npos; });
  EXPECT_TRUE(named) << description_;
}

// An exam of a unit is marked out of 100, as a school's paper is: the
// points of its questions sum to that; a drill card shows no points.
TEST_P(CurriculumRecipeTest, ExamMarksSumToAHundred) {
  int marks = 0;
  for (const RecipeSection& section : recipe_.sections) {
    marks += section.count * section.points;
  }
  EXPECT_EQ(marks, recipe_.layout == PaperLayout::kExam ? 100 : 0);
}

// One paper of the recipe composed and printed as a teacher would: the
// pupils' paper, the key and the teacher's edition as PDF, and the Word
// file, each a file of its kind.
TEST_P(CurriculumRecipeTest, ComposesAndPrintsEveryEdition) {
  ScopedTempDir scratch;
  ASSERT_TRUE(WriteFile(scratch.path() + "/accounts.conf",
                        "张三1 primary " + FixtureHash("fixture-zs1") +
                            "\n李四1 junior " + FixtureHash("fixture-ls1") +
                            "\n王五1 senior " + FixtureHash("fixture-ww1") +
                            "\n"));
  const std::string user = recipe_.level == "senior"   ? "王五1"
                           : recipe_.level == "junior" ? "李四1"
                                                       : "张三1";
  const ProcessResult composed =
      RunProcess({VARNETH_PAPERS_BINARY, "compose", user, GetParam(), "--seed",
                  "5", "--allow-repeats"},
                 "", scratch.path());
  ASSERT_EQ(composed.exit_code, 0) << composed.err;
  // Every edition; under AddressSanitizer, where a print takes a second,
  // the teacher's edition as PDF and as Word file, which hold the most.
  const std::vector<std::vector<std::string>> editions =
      testing_support::kAddressSanitizer
          ? std::vector<std::vector<std::string>>{{"--teacher"},
                                                  {"--teacher", "--docx"}}
          : std::vector<std::vector<std::string>>{{},
                                                  {"--key"},
                                                  {"--teacher"},
                                                  {"--docx"},
                                                  {"--teacher", "--docx"}};
  for (const std::vector<std::string>& edition : editions) {
    std::vector<std::string> args = {VARNETH_PAPERS_BINARY, "print", user, "-o",
                                     "-"};
    args.insert(args.end(), edition.begin(), edition.end());
    const ProcessResult printed = RunProcess(args, "", scratch.path());
    const std::string shown = edition.empty() ? "pupils" : edition[0];
    ASSERT_EQ(printed.exit_code, 0) << shown << ": " << printed.err;
    const bool word =
        std::find(edition.begin(), edition.end(), "--docx") != edition.end();
    EXPECT_TRUE(printed.out.starts_with(word ? "PK\x03\x04" : "%PDF-"))
        << shown;
  }
}

struct Padding {
  const char* what;
  bool (*in)(const std::string& question);
};
constexpr Padding kPaddings[] = {
    {"a tiny difference multiplied or divided",
     question_facts::HasSmallDifferenceJoined},
    {"one number three times", question_facts::HasNumberThrice},
};

// Many papers of the recipe of mixed operations with brackets hold no
// padding: every draw prefers a question without, and those of the recipe
// are plenty.
TEST(PaddingTest, BracketedMixedOperationsHoldNoPadding) {
  Recipe recipe;
  std::string description;
  std::string error;
  ASSERT_TRUE(RecipeReader::ReadFile(Env::Default(),
                                     RecipePath("四则混合运算（带括号）"),
                                     &recipe, &description, &error))
      << error;
  long checked = 0;
  for (int paper = 0; paper < kPapersPerRecipe; ++paper) {
    RecipeRandom random(7300 + paper);
    QuestionComposer::TakenKeys taken;
    for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
      const RecipeSection& section = recipe.sections[s];
      std::vector<std::string> questions;
      long fresh_left = -1;
      ASSERT_EQ(
          QuestionComposer::ComposeSection(
              recipe.level, section, static_cast<int>(s + 1), section.count,
              &random, &taken, &questions, &fresh_left, &error),
          QuestionComposer::Outcome::kComposed)
          << "paper " << paper << ": " << error;
      for (const std::string& question : questions) {
        for (std::size_t p = 0; p < std::size(kPaddings); ++p) {
          if (kPaddings[p].in(question)) {
            ADD_FAILURE() << kPaddings[p].what << ": " << question;
          }
        }
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 20L * kPapersPerRecipe);
}

INSTANTIATE_TEST_SUITE_P(
    BuiltinUnits, CurriculumRecipeTest, testing::ValuesIn(RecipesOfRows()),
    [](const testing::TestParamInfo<std::string>& info) {
      // The unit's place in the curriculum, from 1; an older recipe's
      // place in the table of older recipes, from 1.
      const std::vector<std::string>& rows = curriculum_oracle::RowNames();
      const auto at = std::find(rows.begin(), rows.end(), info.param);
      if (at != rows.end()) {
        return "Unit" + std::to_string(at - rows.begin() + 1);
      }
      const std::vector<OlderRecipe>& older = OlderRecipes();
      const auto old = std::find_if(
          older.begin(), older.end(),
          [&](const OlderRecipe& o) { return o.name == info.param; });
      return "Older" + std::to_string(old - older.begin() + 1);
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CurriculumRecipeTest);

}  // namespace
