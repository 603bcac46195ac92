#include "compose/int_set.h"

#include <algorithm>
#include <bit>

// A reversed range is stored as hi_ = lo_ - 1 with no words, so the range checks elsewhere turn
// away each value before a word is touched. The range [0, 64] holds 65 numbers and takes 64 / 64 +
// 1 = 2 words.
IntSet::IntSet(long lo, long hi) : lo_(lo), hi_(hi < lo ? lo - 1 : hi) {
  if (hi_ >= lo_) words_.assign((hi_ - lo_) / 64 + 1, 0);
}

void IntSet::Insert(long value) {
  if (value < lo_ || value > hi_) return;
  const long bit = value - lo_;
  words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

void IntSet::InsertRange(long from, long to) {
  from = std::max(from, lo_);
  to = std::min(to, hi_);
  if (from > to) return;
  const long first = from - lo_;
  const long last = to - lo_;
  for (long w = first / 64; w <= last / 64; ++w) {
    std::uint64_t bits = ~std::uint64_t{0};
    // The first and last words are trimmed and those between are filled whole. With lo_ 0,
    // inserting 60 to 70 sets bits 60 to 63 of word 0 and bits 0 to 6 of word 1.
    if (w == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
    // A last bit of 63 needs no trimming, and the mask would then shift by 64, which is undefined.
    if (w == last / 64 && last % 64 != 63) {
      bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
    }
    words_[w] |= bits;
  }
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

std::vector<std::pair<long, long>> IntSet::Runs() const {
  std::vector<std::pair<long, long>> runs;
  ForEach([&](long value) {
    // Ascending visits make comparing with the latest run enough: 3, 4, 5, 8 become {3, 5} and {8,
    // 8}.
    if (!runs.empty() && runs.back().second == value - 1) {
      runs.back().second = value;
    } else {
      runs.emplace_back(value, value);
    }
  });
  return runs;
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
  // Rounding down keeps bit_shift within 0 to 63 for negative shifts too. A shift of -1 gives
  // word_shift -1 and bit_shift 63, so word 0 of the other set reaches word 0 here moved down by
  // one bit.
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
  // For 70 numbers the last word keeps its low 6 bits. When the range fills its words exactly, the
  // mask would be 0 and wipe the last word, hence the test.
  if (used % 64 != 0) {
    words_.back() &= (std::uint64_t{1} << (used % 64)) - 1;
  }
}

void IntSet::InsertBits(long from, std::uint64_t bits) {
  if (bits == 0 || words_.empty()) return;
  const long pos = from - lo_;
  const long used = hi_ - lo_ + 1;
  // Bits below the first number and past the last one are dropped.
  if (pos < 0) bits = pos <= -64 ? 0 : bits >> -pos;
  const long start = pos < 0 ? 0 : pos;
  if (start >= used || bits == 0) return;
  if (used - start < 64) bits &= (std::uint64_t{1} << (used - start)) - 1;
  const long word = start / 64;
  const int bit = static_cast<int>(start % 64);
  words_[word] |= bits << bit;
  if (bit != 0 && word + 1 < static_cast<long>(words_.size())) {
    words_[word + 1] |= bits >> (64 - bit);
  }
}

void IntSet::EraseBits(long from, std::uint64_t bits) {
  if (bits == 0 || words_.empty()) return;
  const long pos = from - lo_;
  if (pos < 0) bits = pos <= -64 ? 0 : bits >> -pos;
  const long start = pos < 0 ? 0 : pos;
  const long word = start / 64;
  if (word >= static_cast<long>(words_.size()) || bits == 0) return;
  const int bit = static_cast<int>(start % 64);
  words_[word] &= ~(bits << bit);
  if (bit != 0 && word + 1 < static_cast<long>(words_.size())) {
    words_[word + 1] &= ~(bits >> (64 - bit));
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
      // The loop's increment then resumes at to + 1, so the work grows with the numbers outside
      // the stretch rather than with those kept.
      value = to;  // skip the kept stretch
      continue;
    }
    Erase(value);
  }
}

std::uint64_t IntSet::BitsAt(long pos) const {
  const long count = static_cast<long>(words_.size());
  // Floor division, for positions below the first word too.
  const long word = pos >= 0 ? pos / 64 : -((-pos + 63) / 64);
  const int bit = static_cast<int>(pos - word * 64);
  std::uint64_t bits = 0;
  if (word >= 0 && word < count) bits = words_[word] >> bit;
  // The rest comes from the next word. At pos -3, word is -1 and bit is 61, so word 0 moves up by
  // 3 and the three low bits stay 0.
  if (bit != 0 && word + 1 >= 0 && word + 1 < count) {
    bits |= words_[word + 1] << (64 - bit);
  }
  return bits;
}

bool IntSet::MatchingWords(const IntSet& other, long offset, long* first,
                           long* last) const {
  if (words_.empty() || other.words_.empty()) return false;
  const long from = std::max(lo_, other.lo_ + offset);
  const long to = std::min(hi_, other.hi_ + offset);
  if (from > to) return false;
  *first = (from - lo_) / 64;
  *last = (to - lo_) / 64;
  return true;
}

long IntSet::CountMatching(const IntSet& other, long offset) const {
  long first = 0;
  long last = -1;
  if (!MatchingWords(other, offset, &first, &last)) return 0;
  long count = 0;
  for (long w = first; w <= last; ++w) {
    count += std::popcount(MatchingWord(other, offset, w));
  }
  return count;
}

long IntSet::NthMatching(const IntSet& other, long offset, long rank) const {
  long first = 0;
  long last = -1;
  // The result can be ignored: on failure last stays -1, the loop does not run and lo_ is
  // returned.
  MatchingWords(other, offset, &first, &last);
  for (long w = first; w <= last; ++w) {
    std::uint64_t bits = MatchingWord(other, offset, w);
    const long here = std::popcount(bits);
    if (rank >= here) {
      rank -= here;
      continue;
    }
    // Each pass drops the lowest set bit. For bits 10110 and rank 1, 10100 remains, whose lowest
    // bit, 2, is the answer.
    for (; rank > 0; --rank) bits &= bits - 1;
    return lo_ + w * 64 + std::countr_zero(bits);
  }
  return lo_;
}
