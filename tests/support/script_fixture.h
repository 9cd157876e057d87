// Tests of a vehicle's script: a vehicle with plain frames named "launch", a flat world (ground
// at `ground_`, water at 0, grid metres thousandths of a degree, the clock at 100 s and 1 s a
// frame), and the other modules' vehicle operations recorded in `calls_`; all put back after.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "vehicle/crew/ejector.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/script/script.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

// A weapon station that answers as it is told.
class script_station : public weapon_station {
 public:
  // Tests set these fields directly, and the overrides below return them unchanged.
  bool bomb = false, automatic = false, guided = false, in_flight = false, empty = false;
  float azimuth = 0, elevation = 0;
  bool has_impact = false;
  vec3 impact{0, 0, 0};
  frame* target = nullptr;
  bool is_empty() const override { return empty; }
  bool is_bomb() const override { return bomb; }
  bool is_automatic() const override { return automatic; }
  bool is_guided() const override { return guided; }
  bool shot_in_flight() const override { return in_flight; }
  void set_target_frame(frame* f) override { target = f; }
  // Succeeds whatever the target is, even with none set.
  bool get_target_angles(float& a, float& e) override {
    a = azimuth;
    e = elevation;
    return true;
  }
  // The point is written even when the result is false, so a caller must go by the return value.
  bool predict_impact(vec3& at) override {
    at = impact;
    return has_impact;
  }
};

// Drives the script `s` on the vehicle `v` one step at a time. What the script asks of other
// modules lands in `calls_` as text, in order, so a test compares strings instead of effects.
class script_test : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_ops_ = g_script_vehicle_operations;
    saved_now_ = w.now_ms;
    saved_dt_ = w.sim_seconds;
    saved_status_ = w.status_text;
    saved_origin_ = {w.origin_x, w.origin_y, w.origin_z};
    saved_water_ = w.water_level;
    saved_terrain_ = w.terrain_query;
    saved_grid_ = w.grid_to_geo_query;
    saved_geo_ = w.geo_to_world_query;
    w.now_ms = 100000;
    w.sim_seconds = 1;
    w.water_level = 0;
    w.origin_x = w.origin_y = w.origin_z = 0;
    // Reads ground_ at each call, so a test can raise or lower the ground between frames.
    w.terrain_query = [this](float, float) { return ground_; };
    // Grid metres are thousandths of a degree.
    w.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / 1000;
      *north = z / 1000;
    };
    // Undoes the scaling above and then subtracts the origin: with origin_x at 500, east 2 gives
    // 2000 - 500 = 1500.
    w.geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east * 1000 - g_scene_proxie.origin_x;
      *z = north * 1000 - g_scene_proxie.origin_z;
    };

    // Only the operations assigned below are replaced; others keep what they held.
    script_vehicle_operations& ops = g_script_vehicle_operations;
    // The severity is cut to a whole number: 2.9 is recorded as "crash 2".
    ops.crash = [this](vehicle&, float severity) { calls_.push_back("crash " + std::to_string(static_cast<int>(severity))); };
    ops.reset_physics = [this](vehicle&) { calls_.push_back("reset_physics"); };
    // Position and heading are kept as numbers, the rest as text: a level start in the air reads
    // "set_position flying", and any pitch or roll adds " tilted".
    ops.set_position = [this](vehicle& u, float heading, float pitch, float roll, bool airborne) {
      placed_ = u.mass_frame->get_position();
      placed_heading_ = heading;
      calls_.push_back(std::string("set_position ") + (airborne ? "flying" : "at rest") +
                       (pitch == 0 && roll == 0 ? "" : " tilted"));
    };
    ops.eject_pilot = [this](vehicle& u) {
      calls_.push_back("eject_pilot");
      u.ejector = new ejector;
      u.ejector->owned = true;
    };
    ops.deploy_parachute = [this](vehicle& u) {
      calls_.push_back("deploy_parachute " + std::to_string(u.parachute_deployed));
    };
    ops.clear_replay = [this](vehicle&) { calls_.push_back("clear_replay"); };
    ops.drop_anchor = [this](vehicle&) { calls_.push_back("drop_anchor"); };
    ops.toggle_dock_or_hook = [this](vehicle&) { calls_.push_back("toggle_dock_or_hook"); };
    ops.reapply_dock_state = [this](vehicle& u) { calls_.push_back("reapply_dock_state " + std::to_string(u.docked)); };
    ops.fire_weapon = [this](vehicle& u) { calls_.push_back("fire " + std::to_string(u.station_selected)); };

    saved_world_ = g_script_world;
    g_script_world = {};
    // The span is built anew at each call, so vehicles added later by other() are included. A span
    // held across such a call may dangle, since table_ can move when it grows.
    g_script_world.vehicles = [this] { return std::span<vehicle* const>(table_); };
    g_script_world.runways = [this] { return std::span<const script::runway>(runways_); };
    give_frames(*v);
    std::snprintf(v->name, sizeof v->name, "%s", "launch");
    table_.push_back(v.get());
  }
  void TearDown() override {
    // The stations belong to the test, not to the vehicle.
    v->station_count = 0;
    // Members are destroyed in reverse order, so stations_ goes before `v`; without this the
    // vehicle would be destroyed holding pointers to deleted stations.
    for (auto*& st : v->stations) st = nullptr;
    scene_proxie& w = g_scene_proxie;
    g_script_vehicle_operations = saved_ops_;
    w.now_ms = saved_now_;
    w.sim_seconds = saved_dt_;
    w.status_text = saved_status_;
    w.origin_x = saved_origin_.x, w.origin_y = saved_origin_.y, w.origin_z = saved_origin_.z;
    w.water_level = saved_water_;
    w.terrain_query = saved_terrain_;
    w.grid_to_geo_query = saved_grid_;
    w.geo_to_world_query = saved_geo_;
    g_script_world = saved_world_;
  }

  // A text that yields no command fails here, but the assertion leaves only this function; the
  // test body goes on.
  void load(const std::string& text) {
    s->load_text("test.txt", text);
    ASSERT_GT(s->command_count, 0) << text;
  }
  // Steps the script only: neither this loop nor frames_until_past() advances now_ms, so a test
  // that waits on the clock must move it itself.
  void frames(int n) {
    for (int i = 0; i < n; ++i) s->step(*v);
  }
  // Frames until the command index passes `index`, at most `limit`; how many ran.
  int frames_until_past(int index, int limit) {
    // Gives 0 when the script is already past `index`. A result equal to `limit` is ambiguous, as
    // the command may have finished on the last frame allowed; check s->current to tell.
    int n = 0;
    while (s->current <= index && n < limit) {
      s->step(*v);
      ++n;
    }
    return n;
  }
  void give_root() {
    v->root_element = new element;
    v->root_element->kind = element_kind::body;
  }

  // A fake weapon station added to the vehicle.
  script_station& station() {
    // The station lives on the heap, so the returned reference stays good when stations_ grows.
    // The number of stations must stay within the vehicle's array, as the index is not checked.
    stations_.push_back(std::make_unique<script_station>());
    v->stations[v->station_count++] = stations_.back().get();
    return *stations_.back();
  }

  // Another vehicle of the scene's table at a world position.
  vehicle& other(const char* name, vec3 at) {
    others_.push_back(std::make_unique<vehicle>());
    vehicle& o = *others_.back();
    give_frames(o);
    std::snprintf(o.name, sizeof o.name, "%s", name);
    o.mass_frame->set_position(at.x, at.y, at.z);
    // The world matrix is brought up to date here, so the position can be read before any frame
    // has run.
    o.mass_frame->update_world();
    table_.push_back(&o);
    return o;
  }

  std::unique_ptr<script> s = std::make_unique<script>();
  std::unique_ptr<vehicle> v = std::make_unique<vehicle>();
  std::vector<std::string> calls_;
  // Written only by the set_position operation; both stay at zero until the script places the
  // vehicle.
  vec3 placed_{0, 0, 0};
  float placed_heading_ = 0;
  // With the water at 0 this makes it 50 deep everywhere; a value above 0 turns the world into
  // land.
  float ground_ = -50;
  std::vector<vehicle*> table_;  // the scene's vehicles, the own first
  std::vector<std::unique_ptr<vehicle>> others_;
  std::vector<script::runway> runways_;
  std::vector<std::unique_ptr<script_station>> stations_;

 private:
  script_vehicle_operations saved_ops_;
  script_world saved_world_;
  std::int32_t saved_now_ = 0;
  float saved_dt_ = 0, saved_water_ = 0;
  std::string saved_status_;
  vec3 saved_origin_{0, 0, 0};
  std::function<float(float, float)> saved_terrain_;
  std::function<void(float, float, float*, float*)> saved_grid_, saved_geo_;
};
