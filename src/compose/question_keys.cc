#include "compose/question_keys.h"

QuestionKeys::QuestionKeys(std::initializer_list<std::string> keys) {
  for (const std::string& key : keys) Insert(key);
}

QuestionKeys::QuestionKeys(const QuestionKeys& other) { *this = other; }

QuestionKeys& QuestionKeys::operator=(const QuestionKeys& other) {
  if (this == &other) return *this;
  keys_.clear();
  held_.clear();
  for (const std::string& key : other.keys_) Insert(key);
  return *this;
}

bool QuestionKeys::Insert(std::string_view key) {
  if (Contains(key)) return false;
  keys_.emplace_back(key);
  held_.insert(keys_.back());
  return true;
}

void QuestionKeys::Truncate(std::size_t size) {
  while (keys_.size() > size) {
    held_.erase(keys_.back());
    keys_.pop_back();
  }
}
