// Cost per question of composing a section like each built-in recipe,
// beside the cost per question of the console's generator of the same level,
// the cost per question of the last check alone, and the time to refuse a
// section no question can meet.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "compose/free_question_source.h"
#include "compose/question_checker.h"
#include "compose/question_composer.h"
#include "compose/remainder_source.h"
#include "compose/section_policy.h"
#include "compose/whole_question_source.h"
#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/senior_generator.h"

namespace {

constexpr std::uint32_t kSeed = 20261222;

struct Named {
  const char* name;
  const char* level;
  RecipeSection section;
};

RecipeSection Section(std::vector<char> operators, IntRange operand,
                      std::optional<IntRange> result, int count) {
  RecipeSection s;
  s.heading = "口算";
  s.count = count;
  s.operators = std::move(operators);
  s.operand = operand;
  s.result = result;
  return s;
}

// The sections of the built-in recipes of these names, rule for rule.
const std::vector<Named>& Sections() {
  static const std::vector<Named>* const kSections = [] {
    auto* sections = new std::vector<Named>;
    auto add = [&](const char* name, const char* level, RecipeSection s,
                   auto change) {
      change(&s);
      sections->push_back({name, level, s});
    };
    auto none = [](RecipeSection*) {};
    add("10以内加减法", "primary",
        Section({'+', '-'}, {1, 10}, IntRange{0, 10}, 30), none);
    add("20以内进位加法", "primary",
        Section({'+'}, {1, 19}, IntRange{10, 20}, 20),
        [](RecipeSection* s) { s->carry = CarryRule::kAll; });
    add("20以内退位减法", "primary",
        Section({'-'}, {2, 18}, IntRange{2, 9}, 30),
        [](RecipeSection* s) { s->carry = CarryRule::kAll; });
    add("100以内加减法（两步）", "primary",
        Section({'+', '-'}, {1, 99}, IntRange{0, 100}, 20),
        [](RecipeSection* s) {
          s->steps = {2, 2};
        });
    add("表内乘法", "primary", Section({'*'}, {2, 9}, IntRange{4, 81}, 30),
        none);
    add("表内除法", "primary", Section({'/'}, {4, 81}, IntRange{2, 9}, 30),
        [](RecipeSection* s) {
          s->divisor = IntRange{2, 9};
        });
    add("有余数的除法", "primary", Section({'/'}, {10, 89}, IntRange{1, 9}, 20),
        [](RecipeSection* s) {
          s->form = QuestionForm::kRemainder;
          s->divisor = IntRange{2, 9};
        });
    add("求未知数", "primary",
        Section({'+', '-'}, {1, 100}, IntRange{0, 100}, 20),
        [](RecipeSection* s) { s->form = QuestionForm::kUnknown; });
    add("四则混合运算（带括号）", "primary",
        Section({'+', '-', '*', '/'}, {1, 100}, IntRange{0, 1000}, 15),
        [](RecipeSection* s) {
          s->steps = {2, 3};
          s->divisor = IntRange{2, 20};
          s->brackets = BracketRule::kAll;
        });
    add("初中平方与平方根（完全平方数）", "junior",
        Section({'+', '-', '*'}, {1, 50}, IntRange{-500, 500}, 20),
        [](RecipeSection* s) {
          s->squares = true;
          s->roots = RootRule::kPerfect;
          s->steps = {1, 2};
        });
    add("初中二次根式化简", "junior",
        Section({'+', '-', '*', '/'}, {2, 100}, std::nullopt, 20),
        [](RecipeSection* s) { s->roots = RootRule::kAny; });
    add("高中特殊角三角函数", "senior",
        Section({'+', '-', '*'}, {1, 10}, std::nullopt, 20),
        [](RecipeSection* s) {
          s->angles = AngleRule::kSpecial;
          s->steps = {1, 2};
        });
    return sections;
  }();
  return *kSections;
}

// One paper's section at a time, nothing taken, a fresh seed each time.
void BM_ComposeSection(benchmark::State& state) {
  const Named& named = Sections()[state.range(0)];
  state.SetLabel(named.name);
  std::uint64_t seed = kSeed;
  for (auto _ : state) {
    RecipeRandom random(seed++);
    QuestionComposer::TakenKeys taken;
    std::vector<std::string> questions;
    long fresh_left = 0;
    std::string error;
    const auto outcome = QuestionComposer::ComposeSection(
        named.level, named.section, 1, named.section.count, &random, &taken,
        &questions, &fresh_left, &error);
    if (outcome != QuestionComposer::Outcome::kComposed) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(questions.data());
  }
  state.SetItemsProcessed(state.iterations() * named.section.count);
}
BENCHMARK(BM_ComposeSection)->DenseRange(0, 11);

// The last look alone, per question: checking the questions of one paper's
// section against their rules and answers, the part of composing that no
// draw can skip.
void BM_CheckSection(benchmark::State& state) {
  const Named& named = Sections()[state.range(0)];
  state.SetLabel(named.name);
  const RecipeSection& section = named.section;
  const IntRange results = SectionPolicy::Results(section);
  std::unique_ptr<QuestionSource> source;
  if (section.form == QuestionForm::kRemainder) {
    source = std::make_unique<RemainderSource>(section, results);
  } else if (SectionPolicy::WholeValues(named.level, section)) {
    source =
        std::make_unique<WholeQuestionSource>(section, results, section.count);
  } else {
    source = std::make_unique<FreeQuestionSource>(section);
  }
  // Far more questions than a paper holds, as composing meets them: each
  // new to the check, not the same few again and again.
  constexpr int kQuestions = 4096;
  RecipeRandom random(kSeed);
  std::vector<ComposedQuestion> questions(kQuestions);
  std::string error;
  for (ComposedQuestion& question : questions) {
    if (!source->Draw(&random, &question, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const QuestionChecker checker(named.level, section);
  for (auto _ : state) {
    for (const ComposedQuestion& question : questions) {
      if (!checker.Check(question.text, QuestionChecker::MeantOf(question),
                         &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kQuestions);
}
BENCHMARK(BM_CheckSection)->DenseRange(0, 11);

// The draws alone of the sections whose values need not be whole, per
// question: what their source costs beside the last check.
void BM_FreeDraw(benchmark::State& state) {
  const Named& named = Sections()[state.range(0)];
  state.SetLabel(named.name);
  if (SectionPolicy::WholeValues(named.level, named.section)) {
    state.SkipWithError("not a section of free values");
    return;
  }
  FreeQuestionSource source(named.section);
  RecipeRandom random(kSeed);
  std::string error;
  for (auto _ : state) {
    ComposedQuestion question;
    if (!source.Draw(&random, &question, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(question.text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
// 初中二次根式化简 and 高中特殊角三角函数.
BENCHMARK(BM_FreeDraw)->Arg(10)->Arg(11);

// The console's generators, per question, as the yardstick.
template <typename Level>
void BM_Generator(benchmark::State& state) {
  Level generator(kSeed);
  constexpr int kCount = 30;
  for (auto _ : state) {
    std::vector<std::string> paper = generator.GenerateQuestions(kCount, "b");
    benchmark::DoNotOptimize(paper.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK_TEMPLATE(BM_Generator, PrimaryGenerator);
BENCHMARK_TEMPLATE(BM_Generator, JuniorGenerator);
BENCHMARK_TEMPLATE(BM_Generator, SeniorGenerator);

// Refusing sections no question can meet, from the smallest to one of four
// steps over large numbers.
void BM_RefuseInfeasible(benchmark::State& state) {
  RecipeSection s = Section({'+'}, {50, 60}, IntRange{0, 20}, 20);
  if (state.range(0) == 1) {
    s = Section({'+', '*'}, {9000, 10000}, IntRange{0, 100}, 20);
    s.steps = {1, 4};
    s.brackets = BracketRule::kSome;
  }
  if (state.range(0) == 2) {
    s = Section({'+'}, {0, 10000}, IntRange{0, 9}, 20);
    s.steps = {1, 4};
    s.carry = CarryRule::kAll;
  }
  for (auto _ : state) {
    std::string error;
    const bool feasible =
        QuestionComposer::CheckFeasible("primary", s, 1, &error);
    if (feasible) {
      state.SkipWithError("section was feasible");
      break;
    }
    benchmark::DoNotOptimize(error.data());
  }
}
BENCHMARK(BM_RefuseInfeasible)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
