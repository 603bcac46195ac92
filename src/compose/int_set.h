#ifndef COMPOSE_INT_SET_H_
#define COMPOSE_INT_SET_H_

#include <cstdint>
#include <utility>
#include <vector>

// A set of whole numbers within a fixed closed range [lo, hi], one bit per
// number: what the composer knows a part of a question can be worth. Bits
// outside the range are never set; every operation clips to it. Copyable
// and movable like a vector.
class IntSet {
 public:
  IntSet() = default;
  // The empty set over [lo, hi]; an empty range when hi < lo.
  IntSet(long lo, long hi);

  long lo() const { return lo_; }
  long hi() const { return hi_; }
  // A bit test; false outside the range.
  bool Contains(long value) const {
    if (value < lo_ || value > hi_) return false;
    const std::uint64_t bit = static_cast<std::uint64_t>(value - lo_);
    return (words_[bit / 64] >> (bit % 64)) & 1;
  }
  void Insert(long value);
  // Inserts every number of [from, to] within the range.
  void InsertRange(long from, long to);
  void Erase(long value);
  bool empty() const;
  long Size() const;
  // The members in ascending order.
  std::vector<long> Members() const;
  // The members as runs of consecutive numbers {first, last}, ascending.
  std::vector<std::pair<long, long>> Runs() const;
  // The smallest and largest member. REQUIRES: !empty().
  long Min() const;
  long Max() const;
  // Calls visit(value) for each member in [from, to], in ascending order.
  template <typename Visit>
  void ForEachIn(long from, long to, Visit visit) const;
  template <typename Visit>
  void ForEach(Visit visit) const {
    ForEachIn(lo_, hi_, visit);
  }
  // Calls visit(value) for each member in ascending order while it returns
  // true.
  template <typename Visit>
  void ForEachWhile(Visit visit) const;
  // this |= { m + offset : m in other }, clipped to this set's range.
  void UnionShifted(const IntSet& other, long offset);
  // The members of [from, from + 64) as bits: bit i for from + i; 0 for a
  // number outside the range.
  std::uint64_t BitsFrom(long from) const { return BitsAt(from - lo_); }
  // Inserts, and removes, from + i for every bit i of `bits`, clipped to
  // the range.
  void InsertBits(long from, std::uint64_t bits);
  void EraseBits(long from, std::uint64_t bits);
  // { -m : m in this } over [-hi, -lo].
  IntSet Negated() const;
  // Removes the members outside [from, to].
  void KeepWithin(long from, long to);

  // The members m with m - offset in `other` (those a of a + b = v with b
  // in a set S, for other = -S and offset v): how many, the one of rank
  // `rank` (from 0, ascending; REQUIRES: rank < their count), and each in
  // ascending order. Word by word, without visiting other members.
  long CountMatching(const IntSet& other, long offset) const;
  long NthMatching(const IntSet& other, long offset, long rank) const;
  template <typename Visit>
  void ForEachMatching(const IntSet& other, long offset, Visit visit) const;

 private:
  // Bits [pos, pos + 64) of the words, the first lowest; 0 outside them.
  std::uint64_t BitsAt(long pos) const;
  // The words [*first, *last] of this set that can hold matching members;
  // false when none can.
  bool MatchingWords(const IntSet& other, long offset, long* first,
                     long* last) const;
  // Word w of this set, keeping only the matching members.
  std::uint64_t MatchingWord(const IntSet& other, long offset, long w) const {
    return words_[w] & other.BitsAt(lo_ + w * 64 - offset - other.lo_);
  }

  long lo_ = 0;
  long hi_ = -1;
  std::vector<std::uint64_t> words_;
};

template <typename Visit>
void IntSet::ForEachIn(long from, long to, Visit visit) const {
  if (from < lo_) from = lo_;
  if (to > hi_) to = hi_;
  if (from > to) return;
  const long first = from - lo_;
  const long last = to - lo_;
  for (long w = first / 64; w <= last / 64; ++w) {
    std::uint64_t bits = words_[w];
    if (w == first / 64) bits &= ~std::uint64_t{0} << (first % 64);
    if (w == last / 64 && last % 64 != 63) {
      bits &= (std::uint64_t{1} << (last % 64 + 1)) - 1;
    }
    while (bits != 0) {
      const int bit = __builtin_ctzll(bits);
      bits &= bits - 1;
      visit(lo_ + w * 64 + bit);
    }
  }
}

template <typename Visit>
void IntSet::ForEachWhile(Visit visit) const {
  for (std::size_t w = 0; w < words_.size(); ++w) {
    std::uint64_t bits = words_[w];
    while (bits != 0) {
      const int bit = __builtin_ctzll(bits);
      bits &= bits - 1;
      if (!visit(lo_ + static_cast<long>(w) * 64 + bit)) return;
    }
  }
}

template <typename Visit>
void IntSet::ForEachMatching(const IntSet& other, long offset,
                             Visit visit) const {
  long first = 0;
  long last = -1;
  if (!MatchingWords(other, offset, &first, &last)) return;
  for (long w = first; w <= last; ++w) {
    std::uint64_t bits = MatchingWord(other, offset, w);
    while (bits != 0) {
      const int bit = __builtin_ctzll(bits);
      bits &= bits - 1;
      visit(lo_ + w * 64 + bit);
    }
  }
}

#endif  // COMPOSE_INT_SET_H_
