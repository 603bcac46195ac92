#ifndef COMPOSE_QUESTION_KEYS_H_
#define COMPOSE_QUESTION_KEYS_H_

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>

// A set of question keys (see QuestionComposer::SameQuestionKey) that
// remembers the order the keys came in, so that those added last can be
// taken back. A value: copies hold the same keys. Not thread-safe.
class QuestionKeys {
 public:
  QuestionKeys() = default;
  QuestionKeys(std::initializer_list<std::string> keys);
  QuestionKeys(const QuestionKeys& other);
  QuestionKeys& operator=(const QuestionKeys& other);

  bool Contains(std::string_view key) const { return held_.count(key) != 0; }
  // Adds `key` unless it is held; true when it was added.
  bool Insert(std::string_view key);
  // Removes the keys added last, down to the first `size`.
  // REQUIRES: size <= this->size().
  void Truncate(std::size_t size);

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // The keys in the order they were added.
  std::deque<std::string>::const_iterator begin() const {
    return keys_.begin();
  }
  std::deque<std::string>::const_iterator end() const { return keys_.end(); }

 private:
  // The keys in order, in a deque, whose elements stay where they are as
  // keys come and go at its end, so that held_ can view them.
  std::deque<std::string> keys_;
  std::unordered_set<std::string_view> held_;
};

#endif  // COMPOSE_QUESTION_KEYS_H_
