// A physics world for element tests and benchmarks: flat ground under still water, a set wind
// and current, object tops and decks as rectangles in plan, scripted ray hits, and a clock that
// the test advances. It counts every query that is given a coordinate that is not a number.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/physics_world.h"

struct fake_physics_world : physics_world {
  // ---- clock block
  int steps = 1;
  float step_seconds = 0.01f;
  float real_seconds = 0.01f;
  std::int32_t now = 1000;
  // ---- settings
  float damping = 0.1f;
  bool effects = false;
  bool collision = true;
  bool unchanged = true;
  bool pause = false;
  // ---- medium and surfaces
  float sea_level = 0;  // still water, altitude
  float origin_y = 0;
  float wave_height = 0;  // added to the still water by water_height
  float water_slope_x = 0;  // and this times x: a surface that slopes along x
  vec3 water_current{0, 0, 0};
  vec3 wind{0, 0, 0};
  float surge = 0;
  float ground = -100;
  vec3 ground_normal{0, 1, 0};
  struct area {
    float x0, z0, x1, z1;
    float height;
    vec3 velocity;  // decks
    bool contains(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
  };
  std::vector<area> objects;
  std::vector<area> decks;
  int deck_marks = 0;
  const area* held_deck = nullptr;
  // ---- ray hits: what the next tests answer (no hit while empty)
  struct hit {
    float distance;
    vec3 normal;
    vec3 velocity;
    element* root;
  };
  std::optional<hit> vehicle_hit;
  std::optional<hit> map_hit;
  int vehicle_ray_tests = 0;
  vec3 hit_normal{0, 1, 0};
  vec3 hit_velocity{0, 0, 0};
  element* hit_root = nullptr;
  // ---- frames: their velocity by the test
  std::function<vec3(const frame&)> velocity_of;
  // ---- what the tree said and asked
  std::string status;
  int non_finite_queries = 0;
  int queries = 0;

  void check(float a, float b, float c = 0) const {
    ++const_cast<fake_physics_world*>(this)->queries;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
      ++const_cast<fake_physics_world*>(this)->non_finite_queries;
  }

  // One frame of the tree, then the clock moves on by the frame's simulated time.
  void run_frame(element& root) {
    root.step(*this);
    now += static_cast<std::int32_t>(std::lround(static_cast<float>(steps) * step_seconds * 1000));
  }
  void run_frames(element& root, int count) {
    for (int i = 0; i < count; ++i) run_frame(root);
  }

  int sub_steps() const override { return steps; }
  float sub_step_seconds() const override { return step_seconds; }
  float real_frame_seconds() const override { return real_seconds; }
  std::int32_t clock_ms() const override { return now; }
  float dampening() const override { return damping; }
  bool real_effects() const override { return effects; }
  bool check_collision() const override { return collision; }
  bool origin_unchanged() const override { return unchanged; }
  bool paused() const override { return pause; }
  float water_level() const override { return sea_level; }
  float origin_height() const override { return origin_y; }
  vec3 current() const override { return water_current; }
  vec3 wind_at(const vec3& p) const override {
    check(p.x, p.y, p.z);
    return wind;
  }
  float wave_surge_at(const vec3& p) const override {
    check(p.x, p.y, p.z);
    return surge;
  }
  float terrain_height(float x, float z) const override {
    check(x, z);
    return ground - origin_y;
  }
  vec3 terrain_normal(float x, float z) const override {
    check(x, z);
    return ground_normal;
  }
  float water_height(float x, float z) const override {
    check(x, z);
    return sea_level + wave_height + water_slope_x * x - origin_y;
  }
  bool object_height_at(float x, float z, float& height, const float*) override {
    check(x, z);
    for (const area& a : objects)
      if (a.contains(x, z) && a.height > height) {
        height = a.height;
        return true;
      }
    return false;
  }
  bool find_deck_under(float x, float z, float& height, bool mark) override {
    check(x, z);
    held_deck = nullptr;
    for (const area& a : decks)
      if (a.contains(x, z)) {
        held_deck = &a;
        if (a.height > height) height = a.height;
        if (mark) ++deck_marks;
        return true;
      }
    return false;
  }
  vec3 deck_velocity_at(float x, float z) const override {
    check(x, z);
    return held_deck ? held_deck->velocity : vec3{0, 0, 0};
  }
  bool answer(const std::optional<hit>& h, float& distance) {
    if (!h) return false;
    distance = h->distance;
    hit_normal = h->normal;
    hit_velocity = h->velocity;
    hit_root = h->root;
    return true;
  }
  bool ray_hit_vehicles(const vec3& d, const vec3& o, float& distance) override {
    check(o.x, o.y, o.z);
    check(d.x, d.y, d.z);
    ++vehicle_ray_tests;
    hit_root = nullptr;
    return answer(vehicle_hit, distance);
  }
  bool ray_hit_height_maps(const vec3& d, const vec3& o, float& distance) override {
    check(o.x, o.y, o.z);
    check(d.x, d.y, d.z);
    return answer(map_hit, distance);
  }
  vec3 last_hit_normal() const override { return hit_normal; }
  vec3 last_hit_velocity() const override { return hit_velocity; }
  element* last_hit_root() const override { return hit_root; }
  vec3 frame_position(const frame& node) const override { return node.get_position(); }
  vec3 frame_velocity(const frame& node) const override {
    return velocity_of ? velocity_of(node) : vec3{0, 0, 0};
  }
  void set_status(std::string_view text) override { status = text; }
};
