/*
 * Finds repeated keys by linear probing over slots that point into parallel vectors of hashes and
 * keys. The slot count stays a power of two, so that masking a hash gives its slot, and at least
 * half the slots stay empty, which is what ends a probe for an absent key.
 */
#include "compose/section_keys.h"

#include <functional>

SectionKeys::SectionKeys(int capacity) {
  // At most half of the slots are ever taken.
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(capacity)) slots *= 2;
  mask_ = slots - 1;
  slots_.assign(slots, 0);
  hashes_.reserve(capacity);
  keys_.reserve(capacity);
}

std::uint64_t SectionKeys::HashOf(std::string_view key) {
  return std::hash<std::string_view>()(key);
}

bool SectionKeys::Contains(std::string_view key, std::uint64_t hash) const {
  for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const std::uint32_t entry = slots_[slot];
    if (entry == 0) return false;
    if (hashes_[entry - 1] == hash && keys_[entry - 1] == key) return true;
  }
}

void SectionKeys::Insert(std::string key, std::uint64_t hash) {
  // Growing comes before the probe because it changes mask_ and moves the entries.
  if (2 * (keys_.size() + 1) > slots_.size()) Grow();
  std::size_t slot = hash & mask_;
  while (slots_[slot] != 0) slot = (slot + 1) & mask_;
  hashes_.push_back(hash);
  keys_.push_back(std::move(key));
  slots_[slot] = static_cast<std::uint32_t>(keys_.size());
}

void SectionKeys::Grow() {
  slots_.assign(2 * slots_.size(), 0);
  mask_ = slots_.size() - 1;
  // The stored hashes place the keys again without reading their text.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    std::size_t slot = hashes_[i] & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
  }
}
