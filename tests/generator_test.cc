#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/question_generator.h"
#include "generators/senior_generator.h"
#include "test_support.h"

namespace {

// A uniform handle on a level generator and its protected state.
class Probe {
 public:
  virtual ~Probe() = default;
  virtual QuestionGenerator& generator() = 0;
  virtual std::mt19937& engine() = 0;
  virtual const std::string& user() const = 0;
  virtual int Number(int min, int max) = 0;
  virtual std::string Operator(const std::vector<std::string>& operators) = 0;
};

template <typename Level>
class Exposed final : public Level, public Probe {
 public:
  Exposed() = default;
  explicit Exposed(std::uint32_t seed) : Level(seed) {}

  QuestionGenerator& generator() override { return *this; }
  std::mt19937& engine() override { return this->rng_; }
  const std::string& user() const override { return this->current_user_; }
  int Number(int min, int max) override {
    return this->GetRandomNumber(min, max);
  }
  std::string Operator(const std::vector<std::string>& operators) override {
    return this->GetRandomOperator(operators);
  }
};

template <typename Level>
std::unique_ptr<Probe> MakeSeeded(std::uint32_t seed) {
  return std::make_unique<Exposed<Level>>(seed);
}

template <typename Level>
std::unique_ptr<Probe> MakeClockSeeded() {
  return std::make_unique<Exposed<Level>>();
}

// ---------------------------------------------------------------------------
// An independent replay of the documented draws on an engine of its own.

class Replay {
 public:
  explicit Replay(std::uint32_t seed) : engine_(seed) {}

  int Draw(int min, int max) {
    return std::uniform_int_distribution<int>(min, max)(engine_);
  }
  const std::mt19937& engine() const { return engine_; }

 private:
  std::mt19937 engine_;
};

const char* const kOperatorByIndex[] = {"+", "-", "*", "/"};
const char* const kTrigNameByIndex[] = {"sin", "cos", "tan"};

std::string ReplayOperator(Replay& replay) {
  return std::string(" ") + kOperatorByIndex[replay.Draw(0, 3)] + " ";
}

std::string ReplayPlain(Replay& replay) {
  return std::to_string(replay.Draw(1, 100));
}

std::string ReplayPrimary(Replay& replay) {
  const int operand_count = replay.Draw(2, 5);
  std::string text = ReplayPlain(replay);
  for (int i = 1; i < operand_count; ++i) {
    text += ReplayOperator(replay);
    text += ReplayPlain(replay);
  }
  return text + " = ?";
}

// Junior special term: kind coin, then radicand (1) or base (0).
std::string ReplayRootOrSquare(Replay& replay) {
  if (replay.Draw(0, 1) == 1) {
    return "sqrt(" + std::to_string(replay.Draw(1, 100)) + ")";
  }
  return std::to_string(replay.Draw(1, 10)) + "^2";
}

// Senior special term: function index, then angle.
std::string ReplayTrig(Replay& replay) {
  const int index = replay.Draw(0, 2);
  const int angle = replay.Draw(1, 90);
  return std::string(kTrigNameByIndex[index]) + "(" + std::to_string(angle) +
         "\xC2\xB0)";
}

// The plan that junior and senior share, row by row of the draw table: a lone
// operand is a special term without a coin; otherwise the first operand has a
// choice coin, the first operand after a plain first one is special without a
// coin, and every later operand has a choice coin again.
std::string ReplayWithSpecialTerms(Replay& replay,
                                   std::string (*special)(Replay&)) {
  const int operand_count = replay.Draw(1, 5);
  if (operand_count == 1) return special(replay) + " = ?";
  bool special_seen = replay.Draw(0, 1) == 1;
  std::string text = special_seen ? special(replay) : ReplayPlain(replay);
  for (int i = 1; i < operand_count; ++i) {
    text += ReplayOperator(replay);
    if (!special_seen) {
      text += special(replay);
      special_seen = true;
    } else if (replay.Draw(0, 1) == 1) {
      text += special(replay);
    } else {
      text += ReplayPlain(replay);
    }
  }
  return text + " = ?";
}

std::string ReplayJunior(Replay& replay) {
  return ReplayWithSpecialTerms(replay, ReplayRootOrSquare);
}

std::string ReplaySenior(Replay& replay) {
  return ReplayWithSpecialTerms(replay, ReplayTrig);
}

// The strict parser of question texts shared by the tests.
using Operand = testing_support::QuestionOperand;
using testing_support::HasForm;
using testing_support::ParsedQuestion;
using testing_support::ParseQuestion;

// ---------------------------------------------------------------------------
// The table of levels.

struct Range {
  int min;
  int max;
};

struct LevelCase {
  const char* name;
  std::unique_ptr<Probe> (*make)(std::uint32_t seed);
  std::unique_ptr<Probe> (*make_clock_seeded)();
  std::string (*replay)(Replay&);
  int min_operands;
  // Every operand form the level may write, with its range of numbers.
  std::map<std::string, Range> forms;
};

const Range kPlainRange{1, 100};

const LevelCase kLevels[] = {
    {"Primary",
     MakeSeeded<PrimaryGenerator>,
     MakeClockSeeded<PrimaryGenerator>,
     ReplayPrimary,
     2,
     {{"plain", kPlainRange}}},
    {"Junior",
     MakeSeeded<JuniorGenerator>,
     MakeClockSeeded<JuniorGenerator>,
     ReplayJunior,
     1,
     {{"plain", kPlainRange}, {"sqrt", {1, 100}}, {"^2", {1, 10}}}},
    {"Senior",
     MakeSeeded<SeniorGenerator>,
     MakeClockSeeded<SeniorGenerator>,
     ReplaySenior,
     1,
     {{"plain", kPlainRange},
      {"sin", {1, 90}},
      {"cos", {1, 90}},
      {"tan", {1, 90}}}},
};

void PrintTo(const LevelCase& level, std::ostream* os) { *os << level.name; }

constexpr int kMaxOperands = 5;

class LevelTest : public ::testing::TestWithParam<LevelCase> {};

// Over many questions from fixed seeds: every text is in the level's grammar
// with numbers in range, junior and senior texts hold a special term (the
// first operand, or the second after a plain first one), each level's own
// test and the other levels' tests answer as the text's content says, and
// every operand count, every operator and both ends of every range occur.
TEST_P(LevelTest, QuestionsFollowGrammarAndCoverEveryRange) {
  const LevelCase& level = GetParam();
  const std::unique_ptr<Probe> probe = level.make(20240607);
  PrimaryGenerator primary(0);
  JuniorGenerator junior(0);
  SeniorGenerator senior(0);
  const std::set<std::string> kRootOrSquare = {"sqrt", "^2"};
  const std::set<std::string> kTrig = {"sin", "cos", "tan"};
  const bool has_special_forms = level.forms.size() > 1;

  std::set<int> operand_counts;
  std::set<std::string> operators;
  std::map<std::string, std::set<int>> numbers_by_form;
  for (const std::string& text :
       probe->generator().GenerateQuestions(5000, "teacher")) {
    SCOPED_TRACE(text);
    const std::optional<ParsedQuestion> parsed = ParseQuestion(text);
    ASSERT_TRUE(parsed.has_value());
    const int operand_count = static_cast<int>(parsed->operands.size());
    EXPECT_GE(operand_count, level.min_operands);
    EXPECT_LE(operand_count, kMaxOperands);
    operand_counts.insert(operand_count);
    operators.insert(parsed->operators.begin(), parsed->operators.end());
    for (const Operand& operand : parsed->operands) {
      const auto form = level.forms.find(operand.form);
      ASSERT_NE(form, level.forms.end()) << operand.form;
      EXPECT_GE(operand.number, form->second.min) << operand.form;
      EXPECT_LE(operand.number, form->second.max) << operand.form;
      numbers_by_form[operand.form].insert(operand.number);
    }
    if (has_special_forms) {
      const bool first_plain = parsed->operands[0].form == "plain";
      EXPECT_TRUE(!first_plain || parsed->operands[1].form != "plain");
    }
    EXPECT_TRUE(probe->generator().MeetsDifficultyRequirements(text));
    EXPECT_EQ(primary.MeetsDifficultyRequirements(text), operand_count >= 2);
    EXPECT_EQ(junior.MeetsDifficultyRequirements(text),
              HasForm(*parsed, kRootOrSquare));
    EXPECT_EQ(senior.MeetsDifficultyRequirements(text),
              HasForm(*parsed, kTrig));
  }

  for (int count = level.min_operands; count <= kMaxOperands; ++count) {
    EXPECT_TRUE(operand_counts.contains(count)) << count << " operands";
  }
  EXPECT_EQ(operators, (std::set<std::string>{"+", "-", "*", "/"}));
  for (const auto& [form, range] : level.forms) {
    const std::set<int>& seen = numbers_by_form[form];
    ASSERT_FALSE(seen.empty()) << form;
    EXPECT_EQ(*seen.begin(), range.min) << form;
    EXPECT_EQ(*seen.rbegin(), range.max) << form;
  }
}

// The questions are exactly those that the documented draws yield, across
// calls of varied counts and user names; afterwards both engines stand at the
// same state, so no draw was added, dropped or reordered.
TEST_P(LevelTest, QuestionsReplayTheDocumentedDraws) {
  const LevelCase& level = GetParam();
  for (const std::uint32_t seed : {0u, 1u, 5489u, 4294967295u}) {
    SCOPED_TRACE(seed);
    const std::unique_ptr<Probe> probe = level.make(seed);
    Replay replay(seed);
    const std::pair<int, const char*> calls[] = {
        {1, "张三1"}, {30, "李四2"}, {0, "王五3"}, {10, "张三1"}, {400, "x"}};
    for (const auto& [count, user] : calls) {
      const std::vector<std::string> actual =
          probe->generator().GenerateQuestions(count, user);
      ASSERT_EQ(actual.size(), static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(actual[i], level.replay(replay)) << "question " << i;
      }
    }
    EXPECT_TRUE(probe->engine() == replay.engine());
  }
}

// A count of 0, or a negative count (outside the contract), yields an empty
// list and leaves the engine where it was; the user name is recorded anyway,
// and every call overwrites it.
TEST_P(LevelTest, EmptyCountRecordsUserWithoutDrawing) {
  const std::unique_ptr<Probe> probe = GetParam().make(77);
  EXPECT_EQ(probe->user(), "");
  for (const auto& [count, user] : std::vector<std::pair<int, std::string>>{
           {0, "张三1"}, {-1, "李四2"}, {-2147483647 - 1, "王五3"}}) {
    const std::mt19937 before = probe->engine();
    EXPECT_TRUE(probe->generator().GenerateQuestions(count, user).empty())
        << count;
    EXPECT_TRUE(probe->engine() == before) << count;
    EXPECT_EQ(probe->user(), user);
  }
  EXPECT_EQ(probe->generator().GenerateQuestions(2, "赵六4").size(), 2u);
  EXPECT_EQ(probe->user(), "赵六4");
}

std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The default constructor seeds with the low 32 bits of a steady clock
// reading taken during construction: some value between the readings just
// before and just after it seeds an engine equal to the generator's.
TEST_P(LevelTest, ClockSeedIsLowBitsOfSteadyNanoseconds) {
  constexpr std::int64_t kWidestSpan = 200000;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::int64_t before = SteadyNanoseconds();
    const std::unique_ptr<Probe> probe = GetParam().make_clock_seeded();
    const std::int64_t after = SteadyNanoseconds();
    if (after - before > kWidestSpan) continue;  // preempted; try again
    std::mt19937 candidate;
    for (std::int64_t nanoseconds = before; nanoseconds <= after;
         ++nanoseconds) {
      candidate.seed(static_cast<std::uint32_t>(nanoseconds));
      if (candidate == probe->engine()) return;
    }
    FAIL() << "no seed in [" << before << ", " << after << "] matches";
  }
  FAIL() << "could not construct within " << kWidestSpan << " ns";
}

// Two clock-seeded generators made at different moments compose different
// papers (a few questions, since single short questions can coincide).
TEST_P(LevelTest, ClockSeededGeneratorsDiffer) {
  const std::unique_ptr<Probe> first = GetParam().make_clock_seeded();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::unique_ptr<Probe> second = GetParam().make_clock_seeded();
  EXPECT_NE(first->generator().GenerateQuestions(5, "t"),
            second->generator().GenerateQuestions(5, "t"));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------

struct MarkCase {
  const char* text;
  bool primary;
  bool junior;
  bool senior;
};

// Each level's test looks only for its own mark, so it can fail on a question
// of another level, and the primary test holds for any text with an operator.
TEST(MeetsDifficultyRequirementsTest, LooksForEachLevelsMark) {
  const MarkCase kCases[] = {
      {"23 + 5 * 7 = ?", true, false, false},
      {"1 + 2 = ?", true, false, false},
      {"1 - 2 = ?", true, false, false},
      {"1 * 2 = ?", true, false, false},
      {"1 / 2 = ?", true, false, false},
      {"sqrt(49) - 7^2 / 12 = ?", true, true, false},
      {"4^2 = ?", false, true, false},
      {"sqrt(81) = ?", false, true, false},
      {"2^3 = ?", false, false, false},
      {"sin(30\xC2\xB0) + 45 * tan(60\xC2\xB0) = ?", true, false, true},
      {"cos(60\xC2\xB0) = ?", false, false, true},
      {"tan(90\xC2\xB0) = ?", false, false, true},
      {"sin(1\xC2\xB0) = ?", false, false, true},
      {"7 = ?", false, false, false},
      {"", false, false, false},
  };
  PrimaryGenerator primary(1);
  JuniorGenerator junior(1);
  SeniorGenerator senior(1);
  for (const MarkCase& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(primary.MeetsDifficultyRequirements(c.text), c.primary);
    EXPECT_EQ(junior.MeetsDifficultyRequirements(c.text), c.junior);
    EXPECT_EQ(senior.MeetsDifficultyRequirements(c.text), c.senior);
  }
}

// GetRandomNumber makes one uniform_int_distribution<int> draw per call over
// the closed range.
TEST(RandomHelpersTest, NumberIsOneUniformDrawOverTheClosedRange) {
  const Range kRanges[] = {{1, 100}, {0, 1}, {1, 10}, {0, 2},
                           {1, 90},  {5, 5}, {-3, 3}};
  Exposed<PrimaryGenerator> probe(99);
  Replay replay(99);
  for (int round = 0; round < 50; ++round) {
    for (const Range& range : kRanges) {
      EXPECT_EQ(probe.Number(range.min, range.max),
                replay.Draw(range.min, range.max));
    }
  }
  EXPECT_TRUE(probe.engine() == replay.engine());
}

// GetRandomOperator picks the entry at GetRandomNumber(0, size - 1); for an
// empty list it gives "+" and leaves the engine alone.
TEST(RandomHelpersTest, OperatorPicksByIndexDrawAndEmptyListGivesPlus) {
  const std::vector<std::vector<std::string>> kLists = {
      {}, {"*"}, {"+", "-", "*", "/"}, {"a", "b", "c"}};
  for (const std::vector<std::string>& list : kLists) {
    SCOPED_TRACE(list.size());
    Exposed<PrimaryGenerator> probe(123);
    Replay replay(123);
    for (int pick = 0; pick < 100; ++pick) {
      const std::string expected =
          list.empty()
              ? "+"
              : list[replay.Draw(0, static_cast<int>(list.size()) - 1)];
      EXPECT_EQ(probe.Operator(list), expected);
    }
    EXPECT_TRUE(probe.engine() == replay.engine());
  }
}

}  // namespace
