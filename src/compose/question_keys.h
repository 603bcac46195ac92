#ifndef COMPOSE_QUESTION_KEYS_H_
#define COMPOSE_QUESTION_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A set of question keys (see QuestionComposer::SameQuestionKey): the keys
// in the order they came, each with its hash, and a table of open addressing
// over them, so that a test asks for no node and a key added costs no more
// than its place in a list. Keys leave only in the reverse order they came
// (which keeps every other key's probe intact). A value: copies and moves
// hold the same keys. Not thread-safe.
class QuestionKeys {
 public:
  QuestionKeys() : QuestionKeys(0) {}
  // Room for `capacity` keys before the table grows.
  explicit QuestionKeys(int capacity);
  QuestionKeys(std::initializer_list<std::string> keys);

  // The hash the calls below take for `key`.
  static std::uint64_t HashOf(std::string_view key);

  bool Contains(std::string_view key) const {
    return Contains(key, HashOf(key));
  }
  bool Contains(std::string_view key, std::uint64_t hash) const;
  // Adds `key` unless it is held; true when it was added.
  bool Insert(std::string key) {
    const std::uint64_t hash = HashOf(key);
    return Insert(std::move(key), hash);
  }
  bool Insert(std::string key, std::uint64_t hash);
  // Makes room for `size` keys in all, so that adding up to that many
  // neither grows the table nor moves a key.
  void Reserve(std::size_t size);
  // Removes the keys added last, down to the first `size`.
  // REQUIRES: size <= this->size().
  void Truncate(std::size_t size);

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // The keys in the order they were added.
  std::vector<std::string>::const_iterator begin() const {
    return keys_.begin();
  }
  std::vector<std::string>::const_iterator end() const { return keys_.end(); }

 private:
  // The slot of `key`: where it stands, or the empty one where it belongs.
  std::size_t SlotOf(std::string_view key, std::uint64_t hash) const;
  // Doubles the slots, keeping at most half of them taken.
  void Grow();

  std::size_t mask_ = 0;
  // Per slot: the index into keys_ plus one, 0 for an empty slot.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint64_t> hashes_;  // per key
  std::vector<std::string> keys_;
};

#endif  // COMPOSE_QUESTION_KEYS_H_
