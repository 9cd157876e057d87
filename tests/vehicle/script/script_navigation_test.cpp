#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"

namespace {

using runways = std::vector<script::runway>;

TEST(ScriptNavigation, TheNearestRunwayIsTheNearestByDistance) {
  struct row {
    const char* what;
    float east, north;
    runways table;
    int nearest;
  };
  const row rows[] = {
      {"none", 0, 0, {}, -1},
      {"one", 5, 50, {{6, 51, 0, 500}}, 0},
      // Narrowing a bound to the smaller of the two offsets keeps the first here: it is 0.001
      // degrees off north but a whole degree east; the second is 0.1 degrees off both ways.
      {"a far one close in one axis", 0, 0, {{1, 0.001f, 0, 500}, {0.1f, 0.1f, 0, 500}}, 1},
      {"the later nearer", 0, 0, {{0.5f, 0.5f, 0, 500}, {0.2f, -0.2f, 0, 500}}, 1},
      {"the first of equals", 0, 0, {{0.1f, 0, 0, 500}, {-0.1f, 0, 0, 500}, {0, 0.1f, 0, 500}}, 0},
      // At 60 degrees north a degree east is half a degree north.
      {"east shrinks with latitude", 0, 60, {{0, 60.6f, 0, 500}, {1, 60, 0, 500}}, 1},
  };
  for (const row& r : rows) EXPECT_EQ(script::nearest_runway(r.east, r.north, r.table), r.nearest) << r.what;
}

TEST(ScriptNavigation, AirportTargetsTheRunwayOrElseTheStart) {
  auto s = std::make_unique<script>();
  auto v = std::make_unique<vehicle>();
  v->heading = 1.25f;
  s->start_lon = -3;
  s->start_lat = 47;
  s->find_nearest_airport(*v, -2.5f, 47.5f, {});
  EXPECT_EQ(s->target_lon, -3);
  EXPECT_EQ(s->target_lat, 47);
  EXPECT_EQ(s->runway_heading, 1.25f);
  EXPECT_EQ(s->own_lon, -2.5f);
  EXPECT_EQ(s->own_lat, 47.5f);

  const runways table{{-1, 40, 0.5f, 600}, {-2.4f, 47.45f, 2, 800}};
  s->find_nearest_airport(*v, -2.5f, 47.5f, table);
  EXPECT_EQ(s->target_lon, -2.4f);
  EXPECT_EQ(s->target_lat, 47.45f);
  EXPECT_EQ(s->runway_heading, -2);
}

}  // namespace
