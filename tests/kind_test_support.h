// What the tests of the named kinds share: a kind's section as its recipe
// would give it, the questions of a paper composed of it, and the last
// check's verdicts on a table of questions held against the kinds' sections.

#ifndef TESTS_KIND_TEST_SUPPORT_H_
#define TESTS_KIND_TEST_SUPPORT_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compose/question_composer.h"

// A section of 20 questions of `kind` headed 计算, in the kind's form, with
// `operators` and `steps` where they are given. REQUIRES: `kind` is a named
// kind.
RecipeSection KindSection(const char* kind);
RecipeSection KindSection(const char* kind, std::vector<char> operators,
                          IntRange steps = {1, 1});

// The questions of `count` of `section` at `level` composed with `seed`.
// With `outcome` null, expects the section to be composed and says why not;
// otherwise stores the outcome there. Stores in `fresh_left` (when not null)
// how many fresh questions the composer counted as left.
std::vector<std::string> Compose(const std::string& level,
                                 const RecipeSection& section, int count,
                                 std::uint64_t seed,
                                 QuestionComposer::Outcome* outcome = nullptr,
                                 long* fresh_left = nullptr);

// A question and its answer as the last check is to judge them.
struct Judged {
  const char* level;
  RecipeSection section;
  std::string question;
  std::string answer;
  std::string why;  // empty: kept
};

// Expects the last check to keep each case without a reason, and to refuse
// each other one naming the question and its reason.
void ExpectCheckJudges(std::span<const Judged> cases);

#endif  // TESTS_KIND_TEST_SUPPORT_H_
