#include "classes/paper_score.h"

std::vector<PaperScore::Question> PaperScore::QuestionsOf(
    const PaperOutline& outline) {
  std::vector<Question> questions;
  for (std::size_t s = 0; s < outline.sections.size(); ++s) {
    const PaperSection& section = outline.sections[s];
    const int points = section.points > 0 ? section.points : 1;
    for (const std::string& text : section.questions) {
      questions.push_back({static_cast<int>(questions.size()) + 1,
                           static_cast<int>(s), section.heading, text, points});
    }
  }
  return questions;
}

int PaperScore::FullMarks(const std::vector<Question>& questions) {
  int full = 0;
  for (const Question& question : questions) full += question.points;
  return full;
}

int PaperScore::Score(const std::vector<Question>& questions,
                      const ClassStore::PaperMarks& marks) {
  if (marks.absent) return 0;
  int score = FullMarks(questions);
  for (const ClassStore::QuestionMark& miss : marks.misses) {
    if (miss.question >= 1 &&
        miss.question <= static_cast<int>(questions.size())) {
      score -= questions[miss.question - 1].points;
    }
  }
  return score;
}

bool PaperScore::CheckNumbers(const std::vector<Question>& questions,
                              const ClassStore::PaperMarks& marks,
                              int* missing) {
  for (const ClassStore::QuestionMark& miss : marks.misses) {
    if (miss.question < 1 ||
        miss.question > static_cast<int>(questions.size())) {
      *missing = miss.question;
      return false;
    }
  }
  return true;
}
