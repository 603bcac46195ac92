#ifndef COMPOSE_GENERAL_QUESTION_SOURCE_H_
#define COMPOSE_GENERAL_QUESTION_SOURCE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/leaf_maker.h"
#include "compose/mixed_value.h"
#include "compose/question_shape.h"
#include "compose/question_source.h"
#include "compose/recipe.h"
#include "notation/question_tree.h"

// The questions of every section of the result form that the whole-number
// source does not take: negative numbers, decimals, fractions, powers,
// roots, angles, logarithms, or values that need not be whole. A draw takes
// a shape (the section's operators and steps, brackets that change the
// value), puts the operands that carry what every question must contain on
// places of their own first, draws the others (LeafMaker), and works out
// every value exactly (in machine words where they fit, else ExactValue).
// A quotient that must be whole, or a decimal of at most three places, is
// made so: its divisor and quotient are drawn and the dividend follows from
// them. A draw is kept when no step is trivial (the one table), no divisor
// is zero, every divisor lies in the divisor range, every value lies in the
// result range (whole where the section asks it), and every pair of
// brackets changes the value; the tries are bounded. Whether any question
// can be composed is decided by a bounded number of draws, and by listing
// every question where they are few. Questions are written as question
// trees (QuestionReader::WriteInto). Not thread-safe.
class GeneralQuestionSource : public QuestionSource {
 public:
  GeneralQuestionSource(const std::string& level, const RecipeSection& section);

  bool Feasible() override;
  bool Draw(RecipeRandom* random, ComposedQuestion* question,
            std::string* error) override;
  bool ListAll(long budget, std::vector<ComposedQuestion>* questions) override;

 private:
  // One shape with what a draw of it needs: the makers of its places, its
  // shape without each pair, and which places may write a minus sign.
  struct Candidate {
    QuestionShape shape;
    std::vector<const LeafMaker*> makers;
    std::vector<QuestionShape> without;
    std::vector<bool> signed_start;
  };

  // Puts each requirement an operand carries on a place that can take it
  // together with the others there; false when some cannot be placed.
  bool PlaceNeeds(const Candidate& candidate, RecipeRandom* random,
                  std::vector<unsigned>* needs) const;
  // Draws the operands of `candidate` into leaves_; false when one cannot
  // be drawn.
  bool DrawLeaves(const Candidate& candidate, RecipeRandom* random);
  // Works out the values of `candidate` with leaves_, making each quotient
  // that must be exact so where its dividend is an operand of its own, and
  // checks every rule; true, with the question in *question, when it obeys
  // them. `random` null: nothing is made, only checked (a listing).
  bool Evaluate(const Candidate& candidate, RecipeRandom* random,
                ComposedQuestion* question);
  // The step `op` of a and b, held to the rules; false when it breaks one.
  bool StepObeys(char op, const MixedValue& a, bool a_special,
                 const MixedValue& b, bool b_special,
                 const MixedValue& value) const;
  // Makes the dividend `place` of a quotient by `divisor` an exact
  // multiple of it: whole, or a decimal of at most three places; false
  // when none fits the place.
  bool MakeDividend(int place, const MixedValue& divisor,
                    const LeafMaker& maker, RecipeRandom* random);
  // True when every pair of brackets changes the value.
  bool PairsChangeTheValue(const Candidate& candidate);
  bool InResults(const MixedValue& value) const;
  // Writes the question of `candidate` and leaves_ into *question.
  void Write(const Candidate& candidate, ComposedQuestion* question);
  // The maker of place `place`, as a divisor or not, made on first use.
  const LeafMaker* MakerOf(int place, bool divisor);
  bool DecideFeasible();

  const std::string level_;
  const RecipeSection section_;
  const bool whole_;     // every value whole (SectionPolicy::WholeValues)
  const bool decimals_;  // quotients end within three places
  const IntRange results_;
  // The makers of each place, plain and as divisors.
  std::vector<std::unique_ptr<LeafMaker>> plain_makers_;
  std::vector<std::unique_ptr<LeafMaker>> divisor_makers_;
  std::vector<Candidate> candidates_;
  std::vector<int> plain_;      // candidates without brackets
  std::vector<int> bracketed_;  // and with them
  std::optional<bool> feasible_;
  // Kept from draw to draw so that their memory is reused.
  std::vector<Leaf> leaves_;
  std::vector<unsigned> needs_;
  std::vector<MixedValue> values_;
  std::vector<const MixedValue*> node_values_;
  std::vector<MixedValue> other_values_;
  std::vector<const MixedValue*> other_nodes_;
  QuestionTree tree_;
  std::vector<int> tree_nodes_;
};

#endif  // COMPOSE_GENERAL_QUESTION_SOURCE_H_
