/*
 * Keeps distinct strings back to back in one buffer and finds them by linear probing over a table
 * of indices. Insert, Contains and Truncate share SlotOf, whose search ends because at least half
 * the slots stay empty. Rehash works from the stored hashes, so growing never reads the strings.
 */
#include "compose/question_keys.h"

#include <functional>
#include <utility>

QuestionKeys::QuestionKeys(int capacity) {
  // Powers of two let mask_ replace a modulo; capacity 20 needs 40 slots and gets 64.
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(capacity)) slots *= 2;
  mask_ = slots - 1;
  slots_.assign(slots, 0);
  hashes_.reserve(capacity);
  ends_.reserve(capacity);
}

QuestionKeys::QuestionKeys(std::initializer_list<std::string> keys)
    : QuestionKeys(static_cast<int>(keys.size())) {
  for (const std::string& k : keys) Insert(k);
}

std::uint64_t QuestionKeys::HashOf(std::string_view key) {
  return std::hash<std::string_view>()(key);
}

std::size_t QuestionKeys::SlotOf(std::string_view key,
                                 std::uint64_t hash) const {
  for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const std::uint32_t entry = slots_[slot];
    if (entry == 0 ||
        (hashes_[entry - 1] == hash && this->key(entry - 1) == key)) {
      return slot;
    }
  }
}

bool QuestionKeys::Contains(std::string_view key, std::uint64_t hash) const {
  return slots_[SlotOf(key, hash)] != 0;
}

bool QuestionKeys::Insert(std::string_view key, std::uint64_t hash) {
  // Growing must precede the search, since it moves slots. With 16 slots the ninth key doubles
  // them (2 * 9 > 16), even if it proves a duplicate.
  if (2 * (size() + 1) > slots_.size()) Grow();
  const std::size_t slot = SlotOf(key, hash);
  if (slots_[slot] != 0) return false;
  hashes_.push_back(hash);
  chars_.append(key);
  ends_.push_back(chars_.size());
  slots_[slot] = static_cast<std::uint32_t>(size());
  return true;
}

void QuestionKeys::Reserve(std::size_t size) {
  // Keys of questions are mostly short: room for about this many bytes
  // each, beyond which the buffer grows as it needs.
  constexpr std::size_t kTypicalKey = 24;
  if (size > this->size()) {
    chars_.reserve(chars_.size() + (size - this->size()) * kTypicalKey);
  }
  hashes_.reserve(size);
  ends_.reserve(size);
  std::size_t slots = slots_.size();
  while (2 * size > slots) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

void QuestionKeys::Truncate(std::size_t size) {
  // The last key is the last one any probe meets, so its slot can be
  // emptied without cutting the probe of another.
  while (this->size() > size) {
    const std::size_t last = this->size() - 1;
    // Looked up before the key's bytes and hash are dropped, because SlotOf compares both.
    slots_[SlotOf(key(last), hashes_.back())] = 0;
    chars_.resize(last == 0 ? 0 : ends_[last - 1]);
    ends_.pop_back();
    hashes_.pop_back();
  }
}

void QuestionKeys::Grow() { Rehash(2 * slots_.size()); }

void QuestionKeys::Rehash(std::size_t slots) {
  slots_.assign(slots, 0);
  mask_ = slots_.size() - 1;
  // Keys are distinct, so the first empty slot serves without comparing. Insertion order must be
  // kept, or Truncate could empty a slot that an older key's probe passes through.
  for (std::size_t i = 0; i < size(); ++i) {
    std::size_t slot = hashes_[i] & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}
