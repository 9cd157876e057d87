// The script's manoeuvres on a recording vehicle: fly to a heading or a place with the arrival
// rule, the bomb run, take-off, turn, random zig-zags, and the landing pattern's slots, legs,
// flaps and spoilers and flare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/random.h"
#include "support/script_fixture.h"

namespace {

constexpr float half_pi = 1.5707964f;

class ScriptManoeuvres : public script_test {
 protected:
  void move_to(float x, float z, float y = 0) { v->mass_frame->set_position(x, y, z); }
};

// Ahead and heading set the heading from the first frame and, without limits, end in the
// second, leaving it in force; the set point comes in feet or knots.
TEST_F(ScriptManoeuvres, FlyOnAHeadingEndsInItsSecondFrame) {
  struct row {
    const char* text;
    float heading, set_point;
  };
  const row rows[] = {{"fly heading 90", half_pi, 0},
                      {"fly heading 90 altitude 3000", half_pi, 914.4f},
                      {"sail heading 180 speed 20", 3.1415927f, 20 / 1.945f},
                      {"go ahead", 0.3f, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    v->heading = 0.3f;
    v->ap_speed = 0;
    v->engine_on = 0;
    v->flaps = 2;
    load(std::string(r.text) + "\nengine off");
    frames(1);
    EXPECT_NEAR(v->ap_heading, r.heading, 1e-5);
    EXPECT_NEAR(v->ap_speed, r.set_point, 1e-3);
    EXPECT_EQ(v->ap_flags, 11);
    EXPECT_EQ(v->engine_on, 1);
    EXPECT_EQ(v->flaps, 0);
    EXPECT_EQ(s->state, 1);
    frames(1);
    EXPECT_EQ(s->current, 1);
    EXPECT_NEAR(v->ap_heading, r.heading, 1e-5);
  }
}

// A place is reached once the vehicle came within reach (half its speed, at least 50 m) and
// moves away again; a fly begun within reach after a reset ends on its first running frame.
TEST_F(ScriptManoeuvres, FlyToAPlaceEndsWhenItPassesWithinReach) {
  v->speed = 20;
  load("fly position 0.5 0\nengine off");
  frames(1);
  struct step {
    float x;
    int current;
  };
  for (const step& st : {step{0, 0}, step{460, 0}, step{470, 0}, step{540, 1}}) {
    SCOPED_TRACE(st.x);
    move_to(st.x, 0);
    frames(1);
    EXPECT_EQ(s->current, st.current);
    if (st.current == 0) {
      EXPECT_NEAR(v->ap_heading, half_pi, 1e-5);
      EXPECT_EQ(std::string(s->status), "Navigation");
    }
  }
  EXPECT_EQ(s->nav_mode, 0);

  load("fly position 0.5 0");
  move_to(480, 0);
  frames(2);
  EXPECT_EQ(s->current, 1);
}

// The targets: a waypoint of the route (beyond it, the start), the start, the nearest runway.
TEST_F(ScriptManoeuvres, TheTargetsOfFly) {
  v->wpt_count = 2;
  v->wpt_east[1] = 0.3f;
  v->wpt_north[1] = 0.4f;
  runways_ = {{2, 2, 0, 500}, {0.7f, -0.2f, 0, 500}};
  move_to(100, 200);
  struct row {
    const char* text;
    float lon, lat;
  };
  const row rows[] = {{"fly waypoint b", 0.3f, 0.4f}, {"fly waypoint c", 0.1f, 0.2f}, {"fly origin", 0.1f, 0.2f},
                      {"fly airport", 0.7f, -0.2f},   {"fly enemy", 0.7f, -0.2f},     {"fly position 3 4", 3, 4}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    load(r.text);
    frames(1);
    EXPECT_FLOAT_EQ(s->target_lon, r.lon);
    EXPECT_FLOAT_EQ(s->target_lat, r.lat);
  }
}

// A speed written for an aircraft reads as an altitude ("fly enemy speed 300": 154 m). Its set
// point is held 50 m above the highest ground or water on the straight way to its target (under
// it, for a heading), never lowered; a surface vehicle takes its speed as written.
TEST_F(ScriptManoeuvres, AnAircraftsSetPointClearsTheGroundOnItsWay) {
  const float knots_300 = 300 / 1.945f;
  struct row {
    const char* what;
    const char* text;
    std::int32_t type;
    float ridge, runway_ground;  // the ground across the way halfway and at the runway
    float ground_behind;         // the ground 1 km behind the aircraft
    float set_point;
  };
  const row rows[] = {
      {"over the sea", "fly enemy speed 300", vehicle_type::airplane, -50, -50, -50, knots_300},
      {"the runway high on a plateau", "fly enemy speed 300", vehicle_type::airplane, -50, 200, -50, 250},
      {"the runway low, a ridge on the way", "fly enemy speed 300", vehicle_type::airplane, 300, 0, -50, 350},
      {"a ridge below the set point", "fly enemy altitude 2000", vehicle_type::airplane, 300, 0, -50, 609.6f},
      {"a hill behind is not on the way", "fly enemy speed 300", vehicle_type::airplane, -50, -50, 900, knots_300},
      {"a helicopter likewise", "fly airport speed 300", vehicle_type::helicopter, 300, 0, -50, 350},
      {"a heading: the ground under it", "fly heading 90 altitude 500", vehicle_type::airplane, -50, -50, -50, 152.4f},
      {"a boat takes its speed", "sail enemy speed 300", vehicle_type::boat, 300, 0, -50, knots_300},
  };
  runways_ = {{2, 0, 0, 500}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g_scene_proxie.terrain_query = [&r](float x, float) {
      if (x > 900 && x < 1100) return r.ridge;
      if (x > 1900 && x < 2100) return r.runway_ground;
      if (x < -900) return r.ground_behind;
      return -50.0f;
    };
    v->type = r.type;
    v->ap_speed = 100;
    move_to(0, 0, 500);
    load(r.text);
    frames(1);
    EXPECT_NEAR(v->ap_speed, r.set_point, 0.01f);
  }
  // Over high ground a heading's set point is held above the ground under the aircraft.
  g_scene_proxie.terrain_query = [](float, float) { return 400.0f; };
  v->type = vehicle_type::airplane;
  load("fly heading 90 altitude 500");
  frames(1);
  EXPECT_NEAR(v->ap_speed, 450, 0.01f);
}

// Followed by a bomb command, a fly to a place is a bomb run: the first bomb station's impact
// point is steered over the target and its passing ends the run, then the bombs drop. Without a
// bomb station only a limit ends it.
TEST_F(ScriptManoeuvres, ABombRunSteersTheImpactPointOverTheTarget) {
  script_station bomb;
  bomb.bomb = bomb.has_impact = true;
  v->stations[0] = &bomb;
  v->station_count = 1;
  v->speed = 20;
  load("fly position 0.5 0 altitude 3000\nbomb 2");
  frames(1);
  EXPECT_EQ(s->nav_mode, script::nav_bomb_run);
  // The bomb would fall 100 m east of the vehicle.
  for (const float x : {0.0f, 350.0f, 370.0f}) {
    move_to(x, 0);
    bomb.impact = {x + 100, 0, 30};
    frames(1);
    EXPECT_EQ(s->current, 0) << x;
    EXPECT_EQ(std::string(s->status), "Bomb Run");
    EXPECT_EQ(v->station_selected, 1);
    EXPECT_NEAR(v->ap_heading, std::atan2(400 - x, -30.0f), 1e-5);
  }
  move_to(445, 0);
  bomb.impact = {545, 0, 0};  // 45 m past: within reach and moving away
  frames(1);
  EXPECT_EQ(s->current, 1);
  calls_.clear();
  frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"fire 1"}));

  v->station_count = 0;
  v->stations[0] = nullptr;
  load("until time 1\nfly position 0.5 0\nbomb 1");
  frames(2);
  for (const float x : {480.0f, 500.0f, 520.0f}) {
    move_to(x, 0);
    frames(1);
    EXPECT_EQ(s->current, 1) << x;
  }
  EXPECT_EQ(frames_until_past(1, 100), 58);
}

TEST_F(ScriptManoeuvres, TakeOffClimbsToAHundredFeetThenRaisesTheGear) {
  v->altitude = 12;
  v->heading = 0.7f;
  v->gear_down = 0;
  load("takeoff");
  frames(1);
  EXPECT_FLOAT_EQ(v->ap_speed, 316.8f);
  EXPECT_FLOAT_EQ(v->ap_heading, 0.7f);
  EXPECT_EQ(v->flaps, 1);
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->takeoff_push, 1);
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(v->ap_flags, 3);
  EXPECT_EQ(std::string(s->status), "Take Off");
  v->height_above_surface = 30.48f;
  frames(5);
  EXPECT_EQ(s->current, 0);
  v->height_above_surface = 31;
  frames(1);
  EXPECT_EQ(s->current, 1);
  EXPECT_EQ(v->gear_down, 0);
  EXPECT_EQ(v->flaps, 0);
}

// A turn steers half a radian off the present heading, wrapped once; random draws its heading
// from the program's generator and draws again after each leg.
TEST_F(ScriptManoeuvres, TurnAndRandomSteerOffThePresentHeading) {
  struct row {
    const char* text;
    float heading, wanted;
    const char* status;
  };
  const row rows[] = {{"turn left", -3, -3.5f + 6.2831853f, "Turning Left"},
                      {"turn right", 3, 3.5f - 6.2831853f, "Turning Right"},
                      {"turn right", 0, 0.5f, "Turning Right"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    v->heading = r.heading;
    v->altitude = 2;
    load(r.text);
    frames(2);
    EXPECT_NEAR(v->ap_heading, r.wanted, 1e-5);
    EXPECT_FLOAT_EQ(v->ap_speed, 2);
    EXPECT_EQ(std::string(s->status), r.status);
    EXPECT_EQ(s->current, 1);
  }

  v->heading = 1;
  v->speed = 100;
  seed_rand15(7);
  const int first = rand15(), second = rand15();
  seed_rand15(7);
  load("until time 10\nrandom 1 30");
  frames(2);
  EXPECT_NEAR(v->ap_heading, 1 + (1 - 2.0f * first / 32767) * 30 / 57.29578f, 1e-5);
  frames(18);  // 1800 m
  EXPECT_EQ(s->state, 1);
  v->heading = -1;
  frames(1);  // 1900 m: the leg is flown
  EXPECT_EQ(s->state, 0);
  frames(1);
  EXPECT_NEAR(v->ap_heading, -1 + (1 - 2.0f * second / 32767) * 30 / 57.29578f, 1e-5);
  EXPECT_EQ(s->current, 1);
}

// At 60 m/s the pattern is twice its base size: the first slot 2000 m along the runway and 2000 m
// across it, 800 ft twice over above the ground there.
TEST_F(ScriptManoeuvres, TheLandingPatternIsBuiltAroundTheNearestRunway) {
  runways_ = {{0, 0, 0, 500}};
  ground_ = -50;
  v->speed = 60;
  v->ref_speed = 30;
  v->gear_down = 1;
  load("land");
  frames(1);
  EXPECT_EQ(s->state, 2);
  EXPECT_EQ(std::string(s->status), "Landing");
  EXPECT_EQ(v->gear_down, 0);
  const float r = 2 * 900 / 9.81f;
  struct slot {
    float x, z, alt;
  };
  const slot slots[] = {{2000, 2000, 487.68f}, {-2000 + r, 2000, 487.68f}, {-2000, r, 304.8f}, {0, 0, 0}, {6000, 0, 0}};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s->pattern_lon[i] * 1000, slots[i - 1].x, 0.05);
    EXPECT_NEAR(s->pattern_lat[i] * 1000, slots[i - 1].z, 0.05);
    EXPECT_NEAR(s->pattern_alt[i], slots[i - 1].alt, 0.01);
  }

  // Without a runway the pattern turns about the start by the vehicle's heading.
  runways_.clear();
  v->heading = half_pi;
  move_to(300, 400);
  load("land");
  frames(1);
  EXPECT_NEAR(s->pattern_lon[4] * 1000, 300, 0.05);
  EXPECT_NEAR(s->pattern_lat[4] * 1000, 400, 0.05);
  EXPECT_NEAR(s->pattern_lon[5] * 1000, 300, 0.05);
  EXPECT_NEAR(s->pattern_lat[5] * 1000, 400 + 6000, 0.05);
}

// The legs: each flies to its slot and the next begins within reach, or from the downwind leg
// on after ten radians of turning or when half the speed exceeds the height.
TEST_F(ScriptManoeuvres, TheLegsFollowOneAnother) {
  runways_ = {{0, 0, 0, 500}};
  v->speed = 60;
  v->ref_speed = 30;
  v->height_above_surface = 500;
  load("land");
  frames(1);
  move_to(2000, 1970, 480);
  frames(1);
  EXPECT_EQ(s->state, 3);
  EXPECT_EQ(std::string(s->status), "Downwind");
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->ap_flags, 11);

  // Circling far from its slot: ten radians, then base.
  move_to(9000, 9000, 480);
  v->turn_rate = 1;
  int n = 0;
  while (s->state == 3 && n < 20) {
    frames(1);
    ++n;
  }
  EXPECT_EQ(n, 12);
  EXPECT_EQ(std::string(s->status), "Base");
  EXPECT_EQ(s->turned, 1);  // from 0, this frame's turn added
  frames(1);
  EXPECT_EQ(v->ap_flags, 3);
  const float dx = -2000 - 9000, dz = 2 * 900 / 9.81f - 9000;
  EXPECT_NEAR(v->ap_heading, std::atan2(dx, dz), 1e-5);
  EXPECT_NEAR(v->ap_speed, 304.8f + 0.1f * std::sqrt(dx * dx + dz * dz), 0.05);

  // Low over the ground: half the speed above the height moves on.
  v->turn_rate = 0;
  v->height_above_surface = 29;
  frames(1);
  EXPECT_EQ(std::string(s->status), "Final");
  frames(1);
  EXPECT_EQ(std::string(s->status), "Flare");
}

// The final and the flare steer the ground track onto the runway's centre line (east from the
// runway point here): straight along it on it, toward it at 45 degrees a look-ahead of four
// seconds' flight off it, at most 0.8 rad off the course farther out, with the wind's crab
// angle added while the vehicle moves over the ground.
TEST_F(ScriptManoeuvres, TheFinalAndTheFlareSteerTheirTrackOntoTheCentreLine) {
  struct row {
    const char* name;
    int leg;
    float north;       // metres off the line, 1000 m short of the runway point
    float heading;     // the nose
    vec3 velocity;     // over the ground
    float ap_heading;  // as steered
  };
  const vec3 east_40{40, 0, 0};
  const row rows[] = {
      {"on the line", 5, 0, half_pi, east_40, half_pi},
      {"left of it", 5, 160, half_pi, east_40, half_pi + 0.7853982f},
      {"far right of it", 5, -3000, half_pi, east_40, half_pi - 0.8f},
      {"crabbing into a wind", 5, 0, half_pi - 0.2f, east_40, half_pi - 0.2f},
      {"too slow for a track", 5, 0, half_pi - 0.2f, {2, 0, 0}, half_pi},
      {"flaring right of it", 6, -160, half_pi, east_40, half_pi - 0.7853982f},
  };
  runways_ = {{0, 0, 0, 500}};
  v->ref_speed = 30;
  v->speed = 40;
  v->height_above_surface = 500;
  load("land");
  frames(1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    s->state = r.leg;
    move_to(-1000, r.north, 500);
    v->heading = r.heading;
    v->velocity = r.velocity;
    frames(1);
    EXPECT_EQ(s->state, r.leg);
    EXPECT_NEAR(v->ap_heading, r.ap_heading, 1e-4);
  }
}

// Each leg's flaps and spoilers follow the speed ratio with a gap in which nothing changes.
TEST_F(ScriptManoeuvres, FlapsAndSpoilersFollowTheSpeedRatio) {
  struct row {
    int leg;
    float ratio;
    int flaps, spoilers;  // -1: unchanged
  };
  const row rows[] = {
      {2, 2.01f, 0, 2}, {2, 1.8f, -1, -1}, {2, 1.7f, 0, 0},  {3, 1.8f, 1, 3},  {3, 1.6f, -1, -1}, {3, 1.4f, 0, 0},
      {4, 1.6f, 2, 4},  {4, 1.3f, -1, -1}, {4, 1.2f, 1, 0},  {5, 1.3f, 3, 5},  {5, 1.1f, -1, -1}, {5, 0.9f, 2, 0},
      {6, 1.1f, 4, 6},  {6, 0.5f, -1, -1},
  };
  runways_ = {{0, 0, 0, 500}};
  v->ref_speed = 30;
  v->speed = 30;
  v->height_above_surface = 5000;
  load("land");
  frames(1);
  move_to(50000, 50000, 5000);
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.leg) + " at " + std::to_string(r.ratio));
    s->state = r.leg;
    v->speed = 30 * r.ratio;
    v->flaps = 9;
    v->spoilers = 9;
    frames(1);
    EXPECT_EQ(v->flaps, r.flaps < 0 ? 9 : r.flaps);
    EXPECT_EQ(v->spoilers, r.spoilers < 0 ? 9 : r.spoilers);
  }
}

// The flare holds the vehicle off, touches down and stops on the ground, at rest over the ground
// whatever the wind; on water it never touches down.
TEST_F(ScriptManoeuvres, TheFlareEndsStoppedOnTheGroundOnly) {
  runways_ = {{0, 0, 0, 500}};
  v->ref_speed = 30;
  v->speed = 40;
  load("land\nengine on");
  frames(1);
  s->state = 6;
  std::snprintf(s->status, sizeof s->status, "%s", "Flare");
  v->ground_height = 3;
  v->water_height = -1;
  v->height_above_surface = 4;
  v->velocity = {0, -2, 40};
  frames(1);
  EXPECT_NEAR(v->ap_speed, 3 + 20 - 4 + 10, 1e-4);
  EXPECT_EQ(v->flaps, 4);
  EXPECT_EQ(v->spoilers, 6);

  v->in_water = 1;
  v->speed = 0.5f;
  frames(3);
  EXPECT_EQ(std::string(s->status), "Flare");
  EXPECT_EQ(s->current, 0);

  v->in_water = 0;
  v->on_ground = 1;
  v->speed = 5;
  v->velocity = {0, 0, 5};
  v->pitch = -0.1f;
  frames(1);
  EXPECT_EQ(std::string(s->status), "Touchdown");
  EXPECT_EQ(v->engine_on, 0);
  EXPECT_EQ(v->parking_brake, 0);
  // Rolling with a tailwind as fast as itself: no airspeed, still rolling.
  v->pitch = 0;
  v->speed = 0;
  frames(2);
  EXPECT_EQ(std::string(s->status), "Touchdown");
  EXPECT_EQ(s->current, 0);
  // At rest in a headwind: the wind's airspeed, no ground speed.
  v->speed = 5;
  v->velocity = {0.6f, 0, -0.7f};
  s->turned = 3;
  frames(1);
  EXPECT_EQ(std::string(s->status), "Stopped");
  EXPECT_EQ(v->parking_brake, 1);
  EXPECT_EQ(s->current, 1);
  EXPECT_EQ(s->turned, 0);
}

}  // namespace
