// Tests of the terrain: a record device in g_app, a temporary program folder, a terrain built on
// the heap, and the world-context and application fields the terrain reads or writes, restored
// afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "support/record_app.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

// Gives each test a fresh terrain in a known world and puts the shared state back afterwards.
// SetUp starts the record device, saves fields of g_scene_proxie and g_app, zeroes the origin and
// then builds the terrain; TearDown works in reverse, terrain first and device last. Tests reach
// the terrain through t(), lay ground with set_grid and steer the view by writing to camera, to
// which the world's camera_world points.
class terrain_test : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    tree = std::make_unique<temp_tree>();
    scene_proxie& w = g_scene_proxie;
    // Filled by position, so the values must stand in the order in which saved_world declares its
    // members; camera_height_above_surface goes into clearance.
    saved_world_ = {w.origin_x,      w.origin_y,         w.origin_z,    w.outside_depth,
                    w.water_level,   w.camera_altitude,  w.camera_height_above_surface,
                    w.shadow_alt,    w.dense_alt,        w.camera_above_water,
                    w.night,         w.screen_copy_wanted, w.camera_world};
    saved_scenery_ = w.scenery_name;
    saved_app_ = {g_app.use_curvature, g_app.use_offset, g_app.use_caustics, g_app.use_shadow, g_app.use_dense,
                  g_app.night_vision};
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.outside_depth = -100;
    w.water_level = 0;
    // The world holds a plain pointer into this fixture, so TearDown has to put the old one back
    // before the fixture dies.
    w.camera_world = &camera;
    w.object_height_query = nullptr;
    w.object_cover_query = nullptr;
    camera = mat4::identity();
    g_app.use_curvature = false;
    g_app.use_offset = false;
    the_terrain = std::make_unique<terrain>();
    see_everything();
  }
  // A view and projection that hold the whole grid and the sea (the draws leave out what lies
  // outside the device's view).
  static void see_everything() {
    g_app.device->set_transform(gfx::ts::view, mat4::identity());
    g_app.device->set_transform(gfx::ts::projection, everything());
  }
  static mat4 everything() {
    // Translation sits in the last row, so x and y shrink by 1e-7 and depth becomes 0.5 + z / 1e9.
    // A point 100 km ahead lands at depth 0.5001 and one 100 km behind at 0.4999, so both stay in
    // view.
    mat4 p = mat4::scaling(1e-7f, 1e-7f, 1e-9f);
    p.m[3][2] = 0.5f;
    return p;
  }
  void TearDown() override {
    the_terrain.reset();
    scene_proxie& w = g_scene_proxie;
    const saved_world& s = saved_world_;
    w.origin_x = s.origin_x;
    w.origin_y = s.origin_y;
    w.origin_z = s.origin_z;
    w.outside_depth = s.outside_depth;
    w.water_level = s.water_level;
    w.camera_altitude = s.camera_altitude;
    w.camera_height_above_surface = s.clearance;
    w.shadow_alt = s.shadow_alt;
    w.dense_alt = s.dense_alt;
    w.camera_above_water = s.camera_above_water;
    w.night = s.night;
    w.screen_copy_wanted = s.screen_copy_wanted;
    w.camera_world = s.camera_world;
    w.scenery_name = saved_scenery_;
    w.object_height_query = nullptr;
    w.object_cover_query = nullptr;
    // The pass hooks are emptied, not restored, so none set during a test outlives it.
    for (auto* pass : {&w.refresh_shadow_map, &w.update_height_maps, &w.render_screen_texture,
                       &w.render_reflection_texture, &w.render_refraction_texture, &w.render_shadow_cascades,
                       &w.render_shore_wake_texture})
      *pass = nullptr;
    g_app.use_curvature = saved_app_[0];
    g_app.use_offset = saved_app_[1];
    g_app.use_caustics = saved_app_[2];
    g_app.use_shadow = saved_app_[3];
    g_app.use_dense = saved_app_[4];
    g_app.night_vision = saved_app_[5];
    tree.reset();
    record_app_test::TearDown();
  }

  terrain& t() { return *the_terrain; }

  // A rows x cols grid of the given heights (row 0 first) with cells of `cell` metres and a
  // texture map of `texture` everywhere.
  void set_grid(int rows, int cols, const std::vector<std::int16_t>& heights, float cell = 10,
                std::uint8_t texture = 0) {
    terrain& tr = t();
    tr.rows = rows;
    tr.cols = cols;
    tr.cell_size = cell;
    const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    tr.elevations.reset(new std::int16_t[n]);
    tr.texture_map.reset(new std::uint8_t[n]);
    for (std::size_t k = 0; k < n; ++k) {
      // Row-major. A list that is too short is filled up with 0, so an empty one gives flat ground
      // at height 0; surplus values are ignored.
      tr.elevations[k] = k < heights.size() ? heights[k] : 0;
      tr.texture_map[k] = texture;
    }
  }
  void place_camera(float x, float y, float z) {
    // Only the position row changes; a rotation already in the matrix stays.
    camera.m[3][0] = x;
    camera.m[3][1] = y;
    camera.m[3][2] = z;
    // Takes in origin_y as it is now; a later change of the origin does not reach the altitude.
    g_scene_proxie.camera_altitude = y + g_scene_proxie.origin_y;
  }

  std::unique_ptr<temp_tree> tree;
  std::unique_ptr<terrain> the_terrain;
  mat4 camera{};

 private:
  struct saved_world {
    float origin_x, origin_y, origin_z, outside_depth, water_level, camera_altitude, clearance, shadow_alt, dense_alt;
    bool camera_above_water, night, screen_copy_wanted;
    mat4* camera_world;
  } saved_world_{};
  std::string saved_scenery_;
  // Slots follow the list in SetUp, and TearDown reads them back by index, so the two must change
  // together.
  std::array<bool, 6> saved_app_{};
};
