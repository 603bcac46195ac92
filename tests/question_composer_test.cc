#include "compose/question_composer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "compose_oracle.h"
#include "test_support.h"

namespace {

using Outcome = QuestionComposer::Outcome;

// A section from its rules; unset ones keep the model's defaults.
struct Case {
  // Also becomes the test's name in gtest, so it must be unique in the table and hold only letters
  // and digits.
  std::string name;
  std::string level;
  RecipeSection section;
  // Must not exceed the number of different questions the section has, or the call ends in
  // kExhausted.
  int count;   // questions per call
  int rounds;  // calls, each with a fresh seed and nothing taken
};

// A result of std::nullopt leaves the answer without a range. The heading matters to the refusal
// tests, which expect it word for word in the messages.
RecipeSection Section(std::vector<char> operators, IntRange operand,
                      std::optional<IntRange> result) {
  RecipeSection s;
  s.heading = "练习";
  s.count = 20;
  s.operators = std::move(operators);
  s.operand = operand;
  s.result = result;
  return s;
}

// Works on its own copy and returns it, so a table row can be one expression: a base section plus
// the few rules that differ from it.
template <typename Change>
RecipeSection With(RecipeSection s, Change change) {
  change(&s);
  return s;
}

// Every key and every value of a section at least once.
std::vector<Case> Cases() {
  const auto all_ops = std::vector<char>{'+', '-', '*', '/'};
  // Counts are chosen against the size of each space. TimesTable asks for 40 questions: 1 to 9
  // times 1 to 9 has 45 unordered pairs, but without the trivial ones that contain a 1 only 36
  // remain, so that row needs trivial = true.
  return {
      {"TenAddSubtract", "primary",
       Section({'+', '-'}, {0, 10}, IntRange{0, 10}), 40, 5},
      {"TwentyWithCarry", "primary",
       With(Section({'+'}, {2, 19}, IntRange{0, 20}),
            [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
       30, 10},
      {"TwentyWithBorrow", "primary",
       With(Section({'-'}, {1, 20}, IntRange{0, 20}),
            [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
       30, 10},
      {"HundredTwoStepsNoCarry", "primary",
       With(Section({'+', '-'}, {1, 100}, IntRange{0, 100}),
            [](RecipeSection* s) {
              // Exactly two steps means three operands in every question.
              s->steps = {2, 2};
              s->carry = CarryRule::kNone;
            }),
       100, 10},
      {"TimesTable", "primary",
       With(Section({'*'}, {1, 9}, IntRange{1, 81}),
            [](RecipeSection* s) { s->trivial = true; }),
       40, 10},
      {"TableDivision", "primary",
       With(Section({'/'}, {1, 81}, IntRange{1, 9}),
            [](RecipeSection* s) {
              // With divisors 2 to 9 and quotients 1 to 9 the largest dividend is 9 * 9 = 81, the
              // top of the operand range.
              s->divisor = IntRange{2, 9};
            }),
       50, 10},
      {"Remainder", "primary",
       With(Section({'/'}, {1, 89}, IntRange{1, 9}),
            [](RecipeSection* s) {
              // In this form the result range bounds the quotient. The largest dividend that fits
              // is 9 * 9 + 8 = 89, which is why the operands end there.
              s->form = QuestionForm::kRemainder;
              s->divisor = IntRange{2, 9};
            }),
       100, 10},
      {"RemainderTrivial", "primary",
       With(Section({'/'}, {0, 30}, IntRange{0, 5}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kRemainder;
              s->trivial = true;
            }),
       50, 10},
      {"Unknown", "primary",
       With(Section(all_ops, {1, 20}, IntRange{0, 100}),
            [](RecipeSection* s) {
              // The question shows its result and hides one number behind a box, as in "□ + 5 =
              // 12".
              s->form = QuestionForm::kUnknown;
              s->steps = {1, 2};
            }),
       100, 10},
      {"UnknownTrivialBrackets", "primary",
       With(Section(all_ops, {0, 12}, IntRange{0, 50}),
            [](RecipeSection* s) {
              s->form = QuestionForm::kUnknown;
              s->steps = {2, 2};
              s->trivial = true;
              s->brackets = BracketRule::kAll;
            }),
       100, 10},
      {"MixedWithBrackets", "primary",
       With(Section(all_ops, {1, 50}, IntRange{0, 1000}),
            [](RecipeSection* s) {
              // Brackets in every question need at least two steps; with one step the section
              // would be refused, as the BracketsInOneStep row below shows.
              s->steps = {2, 3};
              s->brackets = BracketRule::kAll;
            }),
       100, 10},
      {"SomeBracketsFourSteps", "primary",
       With(Section(all_ops, {1, 100}, IntRange{0, 10000}),
            [](RecipeSection* s) {
              s->steps = {1, 4};
              s->brackets = BracketRule::kSome;
            }),
       100, 10},
      {"DivisorOfBrackets", "primary",
       With(Section({'+', '/'}, {1, 60}, IntRange{0, 60}),
            [](RecipeSection* s) {
              // With only + and / over two steps, brackets can hold the dividend or the divisor,
              // as in (8 + 7) / 5 or 20 / (2 + 3).
              s->steps = {2, 2};
              s->divisor = IntRange{3, 7};
              s->brackets = BracketRule::kAll;
            }),
       100, 10},
      {"JuniorSquaresAndRoots", "junior",
       With(Section({'+', '-', '*'}, {1, 20}, IntRange{-400, 400}),
            [](RecipeSection* s) {
              // The result range reaches below zero, so a difference such as 3 - 5^2 = -22 is
              // allowed here.
              s->squares = true;
              s->roots = RootRule::kPerfect;
              s->steps = {1, 2};
            }),
       100, 10},
      {"JuniorAnyRoots", "junior",
       With(Section({'*', '/'}, {1, 10}, std::nullopt),
            [](RecipeSection* s) { s->roots = RootRule::kAny; }),
       100, 10},
      {"JuniorFreeCarryNone", "junior",
       With(Section({'+', '-'}, {1, 99}, std::nullopt),
            [](RecipeSection* s) {
              s->carry = CarryRule::kNone;
              s->squares = true;
            }),
       100, 10},
      {"SeniorSpecialAngles", "senior",
       With(Section(all_ops, {1, 10}, std::nullopt),
            [](RecipeSection* s) {
              s->angles = AngleRule::kSpecial;
              s->steps = {1, 2};
            }),
       100, 10},
      {"SeniorAnyAnglesAllKinds", "senior",
       With(Section(all_ops, {1, 30}, std::nullopt),
            [](RecipeSection* s) {
              // Angles, roots, squares, brackets and a divisor range are all on at once, so that
              // rules which pass alone are also tried together in one question.
              s->angles = AngleRule::kAny;
              s->roots = RootRule::kAny;
              s->squares = true;
              s->steps = {1, 3};
              s->brackets = BracketRule::kSome;
              s->divisor = IntRange{2, 5};
            }),
       100, 10},
      {"SeniorWholeAngles", "senior",
       With(Section({'+', '*'}, {1, 10}, IntRange{0, 50}),
            [](RecipeSection* s) { s->angles = AngleRule::kSpecial; }),
       30, 10},
  };
}

// Holds no state; each round builds its own generator and taken set.
class ComposedQuestions : public testing::TestWithParam<Case> {};

// Thousands of questions in all, each read by the oracle against every rule;
// within one call no two share a key.
TEST_P(ComposedQuestions, ObeyEveryRule) {
  const Case& c = GetParam();
  int composed = 0;
  for (int round = 0; round < c.rounds; ++round) {
    // A fixed seed for each round makes a failure repeatable, while different rounds still draw
    // different questions.
    RecipeRandom random(1000 + round);
    // Starts empty in every round, so a question may come again in another round but not within
    // one call.
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long fresh_left = -1;
    std::string error;
    // Fatal on purpose: without a composed section the checks below would have nothing to read.
    ASSERT_EQ(QuestionComposer::ComposeSection(c.level, c.section, 1, c.count,
                                               &random, &taken, &questions,
                                               &fresh_left, &error),
              Outcome::kComposed)
        << error;
    ASSERT_EQ(questions.size(), static_cast<std::size_t>(c.count));
    std::set<std::string> keys;
    for (const std::string& q : questions) {
      // Comparing the oracle's text with "" instead of testing for emptiness prints the broken
      // rules when it fails.
      EXPECT_EQ(compose_oracle::Problems(c.level, c.section, q), "") << q;
      // insert reports false in second when the key is already there, which catches "3 + 5" and "5
      // + 3" as well as literal repeats.
      EXPECT_TRUE(keys.insert(QuestionComposer::SameQuestionKey(q)).second)
          << q;
    }
    // The set was empty before the call, so equal sizes mean one new key for each question.
    EXPECT_EQ(taken.size(), questions.size());
    composed += static_cast<int>(questions.size());
  }
  EXPECT_GE(composed, c.count * c.rounds);
}

INSTANTIATE_TEST_SUITE_P(Sections, ComposedQuestions,
                         testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// Every kind a section allows shows up; a rule that is obeyed by never
// using what it allows is no proof.
TEST(ComposedQuestionsTest, UseWhatTheSectionAllows) {
  // The result is left open and every optional kind is turned on. With the fixed seed 7, whether
  // each kind turns up among the 200 questions is repeatable and not a matter of luck on each run.
  const RecipeSection s =
      With(Section({'+', '-', '*', '/'}, {1, 30}, std::nullopt),
           [](RecipeSection* s) {
             s->angles = AngleRule::kAny;
             s->roots = RootRule::kAny;
             s->squares = true;
             s->steps = {1, 3};
             s->brackets = BracketRule::kSome;
           });
  RecipeRandom random(7);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string error;
  ASSERT_EQ(
      QuestionComposer::ComposeSection("senior", s, 1, 200, &random, &taken,
                                       &questions, &fresh_left, &error),
      Outcome::kComposed)
      << error;
  // The newline keeps neighbouring questions apart, so no piece can match across the end of one
  // and the start of the next.
  std::string all;
  for (const std::string& q : questions) all += q + "\n";
  // The operators are searched with their spaces, as questions write them, so a minus sign in
  // front of a number would not count as a subtraction.
  for (const char* piece : {" + ", " - ", " * ", " / ", "(", "^2", "sqrt(",
                            "sin(", "cos(", "tan("}) {
    EXPECT_NE(all.find(piece), std::string::npos) << piece;
  }
}

// sin(90°) * 5 drills the sine of 90°; it is no trivial "* 1".
TEST(ComposedQuestionsTest, AnglesOfValueZeroOrOneAreDrilled) {
  // Plain operands start at 2, so a factor of 0 or 1 can only come from an angle.
  RecipeSection s = Section({'*'}, {2, 9}, IntRange{0, 100});
  s.angles = AngleRule::kSpecial;
  RecipeRandom random(11);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string error;
  ASSERT_EQ(
      QuestionComposer::ComposeSection("senior", s, 1, 60, &random, &taken,
                                       &questions, &fresh_left, &error),
      Outcome::kComposed)
      << error;
  int drilled = 0;
  for (const std::string& q : questions) {
    EXPECT_EQ(compose_oracle::Problems("senior", s, q), "") << q;
    // These are the angles worth exactly 0 or 1: sin(0°), cos(90°) and tan(0°) are 0; sin(90°),
    // cos(0°) and tan(45°) are 1.
    for (const char* unit : {"sin(0°)", "sin(90°)", "cos(0°)", "cos(90°)",
                             "tan(0°)", "tan(45°)"}) {
      if (q.find(unit) != std::string::npos) {
        ++drilled;
        // Counts a question once even when both of its factors are in the list.
        break;
      }
    }
  }
  // If such angles were treated as trivial factors, none of the 60 questions would hold one and
  // this would stay 0.
  EXPECT_GT(drilled, 0);
}

std::string RangeText(const IntRange& r) {
  return "[" + std::to_string(r.min) + ", " + std::to_string(r.max) + "]";
}

// Sections of random rules, small enough that every kind of outcome turns
// up: whatever the mix, a composed question obeys every rule, a refusal
// names its section, and the composer never reports its own check failing.
TEST(ComposedQuestionsTest, RandomSectionsNeverBreakARule) {
  std::mt19937 rules(20261222);
  auto pick = [&](int n) {
    return static_cast<int>(rules() % static_cast<unsigned>(n));
  };
  const char* const kLevels[] = {"primary", "junior", "senior"};
  int composed = 0;
  int refused = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string level = kLevels[pick(3)];
    RecipeSection s;
    s.heading = "随机";
    s.count = 12;
    s.form = static_cast<QuestionForm>(pick(3));
    s.operators.clear();
    for (char op : {'+', '-', '*', '/'}) {
      if (pick(2) == 1) s.operators.push_back(op);
    }
    if (s.operators.empty()) s.operators.push_back("+-*/"[pick(4)]);
    const long min_steps = 1 + pick(3);
    s.steps = {min_steps, min_steps + pick(2)};
    const long low = pick(3) == 0 ? 0 : pick(20);
    s.operand = {low, low + pick(40)};
    if (pick(3) == 0) {
      const long dlow = 1 + pick(5);
      s.divisor = IntRange{dlow, dlow + pick(10)};
    }
    if (level == "primary" || pick(2) == 0) {
      const long rlow = pick(4) == 0 ? -pick(50) : pick(30);
      s.result = IntRange{rlow, rlow + pick(400)};
    }
    s.carry = static_cast<CarryRule>(pick(3));
    s.brackets = static_cast<BracketRule>(pick(3));
    s.trivial = pick(2) == 1;
    if (level != "primary") {
      s.roots = static_cast<RootRule>(pick(3));
      s.squares = pick(2) == 1;
    }
    if (level == "senior") s.angles = static_cast<AngleRule>(pick(3));
    RecipeRandom random(round);
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long fresh_left = -1;
    std::string error;
    const Outcome outcome = QuestionComposer::ComposeSection(
        level, s, 3, s.count, &random, &taken, &questions, &fresh_left, &error);
    SCOPED_TRACE("round " + std::to_string(round) + " " + level + " form " +
                 std::to_string(static_cast<int>(s.form)) + " ops " +
                 std::string(s.operators.begin(), s.operators.end()) +
                 " steps " + RangeText(s.steps) + " operand " +
                 RangeText(s.operand.Whole()) + " divisor " +
                 (s.divisor ? RangeText(*s.divisor) : "-") + " result " +
                 (s.result ? RangeText(*s.result) : "-") + " carry " +
                 std::to_string(static_cast<int>(s.carry)) + " brackets " +
                 std::to_string(static_cast<int>(s.brackets)) + " trivial " +
                 std::to_string(s.trivial) + " roots " +
                 std::to_string(static_cast<int>(s.roots)) + " squares " +
                 std::to_string(s.squares) + " angles " +
                 std::to_string(static_cast<int>(s.angles)) + ": " + error);
    ASSERT_NE(outcome, Outcome::kInternalBug);
    if (outcome == Outcome::kInfeasible) {
      ++refused;
      EXPECT_EQ(error.rfind("第 3 节“随机”无法出题：", 0), 0u);
      continue;
    }
    if (outcome == Outcome::kExhausted) {
      EXPECT_LT(fresh_left, s.count);
      EXPECT_GE(fresh_left, 0);
      EXPECT_TRUE(questions.empty());
      continue;
    }
    ++composed;
    for (const std::string& q : questions) {
      EXPECT_EQ(compose_oracle::Problems(level, s, q), "") << q;
    }
  }
  EXPECT_GT(composed, 100);
  EXPECT_GT(refused, 10);
}

// A section no question can satisfy, with the complete error text expected for it.
struct Infeasible {
  std::string name;
  std::string level;
  RecipeSection section;
  std::string message;
};

class InfeasibleSections : public testing::TestWithParam<Infeasible> {};

// Refused at once, naming the section and the rule no question can meet.
TEST_P(InfeasibleSections, AreRefusedNamingTheRule) {
  const Infeasible& c = GetParam();
  std::string error;
  // The check alone and the composing call must agree: both refuse, with the same message. The 2
  // is the section number that appears in it.
  EXPECT_FALSE(QuestionComposer::CheckFeasible(c.level, c.section, 2, &error));
  EXPECT_EQ(error, c.message);
  RecipeRandom random(1);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string compose_error;
  EXPECT_EQ(QuestionComposer::ComposeSection(c.level, c.section, 2, 5, &random,
                                             &taken, &questions, &fresh_left,
                                             &compose_error),
            Outcome::kInfeasible);
  EXPECT_EQ(compose_error, c.message);
  // A refusal must hand out no questions and take no keys.
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(taken.empty());
}

// The number 2 and the heading are those the test passes and Section sets, so all three must
// change together. The rule is given as a recipe line, for example carry = "all".
std::string Refusal(const std::string& rule) {
  return "第 2 节“练习”无法出题：没有一道题能在满足其余规则的同时满足 " + rule;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, InfeasibleSections,
    testing::Values(
        Infeasible{"OperandsAboveResults", "primary",
                   Section({'+'}, {50, 60}, IntRange{0, 20}),
                   Refusal("result = [0, 20]")},
        Infeasible{"NoCarryPossible", "primary",
                   With(Section({'+'}, {0, 4}, IntRange{0, 10}),
                        [](RecipeSection* s) { s->carry = CarryRule::kAll; }),
                   Refusal("carry = \"all\"")},
        Infeasible{
            "BracketsInOneStep", "primary",
            With(Section({'+', '*'}, {1, 10}, IntRange{0, 100}),
                 [](RecipeSection* s) { s->brackets = BracketRule::kAll; }),
            Refusal("brackets = \"all\"")},
        Infeasible{"OnlyTimesOne", "primary",
                   Section({'*'}, {1, 1}, IntRange{0, 100}),
                   Refusal("trivial = false")},
        Infeasible{"RemainderByOne", "primary",
                   With(Section({'/'}, {1, 50}, IntRange{0, 50}),
                        [](RecipeSection* s) {
                          s->form = QuestionForm::kRemainder;
                          s->divisor = IntRange{1, 1};
                        }),
                   Refusal("divisor = [1, 1]")},
        Infeasible{"DivisionNeverExact", "primary",
                   With(Section({'/'}, {7, 7}, IntRange{0, 100}),
                        [](RecipeSection* s) {
                          s->divisor = IntRange{2, 3};
                        }),
                   Refusal("operand = [7, 7]")},
        Infeasible{
            "FourStepsOfLargeNumbers", "primary",
            With(Section({'+', '-', '*', '/'}, {9000, 10000}, IntRange{0, 100}),
                 [](RecipeSection* s) {
                   s->steps = {4, 4};
                 }),
            Refusal("result = [0, 100]")},
        Infeasible{"FreeOnlyZeros", "junior",
                   Section({'+'}, {0, 0}, std::nullopt),
                   Refusal("trivial = false")},
        Infeasible{"RequiredOperatorNotAllowed", "primary",
                   With(Section({'+', '-'}, {1, 20}, IntRange{0, 100}),
                        [](RecipeSection* s) {
                          s->require = {Requirement::kMultiply};
                        }),
                   Refusal("require = [\"*\"]")},
        Infeasible{"PlacesAboveResults", "primary",
                   With(Section({'*'}, {1, 1}, IntRange{0, 100}),
                        [](RecipeSection* s) {
                          s->operands = {{100, 999}, {2, 9}};
                        }),
                   Refusal("result = [0, 100]")},
        Infeasible{
            "RootRequiredWithoutRoots", "junior",
            With(Section({'+'}, {1, 20}, std::nullopt),
                 [](RecipeSection* s) { s->require = {Requirement::kRoot}; }),
            Refusal("require = [\"root\"]")},
        Infeasible{
            "NoDecimalInTheRange", "primary",
            With(Section({'+'}, {1, 1}, IntRange{0, 100}),
                 [](RecipeSection* s) { s->numbers = {NumberKind::kDecimal}; }),
            Refusal("operand = [1, 1]")},
        Infeasible{"RootsThatCannotSimplify", "junior",
                   With(Section({'+'}, {1, 20}, std::nullopt),
                        [](RecipeSection* s) {
                          s->roots = RootRule::kAny;
                          s->radicand = {2, 3};
                          s->simplify = true;
                          s->require = {Requirement::kRoot};
                        }),
                   Refusal("simplify = true")},
        Infeasible{"PlacesNeverDivideExactly", "primary",
                   With(Section({'/'}, {1, 1}, IntRange{0, 100}),
                        [](RecipeSection* s) {
                          s->operands = {{7, 7}, {2, 3}};
                        }),
                   Refusal("operands = [[7, 7], [2, 3]]")}),
    [](const auto& info) { return info.param.name; });

// 10以内加减法: a + b and a - b on 0..10 with the answer in 0..10, no
// trivial step; a + b and b + a are one question.
long TenAddSubtractSpace() {
  // The loops start at 1 because adding or subtracting 0 is a trivial step.
  long count = 0;
  for (long a = 1; a <= 10; ++a) {
    for (long b = 1; b <= 10; ++b) {
      // Sums of at most 10 with a <= b number 9 + 7 + 5 + 3 + 1 = 25.
      if (a + b <= 10 && a <= b) ++count;  // one of a + b, b + a
      // a - a is left out as trivial, which leaves 45 differences and 70 questions in all.
      if (a - b > 0) ++count;
    }
  }
  return count;
}

// For primary sections numbered 1. The error text is dropped, since callers look only at the
// outcome and the count; the taken set is the caller's own and carries over from call to call.
Outcome Compose(const RecipeSection& s, int count, std::uint64_t seed,
                QuestionComposer::TakenKeys* taken,
                std::vector<std::string>* questions, long* fresh_left) {
  RecipeRandom random(seed);
  std::string error;
  return QuestionComposer::ComposeSection("primary", s, 1, count, &random,
                                          taken, questions, fresh_left, &error);
}

TEST(ExhaustionTest, TheWholeSpaceCanBeComposedAndNotOneMore) {
  const RecipeSection s = Section({'+', '-'}, {0, 10}, IntRange{0, 10});
  const long space = TenAddSubtractSpace();
  // Pins the independent count, so a slip in the helper cannot pass as agreement with the
  // composer.
  ASSERT_EQ(space, 70);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  // One question more than exist: the call reports exactly 70 fresh ones and takes no keys, which
  // is why the next call can still give all 70.
  EXPECT_EQ(Compose(s, space + 1, 3, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, space);
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(Compose(s, space, 3, &taken, &questions, &fresh_left),
            Outcome::kComposed);
  EXPECT_EQ(questions.size(), static_cast<std::size_t>(space));
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(space));
  // Every key is now taken, so even a single question under another seed finds nothing fresh.
  EXPECT_EQ(Compose(s, 1, 4, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, 0);
}

// Keys taken elsewhere, in either order of a sum, are not given again, and
// the count of fresh questions leaves them out exactly.
TEST(ExhaustionTest, TakenQuestionsAreSkippedAndCounted) {
  const RecipeSection s = Section({'+', '-'}, {0, 10}, IntRange{0, 10});
  // The set holds keys, not questions, so the key of 7 + 2 also blocks 2 + 7. The last entry
  // belongs to no question of this section and must not lower the count.
  QuestionComposer::TakenKeys taken = {
      QuestionComposer::SameQuestionKey("7 + 2 = ?"),
      QuestionComposer::SameQuestionKey("9 - 4 = ?"),
      QuestionComposer::SameQuestionKey("1 + 1 = ?"),
      "an unrelated question = ?"};
  std::vector<std::string> questions;
  long fresh_left = -1;
  EXPECT_EQ(Compose(s, 100, 5, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  // Three of the four entries lie in the space, which leaves 70 - 3 = 67.
  EXPECT_EQ(fresh_left, TenAddSubtractSpace() - 3);
  EXPECT_EQ(
      Compose(s, TenAddSubtractSpace() - 3, 5, &taken, &questions, &fresh_left),
      Outcome::kComposed);
  // Compares the written text rather than the key, so both orders of 7 + 2 are named.
  for (const std::string& q : questions) {
    EXPECT_NE(q, "7 + 2 = ?");
    EXPECT_NE(q, "2 + 7 = ?");
    EXPECT_NE(q, "9 - 4 = ?");
    EXPECT_NE(q, "1 + 1 = ?");
  }
}

// A section of few questions at every step of the space: remainders.
TEST(ExhaustionTest, RemainderSpaceCountedExactly) {
  RecipeSection s = Section({'/'}, {1, 20}, IntRange{1, 3});
  s.form = QuestionForm::kRemainder;
  s.divisor = IntRange{4, 5};
  long space = 0;
  for (long a = 1; a <= 20; ++a) {
    for (long d = 4; d <= 5; ++d) {
      // Only inexact divisions count, and the range bounds the quotient: 17 / 5 gives 3 remainder
      // 2 and counts, while 17 / 4 has quotient 4 and does not. Divisor 4 gives 9 questions and
      // divisor 5 gives 12, so 21 in all.
      if (a % d != 0 && a / d >= 1 && a / d <= 3) ++space;
    }
  }
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  EXPECT_EQ(Compose(s, space + 1, 9, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, space);
  EXPECT_EQ(Compose(s, space, 9, &taken, &questions, &fresh_left),
            Outcome::kComposed);
}

// Unknowns: "□ + b = s" and "a + □ = s" are one question when they swap
// into each other, so the space is the pairs of a box value and a number.
TEST(ExhaustionTest, UnknownSpaceCountsEachPlaceOfTheBoxOnce) {
  // The hidden number obeys the operand range too, so there are 5 * 5 = 25 pairs, and the largest
  // sum, 10, still fits the result range.
  RecipeSection s = Section({'+'}, {1, 5}, IntRange{0, 10});
  s.form = QuestionForm::kUnknown;
  std::set<std::string> space;
  for (long x = 1; x <= 5; ++x) {
    for (long b = 1; b <= 5; ++b) {
      const std::string sum = std::to_string(x + b);
      // Only the form with the box in front is listed; "2 + □ = 5" has the same key as "□ + 2 = 5"
      // and would add nothing.
      space.insert("□ + " + std::to_string(b) + " = " + sum);
    }
  }
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  // 26 is one more than the 25 questions that exist.
  EXPECT_EQ(Compose(s, 26, 2, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  EXPECT_EQ(fresh_left, static_cast<long>(space.size()));
  ASSERT_EQ(Compose(s, 25, 2, &taken, &questions, &fresh_left),
            Outcome::kComposed);
  std::set<std::string> keys;
  for (const std::string& q : questions) {
    keys.insert(QuestionComposer::SameQuestionKey(q));
  }
  std::set<std::string> space_keys;
  for (const std::string& q : space) {
    space_keys.insert(QuestionComposer::SameQuestionKey(q));
  }
  // Equal sets show more than an equal count: the composer gave each question of the space and no
  // other.
  EXPECT_EQ(keys, space_keys);
}

// The box of an unknown stands in every place of a question, the last one
// too: "□ - 3 = 5", "8 - □ = 5", "12 / 4 - □ = 1".
TEST(UnknownFormTest, TheBoxStandsInEveryPlace) {
  struct Case {
    std::vector<char> operators;
    IntRange steps;
  };
  const Case cases[] = {
      {{'-'}, {1, 1}},
      {{'/'}, {1, 1}},
      {{'-', '/'}, {2, 2}},
      {{'+', '-', '*'}, {3, 3}},
  };
  for (const Case& c : cases) {
    RecipeSection s = Section(c.operators, {1, 20}, IntRange{0, 100});
    s.form = QuestionForm::kUnknown;
    s.steps = c.steps;
    std::set<int> places;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      QuestionComposer::TakenKeys taken;
      std::vector<std::string> questions;
      long fresh_left = -1;
      ASSERT_EQ(Compose(s, 40, seed, &taken, &questions, &fresh_left),
                Outcome::kComposed);
      for (const std::string& q : questions) {
        // The operands of the left side, from the left, and the box's place
        // among them.
        const std::string left = q.substr(0, q.find(" = "));
        int place = 0;
        int box = -1;
        std::size_t from = 0;
        while (from <= left.size()) {
          std::size_t to = left.find(' ', from);
          if (to == std::string::npos) to = left.size();
          const std::string token = left.substr(from, to - from);
          if (token == "□") box = place;
          if (token.size() == 1 &&
              std::string("+-*/").find(token[0]) != std::string::npos) {
            ++place;
          }
          from = to + 1;
        }
        ASSERT_GE(box, 0) << q;
        places.insert(box);
      }
    }
    std::set<int> every;
    for (int place = 0; place <= c.steps.max; ++place) every.insert(place);
    EXPECT_EQ(places, every) << c.operators.size() << " operators";
  }
}

// A space too large to list at the start is drawn from until draws keep
// meeting taken questions, then listed: the last fresh questions are
// composed all the same, and not one more.
TEST(ExhaustionTest, ALargeSpaceCanBeComposedToItsLastQuestion) {
  RecipeSection s = Section({'+', '-'}, {1, 20}, IntRange{0, 24});
  s.steps = {2, 2};
  // Each seed composes some ten thousand questions: one seed under
  // AddressSanitizer, which makes that a minute.
  const std::uint64_t seeds = testing_support::kAddressSanitizer ? 1 : 4;
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long space = -1;
    ASSERT_EQ(Compose(s, 100000, seed, &taken, &questions, &space),
              Outcome::kExhausted);
    ASSERT_GT(space, 4096);
    long fresh_left = -1;
    ASSERT_EQ(Compose(s, static_cast<int>(space), seed, &taken, &questions,
                      &fresh_left),
              Outcome::kComposed)
        << "seed " << seed << ": " << fresh_left << " of " << space;
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(space));
    EXPECT_EQ(Compose(s, 1, seed, &taken, &questions, &fresh_left),
              Outcome::kExhausted);
    EXPECT_EQ(fresh_left, 0);
  }
}

// Every square from 1² to 20² is drawn: the whole space of sums of 2 and
// squares holds them all, the greatest too.
TEST(ExhaustionTest, EverySquareOfTheRangeIsInTheSpace) {
  RecipeSection s = Section({'+'}, {2, 2}, IntRange{0, 1000});
  s.squares = true;
  const auto compose = [&](int count, QuestionComposer::TakenKeys* taken,
                           std::vector<std::string>* questions,
                           long* fresh_left) {
    RecipeRandom random(11);
    std::string error;
    return QuestionComposer::ComposeSection(
        "junior", s, 1, count, &random, taken, questions, fresh_left, &error);
  };
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  ASSERT_EQ(compose(1000, &taken, &questions, &fresh_left),
            Outcome::kExhausted);
  ASSERT_GT(fresh_left, 0);
  ASSERT_EQ(
      compose(static_cast<int>(fresh_left), &taken, &questions, &fresh_left),
      Outcome::kComposed);
  for (int base = 1; base <= 20; ++base) {
    const std::string square = std::to_string(base) + "^2";
    bool found = false;
    for (const std::string& q : questions) {
      found |= q.starts_with(square + " ") ||
               q.find(" " + square + " ") != std::string::npos;
    }
    EXPECT_TRUE(found) << square << " in none of " << questions.size();
  }
}

// A root whose value is 1 is what the question drills, not a trivial
// "* 1": the space holds every pair of a plain number and a root, counted
// here from the operands alone.
TEST(ExhaustionTest, RootsOfTrivialValuesCountAsQuestions) {
  RecipeSection s = Section({'*'}, {2, 3}, IntRange{0, 100});
  s.roots = RootRule::kPerfect;
  std::vector<std::pair<std::string, long>> operands = {{"2", 2}, {"3", 3}};
  // The roots run from sqrt(1) to sqrt(400). The exact comparison depends on this limit: sqrt(1) *
  // sqrt(441) is 21 and would fit the result range, yet it must not be in the space.
  for (long k = 1; k <= 20; ++k) {
    operands.push_back({"sqrt(" + std::to_string(k * k) + ")", k});
  }
  std::set<std::string> keys;
  for (const auto& [a, va] : operands) {
    for (const auto& [b, vb] : operands) {
      // Only the upper bound needs checking, since no operand is below 1. sqrt(400) * 3 is 60 and
      // stays; sqrt(400) * sqrt(36) is 120 and goes.
      if (va * vb <= 100) {
        // The loops meet every pair in both orders, and the shared key folds them into one entry.
        keys.insert(QuestionComposer::SameQuestionKey(a + " * " + b + " = ?"));
      }
    }
  }
  RecipeRandom random(4);
  QuestionComposer::TakenKeys taken;
  std::vector<std::string> questions;
  long fresh_left = -1;
  std::string error;
  // 22 operands make at most 253 unordered pairs, so 1000 questions are certain to exhaust the
  // space.
  EXPECT_EQ(
      QuestionComposer::ComposeSection("junior", s, 1, 1000, &random, &taken,
                                       &questions, &fresh_left, &error),
      Outcome::kExhausted);
  EXPECT_EQ(fresh_left, static_cast<long>(keys.size()));
  ASSERT_EQ(QuestionComposer::ComposeSection(
                "junior", s, 1, static_cast<int>(keys.size()), &random, &taken,
                &questions, &fresh_left, &error),
            Outcome::kComposed)
      << error;
  // The taken keys must be the very keys counted above. They are copied into an ordered set so
  // that the two compare directly.
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()), keys);
  for (const std::string& q : questions) {
    EXPECT_EQ(compose_oracle::Problems("junior", s, q), "") << q;
  }
}

// Two texts and whether they must share a key.
struct KeyCase {
  std::string a;
  std::string b;
  bool same;
};

TEST(SameQuestionKeyTest, SwapsOnlyTheNumbersOfOneStepSumsAndProducts) {
  // What follows the equals sign belongs to the key, so "= ?" and "= 8" differ. Sums of several
  // steps and texts without a complete right side are not reordered. Pairs such as 12 + 1 and 1 +
  // 12, where one number begins with the other, must still come out alike from both sides.
  const KeyCase cases[] = {
      {"3 + 5 = ?", "5 + 3 = ?", true},
      {"3 * 5 = ?", "5 * 3 = ?", true},
      {"3 + 5 = ?", "3 + 5 = ?", true},
      {"□ + 5 = 12", "5 + □ = 12", true},
      {"sqrt(4) * 3 = ?", "3 * sqrt(4) = ?", true},
      {"10 + 9 = ?", "9 + 10 = ?", true},
      {"5 - 3 = ?", "3 - 5 = ?", false},
      {"6 / 3 = ?", "3 / 6 = ?", false},
      {"3 + 5 + 1 = ?", "5 + 3 + 1 = ?", false},
      {"(3 + 5) * 2 = ?", "(5 + 3) * 2 = ?", false},
      {"3 + 5 = ?", "3 + 5 = 8", false},
      {"17 / 5 = ?……?", "17 / 5 = ?", false},
      {"3 + 5 = ?", "3 * 5 = ?", false},
      {"12 + 3 = 15", "3 + 12 = 15", true},
      {"12 + 1 = ?", "1 + 12 = ?", true},
      {"7 * 7 = ?", "7 * 7 = ?", true},
      {"3 + 5 =", "5 + 3 =", false},
      {"3 + 5", "5 + 3", false},
      {"3 +", "+ 3", false},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(QuestionComposer::SameQuestionKey(c.a) ==
                  QuestionComposer::SameQuestionKey(c.b),
              c.same)
        << c.a << " / " << c.b;
  }
  // A difference cannot be swapped, so its text is its own key.
  EXPECT_EQ(QuestionComposer::SameQuestionKey("5 - 3 = ?"), "5 - 3 = ?");
  EXPECT_EQ(QuestionComposer::SameQuestionKey("15 + 9 = ?……?"),
            "15 + 9 = ?……?");
  // The numbers are not put in order of value: 15 comes before 9, as it does when the two are
  // compared as text.
  EXPECT_EQ(QuestionComposer::SameQuestionKey("9 * 15 = 135"), "15 * 9 = 135");
}

// Takes the set by value, so the keys added by the call do not reach the caller and two calls with
// the same arguments start alike. A failure is recorded but does not stop the test, and the
// questions are then returned as they stand.
std::vector<std::string> ComposeWithSeed(const RecipeSection& s,
                                         const std::string& level,
                                         std::uint64_t seed,
                                         QuestionComposer::TakenKeys taken) {
  RecipeRandom random(seed);
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string error;
  EXPECT_EQ(QuestionComposer::ComposeSection(level, s, 1, 30, &random, &taken,
                                             &questions, &fresh_left, &error),
            Outcome::kComposed)
      << error;
  return questions;
}

TEST(DeterminismTest, TheSameSeedAndTakenSetGiveTheSameQuestions) {
  for (const Case& c : Cases()) {
    // The helper always asks for 30 questions, so a row that promises fewer is passed over.
    if (c.count < 30) continue;
    EXPECT_EQ(ComposeWithSeed(c.section, c.level, 99, {}),
              ComposeWithSeed(c.section, c.level, 99, {}))
        << c.name;
    // The order counts in this comparison, so two seeds may give the same questions in a small
    // space and still differ.
    EXPECT_NE(ComposeWithSeed(c.section, c.level, 99, {}),
              ComposeWithSeed(c.section, c.level, 100, {}))
        << c.name;
  }
  const RecipeSection s = Section({'+', '-'}, {0, 10}, IntRange{0, 10});
  const std::vector<std::string> first = ComposeWithSeed(s, "primary", 5, {});
  // Taking away the first question drawn forces the same seed onto another path, which must be
  // just as repeatable.
  const std::string taken = QuestionComposer::SameQuestionKey(first[0]);
  const std::vector<std::string> again =
      ComposeWithSeed(s, "primary", 5, {taken});
  EXPECT_EQ(again, ComposeWithSeed(s, "primary", 5, {taken}));
  for (const std::string& question : again) {
    EXPECT_NE(QuestionComposer::SameQuestionKey(question), taken) << question;
  }
}

// Composes `count` questions of `s` with `seed`, nothing taken but `taken`.
std::vector<std::string> ComposeCount(const RecipeSection& s, int count,
                                      std::uint64_t seed,
                                      QuestionComposer::TakenKeys taken) {
  RecipeRandom random(seed);
  std::vector<std::string> questions;
  long fresh_left = 0;
  std::string error;
  const Outcome outcome = QuestionComposer::ComposeSection(
      "primary", s, 1, count, &random, &taken, &questions, &fresh_left, &error);
  EXPECT_EQ(outcome, Outcome::kComposed) << error;
  return questions;
}

// Many shapes, so that which of them one call works out matters.
RecipeSection ManyShapes() {
  // Two steps allow 4 * 4 = 16 sequences of operators and three allow 64, so there are 80 even
  // before brackets are placed.
  return With(Section({'+', '-', '*', '/'}, {1, 20}, IntRange{0, 100}),
              [](RecipeSection* s) {
                s->steps = {2, 3};
                s->brackets = BracketRule::kSome;
              });
}

// The work of earlier calls is kept for later ones; whatever those calls
// were, a call draws what it would draw as the first of its section.
TEST(DeterminismTest, EarlierCallsDoNotChangeLaterOnes) {
  const RecipeSection s = ManyShapes();
  // The reference: every later call with seed 7, 12 questions and nothing taken must repeat it.
  const std::vector<std::string> first = ComposeCount(s, 12, 7, {});
  // Other calls of the same rules: more questions, other seeds, a taken set
  // that makes draws meet taken questions, other headings and points.
  ComposeCount(s, 120, 8, {});
  QuestionComposer::TakenKeys taken;
  for (const std::string& q : ComposeCount(s, 150, 9, {})) {
    taken.Insert(QuestionComposer::SameQuestionKey(q));
  }
  ComposeCount(s, 40, 10, taken);
  // Heading and points do not bear on which questions are drawn, so changing them must not change
  // the result.
  RecipeSection renamed = s;
  renamed.heading = "另一部分";
  renamed.points = 3;
  EXPECT_EQ(ComposeCount(renamed, 12, 7, {}), first);
  EXPECT_EQ(ComposeCount(s, 12, 7, {}), first);
  // Many other sections since, so that this one's work may be gone.
  for (long top = 30; top < 70; ++top) {
    RecipeSection other = s;
    other.operand = {1, top};
    ComposeCount(other, 3, 1, {});
  }
  EXPECT_EQ(ComposeCount(s, 12, 7, {}), first);
}

TEST(DeterminismTest, CallsFromManyThreadsGiveWhatOneThreadGives) {
  const std::vector<RecipeSection> sections = {
      ManyShapes(), Section({'+', '-'}, {1, 50}, IntRange{0, 50}),
      With(Section({'/'}, {10, 89}, IntRange{1, 9}), [](RecipeSection* s) {
        s->form = QuestionForm::kRemainder;
        s->divisor = IntRange{2, 9};
      })};
  // Seed n uses section n % 3, here and in the threads, so both sides compose the same things.
  constexpr int kSeeds = 24;
  std::vector<std::vector<std::string>> expected;
  for (int seed = 0; seed < kSeeds; ++seed) {
    expected.push_back(ComposeCount(sections[seed % 3], 15, seed, {}));
  }
  // Sized before the threads start. Each thread writes only the elements of its own seeds and
  // nothing resizes the vector, so it needs no lock.
  std::vector<std::vector<std::string>> got(kSeeds);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        // Thread t takes seeds t, t + 4, t + 8 and so on. As 4 % 3 is 1, each thread passes
        // through all three sections, so the threads meet on the same rules while their seeds stay
        // apart.
        for (int seed = t; seed < kSeeds; seed += 4) {
          RecipeRandom random(seed);
          // Generator, taken set and outputs belong to this one call; only the sections and the
          // expected lists are shared, and they are only read.
          QuestionComposer::TakenKeys taken;
          std::vector<std::string> questions;
          long fresh_left = 0;
          std::string error;
          QuestionComposer::ComposeSection("primary", sections[seed % 3], 1, 15,
                                           &random, &taken, &questions,
                                           &fresh_left, &error);
          // Each seed is one thread's: the first result, or one that differs.
          if (round == 0 || questions != expected[seed]) got[seed] = questions;
        }
      }
    });
  }
  // All threads must have finished before got is read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(got, expected);
}

// The draws go through RecipeRandom alone, so these stay the same with any
// compiler and library; a change here changes every paper made again from
// its seed.
TEST(DeterminismTest, PinnedQuestionsOfOneSeed) {
  struct Pin {
    const char* name;
    RecipeSection section;
    std::vector<std::string> first;
  };
  const std::vector<Pin> pins = {
      {"drawn",
       With(Section({'+', '-', '*', '/'}, {1, 20}, IntRange{0, 100}),
            [](RecipeSection* s) {
              s->steps = {2, 2};
              s->brackets = BracketRule::kSome;
            }),
       {"20 - (17 - 13) = ?", "(20 - 4) / 2 = ?", "18 / 2 / 3 = ?",
        "16 / (6 - 4) = ?", "6 / 2 * 13 = ?"}},
      {"listed",
       Section({'*'}, {2, 9}, IntRange{4, 81}),
       {"5 * 6 = ?", "4 * 4 = ?", "8 * 6 = ?", "8 * 7 = ?", "3 * 2 = ?"}},
  };
  for (const Pin& pin : pins) {
    std::vector<std::string> questions =
        ComposeWithSeed(pin.section, "primary", 2026, {});
    questions.resize(5);
    EXPECT_EQ(questions, pin.first) << pin.name;
  }
}

// A question its source draws but the check refuses is reported as a bug
// with the check's words, and leaves the caller's questions and taken keys
// as they were. A hand-made section of five steps (more than a recipe may
// ask for) is drawn, and the check refuses every question of it.
TEST(CheckFailureTest, ARefusedQuestionIsReportedAndLeavesNothingBehind) {
  // Six operands of at most 9 sum to at most 54, within the result range, and none is 0, so the
  // number of steps is the rule that gets these questions refused.
  const RecipeSection five_steps =
      With(Section({'+'}, {1, 9}, IntRange{0, 100}), [](RecipeSection* s) {
        s->steps = {5, 5};
      });
  // Both outputs start with something in them, so that clearing them would be noticed as well as
  // adding to them.
  QuestionComposer::TakenKeys taken = {"1 + 2 = ?"};
  std::vector<std::string> questions = {"第一节的题"};
  RecipeRandom random(7);
  long fresh_left = -1;
  std::string error;
  EXPECT_EQ(
      QuestionComposer::ComposeSection("primary", five_steps, 2, 5, &random,
                                       &taken, &questions, &fresh_left, &error),
      Outcome::kInternalBug);
  // The refused question stands in the middle of the message, so only the text before it and the
  // reason after it are compared; the reason says that the number of steps does not match.
  EXPECT_EQ(error.rfind("第 2 节“练习”：组题自检失败：「", 0), 0u) << error;
  EXPECT_TRUE(error.ends_with("」: 运算步数不符")) << error;
  EXPECT_EQ(questions, std::vector<std::string>{"第一节的题"});
  EXPECT_EQ(std::vector<std::string>(taken.begin(), taken.end()),
            std::vector<std::string>{"1 + 2 = ?"});
  // Still the starting value: this outcome does not report a count.
  EXPECT_EQ(fresh_left, -1);
}

}  // namespace
