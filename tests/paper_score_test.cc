// What a marked paper scores: points from its sections, one per question
// where a section gives none, numbers running through all sections.

#include "classes/paper_score.h"

#include <gtest/gtest.h>

namespace {

using Miss = ClassStore::Miss;

TEST(PaperScore, PointsFollowTheSections) {
  PaperOutline outline;
  const auto section = [](std::string heading, int points,
                          std::vector<std::string> questions) {
    PaperSection s;
    s.heading = std::move(heading);
    s.points = points;
    s.questions = std::move(questions);
    return s;
  };
  outline.sections = {section("口算", 2, {"1 + 1 = ?", "2 + 2 = ?"}),
                      section("", 0, {"3 * 3 = ?"}),
                      section("应用", 5, {"a", "b"})};
  const std::vector<PaperScore::Question> questions =
      PaperScore::QuestionsOf(outline);
  ASSERT_EQ(questions.size(), 5u);
  EXPECT_EQ(questions[2].number, 3);
  EXPECT_EQ(questions[2].section, 1);
  EXPECT_EQ(questions[2].text, "3 * 3 = ?");
  EXPECT_EQ(PaperScore::FullMarks(questions), 2 + 2 + 1 + 5 + 5);
  struct Case {
    ClassStore::PaperMarks marks;
    int score;
    int missing;  // the number not on the paper; -1 when all are
  };
  const Case cases[] = {
      {{false, {}, "", ""}, 15, -1},
      {{false, {{1, Miss::kWrong}, {3, Miss::kBlank}}, "", ""}, 12, -1},
      {{false, {{5, Miss::kWrong}, {4, Miss::kWrong}}, "", ""}, 5, -1},
      {{true, {}, "", ""}, 0, -1},
      {{false, {{2, Miss::kWrong}, {6, Miss::kWrong}}, "", ""}, 13, 6},
      {{false, {{0, Miss::kBlank}}, "", ""}, 15, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(PaperScore::Score(questions, c.marks), c.score) << i;
    int missing = -1;
    EXPECT_EQ(PaperScore::CheckNumbers(questions, c.marks, &missing),
              c.missing == -1)
        << i;
    EXPECT_EQ(missing, c.missing) << i;
  }
}

}  // namespace
