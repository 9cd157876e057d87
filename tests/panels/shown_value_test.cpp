// Numbers with fixed places as the windows write them: printf's rounding, and no minus on a
// value that rounds to zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panels/shown_value.h"

namespace shown_value_test {

TEST(ShownValueFixed, RoundsAsPrintfAndDropsTheSignOfAZero) {
  const struct {
    double v;
    int decimals;
    const char* shown;
  } cases[] = {
      {0, 1, "0.0"},          {-0.0, 1, "0.0"},        {-0.04, 1, "0.0"},   {0.04, 1, "0.0"},
      {-0.06, 1, "-0.1"},     {0.06, 1, "0.1"},        {1.25, 1, "1.2"},    {-1.25, 1, "-1.2"},
      {-10.01, 1, "-10.0"},   {-0.4, 0, "0"},          {-0.6, 0, "-1"},     {-0.004, 2, "0.00"},
      {-0.006, 2, "-0.01"},   {12345.678, 2, "12345.68"},
      {std::nan(""), 1, "0.0"}, {-std::numeric_limits<double>::infinity(), 1, "0.0"}, {-1e300, 1, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_value::fixed(c.v, c.decimals), c.shown) << c.v << " to " << c.decimals;
}

}  // namespace shown_value_test
