#ifndef COMPOSE_RECIPE_H_
#define COMPOSE_RECIPE_H_

#include <optional>
#include <string>
#include <vector>

#include "notation/question_text.h"
#include "store/paper_outline.h"

// A paper recipe (组卷方案) as the recipe reader leaves it: every key filled
// in, defaults included, every range checked non-empty and in order. The
// composer, the compose command, the printer and the web front end all take
// this one model; none of them reads TOML.

enum class CarryRule { kAny, kNone, kAll };
enum class BracketRule { kNone, kSome, kAll };
enum class RootRule { kNone, kPerfect, kAny };
enum class AngleRule { kNone, kSpecial, kAny };

// A closed range of whole numbers, min <= max.
struct IntRange {
  long min = 0;
  long max = 0;
  friend bool operator==(const IntRange&, const IntRange&) = default;
};

struct RecipeSection {
  std::string heading;  // "口算"
  int count = 0;        // 1..200
  int points = 0;       // per question; 0 = none shown
  QuestionForm form = QuestionForm::kResult;
  // A subset of '+', '-', '*', '/', in that order, never empty.
  std::vector<char> operators = {'+', '-', '*', '/'};
  IntRange steps{1, 1};      // operators per question, within 1..4
  IntRange operand{1, 100};  // plain whole-number operands, within 0..10000
  std::optional<IntRange> divisor;  // divisors, instead of `operand`
  // Every intermediate result and the answer (the quotient for kRemainder)
  // are whole numbers in this range when set. The reader sets [0, 10000] at
  // primary level when the recipe gives none.
  std::optional<IntRange> result;
  CarryRule carry = CarryRule::kAny;
  BracketRule brackets = BracketRule::kNone;
  bool trivial =
      false;  // false: no + 0, - 0, * 0, * 1, / 1, a - a, a / a, 0 / a
  RootRule roots = RootRule::kNone;  // junior and senior only
  bool squares = false;              // junior and senior only; n from 1 to 20
  AngleRule angles = AngleRule::kNone;  // senior only
  // Millimetres of room to work under each question on an exam paper; unset:
  // the printer's default for the form.
  std::optional<int> space_mm;
  friend bool operator==(const RecipeSection&, const RecipeSection&) = default;
};

struct Recipe {
  std::string title;              // the paper's title
  std::string level = "primary";  // difficulty code: primary | junior | senior
  PaperLayout layout = PaperLayout::kExam;
  PaperSize paper = PaperSize::kA4;
  std::string school;          // empty: not printed
  std::string grade;           // 年级; empty: not printed
  std::optional<int> minutes;  // time allowed
  std::vector<RecipeSection>
      sections;  // at least one; 200 questions in all at most
  friend bool operator==(const Recipe&, const Recipe&) = default;
};

#endif  // COMPOSE_RECIPE_H_
