// Sun and moon positions against almanac formulas written out here: the NOAA solar calculator
// for the sun and the low-precision lunar series of the astronomical almanac for the moon
// (geocentric, no refraction).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "environment/sun_moon.h"

namespace {

// Compares the sun and moon code with separate formulas worked in double precision and degrees. A
// case's calendar date goes through julian_day into noaa_sun and almanac_moon, which both end in
// horizon, while the same moment goes into the tested code as a clock value and a date value. The
// references are first checked against tabled figures, so a slip in a formula here is told apart
// from an error in the tested code. Angles from compute_sun_moon are in radians and are converted
// before comparing.
constexpr double pi_d = 3.14159265358979323846;
constexpr double rad = pi_d / 180.0;
constexpr double deg = 180.0 / pi_d;

// fmod keeps the sign of its argument, so a negative rest is lifted by a full turn: -30 becomes
// 330.
double wrap360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// Julian day of a calendar date (Gregorian) at `ut` hours.
double julian_day(int y, int m, int d, double ut) {
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  const int a = y / 100;
  // This is the Gregorian correction for century years that are not leap years. For 2015 it is 2 -
  // 20 + 5 = -13.
  const int b = 2 - a + a / 4;
  // Hours past 24 simply run into the next day. For 8 January 2015 at 12 h the sum is 2458132 +
  // 428 + 8 - 13 - 1524.5 + 0.5 = 2457031.
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + b - 1524.5 + ut / 24.0;
}

struct alt_az {
  double altitude, azimuth;  // degrees; azimuth from north towards east
};

// Turns an hour angle, positive to the west, and a declination into altitude and azimuth for a
// latitude, all in degrees.
alt_az horizon(double ha_deg, double dec_deg, double lat_deg) {
  const double ha = ha_deg * rad, dec = dec_deg * rad, lat = lat_deg * rad;
  const double alt = std::asin(std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(ha));
  // The minus sign puts positive hour angles in the west. On the equator, with declination 0 and
  // hour angle 90, this is atan2(-1, 0) = -90, which wraps to 270.
  const double az = std::atan2(-std::cos(dec) * std::sin(ha),
                               std::sin(dec) * std::cos(lat) - std::cos(dec) * std::sin(lat) * std::cos(ha));
  return {alt * deg, wrap360(az * deg)};
}

// The NOAA solar position (their spreadsheet's equations), without refraction.
alt_az noaa_sun(double jd, double ut, double east, double north) {
  // Time is in Julian centuries from the epoch J2000, so 8 January 2015 at noon is 5486 / 36525,
  // about 0.15.
  const double t = (jd - 2451545.0) / 36525.0;
  const double l0 = wrap360(280.46646 + t * (36000.76983 + t * 0.0003032));
  // The anomaly is left unwrapped because it only goes into sines, where whole turns make no
  // difference.
  const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
  const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
  const double c = std::sin(m * rad) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                   std::sin(2 * m * rad) * (0.019993 - 0.000101 * t) + std::sin(3 * m * rad) * 0.000289;
  const double true_long = l0 + c;
  const double omega = 125.04 - 1934.136 * t;
  const double lambda = true_long - 0.00569 - 0.00478 * std::sin(omega * rad);
  const double eps0 = 23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
  const double eps = eps0 + 0.00256 * std::cos(omega * rad);
  const double dec = std::asin(std::sin(eps * rad) * std::sin(lambda * rad)) * deg;
  const double y = std::pow(std::tan(eps * rad / 2), 2);
  // The bracket is in radians. deg turns it into degrees, and the factor 4 into minutes of time,
  // since the Earth turns one degree in four minutes.
  const double eq_time = 4.0 * deg *
                         (y * std::sin(2 * l0 * rad) - 2 * e * std::sin(m * rad) +
                          4 * e * y * std::sin(m * rad) * std::cos(2 * l0 * rad) - 0.5 * y * y * std::sin(4 * l0 * rad) -
                          1.25 * e * e * std::sin(2 * m * rad));
  // Solar time in minutes: universal time, the equation of time and four minutes for each degree
  // east.
  const double true_solar = std::fmod(ut * 60.0 + eq_time + 4.0 * east, 1440.0);
  // Far to the west the sum can be negative. For 3 h at 122.4 W it is about 180 - 4 - 490 = -314,
  // and adding a day gives 1126.
  const double tst = true_solar < 0 ? true_solar + 1440.0 : true_solar;
  const double ha = tst / 4.0 < 0 ? tst / 4.0 + 180.0 : tst / 4.0 - 180.0;
  return horizon(ha, dec, north);
}

// The almanac's low-precision moon (about 0.3 degree), geocentric.
alt_az almanac_moon(double jd, double east, double north) {
  const double t = (jd - 2451545.0) / 36525.0;
  // Takes degrees, like the constants of the series. The arguments grow to many turns and need no
  // wrapping inside a sine.
  auto s = [](double a) { return std::sin(a * rad); };
  const double lambda = 218.32 + 481267.881 * t + 6.29 * s(135.0 + 477198.87 * t) - 1.27 * s(259.3 - 413335.36 * t) +
                        0.66 * s(235.7 + 890534.22 * t) + 0.21 * s(269.9 + 954397.74 * t) -
                        0.19 * s(357.5 + 35999.05 * t) - 0.11 * s(186.5 + 966404.03 * t);
  const double beta = 5.13 * s(93.3 + 483202.02 * t) + 0.28 * s(228.2 + 960400.89 * t) -
                      0.28 * s(318.3 + 6003.15 * t) - 0.17 * s(217.6 - 407332.21 * t);
  // l, m and n are the components of the unit vector to the moon, turned from the ecliptic to the
  // equator; 0.9175 and 0.3978 are the cosine and sine of the tilt between the two planes.
  const double l = std::cos(beta * rad) * std::cos(lambda * rad);
  const double m = 0.9175 * std::cos(beta * rad) * std::sin(lambda * rad) - 0.3978 * std::sin(beta * rad);
  const double n = 0.3978 * std::cos(beta * rad) * std::sin(lambda * rad) + 0.9175 * std::sin(beta * rad);
  // atan2 keeps the right quadrant, which an arcsine or arccosine alone would lose.
  const double ra = std::atan2(m, l) * deg;
  const double dec = std::asin(n) * deg;
  // jd must include the hours here, as the sidereal angle grows by about 361 degrees a day. The
  // hour angle passed on is not wrapped, because horizon only takes its sine and cosine.
  const double gmst = 280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t;
  return horizon(gmst + east - ra, dec, north);
}

// The shorter way round between two azimuths, from 0 to 180. For 359 and 1 the wrapped difference
// is 358, which becomes 2, so values on either side of north compare as close.
double azimuth_difference(double a, double b) {
  const double d = std::fabs(wrap360(a - b));
  return d > 180 ? 360 - d : d;
}

// The same moment twice: as the inputs of the tested code and as a calendar date with universal
// time, followed by the tabled positions.
struct almanac_case {
  const char* name;
  float date_value, local_time;
  int saving;
  float east, north;
  int year, month, day;
  double ut;  // hours of that day (27 is 3 h of the next)
  double sun_alt, sun_az, moon_alt, moon_az;  // the almanac's values
};
void PrintTo(const almanac_case& c, std::ostream* os) { *os << c.name; }

class SunMoonAlmanac : public ::testing::TestWithParam<almanac_case> {};

TEST_P(SunMoonAlmanac, PositionsMatchTheAlmanac) {
  const almanac_case& c = GetParam();
  // The hour comes before the date value here, the reverse of their order in the case. Both are
  // floats, so a swap would compile without a word.
  const sun_moon_input in{c.local_time, c.date_value, c.saving, c.east, c.north};

  const sun_moon_clock clock = sun_moon_time(in);
  // The day is built from the case and not from the clock under test, so an error in the clock
  // cannot shift the reference along with it.
  const double jd = julian_day(c.year, c.month, c.day, c.ut);
  // The clock values stand for the date and time of the case.
  EXPECT_EQ(clock.year, c.year);
  EXPECT_EQ(clock.month, c.month);
  EXPECT_EQ(clock.day, c.day);
  EXPECT_DOUBLE_EQ(clock.universal_hours, c.ut);

  // The formulas written out here agree with the tabled almanac.
  const alt_az sun_ref = noaa_sun(jd, std::fmod(c.ut, 24.0), c.east, c.north);
  // The moon needs no separate hour, since jd already holds it. The sun formula also takes the
  // hour of the day, which is why 27 is cut to 3 for it.
  const alt_az moon_ref = almanac_moon(jd, c.east, c.north);
  EXPECT_NEAR(sun_ref.altitude, c.sun_alt, 0.02);
  EXPECT_NEAR(azimuth_difference(sun_ref.azimuth, c.sun_az), 0, 0.02);
  EXPECT_NEAR(moon_ref.altitude, c.moon_alt, 0.3);
  EXPECT_NEAR(azimuth_difference(moon_ref.azimuth, c.moon_az), 0, 0.3);

  // The tested code gets wider limits than the references: 0.1 degree for the sun and 2.5 for the
  // moon.
  const sun_moon_angles a = compute_sun_moon(in);
  EXPECT_NEAR(a.sun_altitude * deg, sun_ref.altitude, 0.1);
  EXPECT_NEAR(azimuth_difference(a.sun_azimuth * deg, sun_ref.azimuth), 0, 0.1);
  EXPECT_NEAR(a.moon_altitude * deg, moon_ref.altitude, 2.5);
  EXPECT_NEAR(azimuth_difference(a.moon_azimuth * deg, moon_ref.azimuth), 0, 2.5);
  // Colatitude is the angle from the north pole, so a southern latitude gives more than 90
  // degrees: -33.9 becomes 123.9.
  EXPECT_NEAR(a.colatitude, (90.0 - c.north) * rad, 1e-6);
}

// A date value counts 24 units to the year from the start of 2005. For 257.8, ten years take 240,
// and 17.8 x 365 / 24 = 270.7 falls on day 271, 28 September 2015.
INSTANTIATE_TEST_SUITE_P(
    Cases, SunMoonAlmanac,
    ::testing::Values(almanac_case{"equator_january_noon", 240.5f, 12.0f, 0, 0, 0, 2015, 1, 8, 12.0, 67.70, 175.99,
                                   -51.1, 285.7},
                      almanac_case{"solstice_noon_at_45", 251.28f, 12.0f, 0, 0, 45, 2015, 6, 21, 12.0, 68.43, 178.92,
                                   28.2, 105.8},
                      almanac_case{"sydney_evening", 257.8f, 21.0f, 0, 151.2f, -33.9f, 2015, 9, 28, 11.0, -37.01,
                                   236.02, 33.0, 59.0},
                      almanac_case{"san_francisco_summer_time", 252.16f, 20.0f, 1, -122.4f, 37.8f, 2015, 7, 4, 27.0,
                                   5.32, 294.88, -29.2, 80.4}),
    [](const ::testing::TestParamInfo<almanac_case>& info) { return std::string(info.param.name); });

TEST(SunMoon, HourAnglesAndStarAngleFollowTheSiderealTime) {
  const sun_moon_input in{12.0f, 240.5f, 0, 0, 0};
  const sun_moon_angles a = compute_sun_moon(in);
  // Noon at Greenwich on the equator: the sun stands near the meridian (hour angle near a whole
  // number of turns) and the star angle is the sidereal angle plus half a turn.
  EXPECT_NEAR(std::cos(a.sun_hour_angle), 1.0, 1e-3);
  const double jd = julian_day(2015, 1, 8, 12.0);
  // The small squared term of almanac_moon is left out; here it is about 0.00001 degree, far below
  // the limit of 0.05.
  const double gmst = wrap360(280.46061837 + 360.98564736629 * (jd - 2451545.0));
  // The half turn is taken off first, and the difference is taken round the circle, so a result
  // just across 0 or 360 still matches.
  EXPECT_NEAR(azimuth_difference(a.star_angle * deg - 180.0, gmst), 0, 0.05);
  // A sidereal angle of 0 to 2 pi plus half a turn lies from pi to 3 pi; the small margin allows
  // for float rounding.
  EXPECT_GE(a.star_angle, pi_d - 1e-6);
  EXPECT_LT(a.star_angle, 3 * pi_d + 1e-6);
}

// A local clock setting with the date, zone and universal hours it must give.
struct clock_case {
  const char* name;
  float date_value, local_time;
  int saving;
  float east;
  int year, month, day, day_of_year, zone;
  double ut;
};
void PrintTo(const clock_case& c, std::ostream* os) { *os << c.name; }

class SunMoonClock : public ::testing::TestWithParam<clock_case> {};

TEST_P(SunMoonClock, DateZoneAndUniversalTime) {
  const clock_case& c = GetParam();
  // The latitude is passed as 0; the checks below depend on the longitude alone.
  const sun_moon_clock k = sun_moon_time({c.local_time, c.date_value, c.saving, c.east, 0});
  EXPECT_EQ(k.year, c.year);
  EXPECT_EQ(k.month, c.month);
  EXPECT_EQ(k.day, c.day);
  EXPECT_EQ(k.day_of_year, c.day_of_year);
  EXPECT_EQ(k.zone, c.zone);
  EXPECT_NEAR(k.universal_hours, c.ut, 1e-9);
  // Days since the start of 31 December 1999, with the hours; the date is not moved by them.
  const double expected = julian_day(c.year, c.month, c.day, 0) - julian_day(1999, 12, 31, 0) + c.ut / 24.0;
  // For 8 January 2015 at noon this is 5487 + 0.5. The hours are added to the day number, while
  // the calendar date stays the local one.
  EXPECT_NEAR(k.day_number, expected, 1e-9);
}

// The zone is the longitude over 15, rounded with halves away from zero, plus the summer hour:
// -122.4 gives -8 + 1 = -7. Universal time is local time minus the zone, so 20 + 7 = 27 is kept
// past 24. In the truncation case the 0.9375 of a minute is 56.25 s, cut to 56.
INSTANTIATE_TEST_SUITE_P(
    Cases, SunMoonClock,
    ::testing::Values(clock_case{"early_january_2015", 240.5f, 12.0f, 0, 0, 2015, 1, 8, 8, 0, 12.0},
                      clock_case{"half_zone_east_rounds_up", 240.5f, 12.0f, 0, 7.5f, 2015, 1, 8, 8, 1, 11.0},
                      clock_case{"half_zone_west_rounds_away", 240.5f, 12.0f, 0, -7.5f, 2015, 1, 8, 8, -1, 13.0},
                      clock_case{"just_under_half_zone", 240.5f, 12.0f, 0, 7.49f, 2015, 1, 8, 8, 0, 12.0},
                      clock_case{"summer_time_adds_an_hour", 240.5f, 12.0f, 1, 0, 2015, 1, 8, 8, 1, 11.0},
                      clock_case{"last_day_is_31_december", 23.99f, 6.5f, 0, 0, 2005, 12, 31, 365, 0, 6.5},
                      clock_case{"day_zero_is_1_january", 0.0f, 0.0f, 0, 0, 2005, 1, 1, 1, 0, 0.0},
                      // 10 h 30.9375 min: the minutes and then the seconds are truncated.
                      clock_case{"minutes_and_seconds_truncate", 240.5f, 10.515625f, 0, 0, 2015, 1, 8, 8, 0,
                                 10.0 + 30.0 / 60.0 + 56.0 / 3600.0},
                      clock_case{"late_evening_west_runs_past_midnight", 252.16f, 20.0f, 1, -122.4f, 2015, 7, 4,
                                 185, -7, 27.0}),
    [](const ::testing::TestParamInfo<clock_case>& info) { return std::string(info.param.name); });

TEST(SunMoon, UnreasonableInputsGiveFiniteAngles) {
  const float nan = std::nanf("");
  // One set is NaN throughout its float fields, and the other holds values far beyond a real date
  // or place. Both must still give angles that drawing code can use.
  for (const sun_moon_input& in : {sun_moon_input{nan, nan, 0, nan, nan}, sun_moon_input{1e30f, -1e30f, 1 << 30, 1e30f, 1e30f}}) {
    const sun_moon_angles a = compute_sun_moon(in);
    for (float v : {a.colatitude, a.star_angle, a.sun_altitude, a.sun_azimuth, a.moon_altitude, a.moon_azimuth})
      EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace
