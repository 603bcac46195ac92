// The answers of questions as saved papers hold them: every question of
// tests/data/paper_answers.tsv (papers of the console's three generators and
// of every built-in recipe, one question and its answer text per line,
// separated by a tab) must answer exactly as the line says, so that a paper
// saved by any earlier release keeps its answer key.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "answers/answer_evaluator.h"

namespace {

TEST(PaperAnswersTest, SavedQuestionsKeepTheirAnswers) {
  std::ifstream table(VARNETH_TEST_DATA_DIR "/paper_answers.tsv");
  ASSERT_TRUE(table.is_open());
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string question = line.substr(0, tab);
    EXPECT_EQ(AnswerEvaluator::AnswerText(question), line.substr(tab + 1))
        << question;
    ++rows;
  }
  EXPECT_GT(rows, 1000);
}

}  // namespace
