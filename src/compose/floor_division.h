#ifndef COMPOSE_FLOOR_DIVISION_H_
#define COMPOSE_FLOOR_DIVISION_H_

// Floor and ceiling of a / b for b != 0, rounding toward minus and plus
// infinity whatever the signs (the built-in division rounds toward zero).
inline long FloorDiv(long a, long b) {
  const long q = a / b;
  return a % b != 0 && ((a < 0) != (b < 0)) ? q - 1 : q;
}
inline long CeilDiv(long a, long b) { return -FloorDiv(-a, b); }

#endif  // COMPOSE_FLOOR_DIVISION_H_
