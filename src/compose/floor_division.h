#ifndef COMPOSE_FLOOR_DIVISION_H_
#define COMPOSE_FLOOR_DIVISION_H_

// Floor and ceiling of a / b for b != 0, rounding toward minus and plus
// infinity whatever the signs (the built-in division rounds toward zero).
inline long FloorDiv(long a, long b) {
  long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline long CeilDiv(long a, long b) { return -FloorDiv(-a, b); }

#endif  // COMPOSE_FLOOR_DIVISION_H_
