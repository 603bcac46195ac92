// The answers of questions as saved papers hold them: every question of
// tests/data/paper_answers.tsv (papers of the console's three generators and
// of every built-in recipe, one question and its answer text per line,
// separated by a tab) must answer exactly as the line says, so that a paper
// saved by any earlier release keeps its answer key. The questions of those
// papers with sin, cos or tan of 15° or 75°, whose answers were decimals
// only until those angles became exact, have their table of their own.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "answers/answer_evaluator.h"

namespace {

// Checks every line of the table `name`; returns the number of lines.
int ExpectTableAnswers(const std::string& name) {
  std::ifstream table(std::string(VARNETH_TEST_DATA_DIR "/") + name);
  EXPECT_TRUE(table.is_open()) << name;
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    if (tab == std::string::npos) continue;
    const std::string question = line.substr(0, tab);
    EXPECT_EQ(AnswerEvaluator::AnswerText(question), line.substr(tab + 1))
        << question;
    ++rows;
  }
  return rows;
}

TEST(PaperAnswersTest, SavedQuestionsKeepTheirAnswers) {
  EXPECT_GT(ExpectTableAnswers("paper_answers.tsv"), 1000);
}

TEST(PaperAnswersTest, FifteenAndSeventyFiveDegreesAreExactNow) {
  EXPECT_EQ(ExpectTableAnswers("paper_answers_fifteen_degrees.tsv"), 18);
}

}  // namespace
