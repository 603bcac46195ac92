#include "compose/question_composer.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "compose/general_question_source.h"
#include "compose/listed_space.h"
#include "compose/question_checker.h"
#include "compose/question_kinds.h"
#include "compose/question_source.h"
#include "compose/recipe_keys.h"
#include "compose/remainder_source.h"
#include "compose/section_policy.h"
#include "compose/source_cache.h"
#include "compose/whole_question_source.h"

namespace {

// What the key of a question in a section of swapped questions counted as
// different starts with: no question text does.
constexpr std::string_view kOwnTextMark = "=";

// Draws in a row that may meet only taken questions before the section's
// questions are listed to count the fresh ones.
constexpr int kFreshTries = 64;
// Questions listed at most to count the fresh ones; past it the space is
// large, and drawing goes on up to kLargeSpaceTries in a row.
constexpr long kListBudget = 400000;
constexpr int kLargeSpaceTries = 20000;

// `questions`: how many the caller means to draw.
std::unique_ptr<QuestionSource> SourceFor(const std::string& level,
                                          const RecipeSection& section,
                                          int questions) {
  const IntRange results = SectionPolicy::Results(section);
  if (!section.kind.empty()) {
    return QuestionKinds::Find(section.kind)->make(level, section);
  }
  if (section.form == QuestionForm::kRemainder) {
    return std::make_unique<RemainderSource>(section, results);
  }
  // The unknown form is the whole source's alone.
  if (section.form == QuestionForm::kUnknown ||
      SectionPolicy::WholeSource(level, section)) {
    return std::make_unique<WholeQuestionSource>(section, results, questions);
  }
  return std::make_unique<GeneralQuestionSource>(level, section);
}

// Sections kept with their sources: a paper has few, and a teacher's run of
// papers repeats them.
constexpr std::size_t kKeptSections = 16;

SourceCache& KeptSources() {
  static SourceCache* const kCache = new SourceCache(kKeptSections);
  return *kCache;
}

// The kept source of `section`, locked and restarted for `questions` draws,
// for as long as this object lives.
class HeldSource {
 public:
  HeldSource(const std::string& level, const RecipeSection& section,
             int questions)
      : shared_(KeptSources().Get(
            level, section,
            [&] { return SourceFor(level, section, questions); })),
        lock_(shared_->mutex) {
    shared_->source->Restart(questions);
  }
  QuestionSource& source() { return *shared_->source; }
  SharedSource* shared() { return shared_.get(); }

 private:
  HeldSource(const HeldSource&) = delete;
  HeldSource& operator=(const HeldSource&) = delete;

  std::shared_ptr<SharedSource> shared_;
  std::unique_lock<std::mutex> lock_;
};

bool Feasible(const std::string& level, const RecipeSection& section) {
  return HeldSource(level, section, section.count).source().Feasible();
}

// The same for the sections the blamed rule is looked for in, which are not
// worth keeping.
bool FeasibleOnce(const std::string& level, const RecipeSection& section) {
  return SourceFor(level, section, section.count)->Feasible();
}

// The parts one after another, built by appending.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined += part;
  return joined;
}

// The rule to blame when `section` cannot be met: the first whose lifting
// alone lets questions be composed, else the operand ranges with the rest.
// Each is named by its line in the recipe, as the section holds it.
std::string BlamedRule(const std::string& level, const RecipeSection& section) {
  struct Lift {
    std::string_view key;
    void (*lift)(RecipeSection*);
  };
  const Lift lifts[] = {
      {"brackets",
       [](RecipeSection* s) {
         if (s->brackets == BracketRule::kAll) s->brackets = BracketRule::kSome;
       }},
      {"carry", [](RecipeSection* s) { s->carry = CarryRule::kAny; }},
      {"trivial", [](RecipeSection* s) { s->trivial = true; }},
      {"divisor", [](RecipeSection* s) { s->divisor.reset(); }},
      {"simplify", [](RecipeSection* s) { s->simplify = false; }},
      {"radicand",
       [](RecipeSection* s) { s->radicand = RecipeSection().radicand; }},
      {"denominator",
       [](RecipeSection* s) {
         s->denominator = IntRange{2, 100};
       }},
      {"places", [](RecipeSection* s) { s->places = 3; }},
      {"angle",
       [](RecipeSection* s) {
         s->angle = IntRange{-1080, 1080};
       }},
      {"exponent",
       [](RecipeSection* s) {
         if (s->exponent) s->exponent = IntRange{-10, 10};
       }},
      {"require", [](RecipeSection* s) { s->require.clear(); }},
      {"result",
       [](RecipeSection* s) {
         if (s->result) {
           s->result = IntRange{-SectionPolicy::kMaxMagnitude,
                                SectionPolicy::kMaxMagnitude};
         }
       }},
  };
  for (const Lift& lift : lifts) {
    RecipeSection lifted = section;
    lift.lift(&lifted);
    if (lifted == section) continue;
    if (FeasibleOnce(level, lifted)) {
      return RecipeKeys::SectionLine(lift.key, section);
    }
  }
  return RecipeKeys::SectionLine(
      section.operands.empty() ? "operand" : "operands", section);
}

std::string SectionName(const RecipeSection& section, int section_number) {
  return Joined(
      {"第 ", std::to_string(section_number), " 节“", section.heading, "”"});
}

// Why no question of `section` can be composed.
std::string InfeasibleMessage(const std::string& level,
                              const RecipeSection& section,
                              int section_number) {
  std::string message = SectionName(section, section_number);
  message += "无法出题：没有一道题能在满足其余规则的同时满足 ";
  message += BlamedRule(level, section);
  return message;
}

}  // namespace

std::string QuestionComposer::QuestionKey(const RecipeSection& section,
                                          std::string_view question) {
  if (section.swapped == SwapRule::kSame) return SameQuestionKey(question);
  // Marked, so that no text as it is stands for a swapped question.
  std::string key(kOwnTextMark);
  key += question;
  return key;
}

void QuestionComposer::TakeSaved(std::string_view question, TakenKeys* taken) {
  RecipeSection different;
  different.swapped = SwapRule::kDifferent;
  taken->Insert(SameQuestionKey(question));
  taken->Insert(QuestionKey(different, question));
}

std::string QuestionComposer::SameQuestionKey(std::string_view question) {
  // Only "a op b = ..." with op "+" or "*" and a after b is written anew.
  const std::size_t first = question.find(' ');
  if (first == std::string_view::npos || first + 3 >= question.size() ||
      question[first + 2] != ' ' ||
      (question[first + 1] != '+' && question[first + 1] != '*')) {
    return std::string(question);
  }
  const std::size_t second = question.find(' ', first + 3);
  if (second == std::string_view::npos || question.substr(second, 3) != " = ") {
    return std::string(question);
  }
  const std::string_view a = question.substr(0, first);
  const std::string_view b = question.substr(first + 3, second - first - 3);
  if (a <= b) return std::string(question);
  std::string key(b);
  key += question.substr(first, 3);
  key += a;
  key += question.substr(second);
  return key;
}

bool QuestionComposer::CheckFeasible(const std::string& level,
                                     const RecipeSection& section,
                                     int section_number, std::string* error) {
  if (Feasible(level, section)) return true;
  *error = InfeasibleMessage(level, section, section_number);
  return false;
}

namespace {

// Sections of one step or of the remainder form have their questions listed
// once when they are at most this many (in the source's steps of work), and
// draw from the list.
constexpr long kSmallSpace = 4096;

// The list of all questions of the held section when it is small, made the
// first time it is asked for; null otherwise.
ListedSpace* ListingOf(const RecipeSection& section, SharedSource* shared) {
  if (!shared->listing_tried) {
    shared->listing_tried = true;
    std::vector<ComposedQuestion> all;
    if ((section.form == QuestionForm::kRemainder || section.steps.max == 1) &&
        shared->source->ListAll(kSmallSpace, &all)) {
      std::vector<std::string> keys;
      for (const ComposedQuestion& question : all) {
        keys.push_back(QuestionComposer::QuestionKey(section, question.text));
      }
      shared->listed =
          std::make_unique<ListedSpace>(std::move(all), std::move(keys));
    }
  }
  return shared->listed.get();
}

// The questions of one call to ComposeSection and their keys, added to the
// caller's questions and taken keys as they are drawn and taken back unless
// all are there.
class SectionDraw {
 public:
  SectionDraw(const std::string& level, const RecipeSection& section, int count,
              QuestionComposer::TakenKeys* taken,
              std::vector<std::string>* questions)
      : section_(section),
        checker_(level, section),
        taken_(*taken),
        taken_before_(taken->size()),
        questions_(*questions),
        questions_before_(questions->size()),
        held_(level, section, count) {
    questions->reserve(questions->size() + count);
  }
  ~SectionDraw() {
    if (complete_) return;
    taken_.Truncate(taken_before_);
    questions_.resize(questions_before_);
  }

  QuestionSource& source() { return held_.source(); }
  // The key of `question` in the section.
  std::string KeyOf(std::string_view question) const {
    return QuestionComposer::QuestionKey(section_, question);
  }
  ListedSpace* listing() { return ListingOf(section_, held_.shared()); }
  // How many questions this draw has added.
  int drawn() const {
    return static_cast<int>(questions_.size() - questions_before_);
  }
  const QuestionComposer::TakenKeys& taken() const { return taken_; }
  // Keeps the keys of the questions drawn among the taken ones.
  void Complete() { complete_ = true; }

  // True when `key` is neither taken nor drawn before.
  bool Fresh(std::string_view key) const { return !taken_.Contains(key); }
  // Checks the question `text` and keeps a copy of it under `key`; false,
  // with *error, when the check finds it breaks its rules.
  bool Keep(const std::string& text, const QuestionChecker::Meant& answer,
            std::string_view key, std::string* error) {
    return TakeFresh(text, answer, key, error) != Take::kBroken;
  }
  // As Keep, unless `key` is taken: then nothing is kept. A question that
  // breaks its rules ends the section, which takes its key back.
  enum class Take { kKept, kTaken, kBroken };
  Take TakeFresh(const std::string& text, const QuestionChecker::Meant& answer,
                 std::string_view key, std::string* error) {
    if (!taken_.Insert(key)) return Take::kTaken;
    std::string problem;
    if (!checker_.Check(text, answer, &problem)) {
      *error = Joined({"组题自检失败：", problem});
      return Take::kBroken;
    }
    questions_.emplace_back(text);
    return Take::kKept;
  }
  // Every fresh question with a key of its own, in listing order; false
  // when the questions are too many to list.
  bool ListFresh(std::vector<ComposedQuestion>* fresh) {
    std::vector<ComposedQuestion> all;
    if (!source().ListAll(kListBudget, &all)) return false;
    QuestionKeys seen;
    for (ComposedQuestion& question : all) {
      const std::string key =
          QuestionComposer::QuestionKey(section_, question.text);
      if (!Fresh(key)) continue;
      if (seen.Insert(key)) {
        fresh->push_back(std::move(question));
      }
    }
    return true;
  }

 private:
  const RecipeSection& section_;
  const QuestionChecker checker_;
  QuestionComposer::TakenKeys& taken_;
  const std::size_t taken_before_;
  std::vector<std::string>& questions_;
  const std::size_t questions_before_;
  bool complete_ = false;
  HeldSource held_;
};

// Takes the section's questions from its list: false, with *error, when
// one fails its check.
bool TakeListed(ListedSpace* listed, int count, RecipeRandom* random,
                SectionDraw* draw, std::string* error) {
  bool sound = true;
  listed->Draw(random, draw->taken(), [&](int index) {
    const ComposedQuestion& question = listed->question(index);
    sound = draw->Keep(question.text, QuestionChecker::MeantOf(question),
                       listed->key(index), error);
    return sound && draw->drawn() < count;
  });
  return sound;
}

// Draws the section's questions from its source, listing the fresh ones
// when draws keep meeting taken ones: false, with *error, when one fails
// its check or no fresh one can be drawn from a large space.
bool DrawFromSource(int count, RecipeRandom* random, SectionDraw* draw,
                    std::vector<ComposedQuestion>* fresh, bool* listed,
                    std::string* error) {
  int misses = 0;  // draws in a row that met only taken questions
  bool listable = true;
  ComposedQuestion question;
  while (draw->drawn() < count) {
    if (*listed) {
      // Every listed question is fresh; too few of them is exhaustion.
      if (static_cast<long>(fresh->size()) + draw->drawn() < count) {
        return true;
      }
      const long pick = random->Uniform(0, fresh->size() - 1);
      question = std::move((*fresh)[pick]);
      fresh->erase(fresh->begin() + pick);
    } else if (!draw->source().Draw(random, &question, error)) {
      return false;
    }
    const std::string key = draw->KeyOf(question.text);
    const SectionDraw::Take take = draw->TakeFresh(
        question.text, QuestionChecker::MeantOf(question), key, error);
    if (take == SectionDraw::Take::kBroken) return false;
    if (take == SectionDraw::Take::kTaken) {
      ++misses;
      if (misses >= kFreshTries && listable) {
        *listed = draw->ListFresh(fresh);
        listable = false;
        if (!*listed) draw->source().Widen();
      }
      if (misses >= kLargeSpaceTries) {
        *error = "题目很多却抽不到新题";
        return false;
      }
      continue;
    }
    misses = 0;
  }
  return true;
}

}  // namespace

QuestionComposer::Outcome QuestionComposer::ComposeSection(
    const std::string& level, const RecipeSection& section, int section_number,
    int count, RecipeRandom* random, TakenKeys* taken,
    std::vector<std::string>* questions, long* fresh_left, std::string* error) {
  SectionDraw draw(level, section, count, taken, questions);
  if (!draw.source().Feasible()) {
    *error = InfeasibleMessage(level, section, section_number);
    return Outcome::kInfeasible;
  }
  std::vector<ComposedQuestion> fresh;
  bool listed = false;
  ListedSpace* listing = draw.listing();
  const bool sound =
      listing != nullptr
          ? TakeListed(listing, count, random, &draw, error)
          : DrawFromSource(count, random, &draw, &fresh, &listed, error);
  if (!sound) {
    *error = Joined({SectionName(section, section_number), "：", *error});
    return Outcome::kInternalBug;
  }
  if (draw.drawn() < count) {
    *fresh_left = static_cast<long>(draw.drawn() + fresh.size());
    return Outcome::kExhausted;
  }
  draw.Complete();
  return Outcome::kComposed;
}
