#include "web/paper_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/paper_format.h"

namespace {

// The questions the paper store's reader takes from `paper`.
std::vector<std::string> ReaderQuestions(const std::string& paper) {
  std::vector<std::string> questions;
  PaperFormat::AppendQuestions(paper, &questions);
  return questions;
}

TEST(PaperSheetTest, ComposedPaperHasItsTitleSectionsAndNumbering) {
  const std::string paper =
      "用户名: 张三1 (zhangsan1)\n生成时间: 20261222_101010\n题目数量: 3\n"
      "方案: 二年级 口算\n学段: 小学\n版本: A\n版本数: 2\n种子: 7\n"
      "==============================\n\n"
      "一、口算（每题1分，共2分）\n\n第1题: 3 + 5 = ?\n\n第2题: □ + 5 = 12\n\n"
      "二、有余数的除法\n\n第3题: 17 / 5 = ?……?\n\n";
  PaperSheet sheet;
  PaperSheet::Parse(paper, &sheet);
  EXPECT_EQ(sheet.title, "二年级 口算");
  EXPECT_EQ(sheet.level_name, "小学");
  EXPECT_EQ(sheet.version, "A");
  EXPECT_EQ(sheet.question_count, 3);
  ASSERT_EQ(sheet.sections.size(), 2u);
  EXPECT_EQ(sheet.sections[0].heading, "一、口算（每题1分，共2分）");
  ASSERT_EQ(sheet.sections[0].questions.size(), 2u);
  EXPECT_EQ(sheet.sections[0].questions[1].number, 2);
  EXPECT_EQ(sheet.sections[0].questions[1].text, "□ + 5 = 12");
  EXPECT_EQ(sheet.sections[1].heading, "二、有余数的除法");
  EXPECT_EQ(sheet.sections[1].questions[0].number, 3);
  EXPECT_EQ(sheet.QuestionTexts(), ReaderQuestions(paper));
}

// The version is shown only of a paper composed as one of several.
TEST(PaperSheetTest, VersionOnlyOfAPaperOfSeveralVersions) {
  const struct {
    std::string header;
    std::string version;
  } cases[] = {
      {"版本: A\n", ""},
      {"版本: A\n版本数: 1\n", ""},
      {"版本: B\n版本数: 2\n", "B"},
      {"版本: C\n版本数: 4\n", "C"},
  };
  for (const auto& c : cases) {
    PaperSheet sheet;
    PaperSheet::Parse(
        "用户名: 张三1 (zhangsan1)\n生成时间: 20261222_101010\n题目数量: 1\n"
        "方案: 口算\n学段: 小学\n" +
            c.header +
            "种子: 7\n==============================\n\n"
            "第1题: 3 + 5 = ?\n\n",
        &sheet);
    EXPECT_EQ(sheet.version, c.version) << c.header;
    EXPECT_EQ(sheet.title, "口算") << c.header;
  }
}

TEST(PaperSheetTest, ConsolePaperIsOneSectionWithTheLevelOfItsQuestions) {
  const std::string paper = PaperFormat::Compose(
      "李四1", "lisi1", "20261222_101010", {"sqrt(4) + 1 = ?", "3 * 4 = ?"});
  PaperSheet sheet;
  PaperSheet::Parse(paper, &sheet);
  EXPECT_EQ(sheet.title, "");
  // The sqrt in one question is enough for 初中, though 3 * 4 has none.
  EXPECT_EQ(sheet.level_name, "初中");
  ASSERT_EQ(sheet.sections.size(), 1u);
  EXPECT_EQ(sheet.sections[0].heading, "");
  EXPECT_EQ(sheet.QuestionTexts(), ReaderQuestions(paper));
}

// The questions shown are always the reader's, whatever the bytes.
TEST(PaperSheetTest, QuestionsAreTheReadersOnOddFiles) {
  // Among them are an empty paper, one without a separator line, repeated carriage returns, text
  // around the equals signs, a separator inside a question and a last line without a newline.
  const std::vector<std::string> papers = {
      "",
      "no separator\n第1题: 1 + 1 = ?\n",
      "==============================\n第1题: 1 + 1 = ?\r\n第2题: \n"
      "第3题: a = ?\r\r\n第x\n===============================\n",
      "a\n==============================x\n第1题: 2 + 2 = ?",
      "==============================\n第1题: ==============================\n"
      "第2题: 5 - 1 = ?\n第3题: 题: 4 = ?\n",
      "header: ==============================\n\n小节\n\n第1题: 1 + 2 = ?\n",
  };
  for (const std::string& paper : papers) {
    PaperSheet sheet;
    PaperSheet::Parse(paper, &sheet);
    EXPECT_EQ(sheet.QuestionTexts(), ReaderQuestions(paper)) << paper;
    EXPECT_EQ(sheet.question_count,
              static_cast<int>(ReaderQuestions(paper).size()));
  }
}

}  // namespace
