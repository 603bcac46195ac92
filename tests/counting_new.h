#ifndef COUNTING_NEW_H_
#define COUNTING_NEW_H_

// Replaces the global operator new and delete of the test program that
// includes this header with versions that forward to malloc and free and
// count the allocations made while counting_new::counting is set. Include it
// in one source file of a program only: it defines the replacements.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace counting_new {

inline bool counting = false;
inline long allocations = 0;

// malloc, counted.
inline void* Malloc(std::size_t size) {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace counting_new

void* operator new(std::size_t size) {
  if (void* block = counting_new::Malloc(size)) return block;
  throw std::bad_alloc();
}

// GCC takes the free below, once inlined where new was called, for a
// mismatch; it is the pair of the malloc above.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#endif  // COUNTING_NEW_H_
