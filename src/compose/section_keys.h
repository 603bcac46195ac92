#ifndef COMPOSE_SECTION_KEYS_H_
#define COMPOSE_SECTION_KEYS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The question keys one section has used so far, for the test whether a
// drawn question repeats one of them: a table of hashes with the keys
// beside, open addressing, sized for the questions a section holds, so
// that neither a test nor an insertion allocates a node. Not thread-safe;
// never copied.
class SectionKeys {
 public:
  // Room for `capacity` keys. REQUIRES: capacity >= 0.
  explicit SectionKeys(int capacity);

  // The hash every call below expects for `key`.
  static std::uint64_t HashOf(std::string_view key);

  bool Contains(std::string_view key, std::uint64_t hash) const;
  // Adds `key` (whose hash is `hash`); past `capacity` keys the table
  // grows. REQUIRES: !Contains(key, hash).
  void Insert(std::string key, std::uint64_t hash);

  // The keys in the order they were added.
  std::vector<std::string>& keys() { return keys_; }

 private:
  SectionKeys(const SectionKeys&) = delete;
  SectionKeys& operator=(const SectionKeys&) = delete;

  // Doubles the slots, keeping at most half of them taken.
  void Grow();

  std::size_t mask_;
  // Per slot: the index into keys_ plus one, 0 for an empty slot.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint64_t> hashes_;  // per key
  std::vector<std::string> keys_;
};

#endif  // COMPOSE_SECTION_KEYS_H_
