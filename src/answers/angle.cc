#include "answers/angle.h"

Angle Angle::Of(const QuestionNode& node) {
  Angle angle;
  if (node.radians) {
    angle.k =
        node.digits[0].empty() ? mpz_class(1) : mpz_class(node.digits[0], 10);
    angle.m =
        node.digits[1].empty() ? mpz_class(1) : mpz_class(node.digits[1], 10);
  } else {
    angle.k = mpz_class(node.digits[0], 10);
    angle.m = 180;
  }
  if (node.negative) angle.k = -angle.k;
  return angle;
}

std::optional<int> Angle::FifteenDegrees() const {
  // The angle is pi * k / m = j * pi / 12 for j = 12 k / m.
  const mpz_class twelve_k = 12 * k;
  if (!mpz_divisible_p(twelve_k.get_mpz_t(), m.get_mpz_t())) {
    return std::nullopt;
  }
  mpz_class j = twelve_k / m;
  mpz_class reduced;
  mpz_fdiv_r_ui(reduced.get_mpz_t(), j.get_mpz_t(), 24);
  return static_cast<int>(reduced.get_si());
}

mpz_class Angle::CyclotomicOrder() const {
  // The angle in turns is k / (2 m).
  const mpz_class turn = 2 * m;
  const mpz_class g = gcd(k, turn);
  return lcm(mpz_class(turn / g), mpz_class(4));
}
