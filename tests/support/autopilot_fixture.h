// Tests of the automatic pilot: a vehicle with a mass frame in a fake world whose terrain the
// test shapes, and the world context's wind direction, slope lift, route table and road follower
// put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

#include "support/fake_physics_world.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

// The fake world with a terrain that varies: `terrain` gives the altitude of the ground at a
// point (null: the flat `ground`), and counts the height queries.
struct terrain_world : fake_physics_world {
  std::function<float(float x, float z)> terrain;
  mutable int height_queries = 0;
  float terrain_height(float x, float z) const override {
    check(x, z);
    ++height_queries;
    return (terrain ? terrain(x, z) : ground) - origin_y;
  }
};

class autopilot_test : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& s = g_scene_proxie;
    saved_beta_ = s.wind_beta.load();
    saved_wind_x_ = s.wind_x;
    saved_wind_z_ = s.wind_z;
    saved_route_count_ = s.route_count;
    std::copy(std::begin(s.route_alt), std::end(s.route_alt), saved_route_alt_);
    saved_height_normal_ = s.height_normal_query;
    saved_follow_road_ = s.follow_road;
    s.route_count = 0;
    s.wind_x = s.wind_z = 0;
    s.follow_road = nullptr;
    owned_mass_frame(*v);
    world.now = 100000;
    world.steps = 2;
    world.step_seconds = 0.01f;
    world.ground = -1000;
  }
  void TearDown() override {
    scene_proxie& s = g_scene_proxie;
    s.wind_beta = saved_beta_;
    s.wind_x = saved_wind_x_;
    s.wind_z = saved_wind_z_;
    s.route_count = saved_route_count_;
    std::copy(std::begin(saved_route_alt_), std::end(saved_route_alt_), s.route_alt);
    s.height_normal_query = saved_height_normal_;
    s.follow_road = saved_follow_road_;
  }
  // The mass frame at a world point facing `heading`, and the record's heading with it.
  void place(float x, float y, float z, float heading = 0) {
    v->mass_frame->set_orientation(heading, 0, 0);
    v->mass_frame->set_position(x, y, z);
    v->heading = heading;
  }
  // Moving along the heading at `speed`.
  void move(float speed) {
    v->speed = v->forward_airspeed = speed;  // still air: the shown speed is the airspeed
    v->water_speed = speed;
    v->velocity = {speed * std::sin(v->heading), 0, speed * std::cos(v->heading)};
  }

  std::unique_ptr<vehicle> v = std::make_unique<vehicle>();
  terrain_world world;

 private:
  float saved_beta_ = 0, saved_wind_x_ = 0, saved_wind_z_ = 0;
  int saved_route_count_ = 0;
  float saved_route_alt_[scene_proxie::route_capacity] = {};
  decltype(scene_proxie::height_normal_query) saved_height_normal_;
  decltype(scene_proxie::follow_road) saved_follow_road_;
};
