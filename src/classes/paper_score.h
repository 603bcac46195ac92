#ifndef CLASSES_PAPER_SCORE_H_
#define CLASSES_PAPER_SCORE_H_

#include <string>
#include <vector>

#include "classes/class_store.h"
#include "store/paper_outline.h"

// What a marked paper is worth: each question's points come from its
// section (a section without points counts one per question), questions
// numbered from 1 through all sections as the paper shows them. A paper
// marked absent scores nothing; otherwise every question not marked wrong
// or blank is right. Plain calculation; holds no state.
class PaperScore {
 public:
  // One question of a paper: its number, section (from 0) with its
  // heading, text and points.
  struct Question {
    int number = 0;
    int section = 0;
    std::string section_heading;
    std::string text;
    int points = 0;
  };

  // The questions of `outline` in paper order.
  static std::vector<Question> QuestionsOf(const PaperOutline& outline);

  // The points of all questions.
  static int FullMarks(const std::vector<Question>& questions);

  // The points of the questions `marks` leaves right (0 when absent).
  static int Score(const std::vector<Question>& questions,
                   const ClassStore::PaperMarks& marks);

  // True when every question `marks` names is one of `questions`;
  // otherwise false with the first number that is not in *missing.
  static bool CheckNumbers(const std::vector<Question>& questions,
                           const ClassStore::PaperMarks& marks, int* missing);

 private:
  PaperScore() = delete;
  PaperScore(const PaperScore&) = delete;
  PaperScore& operator=(const PaperScore&) = delete;
};

#endif  // CLASSES_PAPER_SCORE_H_
