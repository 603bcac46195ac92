/*
 * Takes over a list of questions and prepares the keys, hashes, key numbers and clean scratch that
 * draws rely on.
 */
#include "compose/listed_space.h"

#include <numeric>
#include <unordered_map>
#include <utility>

#include "compose/question_keys.h"

ListedSpace::ListedSpace(std::vector<ComposedQuestion> questions,
                         std::string (*key_of)(std::string_view))
    : questions_(std::move(questions)) {
  std::unordered_map<std::string, int> ids;
  keys_.reserve(questions_.size());
  for (const ComposedQuestion& question : questions_) {
    keys_.push_back(key_of(question.text));
    hashes_.push_back(QuestionKeys::HashOf(keys_.back()));
    // A repeated key keeps its first number: keys A, B, A get 0, 1, 0.
    key_ids_.push_back(
        ids.try_emplace(keys_.back(), static_cast<int>(ids.size()))
            .first->second);
  }
  order_.resize(questions_.size());
  std::iota(order_.begin(), order_.end(), 0);
  met_.assign(ids.size(), false);
}
