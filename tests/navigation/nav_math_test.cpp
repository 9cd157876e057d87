// The instruments' angle wrap and the saturating whole number of a shown value.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "navigation/nav_math.h"

namespace {

TEST(NavMath, ASignedWrapTakesOneTurnOffOrOn) {
  constexpr float turn = 6.2831853f;
  const struct {
    float angle, wrapped;
  } cases[] = {
      {1, 1}, {-1, -1}, {3.1415926f, 3.1415926f},  // within [-pi, pi] unchanged
      {3.5f, 3.5f - turn}, {-3.5f, -3.5f + turn},
      {10, 10 - turn},  // once only: still above pi
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(wrap_angle_signed(c.angle), c.wrapped) << c.angle;
}

TEST(NavMath, AShownWholeNumberSaturatesInsteadOfOverflowing) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int whole;
  } cases[] = {
      {599.9f, 599}, {-5.7f, -5}, {0, 0},
      {1e12f, INT_MAX}, {-1e12f, INT_MIN}, {inf, INT_MAX}, {-inf, INT_MIN},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {2147483520.0f, 2147483520}, {2147483648.0f, INT_MAX},  // the largest float below 2^31, and 2^31
  };
  for (const auto& c : cases) EXPECT_EQ(nav::saturate_int(c.value), c.whole) << c.value;
}

}  // namespace
