/*
 * Checks the conversion between the world's date value, 24 units to a year of 365 days with 0 at 1
 * January 2005, and calendar fields. The parameterized tests set the date, hour and camera
 * position directly and read local time or UTC. The clock tests put a fixed time into local_clock,
 * call set_date_from_clock and then read the date back. The last test runs the encoder and decoder
 * without a world.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>

#include "world/date_value.h"
#include "world/scene_proxie.h"

namespace {

struct date_case {
  const char* name;
  float date_value;
  int year, month, day;
};
void PrintTo(const date_case& c, std::ostream* os) { *os << c.name; }

class SimulatedDate : public ::testing::TestWithParam<date_case> {};

TEST_P(SimulatedDate, DateValueToCalendar) {
  const date_case& c = GetParam();
  auto w = std::make_unique<scene_proxie>();
  w->date_value = c.date_value;
  system_time t;
  w->get_local_date_time(t);
  EXPECT_EQ(t.year, c.year);
  EXPECT_EQ(t.month, c.month);
  EXPECT_EQ(t.day, c.day);
  // These two fields are not worked out from the date; they read 0 in every case.
  EXPECT_EQ(t.day_of_week, 0);
  EXPECT_EQ(t.milliseconds, 0);
}

// Day 74 is 31 + 28 + 15, so 15 March, and five years add 5 * 24 = 120. Day 59 is 31 + 28, the end
// of February. Below zero the year is cut toward zero: -24 still reads as 2005, and -48 as 2004.
INSTANTIATE_TEST_SUITE_P(World, SimulatedDate,
                         ::testing::Values(date_case{"Zero", 0, 2005, 1, 1},
                                           date_case{"OneYear", 24, 2006, 1, 1},
                                           date_case{"MinusOneYearRoundsTowardZero", -24, 2005, 1, 1},
                                           date_case{"MinusTwoYears", -48, 2004, 1, 1},
                                           date_case{"MidMarch2010", 74 * 24.0f / 365 + 5 * 24, 2010, 3, 15},
                                           date_case{"EndOfFebruary", 59 * 24.0f / 365, 2005, 2, 28}),
                         [](const auto& info) { return std::string(info.param.name); });

// 31 December is day 365, and 365 * 24 / 365 = 24 is exactly one year, so it reads back as 1
// January 2006.
TEST(SimulatedDateClock, LastDayOfTheYearIsTheFirstOfTheNext) {
  auto w = std::make_unique<scene_proxie>();
  w->local_clock = [] { return platform::civil_time{2005, 12, 31, 0, 0, 0}; };
  w->set_date_from_clock();
  EXPECT_FLOAT_EQ(w->date_value, 24.0f);
  system_time t;
  w->get_local_date_time(t);
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
}

// Half past one in the afternoon is 13.5 hours, and the date survives the way there and back.
TEST(SimulatedDateClock, TimeOfDayComesFromTheInjectedClock) {
  auto w = std::make_unique<scene_proxie>();
  w->local_clock = [] { return platform::civil_time{2010, 3, 15, 13, 30, 0}; };
  w->set_date_from_clock();
  EXPECT_FLOAT_EQ(w->time_of_day, 13.5f);
  system_time t;
  w->get_local_date_time(t);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.year, 2010);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 15);
}

// The first call must not fix the result: a second call on the same world has to follow the new
// date value.
TEST(SimulatedDateClock, ConvertsAgainWhenTheDateChanges) {
  auto w = std::make_unique<scene_proxie>();
  system_time t;
  w->date_value = 0;
  w->get_local_date_time(t);
  w->date_value = 24;
  w->get_local_date_time(t);
  EXPECT_EQ(t.year, 2006);
}

struct zone_case {
  const char* name;
  float east;
  float time_of_day;
  int year, month, day, hour, minute;
};
void PrintTo(const zone_case& c, std::ostream* os) { *os << c.name; }

class SimulatedDateUtc : public ::testing::TestWithParam<zone_case> {};

// Date value 0 is 1 January 2005 local.
TEST_P(SimulatedDateUtc, ShiftsByTheCameraZone) {
  const zone_case& c = GetParam();
  auto w = std::make_unique<scene_proxie>();
  w->date_value = 0;
  w->camera_east = c.east;
  w->time_of_day = c.time_of_day;
  system_time t;
  w->get_utc_date_time(t);
  EXPECT_EQ(t.year, c.year);
  EXPECT_EQ(t.month, c.month);
  EXPECT_EQ(t.day, c.day);
  EXPECT_EQ(t.hour, c.hour);
  EXPECT_EQ(t.minute, c.minute);
}

// At -45 degrees the zone is -3, so 22:30 becomes 1:30 on the next day; at 30 it is +2, which
// carries 0:30 back across the new year.
INSTANTIATE_TEST_SUITE_P(World, SimulatedDateUtc,
                         ::testing::Values(zone_case{"ZoneZeroBelowHalf", 7.4f, 12, 2005, 1, 1, 12, 0},
                                           zone_case{"ZoneOneEast", 7.5f, 12, 2005, 1, 1, 11, 0},
                                           zone_case{"ZoneOneWest", -7.5f, 12, 2005, 1, 1, 13, 0},
                                           // Half past midnight at +2 is the evening before.
                                           zone_case{"WrapsIntoThePreviousYear", 30, 0.5f, 2004, 12, 31, 22, 30},
                                           zone_case{"WrapsIntoTheNextDay", -45, 22.5f, 2005, 1, 2, 1, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// The codec the weather windows use: day 0 is kept as a day (it reads as 1 January); day 365 is
// the next year's day 0.
TEST(DateValueCodec, RoundTripsTheDayOfYearAndKeepsDayZero) {
  struct codec_case {
    int day_of_year, year_index, month, day;
  };
  // Day 364 is 30 December, because the months count from day 1; day 0 has no date of its own and
  // shares 1 January with day 1.
  for (const codec_case& c : {codec_case{0, 3, 1, 1}, codec_case{1, 0, 1, 1}, codec_case{59, 5, 2, 28},
                              codec_case{60, 4, 3, 1}, codec_case{364, 20, 12, 30}, codec_case{200, 195, 7, 19}}) {
    const date_parts d = decode_date_value(encode_date_value(c.day_of_year, c.year_index));
    EXPECT_EQ(d.day_of_year, c.day_of_year) << c.day_of_year << " " << c.year_index;
    EXPECT_EQ(d.year_index, c.year_index) << c.day_of_year << " " << c.year_index;
    EXPECT_EQ(d.month, c.month) << c.day_of_year;
    EXPECT_EQ(d.day, c.day) << c.day_of_year;
    // The way back from month and day starts at 1, so it cannot return the 0 that the date value
    // itself keeps.
    EXPECT_EQ(day_of_year_of(c.month, c.day), c.day_of_year < 1 ? 1 : c.day_of_year);
  }
  EXPECT_EQ(decode_date_value(encode_date_value(365, 20)).year_index, 21);
}

}  // namespace
