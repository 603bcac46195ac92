#ifndef CLASSES_SET_STATISTICS_H_
#define CLASSES_SET_STATISTICS_H_

#include <optional>
#include <string>
#include <vector>

#include "classes/class_store.h"
#include "classes/paper_score.h"

// The statistics of a marked class set (错题统计): each pupil's score and
// misses, each section's correct rate, and the questions missed most often
// across the set, a question counted by its text on every paper it is on.
// Only papers marked and not absent count towards sections and questions;
// a pupil not yet marked or absent is listed as such. The text report and
// the exported sheets are made from these same numbers. Plain data and
// calculation; never copied.
class SetStatistics {
 public:
  // One paper of the set as read: who it is for, its questions, and its
  // marks when entered.
  struct PaperInput {
    ClassStore::SetPaper paper;
    std::vector<PaperScore::Question> questions;
    std::optional<ClassStore::PaperMarks> marks;
  };

  enum class State { kMarked, kAbsent, kUnmarked };

  struct PupilRow {
    std::string number;
    std::string name;
    State state = State::kUnmarked;
    int score = 0;
    int full = 0;
    std::vector<int> missed;  // wrong or blank, by number
    std::vector<bool> right;  // per question number - 1, when marked
  };

  struct SectionRow {
    std::string heading;  // as the first paper names it
    int answered = 0;     // questions of marked papers
    int right = 0;
    // right / answered, 0 when nothing was answered.
    double Rate() const;
  };

  struct QuestionRow {
    std::string text;
    int had = 0;     // marked papers that hold it
    int missed = 0;  // of those, where it was wrong or blank
  };

  // The most missed questions the report shows.
  static constexpr std::size_t kMostMissed = 10;

  explicit SetStatistics(const std::vector<PaperInput>& papers);

  // By 学号, as the papers were given.
  const std::vector<PupilRow>& pupils() const { return pupils_; }
  const std::vector<SectionRow>& sections() const { return sections_; }
  // The questions missed at least once: most missed first, then most
  // often set, then by text.
  const std::vector<QuestionRow>& missed_questions() const {
    return missed_questions_;
  }
  // The largest number of questions on one paper.
  int question_count() const { return question_count_; }

  // The report of `stats`: a block of pupils, one of sections and one of
  // the kMostMissed most missed questions, each with its header line and
  // tab-separated fields, blocks parted by an empty line.
  std::string Report() const;

  // A rate as the report and the sheets' text show it: "87.5%".
  static std::string Percent(double rate);

 private:
  std::vector<PupilRow> pupils_;
  std::vector<SectionRow> sections_;
  std::vector<QuestionRow> missed_questions_;
  int question_count_ = 0;

  SetStatistics(const SetStatistics&) = delete;
  SetStatistics& operator=(const SetStatistics&) = delete;
};

#endif  // CLASSES_SET_STATISTICS_H_
