#ifndef COMPOSE_LISTED_SPACE_H_
#define COMPOSE_LISTED_SPACE_H_

#include <string>
#include <vector>

#include "compose/question_keys.h"
#include "compose/question_source.h"
#include "compose/recipe_random.h"

// Every question of a section with few of them, listed once in its source's
// fixed order, each with its key (two questions that count as the same
// share one) and a number per distinct key; and draws without replacement
// from the list. A paper of such a section takes its questions in a random
// order of the whole list, so no draw is wasted on a question taken before,
// and running out is known exactly. Not thread-safe: a run of draws uses
// the list's own scratch and leaves it as it found it.
class ListedSpace {
 public:
  // `questions`: the whole list; `keys`: the key of each.
  ListedSpace(std::vector<ComposedQuestion> questions,
              std::vector<std::string> keys);

  std::size_t size() const { return questions_.size(); }
  const ComposedQuestion& question(int index) const {
    return questions_[index];
  }
  const std::string& key(int index) const { return keys_[index]; }

  // Visits the listed questions in an order drawn from *random (a partial
  // Fisher-Yates shuffle, undone before returning), skipping every one
  // whose key is in `taken` or was met before in this run, and calls
  // keep(index) for the others until it returns false. What is visited
  // depends on *random and `taken` alone. Returns the number of calls.
  template <typename Keep>
  int Draw(RecipeRandom* random, const QuestionKeys& taken, Keep keep);

 private:
  ListedSpace(const ListedSpace&) = delete;
  ListedSpace& operator=(const ListedSpace&) = delete;

  std::vector<ComposedQuestion> questions_;
  std::vector<std::string> keys_;
  std::vector<int> key_ids_;  // per question, dense from 0
  // Scratch of a run: the shuffled order, the swaps to undo, the key
  // numbers met (all false between runs).
  std::vector<int> order_;
  std::vector<int> swaps_;
  std::vector<bool> met_;
};

template <typename Keep>
int ListedSpace::Draw(RecipeRandom* random, const QuestionKeys& taken,
                      Keep keep) {
  const int n = static_cast<int>(questions_.size());
  int kept = 0;
  int next = 0;
  swaps_.clear();
  for (bool more = true; more && next < n; ++next) {
    const int pick = static_cast<int>(random->Uniform(next, n - 1));
    std::swap(order_[next], order_[pick]);
    swaps_.push_back(pick);
    const int index = order_[next];
    if (met_[key_ids_[index]]) continue;
    met_[key_ids_[index]] = true;
    if (taken.Contains(keys_[index])) continue;
    ++kept;
    more = keep(index);
  }
  // Undone in reverse, so the next run starts from the listing's order.
  for (int i = next - 1; i >= 0; --i) {
    met_[key_ids_[order_[i]]] = false;
    std::swap(order_[i], order_[swaps_[i]]);
  }
  return kept;
}

#endif  // COMPOSE_LISTED_SPACE_H_
