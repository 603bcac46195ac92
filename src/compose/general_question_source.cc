#include "compose/general_question_source.h"

#include <algorithm>
#include <utility>

#include "compose/question_builder.h"
#include "compose/question_contents.h"
#include "compose/section_policy.h"
#include "compose/step_rules.h"
#include "compose/trivial_steps.h"

namespace {

// Shapes tried in one draw before it gives up; the rules forbid few
// values, so nearly every draw is kept within a few.
constexpr int kDrawTries = 400;
// Tries for a dividend that makes a quotient exact.
constexpr int kDividendTries = 16;
// Questions listed at most to decide that none obeys the rules.
constexpr long kFeasibleListBudget = 200000;
// The largest numerator and denominator of a value.
constexpr long kMaxValue = 100000000;

// The requirements an operand carries, as its need.
unsigned NeedOf(Requirement requirement) {
  switch (requirement) {
    case Requirement::kRoot:
      return Leaf::kNeedRoot;
    case Requirement::kSquare:
      return Leaf::kNeedSquare;
    case Requirement::kPower:
      return Leaf::kNeedPower;
    case Requirement::kTrig:
      return Leaf::kNeedTrig;
    case Requirement::kFraction:
      return Leaf::kNeedFraction;
    case Requirement::kDecimal:
      return Leaf::kNeedDecimal;
    case Requirement::kNegative:
      return Leaf::kNeedNegative;
    case Requirement::kLog:
      return Leaf::kNeedLog;
    default:
      return 0;
  }
}

// The requirements of the operators and brackets alone, which shapes meet.
std::vector<Requirement> OfSteps(const std::vector<Requirement>& require) {
  std::vector<Requirement> steps;
  for (const Requirement r : require) {
    if (NeedOf(r) == 0 && r != Requirement::kX) steps.push_back(r);
  }
  return steps;
}

long Power10(int places) {
  long p = 1;
  for (int i = 0; i < places; ++i) p *= 10;
  return p;
}

// ceil(a / b) and floor(a / b) in 128 bits, b != 0.
__int128 CeilDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (q * b != a && ((a < 0) == (b < 0))) ++q;
  return q;
}
__int128 FloorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (q * b != a && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

GeneralQuestionSource::GeneralQuestionSource(const std::string& level,
                                             const RecipeSection& section)
    : level_(level),
      section_(section),
      whole_(SectionPolicy::WholeValues(level, section)),
      decimals_(section.Draws(NumberKind::kDecimal) &&
                !section.Draws(NumberKind::kFraction)),
      results_(SectionPolicy::Bounds(level, section)) {
  const std::vector<Requirement> steps = OfSteps(section.require);
  for (const QuestionShape::Plan& plan : QuestionShape::AllPlans(
           section.operators, static_cast<int>(section.steps.min),
           static_cast<int>(section.steps.max),
           section.brackets != BracketRule::kAll,
           section.brackets != BracketRule::kNone)) {
    if (!QuestionContents::OfSteps(plan.ops, plan.has_brackets())
             .MeetsAll(steps)) {
      continue;
    }
    Candidate candidate{QuestionShape(plan), {}, {}, {}};
    const QuestionShape& shape = candidate.shape;
    for (int leaf = 0; leaf < shape.operand_count(); ++leaf) {
      candidate.makers.push_back(
          MakerOf(leaf, shape.nodes()[shape.LeafNode(leaf)].divisor));
      bool opens = leaf == 0;
      for (const QuestionShape::Bracket& pair : shape.brackets()) {
        opens |= pair.open == leaf;
      }
      candidate.signed_start.push_back(opens);
    }
    for (int pair = 0; pair < static_cast<int>(shape.brackets().size());
         ++pair) {
      candidate.without.push_back(shape.Without(pair));
    }
    (plan.has_brackets() ? bracketed_ : plain_)
        .push_back(static_cast<int>(candidates_.size()));
    candidates_.push_back(std::move(candidate));
  }
}

const LeafMaker* GeneralQuestionSource::MakerOf(int place, bool divisor) {
  if (static_cast<int>(plain_makers_.size()) <= place) {
    plain_makers_.resize(place + 1);
    divisor_makers_.resize(place + 1);
  }
  std::unique_ptr<LeafMaker>& maker = divisor && section_.divisor
                                          ? divisor_makers_[place]
                                          : plain_makers_[place];
  if (!maker) {
    maker =
        std::make_unique<LeafMaker>(level_, section_, place, divisor, whole_);
  }
  return maker.get();
}

bool GeneralQuestionSource::PlaceNeeds(const Candidate& candidate,
                                       RecipeRandom* random,
                                       std::vector<unsigned>* needs) const {
  const int places = candidate.shape.operand_count();
  needs->assign(places, 0);
  std::vector<unsigned> wanted;
  for (const Requirement r : section_.require) {
    if (r == Requirement::kX) return false;  // a named kind's
    if (NeedOf(r) != 0) wanted.push_back(NeedOf(r));
  }
  // A decimal section writes a decimal of its places in every question.
  if (section_.Draws(NumberKind::kDecimal)) {
    wanted.push_back(Leaf::kNeedExactPlaces);
  }
  int fits[8];
  for (const unsigned need : wanted) {
    // A place of its own where one can take it, else one shared.
    for (const bool alone : {true, false}) {
      int count = 0;
      for (int p = 0; p < places && count < 8; ++p) {
        if ((!alone || (*needs)[p] == 0) &&
            candidate.makers[p]->CanCarry((*needs)[p] | need)) {
          fits[count++] = p;
        }
      }
      if (count > 0) {
        (*needs)[fits[random->Uniform(0, count - 1)]] |= need;
        break;
      }
      if (!alone) return false;
    }
  }
  return true;
}

bool GeneralQuestionSource::DrawLeaves(const Candidate& candidate,
                                       RecipeRandom* random) {
  const int places = candidate.shape.operand_count();
  if (static_cast<int>(leaves_.size()) < places) leaves_.resize(places);
  for (int p = 0; p < places; ++p) {
    if (!candidate.makers[p]->Draw(needs_[p], random, &leaves_[p])) {
      return false;
    }
  }
  return true;
}

bool GeneralQuestionSource::InResults(const MixedValue& value) const {
  // Clear of both ends: no exact comparison, which may allocate.
  bool within = false;
  if (value.ClearlyWithin(results_.min, results_.max, &within)) return within;
  return value.CompareTo(results_.min) >= 0 &&
         value.CompareTo(results_.max) <= 0;
}

bool GeneralQuestionSource::StepObeys(char op, const MixedValue& a,
                                      bool a_special, const MixedValue& b,
                                      bool b_special,
                                      const MixedValue& value) const {
  const bool same =
      TrivialSteps::Of(op).same_sides && MixedValue::NearlyEqual(a, b);
  if (!section_.trivial &&
      TrivialSteps::IsTrivial(op, {a.NearlyZero(), a.NearlyOne(), a_special},
                              {b.NearlyZero(), b.NearlyOne(), b_special},
                              same)) {
    return false;
  }
  if (op == '/' && section_.divisor && !b.WholeIn(*section_.divisor)) {
    return false;
  }
  if ((op == '+' || op == '-') && section_.carry != CarryRule::kAny) {
    const std::optional<long> x = a.Whole();
    const std::optional<long> y = b.Whole();
    if (!x || !y || *x < 0 || *y < 0 || (op == '-' && *x < *y)) return false;
    const bool carries =
        op == '+' ? StepRules::Carries(*x, *y) : StepRules::Borrows(*x, *y);
    if (carries != (section_.carry == CarryRule::kAll)) return false;
  }
  // No rational a pupil could not write out.
  long num = 0;
  long den = 1;
  if (value.IsRational() && (!value.RationalIn(&num, &den) || num > kMaxValue ||
                             num < -kMaxValue || den > kMaxValue)) {
    return false;
  }
  if (whole_) return value.WholeIn(results_);
  if (!InResults(value)) return false;
  if (op == '/' && decimals_) {
    if (!value.RationalIn(&num, &den)) return false;
    const int places = Rational::Of(num, den).DecimalPlaces();
    if (places < 0 || places > SectionPolicy::kMaxQuotientPlaces) return false;
  }
  return true;
}

bool GeneralQuestionSource::MakeDividend(int place, const MixedValue& divisor,
                                         const LeafMaker& maker,
                                         RecipeRandom* random) {
  long dn = 0;
  long dd = 1;
  if (!divisor.RationalIn(&dn, &dd) || dn == 0) return false;
  const RationalRange& range = maker.range();
  for (int attempt = 0; attempt < kDividendTries; ++attempt) {
    // The quotient m / 10^k: whole, or of at most three places.
    const int k = whole_ ? 0
                         : static_cast<int>(random->Uniform(
                               0, SectionPolicy::kMaxQuotientPlaces));
    const long scale = Power10(k);
    // dividend = m * dn / (scale * dd) within the range of the place.
    const __int128 per = static_cast<__int128>(dn);
    const __int128 below = static_cast<__int128>(scale) * dd;
    __int128 lo = 0;
    __int128 hi = 0;
    const __int128 a = static_cast<__int128>(range.min.num) * below;
    const __int128 b = static_cast<__int128>(range.max.num) * below;
    if (per > 0) {
      lo = CeilDiv(a, per * range.min.den);
      hi = FloorDiv(b, per * range.max.den);
    } else {
      lo = CeilDiv(b, per * range.max.den);
      hi = FloorDiv(a, per * range.min.den);
    }
    if (whole_) {
      lo = std::max<__int128>(lo, results_.min);
      hi = std::min<__int128>(hi, results_.max);
    }
    if (lo > hi || hi - lo > (1L << 40)) continue;
    const long m =
        random->Uniform(static_cast<long>(lo), static_cast<long>(hi));
    const __int128 num = static_cast<__int128>(m) * dn;
    const __int128 den = static_cast<__int128>(scale) * dd;
    if (num > (1L << 50) || num < -(1L << 50) || den > (1L << 50)) continue;
    Leaf dividend;
    if (maker.PlainOf(
            Rational::Of(static_cast<long>(num), static_cast<long>(den)),
            &dividend)) {
      leaves_[place] = std::move(dividend);
      return true;
    }
  }
  return false;
}

bool GeneralQuestionSource::PairsChangeTheValue(const Candidate& candidate) {
  const MixedValue& value = *node_values_[candidate.shape.root()];
  for (const QuestionShape& without : candidate.without) {
    const std::size_t nodes = without.nodes().size();
    if (other_values_.size() < nodes) other_values_.resize(nodes);
    if (other_nodes_.size() < nodes) other_nodes_.resize(nodes);
    bool defined = true;
    for (int node = 0; node <= without.root() && defined; ++node) {
      const QuestionShape::Node& n = without.nodes()[node];
      if (n.op == 0) {
        other_nodes_[node] = &leaves_[n.leaf].value;
        continue;
      }
      const MixedValue& a = *other_nodes_[n.left];
      const MixedValue& b = *other_nodes_[n.right];
      // Undefined without the brackets is another value.
      defined = !(n.op == '/' && b.NearlyZero());
      if (defined) other_values_[node].SetJoin(n.op, a, b);
      other_nodes_[node] = &other_values_[node];
    }
    if (defined &&
        MixedValue::NearlyEqual(*other_nodes_[without.root()], value)) {
      return false;
    }
  }
  return true;
}

bool GeneralQuestionSource::Evaluate(const Candidate& candidate,
                                     RecipeRandom* random,
                                     ComposedQuestion* question) {
  const QuestionShape& shape = candidate.shape;
  const std::size_t nodes = shape.nodes().size();
  if (values_.size() < nodes) values_.resize(nodes);
  if (node_values_.size() < nodes) node_values_.resize(nodes);
  const auto special = [&](int node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    return n.op == 0 && leaves_[n.leaf].special();
  };
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    if (n.op == 0) {
      node_values_[node] = &leaves_[n.leaf].value;
      continue;
    }
    const MixedValue& b = *node_values_[n.right];
    if (n.op == '/' && b.NearlyZero()) return false;
    // A quotient that must be exact is made so, where its dividend is an
    // operand of its own that carries nothing asked for.
    const QuestionShape::Node& left = shape.nodes()[n.left];
    if (n.op == '/' && random != nullptr && (whole_ || decimals_) &&
        left.op == 0 && needs_[left.leaf] == 0 &&
        !leaves_[left.leaf].special() &&
        !MakeDividend(left.leaf, b, *candidate.makers[left.leaf], random)) {
      return false;
    }
    const MixedValue& a = *node_values_[n.left];
    values_[node].SetJoin(n.op, a, b);
    if (!StepObeys(n.op, a, special(n.left), b, special(n.right),
                   values_[node])) {
      return false;
    }
    node_values_[node] = &values_[node];
  }
  if (!PairsChangeTheValue(candidate)) return false;
  if (random == nullptr) {
    // A listing meets the requirements only by what it lists.
    QuestionContents contents =
        QuestionContents::OfSteps(shape.ops(), shape.has_brackets());
    bool places = !section_.Draws(NumberKind::kDecimal);
    for (int p = 0; p < shape.operand_count(); ++p) {
      const unsigned carries = leaves_[p].carries;
      contents.root |= (carries & Leaf::kNeedRoot) != 0;
      contents.square |= (carries & Leaf::kNeedSquare) != 0;
      contents.power |= (carries & Leaf::kNeedPower) != 0;
      contents.trig |= (carries & Leaf::kNeedTrig) != 0;
      contents.fraction |= (carries & Leaf::kNeedFraction) != 0;
      contents.decimal |= (carries & Leaf::kNeedDecimal) != 0;
      contents.negative |= (carries & Leaf::kNeedNegative) != 0;
      contents.log |= (carries & Leaf::kNeedLog) != 0;
      places |= (carries & Leaf::kNeedExactPlaces) != 0;
    }
    if (!places || !contents.MeetsAll(section_.require)) return false;
  }
  Write(candidate, question);
  return true;
}

void GeneralQuestionSource::Write(const Candidate& candidate,
                                  ComposedQuestion* question) {
  const QuestionShape& shape = candidate.shape;
  tree_.nodes.clear();
  tree_nodes_.resize(shape.nodes().size());
  for (int node = 0; node <= shape.root(); ++node) {
    const QuestionShape::Node& n = shape.nodes()[node];
    int written = 0;
    if (n.op == 0) {
      written = candidate.makers[n.leaf]->Write(
          leaves_[n.leaf], candidate.signed_start[n.leaf], &tree_);
    } else {
      written = QuestionBuilder::Step(&tree_, n.op, tree_nodes_[n.left],
                                      tree_nodes_[n.right]);
    }
    for (int pair = 0; pair < static_cast<int>(shape.brackets().size());
         ++pair) {
      if (shape.GroupNode(pair) == node) {
        written = QuestionBuilder::Node(&tree_, NodeKind::kBracket, written);
      }
    }
    tree_nodes_[node] = written;
  }
  QuestionBuilder::AskFor(&tree_, tree_nodes_[shape.root()]);
  QuestionReader::WriteInto(tree_, &question->text);
  question->answer.clear();
  question->whole = false;
  node_values_[shape.root()]->AppendExactText(&question->answer);
}

bool GeneralQuestionSource::Draw(RecipeRandom* random,
                                 ComposedQuestion* question,
                                 std::string* error) {
  if (candidates_.empty()) {
    *error = "没有题型能满足规则";
    return false;
  }
  for (int attempt = 0; attempt < kDrawTries; ++attempt) {
    // With brackets "some", half of the questions are drawn with them.
    const std::vector<int>& kind = bracketed_.empty()           ? plain_
                                   : plain_.empty()             ? bracketed_
                                   : random->Uniform(0, 1) == 1 ? bracketed_
                                                                : plain_;
    const Candidate& candidate =
        candidates_[kind[random->Uniform(0, kind.size() - 1)]];
    if (PlaceNeeds(candidate, random, &needs_) &&
        DrawLeaves(candidate, random) &&
        Evaluate(candidate, random, question)) {
      return true;
    }
  }
  *error = "抽取多次都不满足规则";
  return false;
}

bool GeneralQuestionSource::Feasible() {
  if (!feasible_) feasible_ = DecideFeasible();
  return *feasible_;
}

bool GeneralQuestionSource::DecideFeasible() {
  // Draws decide it nearly always at once; where they all fail, the space
  // is small enough to list, or so it is taken to be.
  RecipeRandom random(0);
  ComposedQuestion question;
  std::string error;
  if (Draw(&random, &question, &error)) return true;
  std::vector<ComposedQuestion> all;
  return ListAll(kFeasibleListBudget, &all) && !all.empty();
}

bool GeneralQuestionSource::ListAll(long budget,
                                    std::vector<ComposedQuestion>* questions) {
  for (const Candidate& candidate : candidates_) {
    const int places = candidate.shape.operand_count();
    std::vector<std::vector<Leaf>> menus(places);
    long combinations = 1;
    for (int p = 0; p < places; ++p) {
      if (!candidate.makers[p]->ListAll(budget, &menus[p])) return false;
      combinations *= static_cast<long>(menus[p].size());
      if (combinations > budget) return false;
    }
    // A place that holds nothing: no question of this shape.
    if (combinations == 0) continue;
    budget -= combinations;
    // Every operand of every place, counted like an odometer.
    std::vector<std::size_t> digits(places, 0);
    needs_.assign(places, 0);
    if (static_cast<int>(leaves_.size()) < places) leaves_.resize(places);
    for (bool more = true; more;) {
      for (int p = 0; p < places; ++p) leaves_[p] = menus[p][digits[p]].Clone();
      ComposedQuestion question;
      if (Evaluate(candidate, nullptr, &question)) {
        questions->push_back(std::move(question));
      }
      more = false;
      for (int p = 0; p < places && !more; ++p) {
        more = ++digits[p] < menus[p].size();
        if (!more) digits[p] = 0;
      }
    }
  }
  return true;
}
