#ifndef COMPOSE_FLOOR_DIVISION_H_
#define COMPOSE_FLOOR_DIVISION_H_

#include <cstdint>

// Floor and ceiling of a / b for b != 0, rounding toward minus and plus
// infinity whatever the signs (the built-in division rounds toward zero).
inline long FloorDiv(long a, long b) {
  long q = 0;
  long r = 0;
  // Most values fit 32 bits, where dividing is quicker.
  if (a >= INT32_MIN && a <= INT32_MAX && b >= INT32_MIN && b <= INT32_MAX &&
      !(a == INT32_MIN && b == -1)) {
    q = static_cast<std::int32_t>(a) / static_cast<std::int32_t>(b);
    r = static_cast<std::int32_t>(a) % static_cast<std::int32_t>(b);
  } else {
    q = a / b;
    r = a % b;
  }
  if (r != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}
inline long CeilDiv(long a, long b) { return -FloorDiv(-a, b); }

#endif  // COMPOSE_FLOOR_DIVISION_H_
