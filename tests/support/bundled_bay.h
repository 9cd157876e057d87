// Tests of a situation's vehicles made live in the scene: a record to fill with vehicles (each
// place in thousandths of a degree over a sea bed 50 m down), and the bundled bay, which runs the
// bundled vehicles and "Kestrel Bay" through the scene's frame update; the world values they
// change are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

class situation_vehicles_test : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_ = {w.origin_x,  w.origin_y, w.origin_z,   w.camera_east, w.camera_north,
              w.wind_x,    w.wind_z,   w.wind_speed, w.wind_beta,   w.tide_alt,
              w.tide_amp,  w.water_level, w.time_of_day, w.date_value};
    saved_night_ = w.night;
    saved_tide_ = g_app.use_tide;
    saved_status_ = w.status_text;
    saved_terrain_ = w.terrain_query;
    saved_geo_ = w.geo_to_world_query;
    saved_grid_ = w.grid_to_geo_query;
    saved_weather_ = w.weather_target;
    saved_start_ = w.weather_start;
    saved_scenery_count_ = w.scenery_count;
    saved_dense_distance_ = w.dense_distance;
    saved_in_menu_ = g_app.in_menu;
    g_app.use_tide = false;
    g_app.in_menu = false;
    w.scenery_count = 0;
    // A sea bed 50 m down; grid metres are thousandths of a degree.
    w.terrain_query = [](float, float) { return -50.0f; };
    w.geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east * 1000;
      *z = north * 1000;
    };
    w.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / 1000;
      *north = z / 1000;
    };
    record_ = std::make_unique<situation>();
    record_->tide_alt = 0;  // the water at 0
    record_->wind_speed = 4;
    record_->wind_beta = 0;  // from the north: wind_z 4
  }
  void TearDown() override {
    vehicle_table_test::TearDown();
    scene_proxie& w = g_scene_proxie;
    w.origin_x = saved_[0], w.origin_y = saved_[1], w.origin_z = saved_[2], w.camera_east = saved_[3];
    w.camera_north = saved_[4], w.wind_x = saved_[5], w.wind_z = saved_[6], w.wind_speed = saved_[7];
    w.wind_beta = saved_[8], w.tide_alt = saved_[9], w.tide_amp = saved_[10], w.water_level = saved_[11];
    w.time_of_day = saved_[12], w.date_value = saved_[13];
    w.night = saved_night_;
    g_app.use_tide = saved_tide_;
    g_app.in_menu = saved_in_menu_;
    w.status_text = saved_status_;
    w.terrain_query = saved_terrain_;
    w.geo_to_world_query = saved_geo_;
    w.grid_to_geo_query = saved_grid_;
    w.weather_target = saved_weather_;
    w.weather_start = saved_start_;
    w.scenery_count = saved_scenery_count_;
    // The camera's frames set the reach of the dense detail that later terrain draws go by.
    w.dense_distance = saved_dense_distance_;
  }
  // Vehicle i of the record: its folder, place (thousandths of a degree) and altitude.
  void vehicle_at(int i, const char* folder, float east, float north, float alt, float heading = 0) {
    situation& r = *record_;
    std::snprintf(r.vehicle_name[i], sizeof r.vehicle_name[i], "%s", folder);
    r.vehicle_east[i] = east;
    r.vehicle_north[i] = north;
    r.vehicle_alt[i] = alt;
    r.vehicle_beta[i] = heading;
    r.vehicle_count = std::max(r.vehicle_count, i + 1);
  }
  void apply() { s().apply_situation(nullptr, *record_); }
  // The launch alone on the bay's still water where the bundled situation starts it, heading
  // north at full ahead with its engine running; the camera free over it (the world's origin
  // there, where a float keeps millimetres).
  vehicle& launch_at_full_ahead() {
    vehicle_at(0, "launch", -40.0515f, 35.044f, 0, 0);
    record_->vehicle_rpm[0] = 1;
    record_->vehicle_other_flags[0] = 1;
    record_->camera_east = -40.0515f;
    record_->camera_north = 35.044f;
    record_->camera_alt = 20;
    apply();
    EXPECT_EQ(s().vehicle_count, 1) << g_app.log_text;
    return at(0);
  }
  vehicle* named(const char* folder) {
    for (int i = 0; i < s().vehicle_count; ++i)
      if (std::string(at(i).name) == folder) return &at(i);
    return nullptr;
  }

  std::unique_ptr<situation> record_;

 private:
  std::array<float, 14> saved_{};
  bool saved_night_ = false, saved_tide_ = false, saved_in_menu_ = false;
  std::string saved_status_;
  std::function<float(float, float)> saved_terrain_;
  std::function<void(float, float, float*, float*)> saved_geo_, saved_grid_;
  weather_values saved_weather_, saved_start_;
  int saved_scenery_count_ = 0;
  float saved_dense_distance_ = 100;
};

// The bundled vehicles and "Kestrel Bay" in a scene without terrain or sky (still water at the
// water level), the floating origin moving this scene's world, the frame update on a clock the
// test moves at 60 frames a second; everything the run changes is put back at its end.
class bundled_bay {
 public:
  bundled_bay(scene& sc, const std::filesystem::path& root) : sc_(sc), steps_(sc.frame_steps) {
    namespace fs = std::filesystem;
    const fs::path runtime = QUELMAR_RUNTIME_DIR;
    std::error_code ec;
    fs::copy(runtime / "vehicles", root / "vehicles", fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << ec.message();
    fs::create_directories(root / "common", ec);
    fs::copy_file(runtime / "common" / "anchor.x", root / "common" / "anchor.x", ec);  // the mooring buoys
    EXPECT_FALSE(ec) << ec.message();
    fs::create_directories(root / "situations", ec);
    fs::copy_file(runtime / "situations" / "Kestrel Bay.txt", root / "situations" / "Kestrel Bay.txt", ec);
    EXPECT_FALSE(ec) << ec.message();
    fs::copy(runtime / "replays", root / "replays", fs::copy_options::recursive, ec);  // the ship's circuit
    EXPECT_FALSE(ec) << ec.message();
    fs::create_directories(root / "scripts", ec);
    fs::copy_file(runtime / "scripts" / "island.txt", root / "scripts" / "island.txt",
                  fs::copy_options::overwrite_existing, ec);  // the jet's round of the island
    EXPECT_FALSE(ec) << ec.message();
    fs::copy(runtime / "animals", root / "animals", fs::copy_options::recursive, ec);  // the situation's animals
    EXPECT_FALSE(ec) << ec.message();
    fs::copy(runtime / "weapons", root / "weapons", fs::copy_options::recursive, ec);  // the vehicles' stores
    EXPECT_FALSE(ec) << ec.message();
    platform::forget_listings();
    g_scene_proxie.effects_group = &sc_.effects;
    // The vehicles hang in this scene's managed group, so the origin's moves carry them.
    g_scene_proxie.managed_group = &sc_.managed;
    sc_.vehicle_links.load = [](vehicle& v, const char* folder, int slot) { return v.load(folder, slot); };
    sc_.vehicle_links.set_user_controlled = [](vehicle& v, bool on) { v.set_user_controlled(on); };
    sc_.vehicle_links.set_lights = [](vehicle& v, bool all) { v.set_lights(all); };
    sc_.frame_steps = {};
    g_app.use_scenery_scan = g_app.auto_save = false;
    g_scene_proxie.clock_source = [this] { return now_; };
    g_scene_proxie.last_tick = now_;  // a clock that went backwards would end the program's loop
    // The clock's smoothed frame time as a fresh program's starts: one an earlier test's clock
    // left (a backwards tick makes it negative) changes the first seconds' steps.
    g_scene_proxie.frame_ms = 1;
    g_scene_proxie.frame_seconds = input_world{}.frame_seconds.load();
    // Degrees and the grid both ways, as the terrain converts them: the scene's start takes its
    // origin from the grid, and the world is the grid less the floating origin.
    sc_.geo_to_grid = to_grid;
    g_scene_proxie.geo_to_world_query = [](float east, float north, float* x, float* z) {
      to_grid(east, north, *x, *z);
      *x -= g_scene_proxie.origin_x;
      *z -= g_scene_proxie.origin_z;
    };
    g_scene_proxie.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / east_metres - bay_east;
      *north = z / north_metres + bay_north;
    };
    g_scene_proxie.shift_scene = [this](float dx, float dy, float dz) { sc_.shift_origin(dx, dy, dz); };
  }
  ~bundled_bay() {
    sc_.clear(true);
    sc_.frame_steps = steps_;
    sc_.geo_to_grid = geo_to_grid_;
    scene_proxie& w = g_scene_proxie;
    w.effects_group = effects_;
    w.managed_group = managed_;
    w.clock_source = clock_;
    w.shift_scene = shift_;
    w.last_tick = tick_;
    w.restore_time_hold(time_hold_);
    w.now_ms = now_ms_;
    w.frame_ms = frame_ms_;
    w.frame_seconds = frame_seconds_;
    w.sim_seconds = sim_;
    w.fps = fps_;
    w.sub_steps = sub_steps_;
    w.sub_step_seconds = sub_seconds_;
    g_app.use_scenery_scan = scan_;
    g_app.auto_save = auto_save_;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      now_ += i % 3 == 0 ? 16 : 17;
      sc_.frame_move();
    }
  }
  // Frames of `ms` milliseconds each, as a slow display gives them.
  void run_frames_of(int ms, int frames) {
    for (int i = 0; i < frames; ++i) {
      now_ += ms;
      sc_.frame_move();
    }
  }

 private:
  // The bay near the grid's middle: metres per degree east and north there.
  static constexpr float bay_east = 40.05f, bay_north = 35.045f, east_metres = 91000, north_metres = 111120;
  static void to_grid(float east, float north, float& x, float& z) {
    x = (east + bay_east) * east_metres;
    z = (north - bay_north) * north_metres;
  }

  scene& sc_;
  // The clock's memory goes back afterwards: a later test's clock starts lower.
  const scene::frame_move_steps steps_;
  const decltype(scene::geo_to_grid) geo_to_grid_ = sc_.geo_to_grid;
  const std::function<std::int32_t()> clock_ = g_scene_proxie.clock_source;
  const decltype(scene_proxie::shift_scene) shift_ = g_scene_proxie.shift_scene;
  frame** const effects_ = g_scene_proxie.effects_group;
  frame** const managed_ = g_scene_proxie.managed_group;
  const bool scan_ = g_app.use_scenery_scan, auto_save_ = g_app.auto_save;
  const std::int32_t tick_ = g_scene_proxie.last_tick, now_ms_ = g_scene_proxie.now_ms;
  const scene_proxie::time_hold_state time_hold_ = g_scene_proxie.time_hold();
  const float frame_ms_ = g_scene_proxie.frame_ms, frame_seconds_ = g_scene_proxie.frame_seconds,
              sim_ = g_scene_proxie.sim_seconds;
  const int fps_ = g_scene_proxie.fps, sub_steps_ = g_scene_proxie.sub_steps;
  const float sub_seconds_ = g_scene_proxie.sub_step_seconds;
  std::int32_t now_ = 100000;
};
