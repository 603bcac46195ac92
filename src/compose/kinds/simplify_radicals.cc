#include "compose/kinds/simplify_radicals.h"

#include "compose/kinds/kind_writing.h"
#include "compose/question_builder.h"

std::unique_ptr<QuestionSource> SimplifyRadicalsSource::Make(
    const std::string& level, const RecipeSection& section) {
  static_cast<void>(level);
  return std::make_unique<SimplifyRadicalsSource>(section);
}

SimplifyRadicalsSource::SimplifyRadicalsSource(const RecipeSection& section) {
  for (long n = section.radicand.min; n <= section.radicand.max; ++n) {
    if (!Fits(n)) continue;
    roots_.push_back(n);
    if (n <= kCoefficientRadicands) ++with_coefficient_;
  }
}

bool SimplifyRadicalsSource::Fits(long radicand) {
  return KindWriting::Reducible(radicand) &&
         KindWriting::SquareFreePart(radicand) <=
             KindWriting::kMostSimplestRadicand;
}

void SimplifyRadicalsSource::Write(long coefficient, long radicand,
                                   ComposedQuestion* question) {
  tree_.nodes.clear();
  QuestionBuilder::AskFor(&tree_,
                          KindWriting::Root(&tree_, coefficient, radicand));
  QuestionReader::WriteInto(tree_, &question->text);
  // The value in words: a whole list costs no evaluation of its texts.
  value_.SetRoot(radicand, coefficient, 1);
  question->answer.clear();
  value_.AppendExactText(&question->answer);
}

bool SimplifyRadicalsSource::Draw(RecipeRandom* random,
                                  ComposedQuestion* question,
                                  std::string* error) {
  if (roots_.empty()) {
    *error = "被开方数的范围里没有含平方因数的数";
    return false;
  }
  // Half of the questions bare roots, half with a coefficient.
  if (with_coefficient_ > 0 && random->Uniform(0, 1) == 1) {
    const long c = random->Uniform(2, kMostCoefficient);
    Write(c, roots_[random->Uniform(0, with_coefficient_ - 1)], question);
  } else {
    Write(1, roots_[random->Uniform(0, roots_.size() - 1)], question);
  }
  return true;
}

bool SimplifyRadicalsSource::ListAll(long budget,
                                     std::vector<ComposedQuestion>* questions) {
  if (static_cast<long>(roots_.size()) * kMostCoefficient > budget) {
    return false;
  }
  for (const long radicand : roots_) {
    const long most = radicand <= kCoefficientRadicands ? kMostCoefficient : 1;
    for (long c = 1; c <= most; ++c) {
      Write(c, radicand, &questions->emplace_back());
    }
  }
  return true;
}

std::string SimplifyRadicalsSource::Check(const QuestionTree& tree,
                                          const RecipeSection& section) {
  int root = tree.left;
  const QuestionNode& top = tree.node(root);
  if (top.kind == NodeKind::kMultiply) {
    const std::optional<long> c = KindWriting::WholeAt(tree, top.left);
    const std::optional<long> r = KindWriting::RadicandAt(tree, top.right);
    if (!top.juxtaposed || !c || *c < 2 || *c > kMostCoefficient ||
        (r && *r > kCoefficientRadicands)) {
      return "不是一个根式或带系数的根式";
    }
    root = top.right;
  }
  const std::optional<long> radicand = KindWriting::RadicandAt(tree, root);
  if (!radicand) return "不是一个根式或带系数的根式";
  if (*radicand < section.radicand.min || *radicand > section.radicand.max) {
    return "被开方数超出范围";
  }
  return Fits(*radicand) ? "" : "被开方数没有平方因数，或化简后仍大于 15";
}
