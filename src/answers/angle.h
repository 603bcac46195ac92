#ifndef ANSWERS_ANGLE_H_
#define ANSWERS_ANGLE_H_

#include <gmpxx.h>

#include <optional>

#include "notation/question_tree.h"

// An angle of sin, cos or tan as pi * k / m, m > 0: 30° is pi * 30 / 180,
// "2pi/3" pi * 2 / 3, "-pi" pi * -1 / 1. A value type.
struct Angle {
  mpz_class k;
  mpz_class m;
  // The angle a kAngle node writes. REQUIRES: node.kind is kAngle.
  static Angle Of(const QuestionNode& node);
  // j when the angle is j * 15° plus whole turns, 0 <= j < 24.
  std::optional<int> FifteenDegrees() const;
  // The order N of the root of unity e^(2 pi i t) for t the angle in turns
  // and a quarter turn, so that sin, cos and tan of it lie in Q(e^(2 pi i /
  // N)): lcm(denominator of k / 2m, 4).
  mpz_class CyclotomicOrder() const;
};

#endif  // ANSWERS_ANGLE_H_
