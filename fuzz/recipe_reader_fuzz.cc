// Feeds arbitrary bytes to the recipe reader as a recipe file (and the name
// of the file, which gives a missing title), and checks
// what every accepted recipe promises: its numbers within their bounds, its
// ranges in order, at most 200 questions, and texts that a composed paper
// carries unharmed: a paper composed with its title, school, grade and
// headings reads back with the same texts, the same sections and exactly
// the questions it was given.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compose/recipe_reader.h"
#include "store/paper_format.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "recipe_reader_fuzz: %s\n", what);
  std::abort();
}

void CheckRange(const IntRange& range, long min, long max) {
  if (range.min > range.max) Fail("a range in reverse order");
  if (range.min < min || range.max > max) Fail("a range out of its bounds");
}

void CheckNumbers(const Recipe& recipe) {
  if (recipe.sections.empty()) Fail("a recipe without sections");
  int questions = 0;
  for (const RecipeSection& section : recipe.sections) {
    if (section.count < 1 || section.count > RecipeReader::kMaxQuestions) {
      Fail("a count out of range");
    }
    questions += section.count;
    if (section.operators.empty()) Fail("no operators");
    CheckRange(section.steps, 1, 4);
    const bool negative = section.Draws(NumberKind::kInteger);
    if (section.operand.min > section.operand.max) {
      Fail("an operand range in reverse order");
    }
    if (section.operand.min < Rational(negative ? -10000 : 0) ||
        section.operand.max > Rational(10000)) {
      Fail("an operand range out of its bounds");
    }
    if (!section.operand.IsWhole() && !section.Draws(NumberKind::kDecimal) &&
        !section.Draws(NumberKind::kFraction)) {
      Fail("bounds that are no whole numbers in a section of whole numbers");
    }
    if (!section.operands.empty() &&
        (section.steps.min != section.steps.max ||
         static_cast<long>(section.operands.size()) != section.steps.max + 1)) {
      Fail("operand ranges per position that do not fit the steps");
    }
    if (recipe.level == "primary" && negative) {
      Fail("negative numbers at primary level");
    }
    if (section.divisor) CheckRange(*section.divisor, 1, 10000);
    if (recipe.level == "primary" && !section.result) {
      Fail("no result range at primary level");
    }
    if (recipe.level == "primary" &&
        (section.roots != RootRule::kNone || section.squares)) {
      Fail("roots or squares at primary level");
    }
    if (recipe.level != "senior" && section.angles != AngleRule::kNone) {
      Fail("angles below senior level");
    }
  }
  if (questions > RecipeReader::kMaxQuestions) Fail("too many questions");
}

// A paper of the recipe's texts, one question per section, read back.
void CheckTexts(const Recipe& recipe) {
  PaperDesign design;
  design.title = recipe.title;
  design.level = recipe.level;
  design.school = recipe.school;
  design.grade = recipe.grade;
  std::vector<PaperSection> sections;
  std::vector<std::string> questions;
  for (const RecipeSection& rules : recipe.sections) {
    PaperSection section;
    section.heading = rules.heading;
    section.points = rules.points;
    section.space_mm = rules.space_mm;
    section.layout = rules.layout;
    section.questions = {std::to_string(questions.size()) + " + 1 = ?"};
    questions.push_back(section.questions[0]);
    sections.push_back(section);
  }
  const std::string paper = PaperFormat::ComposeDesigned(
      "张三1", "zhangsan1", "20261222_101010", design, sections);
  std::vector<std::string> read;
  PaperFormat::AppendQuestions(paper, &read);
  if (read != questions) Fail("the texts change the questions read");
  const PaperOutline outline = PaperFormat::ReadOutline(paper);
  if (outline.design != design) Fail("the design lines read back otherwise");
  if (outline.sections != sections) Fail("the sections read back otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > RecipeReader::kMaxFileBytes) return 0;
  // Bytes before a first NUL are the file's name, which gives the title
  // when the recipe gives none; the rest is the file.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string name =
      nul == std::string::npos ? "fuzz" : input.substr(0, nul);
  const std::string bytes =
      nul == std::string::npos ? input : input.substr(nul + 1);
  Recipe recipe;
  std::string error;
  if (!RecipeReader::Parse(bytes, "fuzz.toml", name, &recipe, nullptr,
                           &error)) {
    if (error.empty()) Fail("a refusal without a message");
    return 0;
  }
  CheckNumbers(recipe);
  CheckTexts(recipe);
  return 0;
}
