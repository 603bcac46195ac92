#ifndef COMPOSE_QUESTION_KEYS_H_
#define COMPOSE_QUESTION_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// A set of question keys (see QuestionComposer::SameQuestionKey): the keys
// in the order they came, one after another in one buffer, each with its
// hash, and a table of open addressing over them, so that a test asks for no
// node and a key added costs no more than copying its bytes. Keys leave only in
// the reverse order they came (which keeps every other key's probe intact). A
// value: copies and moves hold the same keys. Not thread-safe.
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
  bool Insert(std::string_view key) { return Insert(key, HashOf(key)); }
  bool Insert(std::string_view key, std::uint64_t hash);
  // Makes room for `size` keys in all, so that adding up to that many
  // does not grow the table.
  void Reserve(std::size_t size);
  // Removes the keys added last, down to the first `size`.
  // REQUIRES: size <= this->size().
  void Truncate(std::size_t size);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Key `index`, in the order they were added; valid until the next
  // change.
  std::string_view key(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(chars_).substr(start, ends_[index] - start);
  }

  // The keys in the order they were added.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const QuestionKeys* keys, std::size_t index)
        : keys_(keys), index_(index) {}
    std::string_view operator*() const { return keys_->key(index_); }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const const_iterator&,
                           const const_iterator&) = default;

   private:
    const QuestionKeys* keys_ = nullptr;
    std::size_t index_ = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

 private:
  // The slot of `key`: where it stands, or the empty one where it belongs.
  std::size_t SlotOf(std::string_view key, std::uint64_t hash) const;
  // Doubles the slots, keeping at most half of them taken.
  void Grow();
  // Places every key anew in `slots` slots (a power of two).
  void Rehash(std::size_t slots);

  std::size_t mask_ = 0;
  // Per slot: the index into keys_ plus one, 0 for an empty slot.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint64_t> hashes_;  // per key
  std::vector<std::size_t> ends_;      // per key: where it ends in chars_
  std::string chars_;                  // the keys one after another
};

#endif  // COMPOSE_QUESTION_KEYS_H_
