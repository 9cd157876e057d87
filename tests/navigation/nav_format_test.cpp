// The navigation texts: positions as degrees, minutes and thousandths of a minute with their
// hemisphere, durations as hours, minutes and seconds, and headings in degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "navigation/nav_format.h"

namespace {

TEST(NavFormat, PositionsShowDegreesMinutesAndThousandthsWithTheirHemisphere) {
  const struct {
    float degrees;
    const char* latitude;
    const char* longitude;
  } cases[] = {
      {-33.5f, "33:30.000S", "33:30.000W"},
      {33.5f, "33:30.000N", "33:30.000E"},
      {0, "00:00.000N", "00:00.000E"},  // the equator and the meridian count as north and east
      {12.5625f, "12:33.750N", "12:33.750E"},
      {-0.25f, "00:15.000S", "00:15.000W"},
      {-179.75f, "179:45.000S", "179:45.000W"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00.000S", "00:00.000W"},
  };
  for (const auto& c : cases) {
    char text[24];
    nav::format_latitude(text, sizeof text, c.degrees);
    EXPECT_STREQ(text, c.latitude) << c.degrees;
    nav::format_longitude(text, sizeof text, c.degrees);
    EXPECT_STREQ(text, c.longitude) << c.degrees;
  }
}

TEST(NavFormat, DurationsShowHoursMinutesAndSeconds) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},
      {3723, "01:02:03"},
      {59.99f, "00:00:59"},  // seconds are cut, not rounded
      {86400 + 61, "24:01:01"},
      {1852 * 3600.0f, "1852:00:00"},
      {-5, "00:00:00"},
      {std::numeric_limits<float>::infinity(), "999999:00:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
  };
  for (const auto& c : cases) {
    char text[24];
    nav::format_duration(text, sizeof text, c.seconds);
    EXPECT_STREQ(text, c.text) << c.seconds;
  }
}

TEST(NavFormat, HeadingsTurnNegativeAnglesIntoTheCircle) {
  EXPECT_NEAR(nav::heading_degrees(0.7853982f), 45, 1e-4);
  EXPECT_NEAR(nav::heading_degrees(-0.7853982f), 315, 1e-4);
  EXPECT_NEAR(nav::heading_degrees(3.1415927f), 180, 1e-4);
}

TEST(NavFormat, ATextIsCutToItsBuffer) {
  char text[6] = "xxxxx";
  nav::format_duration(text, sizeof text, 3723);
  EXPECT_STREQ(text, "01:02");
}

}  // namespace
