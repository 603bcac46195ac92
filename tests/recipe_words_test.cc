#include "web/recipe_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each message of the recipe reader and the composer as the web shows it:
// a key by its field's label, a rule by its label and the value as the
// form writes it; what is no key of the form stays as it is.
TEST(RecipeWordsTest, NamesKeysAndRulesByTheLabelsOfTheForm) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      // The reader's faults, within a section and at the top.
      {"第 1 节的 result：应为 [最小, 最大]",
       "第 1 节的结果范围：应为 [最小, 最大]"},
      {"方案文件 我的方案 第 4 行，第 2 节的 operand：应为 -10000 到 10000 "
       "之间的整数，此处为 20000",
       "方案文件 我的方案 第 4 行，第 2 节的运算数范围：应为 -10000 到 10000 "
       "之间的整数，此处为 20000"},
      {"title：最多 40 个字", "标题：最多 40 个字"},
      {"方案文件 我的方案 第 1 行，paper：应为 \"A4\" 或 \"A3\"",
       "方案文件 我的方案 第 1 行，纸张：应为 \"A4\" 或 \"A3\""},
      // The composer's rule to blame, of each kind of value.
      {"第 1 节“加法”无法出题：没有一道题能在满足其余规则的同时满足 "
       "result = [50, 60]",
       "第 1 节“加法”无法出题：没有一道题能在满足其余规则的同时满足“"
       "结果范围：50 至 60”"},
      {"同时满足 operand = [0.5, \"7/2\"]", "同时满足“运算数范围：0.5 至 7/2”"},
      {"同时满足 operands = [[10, 99], [2, 9]]",
       "同时满足“各运算数的范围（从左到右）：10 至 99、2 至 9”"},
      {"同时满足 carry = \"none\"", "同时满足“进位、退位：都不进位、不退位”"},
      {"同时满足 operators = [\"+\", \"/\"]",
       "同时满足“运算（不选为四则）：+、÷”"},
      {"同时满足 trivial = false；请放宽",
       "同时满足“允许 +0、×1、a−a 等：否”；请放宽"},
      // A name of a top-level key and of a section key is the section's
      // within a section.
      {"方案文件 我的方案 第 5 行，第 2 节的 "
       "layout：竖式计算每题只能有一个运算符",
       "方案文件 我的方案 第 5 行，第 2 "
       "节的算式（竖式：每题一个运算符的整数题）："
       "竖式计算每题只能有一个运算符"},
      {"方案文件 我的方案 第 2 行，layout：应为 \"drill\" 或 \"exam\"",
       "方案文件 我的方案 第 2 行，版式：应为 \"drill\" 或 \"exam\""},
      {"同时满足 layout = \"vertical\"",
       "同时满足“算式（竖式：每题一个运算符的整数题）：竖式”"},
      // What is no key of the form, or no key at all, is left alone.
      {"第 1 节的 colour：不认识的键", "第 1 节的 colour：不认识的键"},
      {"满足 results = [1, 2]", "满足 results = [1, 2]"},
      {"小数 result：1", "小数 result：1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecipeWords::ForTeacher(c.message), c.shown) << c.message;
  }
}

}  // namespace
