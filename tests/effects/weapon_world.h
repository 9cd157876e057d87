// A flat world for the weapons at 60 frames a second: ground at 0 (or what `ground` says), still
// air and water, an effects and a managed group, and the world's hit resolvers, spawners and
// blast replaced by recorders. Weapons load from "weapons/<name>/weapon.cfg" of the test's folder.
#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "effects/weapon.h"
#include "support/model_fixture.h"
#include "world/effect_spawners.h"
#include "world/scene_proxie.h"

// Swaps the global scene's hit resolvers, terrain and blast queries and spawners for recorders, so
// that a test can fly a weapon and read back what it asked of the world. SetUp saves the old
// hooks, groups and several values before it overwrites them, and TearDown puts them back. In
// between, a test calls load, steps the shot with fly and inspects object_tests, vehicle_tests,
// blasts and spawned. The hooks capture `this` and sit in globals, so they must be replaced again
// before the fixture dies.
class weapon_test : public model_test {
 protected:
  static constexpr float dt = 1.0f / 60;

  void SetUp() override {
    model_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_.effects = w.effects_group, saved_.managed = w.managed_group;
    saved_.object_hit = w.object_hit_resolver, saved_.vehicle_hit = w.vehicle_hit_resolver;
    // Saved although SetUp leaves this resolver in place: a test may install its own and TearDown
    // still brings the old one back.
    saved_.beam_hit = w.weapon_hit_resolver;
    saved_.blast = w.vehicle_blast_query, saved_.burst = w.spawn_explosion_burst;
    saved_.spawners = g_effect_spawners;
    saved_.water_level = w.water_level, saved_.now_ms = w.now_ms, saved_.limited = g_app.limited_ammo;
    saved_.current_x = w.current_x, saved_.current_z = w.current_z;
    saved_.terrain = w.terrain_query;
    effects_ptr_ = &effects, managed_ptr_ = &managed;
    w.effects_group = &effects_ptr_, w.managed_group = &managed_ptr_;
    w.sim_seconds = dt, w.frame_seconds = dt, w.now_ms = 1000;
    w.wind_x = w.wind_z = 0, w.current_x = w.current_z = 0, w.water_level = 0, w.origin_y = 0;
    // Reads `ground` at each call, so a test can raise or lower the terrain while a shot is
    // flying.
    w.terrain_query = [this](float, float) { return ground; };
    g_app.limited_ammo = false;
    w.object_hit_resolver = [this](const vec3& p, const vec3&, float damage) {
      // Recorded before the test's answer is asked for, so misses are listed too. An unset
      // object_hit_test counts as a miss instead of throwing on an empty function.
      object_tests.push_back({p, g_scene_proxie.hit_radius, damage});
      return object_hit_test && object_hit_test(p);
    };
    w.vehicle_hit_resolver = [this](const vec3& p, vec3& direction, float damage) {
      vehicle_tests.push_back({p, g_scene_proxie.hit_radius, damage});
      return vehicle_hit_test && vehicle_hit_test(p, direction);
    };
    w.vehicle_blast_query = [this](float x, float y, float z, float s) { blasts.push_back({{x, y, z}, s, 0}); };
    w.spawn_explosion_burst = [this](const vec3& at, frame*, float s) { spawned.push_back("explosion " + fmt(s)); (void)at; };
    g_effect_spawners.spawn_smoke_burst = [this](const vec3&, frame*, float s) { spawned.push_back("smoke " + fmt(s)); };
    g_effect_spawners.spawn_fire = [this](const vec3&, frame*, float s) { spawned.push_back("fire " + fmt(s)); };
    g_effect_spawners.spawn_splash = [this](const vec3&, float s) { spawned.push_back("splash " + fmt(s)); };
    g_effect_spawners.spawn_directed_smoke = [this](const frame&, float, float) { spawned.push_back("puff"); };
  }
  void TearDown() override {
    // The order is set by hand: left to the destructor, members go in reverse order of
    // declaration, and the owners would die before the weapons loaded under them.
    weapons.clear();
    owners.clear();
    effects.release_children();
    managed.release_children();
    scene_proxie& w = g_scene_proxie;
    w.effects_group = saved_.effects, w.managed_group = saved_.managed;
    w.object_hit_resolver = saved_.object_hit, w.vehicle_hit_resolver = saved_.vehicle_hit;
    w.weapon_hit_resolver = saved_.beam_hit;
    w.vehicle_blast_query = saved_.blast, w.spawn_explosion_burst = saved_.burst;
    g_effect_spawners = saved_.spawners;
    w.water_level = saved_.water_level, w.now_ms = saved_.now_ms, g_app.limited_ammo = saved_.limited;
    w.current_x = saved_.current_x, w.current_z = saved_.current_z;
    w.terrain_query = saved_.terrain;
    model_test::TearDown();
  }

  // Six significant digits without trailing zeros keep the recorded text short to compare: 2.5f
  // gives "2.5", and 0.1f gives "0.1" despite its inexact float value.
  static std::string fmt(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
  }

  // A weapon folder with this weapon.cfg, loaded under a new owner node at `at`; null when the
  // load fails.
  weapon* load(const std::string& cfg, const vec3& at = {0, 10, 0}, const std::string& name = "gun") {
    tree().file("weapons/" + name + "/weapon.cfg", cfg);
    auto owner = std::make_unique<frame>();
    owner->set_position(at.x, at.y, at.z);
    auto w = std::make_unique<weapon>();
    w->name = name;
    // On failure both locals are destroyed here, the weapon first because it was declared last,
    // and nothing is added to the lists.
    if (!w->load(owner.get())) return nullptr;
    weapons.push_back(std::move(w));
    owners.push_back(std::move(owner));
    return weapons.back().get();
  }
  // The node's velocity as the frames report it (m/s).
  static void give_velocity(frame& f, const vec3& v) { f.displacement = v * dt; }
  // Steps until the shot ends (at most `seconds`); the seconds flown.
  float fly(weapon& w, float seconds = 60, const std::function<void()>& each_frame = {}) {
    int frames = 0;
    // The limit is cut down to whole frames, so a run that times out can stop up to a frame short
    // of `seconds`.
    while (w.in_flight && !w.empty && frames < static_cast<int>(seconds / dt)) {
      // Runs before the update, so what the callback changes already counts for this step. The
      // loop itself does not advance now_ms.
      if (each_frame) each_frame();
      w.update();
      ++frames;
    }
    return static_cast<float>(frames) * dt;
  }

  // For hits, margin is the scene's hit_radius at the moment of the call. For blasts it holds the
  // query's fourth argument, and damage is 0.
  struct point_test {
    vec3 at;
    float margin;
    float damage;
  };
  float ground = 0;
  std::function<bool(const vec3&)> object_hit_test;
  std::function<bool(const vec3& point, const vec3& direction)> vehicle_hit_test;
  std::vector<point_test> object_tests, vehicle_tests, blasts;
  std::vector<std::string> spawned;
  frame effects, managed;
  std::vector<std::unique_ptr<weapon>> weapons;  // deleted before their owners
  std::vector<std::unique_ptr<frame>> owners;

 private:
  // The scene holds pointers to frame pointers, so these members supply the addresses it points at
  // until TearDown.
  frame* effects_ptr_ = nullptr;
  frame* managed_ptr_ = nullptr;
  struct {
    frame** effects;
    frame** managed;
    std::function<bool(const vec3&, const vec3&, float)> object_hit;
    std::function<bool(const vec3&, vec3&, float)> vehicle_hit;
    std::function<bool(const vec3&, const vec3&, float, float&, bool&)> beam_hit;
    std::function<void(float, float, float, float)> blast;
    std::function<void(const vec3&, frame*, float)> burst;
    effect_spawners spawners;
    float water_level;
    std::int32_t now_ms;
    bool limited;
    float current_x, current_z;
    std::function<float(float, float)> terrain;
  } saved_{};
};
