#include "classes/set_statistics.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace {

// The words of a pupil's state in the report and the sheets.
struct StateWord {
  SetStatistics::State state;
  const char* word;
};
constexpr StateWord kStateWords[] = {
    {SetStatistics::State::kAbsent, "缺考"},
    {SetStatistics::State::kUnmarked, "未批改"},
};

std::string WordOf(SetStatistics::State state) {
  for (const StateWord& entry : kStateWords) {
    if (entry.state == state) return entry.word;
  }
  return {};
}

std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(number);
  }
  return text;
}

}  // namespace

double SetStatistics::SectionRow::Rate() const {
  return answered == 0 ? 0.0 : static_cast<double>(right) / answered;
}

std::string SetStatistics::Percent(double rate) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", rate * 100.0);
  return text;
}

SetStatistics::SetStatistics(const std::vector<PaperInput>& papers) {
  std::map<std::string, QuestionRow> by_text;
  for (const PaperInput& input : papers) {
    PupilRow row;
    row.number = input.paper.number;
    row.name = input.paper.name;
    row.full = PaperScore::FullMarks(input.questions);
    question_count_ =
        std::max(question_count_, static_cast<int>(input.questions.size()));
    // Headings as the first paper that has each section names it.
    for (const PaperScore::Question& question : input.questions) {
      if (question.section >= static_cast<int>(sections_.size())) {
        sections_.resize(question.section + 1);
        sections_[question.section].heading = question.section_heading;
      }
    }
    if (!input.marks.has_value()) {
      pupils_.push_back(std::move(row));
      continue;
    }
    const ClassStore::PaperMarks& marks = *input.marks;
    if (marks.absent) {
      row.state = State::kAbsent;
      pupils_.push_back(std::move(row));
      continue;
    }
    row.state = State::kMarked;
    row.score = PaperScore::Score(input.questions, marks);
    row.right.assign(input.questions.size(), true);
    for (const ClassStore::QuestionMark& miss : marks.misses) {
      if (miss.question < 1 ||
          miss.question > static_cast<int>(input.questions.size())) {
        continue;
      }
      row.right[miss.question - 1] = false;
      row.missed.push_back(miss.question);
    }
    for (const PaperScore::Question& question : input.questions) {
      SectionRow& section = sections_[question.section];
      const bool right = row.right[question.number - 1];
      ++section.answered;
      section.right += right ? 1 : 0;
      QuestionRow& stats = by_text[question.text];
      stats.text = question.text;
      ++stats.had;
      stats.missed += right ? 0 : 1;
    }
    pupils_.push_back(std::move(row));
  }
  for (auto& [text, row] : by_text) {
    if (row.missed > 0) missed_questions_.push_back(row);
  }
  std::sort(missed_questions_.begin(), missed_questions_.end(),
            [](const QuestionRow& a, const QuestionRow& b) {
              if (a.missed != b.missed) return a.missed > b.missed;
              if (a.had != b.had) return a.had > b.had;
              return a.text < b.text;
            });
}

std::string SetStatistics::Report() const {
  std::string out = "学号\t姓名\t得分\t满分\t错题\n";
  for (const PupilRow& pupil : pupils_) {
    out += pupil.number + "\t" + pupil.name + "\t";
    out += pupil.state == State::kMarked ? std::to_string(pupil.score)
                                         : WordOf(pupil.state);
    out += "\t" + std::to_string(pupil.full) + "\t" +
           JoinNumbers(pupil.missed) + "\n";
  }
  out += "\n题组\t正确率\n";
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const std::string heading = sections_[s].heading.empty()
                                    ? "第 " + std::to_string(s + 1) + " 组"
                                    : sections_[s].heading;
    out += heading + "\t" + Percent(sections_[s].Rate()) + "\n";
  }
  out += "\n错得最多的题\t做过的人数\t做错的人数\n";
  for (std::size_t i = 0; i < missed_questions_.size() && i < kMostMissed;
       ++i) {
    const QuestionRow& row = missed_questions_[i];
    out += row.text + "\t" + std::to_string(row.had) + "\t" +
           std::to_string(row.missed) + "\n";
  }
  return out;
}
