// Where the sun and the moon stand in the local sky for a simulated date, local clock time and
// place, from their mean Keplerian orbits (the moon without perturbations or parallax), plus
// the angles that turn the star sphere and the hour angles that drive the tide. Geocentric;
// the accuracy is that of the mean elements (minutes of arc for the sun, degrees for the moon).
#pragma once

struct sun_moon_input {
  float time_of_day = 0;      // local clock hours, 0..24
  float date_value = 0;       // 24 units a year since 2005; a day is 24 / 365
  int daylight_saving = 0;    // hours added to the time zone
  float east = 0;             // longitude, degrees
  float north = 0;            // latitude, degrees
};

// All angles in radians.
struct sun_moon_angles {
  float colatitude = 0;      // pi / 2 - latitude
  float star_angle = 0;      // local sidereal angle (reduced to one turn) plus pi
  float sun_altitude = 0;
  float sun_azimuth = 0;     // 0 north, growing towards east
  float moon_altitude = 0;
  float moon_azimuth = 0;
  float sun_hour_angle = 0;  // not reduced to a range
  float moon_hour_angle = 0;
};

// The calendar date and universal time the clock values stand for (no leap years).
struct sun_moon_clock {
  int year = 0, month = 0, day = 0;  // month 1..12
  int day_of_year = 0;               // 1..365
  int zone = 0;                      // hours east of Greenwich, daylight saving included
  double universal_hours = 0;        // may fall outside 0..24
  double day_number = 0;             // days since the start of 31 December 1999, with the hours
};

sun_moon_clock sun_moon_time(const sun_moon_input& in);
sun_moon_angles compute_sun_moon(const sun_moon_input& in);
