#include "compose/whole_question_source.h"

#include <algorithm>

namespace {

// The numbers a question's right side can write.
constexpr long kMaxWritten = 10000;
// Shapes whose values one source works out at most while drawing, one for
// every kQuestionsPerShape questions asked for and within the bounds; past
// it questions take the shapes found to fit so far. Working out the values
// of a shape of wide ranges takes milliseconds, and sections with thousands
// of shapes would otherwise take seconds.
constexpr int kQuestionsPerShape = 2;
constexpr int kMinShapeBudget = 4;
constexpr int kMaxShapeBudget = 12;

}  // namespace

WholeQuestionSource::WholeQuestionSource(const RecipeSection& section,
                                         IntRange results, int questions)
    : section_(section),
      operands_(section, false),
      divisors_(section, true),
      rules_(section, results),
      plans_(QuestionShape::AllPlans(section.operators,
                                     static_cast<int>(section.steps.min),
                                     static_cast<int>(section.steps.max),
                                     section.brackets != BracketRule::kAll,
                                     section.brackets != BracketRule::kNone)) {
  if (section.form == QuestionForm::kUnknown) {
    // One candidate per place of the box.
    for (const QuestionShape::Plan& plan : plans_) {
      for (int box = 0; box <= static_cast<int>(plan.ops.size()); ++box) {
        boxes_.push_back(box);
      }
    }
    std::vector<QuestionShape::Plan> boxed;
    for (const QuestionShape::Plan& plan : plans_) {
      for (int box = 0; box <= static_cast<int>(plan.ops.size()); ++box) {
        boxed.push_back(plan);
      }
    }
    plans_ = std::move(boxed);
  } else {
    boxes_.assign(plans_.size(), -1);
  }
  shapes_.resize(plans_.size());
  for (int i = 0; i < static_cast<int>(plans_.size()); ++i) {
    (plans_[i].has_brackets() ? all_bracketed_ : all_plain_)
        .untried.push_back(i);
  }
  values_.resize(plans_.size());
  answers_.resize(plans_.size());
  Restart(questions);
}

void WholeQuestionSource::Restart(int questions) {
  plain_ = all_plain_;
  bracketed_ = all_bracketed_;
  asked_.assign(plans_.size(), false);
  worked_out_ = 0;
  shape_budget_ = std::clamp(questions / kQuestionsPerShape, kMinShapeBudget,
                             kMaxShapeBudget);
}

const QuestionShape& WholeQuestionSource::ShapeOf(int index) {
  if (!shapes_[index]) shapes_[index].emplace(plans_[index]);
  return *shapes_[index];
}

const ReachableValues& WholeQuestionSource::ValuesOf(int index) {
  asked_[index] = true;
  if (!values_[index]) {
    values_[index] = std::make_unique<ReachableValues>(
        ShapeOf(index), operands_, divisors_, rules_, boxes_[index], &cache_);
    const IntSet& answers = values_[index]->answers();
    const bool unknown = section_.form == QuestionForm::kUnknown;
    if (unknown) {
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
  for (int i = 0; i < static_cast<int>(plans_.size()); ++i) {
    if (!AnswersOf(i).empty()) return true;
  }
  return false;
}

int WholeQuestionSource::DrawShape(Shapes* shapes, RecipeRandom* random) {
  // Past the budget of shapes worked out, only those already known to fit.
  if (worked_out_ >= shape_budget_ && !shapes->fitting.empty()) {
    return shapes->fitting[random->Uniform(0, shapes->fitting.size() - 1)];
  }
  while (!shapes->untried.empty()) {
    const long pick = random->Uniform(0, shapes->untried.size() - 1);
    const int index = shapes->untried[pick];
    const bool known = asked_[index];
    if (!known) ++worked_out_;
    if (!AnswersOf(index).empty()) {
      if (!known) shapes->fitting.push_back(index);
      return index;
    }
    shapes->untried.erase(shapes->untried.begin() + pick);
  }
  return -1;
}

void WholeQuestionSource::Compose(int index,
                                  std::vector<ComposedOperand>* operands,
                                  const std::vector<long>& values,
                                  ComposedQuestion* question) {
  const int box = boxes_[index];
  const QuestionShape& shape = *shapes_[index];
  const long answer = values[shape.root()];
  question->answer.clear();
  question->whole = true;
  question->number = answer;
  if (box >= 0) {
    question->number = (*operands)[box].n;
    (*operands)[box].kind = OperandKind::kBox;
  }
  question->text.clear();
  shape.AppendLeftSide(
      [&](int i, std::string* text) { (*operands)[i].AppendText(text); },
      &question->text);
  question->text += box >= 0 ? " = " + std::to_string(answer) : " = ?";
}

bool WholeQuestionSource::Draw(RecipeRandom* random, ComposedQuestion* question,
                               std::string* error) {
  // With brackets "some", half of the questions are drawn with them.
  const bool with = bracketed_.untried.empty() ? false
                    : plain_.untried.empty()   ? true
                                               : random->Uniform(0, 1) == 1;
  int index = DrawShape(with ? &bracketed_ : &plain_, random);
  if (index < 0) index = DrawShape(with ? &plain_ : &bracketed_, random);
  if (index < 0) {
    *error = "没有题型能满足规则";
    return false;
  }
  const std::vector<long>& answers = AnswersOf(index);
  const long answer = answers[random->Uniform(0, answers.size() - 1)];
  if (!ValuesOf(index).Draw(answer, random, &drawn_operands_, &drawn_values_)) {
    *error = "按已知的可达值取不到运算数";
    return false;
  }
  Compose(index, &drawn_operands_, drawn_values_, question);
  return true;
}

void WholeQuestionSource::Widen() {
  shape_budget_ = static_cast<int>(plans_.size());
}

bool WholeQuestionSource::ListAll(long budget,
                                  std::vector<ComposedQuestion>* questions) {
  for (int index = 0; index < static_cast<int>(plans_.size()); ++index) {
    for (long answer : AnswersOf(index)) {
      const bool complete = ValuesOf(index).Enumerate(
          answer, &budget,
          [&](const std::vector<ComposedOperand>& operands,
              const std::vector<long>& values) {
            std::vector<ComposedOperand> written = operands;
            questions->emplace_back();
            Compose(index, &written, values, &questions->back());
            return true;
          });
      if (!complete) return false;
    }
  }
  return true;
}
