// The test track, run as the tool runs it: every scenario meets every expectation, the bounds are
// the physics of the fixtures' own values, and a second run of a scenario writes the same track.
// And its vehicles left at rest stay as the physics of their springs and weights says they lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/physics_world.h"
#include "world/scene_proxie.h"
#include "track/track_runner.h"
#include "track/track_world.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace {

constexpr double g = 9.81, pi = 3.14159265358979;

// A number of a fixture's vehicle.cfg, by its key.
double fixture_value(const std::string& folder, const std::string& key) {
  std::ifstream in(std::string(QUELMAR_FIXTURES) + "/vehicles/" + folder + "/vehicle.cfg");
  for (std::string line; std::getline(in, line);) {
    if (line.find("[" + key + "]") == std::string::npos) continue;
    std::istringstream words(line);
    double value = 0;
    if (words >> value) return value;
  }
  ADD_FAILURE() << "no [" << key << "] in " << folder;
  return 0;
}

constexpr int rest_frames = 1000;  // 20 s of 20 ms frames

void for_each_element(element* e, const std::function<void(element&)>& f) {
  for (; e; e = e->next_sibling) {
    f(*e);
    for_each_element(e->first_child, f);
  }
}

// What pulls the tree down: the root's and the mass elements' weight (the other elements' mass is
// not weighed by the step).
struct weight {
  float newtons = 0;
  vec3 centre{0, 0, 0};  // in the root's axes
};

weight weight_of(vehicle& v) {
  weight w;
  float mass = 0;
  vec3 moment{0, 0, 0};
  for_each_element(v.root_element, [&](element& e) {
    if (e.kind != element_kind::body && e.kind != element_kind::mass) return;
    const vec3 at = &e == v.root_element ? vec3{0, 0, 0} : e.local.position();
    mass += e.mass;
    moment += e.mass * at;
  });
  w.newtons = static_cast<float>(g) * mass;
  w.centre = (1 / mass) * moment;
  return w;
}

bool finite(const vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool finite_state(const vehicle& v) {
  return finite(v.mass_frame->get_position()) && finite(v.velocity) && std::isfinite(v.heading) &&
         std::isfinite(v.pitch) && std::isfinite(v.bank) && std::isfinite(v.speed) &&
         finite(v.root_element->angular_velocity);
}

class TestTrack : public ::testing::Test {
 protected:
  void SetUp() override { saved_log_ = g_app.log_text; }
  void TearDown() override { g_app.log_text = saved_log_; }

 private:
  std::string saved_log_;
};

TEST_F(TestTrack, EveryScenarioMeetsItsExpectationsAndRunsTheSameTwice) {
  std::map<std::string, double> bounds;
  for (const track::scenario& s : track::scenarios()) {
    SCOPED_TRACE(s.name);
    const track::run_result first = track::run_scenario(s, QUELMAR_FIXTURES);
    EXPECT_TRUE(first.loaded);
    for (const track::verdict& v : first.verdicts) {
      EXPECT_TRUE(v.passed) << v.expectation << ": " << v.measured << " against " << v.bound;
      bounds[s.name + ": " + v.expectation] = v.bound;
    }
    EXPECT_GT(first.track.size(), static_cast<std::size_t>(s.seconds / 0.2f));
    // A fresh scenario of the same name: its script keeps no state from the first run.
    for (const track::scenario& again : track::scenarios()) {
      if (again.name != s.name) continue;
      EXPECT_EQ(track::run_scenario(again, QUELMAR_FIXTURES).csv(), first.csv());
    }
  }

  // The bounds, worked out here from the fixtures' values.
  const double hull_speed = std::sqrt(g * fixture_value("skiff", "boat_length") / (2 * pi));
  EXPECT_NEAR(bounds["motor_boat: full ahead reaches the hull speed sqrt(g L / 2 pi) within 30 s (m/s)"], hull_speed,
              1e-4);
  const double reference =
      std::sqrt(g * fixture_value("trainer", "mass") / (0.6 * fixture_value("trainer", "wing_sur")));
  EXPECT_NEAR(bounds["airplane: it lifts off near its reference speed, not below 0.85 of it (m/s)"], 0.85 * reference,
              1e-3);
  EXPECT_NEAR(bounds["airplane: it lifts off near its reference speed, not above 1.3 of it (m/s)"], 1.3 * reference,
              1e-3);
}

TEST_F(TestTrack, ARunPutsBackWhatItChangedInTheProgram) {
  scene_proxie& w = g_scene_proxie;
  const std::string folder = std::filesystem::current_path().string();
  physics_world* const physics = g_physics_world;
  const float wind_x = w.wind_x, water_level = w.water_level, step = w.sub_step_seconds;
  const std::int32_t now = w.now_ms;
  const bool had_terrain = static_cast<bool>(w.terrain_query);
  frame** const managed = w.managed_group;
  const bool paused = g_app.paused;
  g_app.paused = true;  // the track runs regardless, and gives it back
  track::scenario s = track::scenarios().front();
  s.seconds = 1;
  EXPECT_TRUE(track::run_scenario(s, QUELMAR_FIXTURES).loaded);
  EXPECT_EQ(std::filesystem::current_path().string(), folder);
  EXPECT_EQ(g_physics_world, physics);
  EXPECT_EQ(w.wind_x, wind_x);
  EXPECT_EQ(w.water_level, water_level);
  EXPECT_EQ(w.sub_step_seconds, step);
  EXPECT_EQ(w.now_ms, now);
  EXPECT_EQ(static_cast<bool>(w.terrain_query), had_terrain);
  EXPECT_EQ(w.managed_group, managed);
  EXPECT_TRUE(g_app.paused);
  g_app.paused = paused;
}

TEST_F(TestTrack, AFolderThatDoesNotLoadFailsItsRun) {
  track::scenario s;
  s.name = "nothing";
  s.folder = "no_such_vehicle";
  s.seconds = 1;
  const track::run_result r = track::run_scenario(s, QUELMAR_FIXTURES);
  EXPECT_FALSE(r.loaded);
  EXPECT_FALSE(r.passed());
  EXPECT_TRUE(r.track.empty());
}

// A motor boat and a car built from the fixtures, placed at rest and stepped 20 s through the vehicle
// step with their controls at rest: the boat floats level across, at the draught and trim where its
// hull points carry its weight, the car stands on its four wheels, each pressed in by its share of
// the weight, and no value of either is ever not a number.
TEST_F(TestTrack, AtRestTheBoatFloatsWhereItsHullCarriesItAndTheCarStandsOnItsWheels) {
  const std::size_t log_before = g_app.log_text.size();
  track::track_session session(QUELMAR_FIXTURES, {"skiff", "buggy"});
  vehicle* boat = session.add_vehicle("skiff", {500, 0, 0, 0, 0});
  vehicle* car = session.add_vehicle("buggy", {-500, -200, 0, 0, 0});
  ASSERT_TRUE(boat && car);
  ASSERT_EQ(boat->type, vehicle_type::boat);
  ASSERT_EQ(car->type, vehicle_type::land);

  // Side by side, frame by frame, as the scene steps its vehicles.
  int bad_frames = 0;
  float boat_low = 1e9f, boat_high = -1e9f;  // the root's height over the last 5 s
  for (int i = 1; i <= rest_frames; ++i) {
    boat->step();
    car->step();
    session.world().advance();
    bad_frames += !(finite_state(*boat) && finite_state(*car));
    if (i > rest_frames - 250) {
      const float y = boat->mass_frame->get_y();
      boat_low = std::min(boat_low, y);
      boat_high = std::max(boat_high, y);
    }
  }
  EXPECT_EQ(bad_frames, 0);
  EXPECT_EQ(boat->crashed, 0);
  EXPECT_EQ(car->crashed, 0);
  EXPECT_EQ(session.world().refreshes(), 0);
  EXPECT_EQ(g_app.log_text.substr(log_before), "");

  // ---- The boat. Every hull point under the water pushes up by its water spring times its
  // depth, up to its float limit; the depth is the water's height over the root, plus the point's
  // radius, less the point's height over the root as the boat lies. Where it floats the pushes
  // carry the weight and their moment about the root balances the weight's: the crew sits aft of
  // the hull's middle, so the boat trims by the stern until the stern points push the more.
  const weight bw = weight_of(*boat);
  ASSERT_NEAR(bw.centre.x, 0, 1e-4f);  // nothing to heel it
  struct floating {
    float push = 0, moment = 0;  // N, and N m with the levers forward of the root
  };
  // The pushes with the water `water_over_root` over the root and the bow up by `trim` rad.
  auto pushes = [&](float water_over_root, float trim) {
    floating f;
    const float c = std::cos(trim), s = std::sin(trim);
    for_each_element(boat->root_element, [&](element& e) {
      if (e.kind != element_kind::point) return;
      const vec3 at = e.local.position();
      const float depth = water_over_root + e.radius - (at.y * c + at.z * s);
      if (!(depth > 0)) return;
      const float push = std::min(e.max_float, e.wkt * depth);
      f.push += push;
      f.moment += push * (at.z * c - at.y * s);
    });
    return f;
  };
  // Halving twice over: the push grows with the water's height; at the height that carries the
  // weight, the pushes' moment falls as the bow rises.
  auto carrying = [&](float trim) {
    float low = -10, high = 10;
    for (int i = 0; i < 60; ++i) {
      const float middle = 0.5f * (low + high);
      (pushes(middle, trim).push < bw.newtons ? low : high) = middle;
    }
    return 0.5f * (low + high);
  };
  auto excess_moment = [&](float trim) {
    const float c = std::cos(trim), s = std::sin(trim);
    return pushes(carrying(trim), trim).moment - bw.newtons * (bw.centre.z * c - bw.centre.y * s);
  };
  float down = -0.5f, up = 0.5f;
  ASSERT_GT(excess_moment(down), 0);
  ASSERT_LT(excess_moment(up), 0);
  for (int i = 0; i < 60; ++i) {
    const float middle = 0.5f * (down + up);
    (excess_moment(middle) > 0 ? down : up) = middle;
  }
  const float trim = 0.5f * (down + up), water_over_root = carrying(trim);
  ASSERT_GT(trim, 0.01f);  // by the stern, the bow up, as the crew's place says

  const float root_y = boat->mass_frame->get_y();
  // Settled: its heave is damped to under a tenth of a millimetre over the last 5 s (its springs
  // and dampers give a damping ratio near 0.4 and a time constant under a second).
  EXPECT_LT(boat_high - boat_low, 1e-4f);
  // At its waterline: a millimetre, the float rounding of a height some hundreds of metres
  // from the origin and of springs of a thousand newtons per metre.
  EXPECT_NEAR(track::track_world::sea_level - root_y, water_over_root, 1e-3f);
  EXPECT_NEAR(boat->height_above_surface, -water_over_root, 1e-3f);
  EXPECT_TRUE(boat->in_water);
  EXPECT_FALSE(boat->on_ground);
  // At its trim and level across: a thousandth of a radian (a millimetre across the beam) of
  // rounding.
  EXPECT_NEAR(boat->pitch, trim, 1e-3f);
  EXPECT_NEAR(boat->bank, 0, 1e-3f);
  // At rest: no engine pushes it anywhere (a centimetre a second, the rounding of the drags).
  EXPECT_LT(length(boat->velocity), 0.01f);

  // ---- The car. Its weight splits between the axles by the lever rule about its centre of
  // mass, and each axle's share evenly between its two wheels; a wheel is pressed in until its
  // spring carries its share.
  const weight cw = weight_of(*car);
  std::vector<element*> wheels;
  for_each_element(car->root_element, [&](element& e) {
    if (e.kind == element_kind::wheel) wheels.push_back(&e);
  });
  ASSERT_EQ(wheels.size(), 4u);
  float rear = 1e9f, front = -1e9f;
  for (const element* w : wheels) {
    rear = std::min(rear, w->local.position().z);
    front = std::max(front, w->local.position().z);
  }
  ASSERT_GT(front - rear, 1);  // two axles
  for (const element* w : wheels) {
    SCOPED_TRACE(w->name);
    const float z = w->local.position().z;
    ASSERT_TRUE(z == rear || z == front);
    const float share = z == front ? (cw.centre.z - rear) / (front - rear) : (front - cw.centre.z) / (front - rear);
    const float load = 0.5f * share * cw.newtons;
    EXPECT_TRUE(w->on_wheels);
    // The compression the step last found, against the load over the spring: half a millimetre,
    // what the rounding of positions some hundreds of metres out leaves of it.
    EXPECT_NEAR(w->altitude, load / w->kt, 5e-4f);
  }
  // Only the wheels touch: none of its body points is on the ground.
  EXPECT_TRUE(car->root_element->on_wheels);
  EXPECT_FALSE(car->root_element->on_ground);
  EXPECT_TRUE(car->on_ground);
  EXPECT_FALSE(car->in_water);
  EXPECT_NEAR(car->pitch, 0, 1e-3f);
  EXPECT_NEAR(car->bank, 0, 1e-3f);
  EXPECT_LT(length(car->velocity), 0.01f);
}

}  // namespace
