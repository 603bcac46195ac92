#include "compose/int_set.h"

#include <bit>

IntSet::IntSet(long lo, long hi) : lo_(lo), hi_(hi < lo ? lo - 1 : hi) {
  if (hi_ >= lo_) words_.assign((hi_ - lo_) / 64 + 1, 0);
}

void IntSet::Insert(long value) {
  if (value < lo_ || value > hi_) return;
  const long bit = value - lo_;
  words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void IntSet::Erase(long value) {
  if (value < lo_ || value > hi_) return;
  const long bit = value - lo_;
  words_[bit / 64] &= ~(std::uint64_t{1} << (bit % 64));
}

bool IntSet::empty() const {
  for (std::uint64_t word : words_) {
    if (word != 0) return false;
  }
  return true;
}

long IntSet::Size() const {
  long size = 0;
  for (std::uint64_t word : words_) size += std::popcount(word);
  return size;
}

std::vector<long> IntSet::Members() const {
  std::vector<long> members;
  members.reserve(Size());
  ForEach([&](long value) { members.push_back(value); });
  return members;
}

long IntSet::Min() const {
  for (std::size_t w = 0; w < words_.size(); ++w) {
    if (words_[w] != 0) {
      return lo_ + static_cast<long>(w) * 64 + std::countr_zero(words_[w]);
    }
  }
  return lo_;
}

long IntSet::Max() const {
  for (std::size_t w = words_.size(); w-- > 0;) {
    if (words_[w] != 0) {
      return lo_ + static_cast<long>(w) * 64 + 63 - std::countl_zero(words_[w]);
    }
  }
  return hi_;
}

void IntSet::UnionShifted(const IntSet& other, long offset) {
  if (other.words_.empty() || words_.empty()) return;
  // Bit i of `other` lands on bit i + shift of this set.
  const long shift = other.lo_ + offset - lo_;
  const long bits = static_cast<long>(words_.size()) * 64;
  const long other_bits = static_cast<long>(other.words_.size()) * 64;
  if (shift >= bits || shift + other_bits <= 0) return;
  const long word_shift = shift >= 0 ? shift / 64 : -((-shift + 63) / 64);
  const int bit_shift = static_cast<int>(shift - word_shift * 64);
  const long count = static_cast<long>(words_.size());
  for (long w = 0; w < static_cast<long>(other.words_.size()); ++w) {
    const std::uint64_t word = other.words_[w];
    if (word == 0) continue;
    const long target = w + word_shift;
    if (target >= 0 && target < count) words_[target] |= word << bit_shift;
    if (bit_shift != 0 && target + 1 >= 0 && target + 1 < count) {
      words_[target + 1] |= word >> (64 - bit_shift);
    }
  }
  // Clear what landed past hi.
  const long used = hi_ - lo_ + 1;
  if (used % 64 != 0) {
    words_.back() &= (std::uint64_t{1} << (used % 64)) - 1;
  }
}

IntSet IntSet::Negated() const {
  IntSet negated(-hi_, -lo_);
  ForEach([&](long value) { negated.Insert(-value); });
  return negated;
}

void IntSet::KeepWithin(long from, long to) {
  for (long value = lo_; value <= hi_; ++value) {
    if (value >= from && value <= to) {
      value = to;  // skip the kept stretch
      continue;
    }
    Erase(value);
  }
}
