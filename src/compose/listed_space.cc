#include "compose/listed_space.h"

#include <numeric>
#include <unordered_map>
#include <utility>

ListedSpace::ListedSpace(std::vector<ComposedQuestion> questions,
                         std::vector<std::string> keys)
    : questions_(std::move(questions)), keys_(std::move(keys)) {
  std::unordered_map<std::string, int> ids;
  for (const std::string& key : keys_) {
    key_ids_.push_back(
        ids.try_emplace(key, static_cast<int>(ids.size())).first->second);
  }
  order_.resize(questions_.size());
  std::iota(order_.begin(), order_.end(), 0);
  met_.assign(ids.size(), false);
}
