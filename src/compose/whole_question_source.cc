#include "compose/whole_question_source.h"

#include <algorithm>

namespace {

// The numbers a question's right side can write.
constexpr long kMaxWritten = 10000;
// Draws of a shape and answer whose operands leave the box no place.
constexpr int kBoxTries = 16;

}  // namespace

WholeQuestionSource::WholeQuestionSource(const RecipeSection& section,
                                         IntRange results)
    : section_(section),
      operands_(section, false),
      divisors_(section, true),
      rules_(section, results),
      shapes_(QuestionShape::All(section.operators,
                                 static_cast<int>(section.steps.min),
                                 static_cast<int>(section.steps.max),
                                 section.brackets != BracketRule::kAll,
                                 section.brackets != BracketRule::kNone)) {
  for (int i = 0; i < static_cast<int>(shapes_.size()); ++i) {
    (shapes_[i].has_brackets() ? bracketed_ : plain_).push_back(i);
  }
  values_.resize(shapes_.size());
  answers_.resize(shapes_.size());
}

const ReachableValues& WholeQuestionSource::ValuesOf(int index) {
  if (!values_[index]) {
    values_[index] = std::make_unique<ReachableValues>(
        shapes_[index], operands_, divisors_, rules_, &cache_);
    const IntSet& answers = values_[index]->answers();
    if (section_.form == QuestionForm::kUnknown) {
      answers.ForEachIn(0, kMaxWritten,
                        [&](long v) { answers_[index].push_back(v); });
    } else {
      answers_[index] = answers.Members();
    }
  }
  return *values_[index];
}

const std::vector<long>& WholeQuestionSource::AnswersOf(int index) {
  ValuesOf(index);
  return answers_[index];
}

bool WholeQuestionSource::Feasible() {
  for (int i = 0; i < static_cast<int>(shapes_.size()); ++i) {
    for (long answer : AnswersOf(i)) {
      if (section_.form != QuestionForm::kUnknown) return true;
      // An unknown needs a plain number whose value is the one solution:
      // the first question of each answer tells, or a short listing.
      long budget = 20000;
      bool found = false;
      ValuesOf(i).Enumerate(answer, &budget,
                            [&](const std::vector<ComposedOperand>& operands,
                                const std::vector<long>& values) {
                              found = !BoxPlaces(i, operands, values).empty();
                              return !found;
                            });
      if (found) return true;
    }
  }
  return false;
}

int WholeQuestionSource::DrawShape(std::vector<int>* candidates,
                                   RecipeRandom* random) {
  while (!candidates->empty()) {
    const long pick = random->Uniform(0, candidates->size() - 1);
    const int index = (*candidates)[pick];
    if (!AnswersOf(index).empty()) return index;
    candidates->erase(candidates->begin() + pick);
  }
  return -1;
}

std::vector<int> WholeQuestionSource::BoxPlaces(
    int index, const std::vector<ComposedOperand>& operands,
    const std::vector<long>& values) const {
  const QuestionShape& shape = shapes_[index];
  std::vector<int> places;
  for (int leaf = 0; leaf < shape.operand_count(); ++leaf) {
    if (operands[leaf].kind != ComposedOperand::Kind::kNumber) continue;
    // The box's value is the one solution unless a step on its way to the
    // answer multiplies it by 0 or divides 0 by it.
    bool unique = true;
    int node = shape.LeafNode(leaf);
    for (int parent = 0; parent < static_cast<int>(shape.nodes().size());
         ++parent) {
      const QuestionShape::Node& p = shape.nodes()[parent];
      if (p.op == 0 || (p.left != node && p.right != node)) continue;
      const long other = values[p.left == node ? p.right : p.left];
      if (other == 0 && (p.op == '*' || (p.op == '/' && p.right == node))) {
        unique = false;
      }
      node = parent;
      parent = -1;  // the parent's parent lies further on; start again
    }
    if (unique) places.push_back(leaf);
  }
  return places;
}

ComposedQuestion WholeQuestionSource::Compose(
    int index, std::vector<ComposedOperand> operands,
    const std::vector<long>& values, int box) const {
  const QuestionShape& shape = shapes_[index];
  const long answer = values[shape.root()];
  ComposedQuestion question;
  std::string right_side = "?";
  question.answer = std::to_string(answer);
  if (box >= 0) {
    question.answer = std::to_string(operands[box].n);
    operands[box].kind = ComposedOperand::Kind::kBox;
    right_side = std::to_string(answer);
  }
  std::vector<std::string> texts;
  for (const ComposedOperand& operand : operands) {
    texts.push_back(operand.Text());
  }
  question.text = shape.Write(texts) + " = " + right_side;
  return question;
}

bool WholeQuestionSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                               std::string* error) {
  for (int attempt = 0; attempt < kBoxTries; ++attempt) {
    // With brackets "some", half of the questions are drawn with them.
    std::vector<int> plain = plain_;
    std::vector<int> bracketed = bracketed_;
    const bool with = bracketed.empty() ? false
                      : plain.empty()   ? true
                                        : random->Uniform(0, 1) == 1;
    int index = DrawShape(with ? &bracketed : &plain, random);
    if (index < 0) index = DrawShape(with ? &plain : &bracketed, random);
    if (index < 0) {
      *error = "没有题型能满足规则";
      return false;
    }
    const std::vector<long>& answers = AnswersOf(index);
    const long answer = answers[random->Uniform(0, answers.size() - 1)];
    std::vector<ComposedOperand> operands;
    std::vector<long> values;
    if (!ValuesOf(index).Draw(answer, random, &operands, &values)) {
      *error = "按已知的可达值取不到运算数";
      return false;
    }
    if (section_.form != QuestionForm::kUnknown) {
      *question = Compose(index, std::move(operands), values, -1);
      return true;
    }
    const std::vector<int> places = BoxPlaces(index, operands, values);
    if (!places.empty()) {
      const int box = places[random->Uniform(0, places.size() - 1)];
      *question = Compose(index, std::move(operands), values, box);
      return true;
    }
  }
  *error = "□ 无处可放";
  return false;
}

bool WholeQuestionSource::ListAll(long budget,
                                  std::vector<ComposedQuestion>* questions) {
  for (int index = 0; index < static_cast<int>(shapes_.size()); ++index) {
    for (long answer : AnswersOf(index)) {
      const bool complete = ValuesOf(index).Enumerate(
          answer, &budget,
          [&](const std::vector<ComposedOperand>& operands,
              const std::vector<long>& values) {
            if (section_.form != QuestionForm::kUnknown) {
              questions->push_back(Compose(index, operands, values, -1));
              return true;
            }
            // Every place of the box is a question of its own.
            for (int box : BoxPlaces(index, operands, values)) {
              questions->push_back(Compose(index, operands, values, box));
            }
            return true;
          });
      if (!complete) return false;
    }
  }
  return true;
}
