#include "compose/whole_question_source.h"

#include <algorithm>
#include <utility>

#include "compose/question_contents.h"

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
// Draws of a shape with brackets tried for values whose every pair changes
// the value ((0 - 4) * 3 is 0 - 4 * 3) before another shape is drawn.
constexpr int kValueTries = 16;
constexpr int kShapeTries = 16;
// A difference that is then multiplied or divided keeps at least
// 1 / kLeastDifferenceShare of the number it is taken from.
constexpr long kLeastDifferenceShare = 10;
// Times one number is written in a question at most.
constexpr int kMostWrittenTimes = 2;
// Questions listed at most when draws find none whose brackets change the
// value.
constexpr long kPoolBudget = 400000;

// A rational value of whole operands, exactly: a numerator and a positive
// denominator, not reduced (the operands are few and small); `defined`
// false after a division by zero.
struct Exact {
  __int128 num = 0;
  __int128 den = 1;
  bool defined = true;
};

Exact Join(char op, const Exact& a, const Exact& b) {
  Exact r;
  r.defined = a.defined && b.defined;
  switch (op) {
    case '+':
      r.num = a.num * b.den + b.num * a.den;
      r.den = a.den * b.den;
      break;
    case '-':
      r.num = a.num * b.den - b.num * a.den;
      r.den = a.den * b.den;
      break;
    case '*':
      r.num = a.num * b.num;
      r.den = a.den * b.den;
      break;
    default:
      r.num = a.num * b.den;
      r.den = a.den * b.num;
      if (r.den == 0) r.defined = false;
      if (r.den < 0) r.num = -r.num, r.den = -r.den;
      break;
  }
  // Kept small: both are divided by their common factor.
  __int128 x = r.num < 0 ? -r.num : r.num;
  __int128 y = r.den;
  while (y != 0) {
    const __int128 t = x % y;
    x = y;
    y = t;
  }
  if (x > 1) r.num /= x, r.den /= x;
  return r;
}

// The value of `shape` with operand i of value values[i].
Exact ValueOf(const QuestionShape& shape, const std::vector<long>& values) {
  std::vector<Exact> node_values(shape.nodes().size());
  for (int i = 0; i <= shape.root(); ++i) {
    const QuestionShape::Node& n = shape.nodes()[i];
    if (n.op == 0) {
      node_values[i].num = values[n.leaf];
    } else {
      node_values[i] = Join(n.op, node_values[n.left], node_values[n.right]);
    }
  }
  return node_values[shape.root()];
}

}  // namespace

WholeQuestionSource::WholeQuestionSource(const RecipeSection& section,
                                         IntRange results, int questions)
    : section_(section),
      catalogs_(section, static_cast<int>(section.steps.max) + 1),
      rules_(section, results),
      plans_(QuestionShape::AllPlans(section.operators,
                                     static_cast<int>(section.steps.min),
                                     static_cast<int>(section.steps.max),
                                     section.brackets != BracketRule::kAll,
                                     section.brackets != BracketRule::kNone)) {
  // Only the shapes that hold what every question must: the operators and
  // brackets asked for. (Nothing else is drawn here: a section asking for
  // more has no shape.)
  std::erase_if(plans_, [&](const QuestionShape::Plan& plan) {
    return !QuestionContents::OfSteps(plan.ops, plan.has_brackets())
                .MeetsAll(section.require);
  });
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
  without_.resize(plans_.size());
  Restart(questions);
}

bool WholeQuestionSource::PairsChangeTheValue(
    int index, const std::vector<long>& node_values) {
  const QuestionShape& shape = ShapeOf(index);
  if (!shape.has_brackets()) return true;
  if (without_[index].empty()) {
    for (int pair = 0; pair < static_cast<int>(shape.brackets().size());
         ++pair) {
      without_[index].push_back(shape.Without(pair));
    }
  }
  std::vector<long> operands(shape.operand_count());
  for (int leaf = 0; leaf < shape.operand_count(); ++leaf) {
    operands[leaf] = node_values[shape.LeafNode(leaf)];
  }
  const long answer = node_values[shape.root()];
  for (const QuestionShape& without : without_[index]) {
    const Exact other = ValueOf(without, operands);
    if (other.defined && other.den == 1 && other.num == answer) return false;
  }
  return true;
}

bool WholeQuestionSource::Padded(int index,
                                 const std::vector<long>& node_values) {
  const QuestionShape& shape = ShapeOf(index);
  const std::vector<QuestionShape::Node>& nodes = shape.nodes();
  for (const QuestionShape::Node& n : nodes) {
    if (n.op != '*' && n.op != '/') continue;
    for (const int side : {n.left, n.right}) {
      if (nodes[side].op != '-') continue;
      const long difference = node_values[side];
      const long minuend = node_values[nodes[side].left];
      if (static_cast<__int128>(difference) * kLeastDifferenceShare < minuend) {
        return true;
      }
    }
  }
  for (int leaf = 0; leaf < shape.operand_count(); ++leaf) {
    const long value = node_values[shape.LeafNode(leaf)];
    int times = 0;
    for (int other = 0; other < shape.operand_count(); ++other) {
      if (node_values[shape.LeafNode(other)] == value) ++times;
    }
    if (times > kMostWrittenTimes) return true;
  }
  return false;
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
        ShapeOf(index), catalogs_, rules_, boxes_[index], &cache_);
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
    if (AnswersOf(i).empty()) continue;
    if (!plans_[i].has_brackets()) return true;
    // A shape with brackets fits when some values make each pair change
    // the value, which draws find nearly always at once.
    RecipeRandom random(static_cast<std::uint64_t>(i));
    const std::vector<long>& answers = AnswersOf(i);
    for (int attempt = 0; attempt < kValueTries; ++attempt) {
      const long answer = answers[random.Uniform(0, answers.size() - 1)];
      if (ValuesOf(i).Draw(answer, &random, &drawn_operands_, &drawn_values_) &&
          PairsChangeTheValue(i, drawn_values_)) {
        return true;
      }
    }
  }
  // Where draws found none, every question is looked at.
  return !Pool().empty();
}

const std::vector<ComposedQuestion>& WholeQuestionSource::Pool() {
  if (!pool_) {
    pool_.emplace();
    if (!ListAll(kPoolBudget, &*pool_)) pool_->clear();
  }
  return *pool_;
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
  // The first padded question drawn, taken when draws find no other.
  bool have_padded = false;
  ComposedQuestion padded;
  for (int shapes = 0; shapes < kShapeTries; ++shapes) {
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
    for (int attempt = 0; attempt < kValueTries; ++attempt) {
      const long answer = answers[random->Uniform(0, answers.size() - 1)];
      if (!ValuesOf(index).Draw(answer, random, &drawn_operands_,
                                &drawn_values_)) {
        *error = "按已知的可达值取不到运算数";
        return false;
      }
      if (!PairsChangeTheValue(index, drawn_values_)) continue;
      if (!Padded(index, drawn_values_)) {
        Compose(index, &drawn_operands_, drawn_values_, question);
        return true;
      }
      if (!have_padded) {
        Compose(index, &drawn_operands_, drawn_values_, &padded);
        have_padded = true;
      }
    }
  }
  if (have_padded) {
    *question = std::move(padded);
    return true;
  }
  // Values that keep every pair of brackets changing the value are rare
  // here: the questions are listed, and one of them taken.
  const std::vector<ComposedQuestion>& pool = Pool();
  if (pool.empty()) {
    *error = "抽不到括号改变结果的题";
    return false;
  }
  *question = pool[random->Uniform(0, pool.size() - 1)];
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
            if (!PairsChangeTheValue(index, values)) return true;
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
