/*
 * Works out the directions of the sun and the moon from a date, a clock time and a place.
 * sun_moon_time() turns the clock values into a calendar date, a time zone and a running day
 * number. compute_sun_moon() puts that day number into orbital elements that change linearly with
 * it, finds each body's place in its orbit, and turns it through ecliptic and equatorial axes into
 * altitude and azimuth. No state is kept between calls.
 */
#include "environment/sun_moon.h"

#include <cmath>

namespace {

constexpr double pi_d = 3.14159265358979323846;
constexpr double rad = pi_d / 180.0;
constexpr double deg = 180.0 / pi_d;
constexpr int month_length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Values from outside (situations, the network) may be anything; keep the integer conversions
// defined. A million units is over forty thousand years.
float sane(float v, float limit) {
  // Tested first because fmin and fmax pass over a NaN and would return the limit.
  if (!std::isfinite(v)) return 0.0f;
  return std::fmax(-limit, std::fmin(limit, v));
}

struct horizontal {
  double altitude, azimuth;
};

// Equatorial direction (right ascension, declination) at hour angle `ha` seen from latitude `lat`.
horizontal to_horizon(double ha, double dec, double lat) {
  const double x = std::cos(ha) * std::cos(dec), y = std::sin(ha) * std::cos(dec), z = std::sin(dec);
  // Turns the axes about the east-west line by the colatitude, so that z points to the zenith.
  const double xhor = x * std::sin(lat) - z * std::cos(lat);
  const double yhor = y;
  const double zhor = x * std::cos(lat) + z * std::sin(lat);
  // atan2 measures from south here; the added half turn makes north 0 and the range 0 to 2 pi.
  return {std::asin(zhor), std::atan2(yhor, xhor) + pi_d};
}

}  // namespace

sun_moon_clock sun_moon_time(const sun_moon_input& raw) {
  const float time_offset = sane(raw.date_value, 1.0e6f);
  const float time_of_day = sane(raw.time_of_day, 1.0e6f);
  const float east = sane(raw.east, 1.0e4f);
  const int saving = raw.daylight_saving < -1000 ? -1000 : raw.daylight_saving > 1000 ? 1000 : raw.daylight_saving;

  sun_moon_clock c;
  // The added 240 is ten whole years, which keeps the remainder positive for dates somewhat before
  // 2005. A value of 36 gives g = 12, day 183 and year 2006, which the month loop below turns into
  // 2 July.
  const float g = std::fmod(240.0f + time_offset, 24.0f);
  c.day_of_year = static_cast<int>(g * 365.0f / 24.0f + 0.5f);
  if (c.day_of_year < 1) c.day_of_year = 1;
  c.year = static_cast<int>((time_offset - g) / 24.0f + 0.5f) + 2005;

  int index = 0, day = c.day_of_year;
  while (index < 12 && day > month_length[index]) {
    day -= month_length[index];
    ++index;
  }
  c.month = index + 1;
  c.day = day;

  const int hours = static_cast<int>(time_of_day);
  const int minutes = static_cast<int>(60.0f * (time_of_day - static_cast<float>(hours)));
  const int seconds =
      static_cast<int>(60.0f * (60.0f * (time_of_day - static_cast<float>(hours)) - static_cast<float>(minutes)));

  // Nearest whole hour, halves away from zero.
  const double z = east > 0 ? std::floor(east / 15.0 + 0.5) : -std::floor(-east / 15.0 + 0.5);
  // Longitude 20 with one hour of daylight saving gives zone 2, so 10:30 local is 8.5 universal.
  c.zone = static_cast<int>(z + saving);
  // Not wrapped into 0..24: 1:00 in zone 2 gives -1, and the day number then falls back into the
  // previous day by itself.
  c.universal_hours = (hours - c.zone) + minutes / 60.0 + seconds / 3600.0;

  const long y = c.year, m = c.month, d = c.day;
  // Depends on integer division that truncates towards zero, so no term may become floating point.
  // 1 January 2000 gives 1.
  const long days = 367 * y - 7 * (y + (m + 9) / 12) / 4 - 3 * ((y + (m - 9) / 7) / 100 + 1) / 4 + 275 * m / 9 + d -
                    730515;
  c.day_number = static_cast<double>(days) + c.universal_hours / 24.0;
  return c;
}

sun_moon_angles compute_sun_moon(const sun_moon_input& in) {
  const sun_moon_clock c = sun_moon_time(in);
  const double d = c.day_number;
  const double lon = sane(in.east, 1.0e4f) * rad;
  const double lat = sane(in.north, 90.0f) * rad;
  const double ecl = (23.4393 - 3.563e-7 * d) * rad;

  sun_moon_angles out;

  // Sun.
  const double w = (282.9404 + 4.70935e-5 * d) * rad;
  const double e = 0.016709 - 1.151e-9 * d;
  const double M = (356.047 + 0.9856002585 * d) * rad;
  // One correction step in place of iterating Kepler's equation; it is close enough only because
  // both eccentricities used here are small.
  double E = M + e * std::sin(M) * (1.0 + e * std::cos(M));
  double xv = std::cos(E) - e, yv = std::sqrt(1.0 - e * e) * std::sin(E);
  // True anomaly and distance, measured from the focus of the ellipse.
  double v = std::atan2(yv, xv), r = std::sqrt(xv * xv + yv * yv);
  const double sun_lon = v + w;
  const double xs = r * std::cos(sun_lon), ys = r * std::sin(sun_lon);
  double xe = xs, ye = ys * std::cos(ecl), ze = ys * std::sin(ecl);
  double ra = std::atan2(ye, xe), dec = std::atan2(ze, std::sqrt(xe * xe + ye * ye));

  // The sun's mean longitude plus half a turn is the sidereal time at Greenwich at 0h UT.
  const double lst = (w + M + pi_d + lon) * deg / 15.0 + c.universal_hours;
  // lst is in hours, 15 degrees each. The whole turns are removed in double, before the narrowing
  // to float would cost precision.
  out.star_angle = static_cast<float>(std::fmod(lst * 15.0, 360.0) * rad + pi_d);
  out.colatitude = static_cast<float>(pi_d / 2 - lat);
  // Left unreduced; to_horizon() takes only its sine and cosine.
  double ha = lst * 15.0 * rad - ra;
  horizontal h = to_horizon(ha, dec, lat);
  out.sun_altitude = static_cast<float>(h.altitude);
  out.sun_azimuth = static_cast<float>(h.azimuth);
  out.sun_hour_angle = static_cast<float>(ha);

  // Moon, from its mean orbit.
  const double N = (125.1228 - 0.0529538083 * d) * rad;
  const double i = 5.1454 * rad;
  const double mw = (318.0634 + 0.1643573223 * d) * rad;
  const double a = 60.2666;
  const double me = 0.0549;
  const double mM = (115.3654 + 13.0649929509 * d) * rad;
  // From here the sun's working variables are reused, so its results must already be stored in
  // out.
  E = mM + me * std::sin(mM) * (1.0 + me * std::cos(mM));
  xv = a * (std::cos(E) - me);
  yv = a * std::sqrt(1.0 - me * me) * std::sin(E);
  v = std::atan2(yv, xv);
  r = std::sqrt(xv * xv + yv * yv);
  // Tilts the orbit by i about the line of nodes, then turns that line by N. The factor a cancels
  // later, as only ratios reach atan2.
  const double xh = r * (std::cos(N) * std::cos(v + mw) - std::sin(N) * std::sin(v + mw) * std::cos(i));
  const double yh = r * (std::sin(N) * std::cos(v + mw) + std::cos(N) * std::sin(v + mw) * std::cos(i));
  const double zh = r * std::sin(v + mw) * std::sin(i);
  xe = xh;
  // Unlike the sun, the moon leaves the ecliptic plane, so zh takes part in the turn.
  ye = yh * std::cos(ecl) - zh * std::sin(ecl);
  ze = yh * std::sin(ecl) + zh * std::cos(ecl);
  ra = std::atan2(ye, xe);
  dec = std::atan2(ze, std::sqrt(xe * xe + ye * ye));
  ha = lst * 15.0 * rad - ra;
  h = to_horizon(ha, dec, lat);
  out.moon_altitude = static_cast<float>(h.altitude);
  out.moon_azimuth = static_cast<float>(h.azimuth);
  out.moon_hour_angle = static_cast<float>(ha);
  return out;
}
